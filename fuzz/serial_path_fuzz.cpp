// The serial path fed with arbitrary bytes in arbitrary pieces: the link's
// buffering (the ReceiveBuffer the Qt link keeps, notifying once four bytes
// are held) and the receive path together, interleaved with the program's
// own events: polls, the watchdog, the blink and no-response timers and the
// run tick on the virtual clock, the run button, typed values, pages and
// layer counts, and notifications with any code. The input is a script of
// such operations.
// Checks after every notification: the frequency, its label, the generation
// flag, the indicator and the timers are those of the first four bytes held
// at that moment; during a run the live thickness (what the layer reached
// before, when a start found it started, and what the frame adds), its cell,
// the threshold box and the rate are those the frame gives, every text well
// formed; the buffer is empty afterwards. Between notifications nothing
// changes the measured values but a geometric factor or K typed during a
// run, which takes them again: from the last frame and the values now held.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/number_text.h"
#include "editor/table_view.h"
#include "fuzz_support.h"
#include "link/frame.h"
#include "link/line_settings.h"
#include "link/receive_buffer.h"

using vzr::fuzz::check;

namespace {

// The link as the Qt link works, over a line the script delivers bytes on.
// Beside its ReceiveBuffer it keeps the plain record of what is held, from
// which the frame the program must show is taken.
class LineLink : public vzr::SerialLink {
 public:
  void setPortNumber(std::int16_t) override {}
  vzr::Status setSettings(std::string_view settings) override {
    if (auto r = vzr::parseLineSettings(settings); !r) return r.failure();
    return {};
  }
  vzr::Status open() override {
    open_ = true;
    return {};
  }
  void close() override {
    open_ = false;
    discardInput();
  }
  bool isOpen() const override { return open_; }
  void write(std::span<const std::uint8_t>) override { ++writes; }
  std::vector<std::uint8_t> readAll() override {
    held_.clear();
    return received_.takeAll();
  }
  void discardInput() override {
    received_.clear();
    held_.clear();
  }
  void setNotify(std::function<void(vzr::SerialEvent)> handler) override {
    notify_ = std::move(handler);
  }
  std::string deviceFor(std::int16_t) const override { return "/dev/line"; }

  /// Bytes arriving on the line; `handled(frame)` runs after each
  /// notification they cause, with the four bytes the program must show.
  void deliver(std::span<const std::uint8_t> bytes,
               const std::function<void(const std::uint8_t*)>& handled) {
    if (!open_) return;
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    if (!received_.arrive(bytes) || !notify_) return;
    check(held_.size() >= vzr::kFrameBytes, "notified with less than a frame held");
    std::uint8_t frame[vzr::kFrameBytes];
    std::memcpy(frame, held_.data(), sizeof frame);
    notify_(vzr::SerialEvent::DataReceived);
    check(received_.held() == 0 && held_.empty(), "bytes left after a notification");
    handled(frame);
  }
  void notify(vzr::SerialEvent event) {
    if (notify_) notify_(event);
  }

  int writes = 0;

 private:
  bool open_ = false;
  vzr::ReceiveBuffer received_;
  std::vector<std::uint8_t> held_;
  std::function<void(vzr::SerialEvent)> notify_;
};

// What the receive path writes; nothing else may change it.
struct Measured {
  double FREQ, THICKNESS, RATE;
  std::string labfreq, Text16, labdeprate;
  bool operator==(const Measured&) const = default;
};

Measured measured(const vzr::ProgramState& s, const vzr::MainControls& c) {
  return {s.FREQ, s.THICKNESS, s.RATE, c.labfreq.text, c.Text16.text, c.labdeprate.text};
}

struct Rig {
  LineLink link;
  vzr::fuzz::Platform p;
  vzr::MainServices services() {
    vzr::MainServices svc = p.services();
    return {link,     svc.timerFactory, svc.clock,       svc.dialogs, svc.files,
            svc.pic1, svc.pic2,         svc.fileDialogs, svc.popup};
  }
  vzr::MainWindow w{p.fakes.state, services()};
  vzr::ProgramState& s = p.fakes.state;
  vzr::MainContext& ctx = w.context();
  const vzr::MainControls& c = w.controls();

  Rig() {
    w.startUp();
    s.program.NLAYER = s.program.LAYER_COUNT = 3;
    s.program.CUR_LAYER = 1;
    for (int k = 1; k <= 3; ++k) {
      s.program.layer(k).THRESHOLD = 1000;
      s.program.layer(k).KGF = 100.0F;
    }
    vzr::SHOWTAB(ctx);
  }

  void handled(const std::uint8_t* f, const Measured& before) {
    const auto frame = vzr::decodeFrame(std::span(f, vzr::kFrameBytes));
    check(s.FREQ == vzr::frequencyFromCount(frame->count), "the frequency of another frame");
    check(c.labfreq.text == vzr::patternText(s.FREQ, 9, 2), "the frequency label");
    check(vzr::fuzz::isPatternText(c.labfreq.text, 9, 2), "a frequency label out of shape");
    check(s.GENERATION == (frame->generation() ? vzr::kTrue : vzr::kFalse), "generation flag");
    check(ctx.timers.Timer2->isActive() == !frame->generation(), "the blink timer");
    if (frame->generation()) check(c.gener.background == vzr::colours::kSystemMenu, "indicator");
    check(!ctx.timers.Timer12->isActive(), "the no-response timer runs after a frame");
    check(ctx.timers.Timer1->isActive() && ctx.timers.Timer1->interval() == 2000, "watchdog");
    if (s.RUNNING != 1) {
      check(s.THICKNESS == before.THICKNESS && s.RATE == before.RATE &&
                c.Text16.text == before.Text16 && c.labdeprate.text == before.labdeprate,
            "a frame outside a run changed the run values");
      return;
    }
    checkRun();
  }

