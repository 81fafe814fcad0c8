/*
 * Gives a benchmark a temporary copy of the shipped material library, so that its moves rewrite
 * the copy and not the source tree.
 */
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench_platform.h"

namespace vzr::bench {

LibraryFolder::LibraryFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vzr-bench-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  // mkdtemp fills in the XXXXXX in place, so it needs a writable, terminated buffer.
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) std::abort();
  dir_ = buf.data();
  std::filesystem::copy_file(
      std::filesystem::path(VZR_SOURCE_DIR) / "data" / "lib_material_vzr50.lmt",
      std::filesystem::path(dir_) / "lib_material_vzr50.lmt");
}

LibraryFolder::~LibraryFolder() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace vzr::bench
