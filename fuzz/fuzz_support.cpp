/*
 * Gives the fuzz targets scratch files, values cut from the input, and checks on number texts and
 * on the layer table. A table mismatch or a file that cannot be written ends in fail(), which
 * prints the finding and aborts, so that the fuzzer sees a crash. The files share one folder per
 * process, made on first use, and a name used again replaces the earlier file.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "editor/table_view.h"
#include "io/cp1251.h"
#include "support/table_check.h"

namespace vzr::fuzz {
namespace {

class ScratchFolder {
 public:
  ScratchFolder() {
    // In memory where the machine has it: the writers flush every file to
    // the disk, which would otherwise cost more than the rest of a run.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "vzr-fuzz-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) fail("no scratch folder");
    path_ = buf.data();
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool digits(std::string_view t) {
  return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

void fail(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

// The folder is removed at a normal exit only: abort() runs no static destructors, so a finding
// leaves it on the disk.
const std::string& scratchDir() {
  static const ScratchFolder folder;
  return folder.path();
}

std::string putFile(std::string_view name, std::string_view bytes) {
  const std::string path = scratchDir() + "/" + std::string(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close(), since buffered bytes may fail to reach the file only then.
  if (!out) fail("cannot write the scratch file");
  return path;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string_view Script::bytes(std::size_t n) {
  // Near the end the piece is shorter than asked: with 3 bytes left, a request for 8 gives 3, and
  // the next one an empty view.
  const std::size_t take = std::min(n, size_ - std::min(pos_, size_));
  const std::string_view out(reinterpret_cast<const char*>(data_) + pos_, take);
  pos_ += take;
  return out;
}

std::string Script::text() {
  return cp1251ToUtf8(bytes(byte()));
}

float Script::single() {
  std::uint32_t bits = 0;
  // The first byte is the highest: 3F 80 00 00 gives 1.0. NaN and infinities can come out too.
  for (int i = 0; i < 4; ++i) bits = (bits << 8) | byte();
  float v = 0.0F;
  static_assert(sizeof v == sizeof bits);
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Leading zeros are refused: "0" and "-0" pass, "007" and "-" do not.
bool isIntegerText(std::string_view t) {
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  return digits(t) && (t.size() == 1 || t.front() != '0');
}

// With minInt 1 and decimals 2, "-12.50" passes; ".50", "12.5" and "1.2.3" do not.
bool isPatternText(std::string_view t, int minInt, int decimals) {
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  const auto point = t.find('.');
  if (point == std::string_view::npos) return false;
  return static_cast<int>(point) >= minInt && digits(t.substr(0, point)) &&
         static_cast<int>(t.size() - point - 1) == decimals && digits(t.substr(point + 1));
}

void checkTable(const ProgramState& s, const MainControls& c) {
  if (const std::string why = test::tableMismatch(s, c); !why.empty()) fail(why.c_str());
}

// Checks the table as it stands before any scrolling, then pages 0 to max, and leaves page 0 on
// display.
void visitEveryPage(MainContext& ctx) {
  checkTable(ctx.s, ctx.c);
  const int last = ctx.c.VSK.max;
  for (int page = 0; page <= last; ++page) {
    scrollChanged(ctx, page);
    check(ctx.c.VSK.value == page, "the scroll bar did not move to the page");
    checkTable(ctx.s, ctx.c);
  }
  scrollChanged(ctx, 0);
}

}  // namespace vzr::fuzz
