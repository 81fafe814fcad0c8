// Arbitrary bytes as the run-state file, read the way the program's start
// reads it and offered the way it offers it once the window stands; the
// first byte answers the question (bit 0: "Да"). Checks: a file that does
// not read is told in one box and asks nothing, one that reads asks at most
// one question, and only for a program with a layer started; "Да" puts back
// exactly the program the file holds, with its layer current and no run;
// the table is whole on every page; the file the start leaves reads back as
// the program now stands, and writing never fails in the scratch folder.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/main_window.h"
#include "fuzz_support.h"
#include "resume/run_resume.h"
#include "resume/run_state_file.h"

using vzr::fuzz::check;

namespace {

bool sameLayer(const vzr::LayerRecord& a, const vzr::LayerRecord& b) {
  // Bit for bit, as the file keeps them.
  return a.MATERIAL == b.MATERIAL && a.THICK == b.THICK && a.THRESHOLD == b.THRESHOLD &&
         std::bit_cast<std::uint32_t>(a.DENSITY) == std::bit_cast<std::uint32_t>(b.DENSITY) &&
         std::bit_cast<std::uint32_t>(a.ZFACTOR) == std::bit_cast<std::uint32_t>(b.ZFACTOR) &&
         std::bit_cast<std::uint32_t>(a.KGF) == std::bit_cast<std::uint32_t>(b.KGF) &&
         a.STARTED == b.STARTED &&
         std::bit_cast<std::uint64_t>(a.reachedA) == std::bit_cast<std::uint64_t>(b.reachedA);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool yes = size > 0 && (data[0] & 1) != 0;
  const std::string_view bytes =
      size > 0 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
  const std::string& dir = vzr::fuzz::scratchDir();
  // Each input starts from the same folder: no crystal history left by the one before.
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(dir) / vzr::kCrystalHistoryFileName, ec);
  const std::string path = vzr::fuzz::putFile(vzr::kRunStateFileName, bytes);

  vzr::fuzz::Platform p(dir);
  vzr::test::FakeDialogs& dialogs = p.fakes.dialogs;
  dialogs.answers.push_back(yes);
  vzr::ProgramState& s = p.fakes.state;
  {
    vzr::MainWindow w(s, p.services());
    w.setUpExtras({});
    w.startUp();
    w.tellExtrasProblems();
    w.offerResume();

    const auto parsed = vzr::parseRunState(bytes);
    if (!parsed) {
      check(dialogs.boxes.size() == 1 && dialogs.questions.empty(),
            "a file that does not read is not told in one box");
      check(dialogs.boxes[0].text.find(parsed.failure().message) != std::string::npos,
            "the box does not say why");
    } else {
      check(dialogs.boxes.empty(), "a file that reads was told as a problem");
      const bool offered = vzr::resumeOffer(*parsed, {}).has_value();
      check(dialogs.questions.size() == (offered ? 1U : 0U), "the offer came otherwise");
      const vzr::LayerProgram& now = s.program;
      if (offered && yes) {
        check(now.NLAYER == parsed->NLAYER && now.LAYER_COUNT == parsed->LAYER_COUNT &&
                  now.CUR_LAYER == parsed->CUR_LAYER,
              "the counts or the current layer are not the file's");
        for (std::size_t i = 0; i < parsed->layers.size(); ++i)
          check(sameLayer(now.layer(static_cast<int>(i + 1)), parsed->layers[i]),
                "a layer is not the file's");
        check(s.programSource.path == parsed->source.path &&
                  s.programSource.fileSha256 == parsed->source.fileSha256,
              "the source is not the file's");
      } else {
        check(now.LAYER_COUNT == 0 && now.NLAYER == 0, "declined, the program is not empty");
      }
    }
    check(s.RUNNING == 0 && s.MEASHUREMENT == vzr::kFalse, "a run started by itself");
    vzr::fuzz::checkTable(s, w.controls());
    vzr::fuzz::visitEveryPage(w.context());

    w.runState()->flush();
    check(dialogs.notices.empty(), "the state could not be written");
    const auto kept = vzr::parseRunState(vzr::fuzz::fileBytes(path));
    check(kept.ok(), "the file left behind does not read");
    check(vzr::fuzz::fileBytes(path) == vzr::runStateText(vzr::runStateOf(s, std::nullopt)),
          "the file left behind is not the program as it stands");
  }
  return 0;
}
