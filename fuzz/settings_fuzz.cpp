// Arbitrary bytes as the settings file, read the way start-up does it, and
// written back by the exit. Checks: start-up shows no box and the KCAL box
// shows the coefficient; the file is either left as it was (its first field
// was read) or holds the default line it was rewritten with; the exit writes
// one line that the next start-up reads as the same coefficient (to seven
// significant digits).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/main_window.h"
#include "app/settings_file.h"
#include "base/number_text.h"
#include "fuzz_support.h"

using vzr::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& dir = vzr::fuzz::scratchDir();
  const std::string path = vzr::fuzz::putFile(vzr::kSettingsFileName, bytes);

  vzr::fuzz::Platform p(dir);
  vzr::MainWindow w(p.fakes.state, p.services());
  w.startUp();
  const float kcal = p.fakes.state.KCAL;
  check(p.fakes.dialogs.boxes.empty(), "start-up showed a box");
  check(std::isfinite(kcal), "a coefficient that is not a number");
  check(w.controls().Text10.text == vzr::singleText(kcal), "the KCAL box shows another value");
  const std::string after = vzr::fuzz::fileBytes(path);
  if (after != bytes) {
    check(after == "1.75\r\n" && kcal == vzr::kDefaultKcal, "the file was changed, not reset");
  }

  const vzr::Status st = w.exit();
  check(st.ok() && p.fakes.dialogs.boxes.empty(), "the exit could not write the file");
  check(vzr::fuzz::fileBytes(path) == vzr::singleText(kcal) + "\r\n",
        "the exit wrote another line");
  // Seven significant digits are kept: the next start reads the value back
  // within half a unit of the seventh, and the single nearest to that.
  const float back = vzr::readSettings(dir);
  const double magnitude = std::fabs(static_cast<double>(kcal));
  const double halfUnit =
      kcal == 0.0F ? 0.0 : 0.5 * std::pow(10.0, std::floor(std::log10(magnitude)) - 6.0);
  const double ulp = std::nextafter(std::fabs(back), INFINITY) - std::fabs(back);
  check(std::fabs(static_cast<double>(back) - static_cast<double>(kcal)) <= halfUnit + ulp,
        "the written value reads back otherwise");
  return 0;
}