  // The run's values are those of the last frame and the values now typed.
  void checkRun() {
    const vzr::LayerRecord& l = s.current();
    check(s.THICKNESS ==
              runBaseA + vzr::thicknessFrom({s.FREQ_REF, s.FREQ, l.DENSITY, l.KGF, s.KCAL}),
          "the thickness of other values");
    check(std::isfinite(s.THICKNESS), "a thickness that is not a number");
    check(c.Text16.text == vzr::floorText(s.THICKNESS) && vzr::fuzz::isIntegerText(c.Text16.text),
          "the live thickness");
    check(s.RATE >= 0.0 && s.RATE <= 1000.0, "a rate outside 0..1000");
    check(vzr::fuzz::isPatternText(c.labdeprate.text, 2, 1), "a rate label out of shape");
    check(c.Text17.text == vzr::integerText(l.THRESHOLD), "the threshold box");
    const int row = s.program.CUR_LAYER - vzr::kRowsPerPage * c.VSK.value;
    if (row >= 1 && row <= vzr::kRowsPerPage)
      check(c.tabthick[static_cast<std::size_t>(row)].text == c.Text16.text, "the thickness cell");
  }

  void deliver(std::string_view bytes) {
    const Measured before = measured(s, c);
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    link.deliver(std::span(b, bytes.size()), [&](const std::uint8_t* f) { handled(f, before); });
  }

  // The run button; a start goes on from what the layer reached before,
  // or from zero when it was never started.
  void runButton() {
    const bool wasRunning = s.RUNNING == 1;
    const vzr::LayerRecord before = s.current();
    w.runButtonClicked();
    if (wasRunning || s.RUNNING != 1) return;
    check(s.runBaseA == 0.0 || (before.STARTED != vzr::kFalse && s.runBaseA == before.reachedA),
          "a start from another thickness than the layer's own");
    runBaseA = s.runBaseA;
  }
  double runBaseA = 0.0;  // of the run going on

  // A typed value, as the operator types it into a cell and leaves it.
  void typeInto(vzr::CellColumn column, int row, const std::string& text) {
    w.cellEdited(column, row, text, text.size());
    w.cellLeft(column, row);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vzr::fuzz::Script script(data, size);
  Rig rig;
  vzr::ProgramState& s = rig.s;
  for (int op = 0; op < 256 && !script.done(); ++op) {
    const std::uint8_t code = script.byte();
    const Measured before = measured(s, rig.c);
    bool mayMeasure = false;
    switch (code % 10) {
      case 0:
      case 1:
      case 2:
        rig.deliver(script.bytes(script.byte() % 9));
        mayMeasure = true;
        break;
      case 3:
        rig.deliver(script.bytes(script.byte()));
        mayMeasure = true;
        break;
      case 4:
        rig.p.fakes.time.advance(4 * script.byte());
        break;
      case 5:
        // A start shows the run's own values at once.
        rig.runButton();
        mayMeasure = true;
        break;
      case 6: {
        const int row = 1 + script.byte() % vzr::kRowsPerPage;
        switch (script.byte() % 4) {
          case 0: {
            // As a file or the library can give it: any single but a non-number.
            const float v = script.single();
            s.current().DENSITY = std::isnan(v) ? INFINITY : v;
            break;
          }
          // A geometric factor or K taken during a run takes the run's values again.
          case 1:
            rig.typeInto(vzr::CellColumn::tabkgf, row, script.text());
            mayMeasure = s.RUNNING == 1;
            if (mayMeasure && !(measured(s, rig.c) == before)) rig.checkRun();
            break;
          case 2:
            rig.w.kcalFocusReceived();
            rig.w.kcalEdited(script.text());
            rig.w.kcalLeft();
            mayMeasure = s.RUNNING == 1;
            if (mayMeasure && !(measured(s, rig.c) == before)) rig.checkRun();
            break;
          default:
            rig.typeInto(vzr::CellColumn::tabporthic, row, script.text());
            break;
        }
        break;
      }
      case 7: {
        const std::uint8_t c = script.byte();
        rig.link.notify(c % 3 == 0   ? vzr::SerialEvent::DataReceived
                        : c % 3 == 1 ? vzr::SerialEvent::DeviceLost
                                     : vzr::SerialEvent::DeviceBack);
        break;
      }
      case 8: {
        const std::uint8_t b = script.byte();
        if (b < 128)
          rig.w.rowLabelPressed(1 + b % vzr::kRowsPerPage,
                                b % 16 < 8 ? vzr::MouseButton::Left : vzr::MouseButton::Right);
        else
          rig.w.scrollChanged(b % 26);
        break;
      }
      default:
        s.program.NLAYER = s.program.LAYER_COUNT = static_cast<std::int16_t>(script.byte() % 201);
        rig.w.showTab();
        break;
    }
    // Only a frame, or a factor typed during a run, changes what was measured.
    if (!mayMeasure) check(measured(s, rig.c) == before, "measured values changed without a frame");
    check(rig.c.labfreq.text.empty() || vzr::fuzz::isPatternText(rig.c.labfreq.text, 9, 2),
          "a frequency label out of shape");
    check(rig.c.Text16.text.empty() || vzr::fuzz::isIntegerText(rig.c.Text16.text),
          "a live thickness out of shape");
    check((s.RUNNING == 1) == rig.ctx.timers.Timer5->isActive(), "the run tick and the run");
  }
  return 0;
}
