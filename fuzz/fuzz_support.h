#pragma once

// What the fuzz targets share: a scratch folder for the files the menu
// commands read, a canvas that draws nothing, a reader of the input as a
// script of operations, and checks of what the window shows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/program_state.h"
#include "support/fakes.h"
#include "support/null_canvas.h"
#include "window/canvas.h"
#include "window/controls.h"
#include "window/main_context.h"

namespace vzr::fuzz {

/// Ends the run as a finding: libFuzzer reports the input that got here.
[[noreturn]] void fail(const char* what);

/// Fails unless `ok`.
inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

/// A folder of this process for the files the targets put their input in,
/// made on first use and removed when the process ends normally.
const std::string& scratchDir();

/// Writes `bytes` to `name` in the scratch folder, replacing it; its path.
std::string putFile(std::string_view name, std::string_view bytes);

/// The whole content of a file; empty when it cannot be read.
std::string fileBytes(const std::string& path);

/// The fakes of a main window, with canvases that draw nothing.
struct Platform {
  explicit Platform(std::string dataDir = "/nonexistent-vzr-fuzz") : fakes(std::move(dataDir)) {}
  test::FakePlatform fakes;
  test::NullCanvas pic1;
  test::NullCanvas pic2;
  MainServices services() {
    return {fakes.link, fakes.time, fakes.time,        fakes.dialogs, fakes.files,
            pic1,       pic2,       fakes.fileDialogs, &fakes.popup};
  }
};

/// The input read front to back as a script; past its end every read gives 0
/// or nothing.
class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  std::uint8_t byte() { return done() ? 0 : data_[pos_++]; }
  /// The next `n` bytes, fewer at the end.
  std::string_view bytes(std::size_t n);
  /// Everything not yet read.
  std::string_view rest() { return bytes(size_ - pos_); }
  /// A length byte and that many bytes, as Windows-1251 text shown in UTF-8
  /// (what a text box of the window can hold).
  std::string text();
  /// Four bytes as the bits of a single.
  float single();

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

/// A number text as integerText writes it: an optional "-" and digits.
bool isIntegerText(std::string_view t);
/// A pattern text as patternText writes it: an optional "-", at least
/// `minInt` digits, a point, exactly `decimals` digits.
bool isPatternText(std::string_view t, int minInt, int decimals);

/// The table shows the page on display as SHOWTAB draws it: the labels and
/// cells of the rows of layers 1..LAYER_COUNT on the page, and nothing in
/// the rows beyond them.
void checkTable(const ProgramState& s, const MainControls& c);

/// Every page of the table in turn (the scroll bar moved), each checked.
void visitEveryPage(MainContext& ctx);

}  // namespace vzr::fuzz
