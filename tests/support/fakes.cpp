/*
 * Lets tests run program logic against in-memory devices, a virtual clock and scripted user
 * answers. Calls made by the program are recorded in public fields, while the test feeds input
 * through queues of answers and hooks that run at the moment a box, dialog or menu would be open.
 * Time moves only when a test advances it, and that call also fires timers and drains the queue of
 * posted tasks on the caller's thread. The file helpers and temporary folder at the end work on
 * the real file system.
 */
#include "support/fakes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "link/line_settings.h"
#include "window/controls.h"

namespace vzr::test {

// The text is stored before it is parsed, so a test can also see settings that were rejected.
Status FakeSerialLink::setSettings(std::string_view settings) {
  settings_ = std::string(settings);
  if (auto r = parseLineSettings(settings); !r) return r.failure();
  return {};
}

Status FakeSerialLink::open() {
  // Counted before the port check, so failed attempts are included.
  ++opens;
  if (std::find(existingPorts.begin(), existingPorts.end(), port_) == existingPorts.end())
    return Failure{0, failReason};
  open_ = true;
  return {};
}

void FakeSerialLink::write(std::span<const std::uint8_t> bytes) {
  writes.emplace_back(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> FakeSerialLink::readAll() {
  std::vector<std::uint8_t> out;
  out.swap(rx_);
  return out;
}

std::string FakeSerialLink::deviceFor(std::int16_t port) const {
  return "/dev/fake" + std::to_string(port);
}

// The threshold applies to the bytes held, not to those just added: 3 bytes give no event, 1 more
// gives one. While the buffer stays unread at four or more, another call notifies again.
void FakeSerialLink::receive(std::vector<std::uint8_t> bytes) {
  rx_.insert(rx_.end(), bytes.begin(), bytes.end());
  if (rx_.size() >= 4 && notify_) notify_(SerialEvent::DataReceived);
}

// A handle on an Entry that it shares with VirtualTime, which keeps the entry in its list.
// Destroying the handle therefore has to deactivate the entry and drop its callback, or advance()
// would go on firing it.
class VirtualTimer : public Timer {
 public:
  VirtualTimer(VirtualTime& t, std::shared_ptr<VirtualTime::Entry> e) : t_(t), e_(std::move(e)) {}
  ~VirtualTimer() override {
    e_->active = false;
    e_->onFire = nullptr;
  }
  void setInterval(int ms) override {
    e_->interval = ms;
    if (e_->active) e_->due = t_.nowMs_ + ms;  // a running timer restarts its countdown
  }
  int interval() const override { return e_->interval; }
  void start() override {
    e_->active = true;
    e_->due = t_.nowMs_ + e_->interval;
    // A fresh number at each start makes timers due at the same millisecond fire in the order they
    // were started.
    e_->seq = ++t_.seq_;
  }
  void stop() override { e_->active = false; }
  bool isActive() const override { return e_->active; }

 private:
  VirtualTime& t_;
  std::shared_ptr<VirtualTime::Entry> e_;
};

std::unique_ptr<Timer> VirtualTime::create(std::function<void()> onFire) {
  auto e = std::make_shared<Entry>();
  e->onFire = std::move(onFire);
  entries_.push_back(e);
  return std::make_unique<VirtualTimer>(*this, e);
}

double VirtualTime::now() {
  // 2026-01-01 as days since 1899-12-30, truncated to whole seconds.
  constexpr double kEpochDays = 46023.0;
  const std::int64_t wallMs = nowMs_ + wallOffsetMs_;
  // Integer division rounds toward zero, so a negative remainder needs one second less: -1500 ms
  // gives -1 - 1 = -2, while -2000 ms stays -2.
  const std::int64_t seconds = wallMs / 1000 - (wallMs % 1000 < 0 ? 1 : 0);  // floor
  return kEpochDays + static_cast<double>(seconds) / 86400.0;
}

void VirtualTime::post(std::function<void()> task) {
  const std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(task));
}

void VirtualTime::runPosted() {
  for (;;) {
    std::function<void()> task;
    {
      // The lock covers only the removal. The task runs after it is released, since a task that
      // calls post() would otherwise lock the same mutex twice.
      const std::lock_guard lock(postedMutex_);
      if (posted_.empty()) return;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
  }
}

// Steps from one due time to the next, so handlers see the clock at their own due time. With a 100
// ms timer started at 0, advance(250) fires at 100 and 200, then leaves the clock at 250 and the
// timer due at 300.
void VirtualTime::advance(std::int64_t ms) {
  const std::int64_t end = nowMs_ + ms;
  for (;;) {
    runPosted();
    std::shared_ptr<Entry> next;
    for (const auto& e : entries_) {
      // An interval of zero or less is skipped because its due time would not move forward and the
      // loop would not end.
      if (!e->active || e->interval <= 0 || e->due > end) continue;
      if (!next || e->due < next->due || (e->due == next->due && e->seq < next->seq)) next = e;
    }
    if (!next) break;
    nowMs_ = next->due;
    // Rescheduled before the callback runs, so that a stop(), start() or setInterval() made inside
    // it has the last word.
    next->due += next->interval;
    next->seq = ++seq_;
    if (next->onFire) next->onFire();
  }
  // A handler may itself have advanced time (a modal box's nested loop).
  nowMs_ = std::max(nowMs_, end);
  runPosted();
}

void FakeDialogs::message(std::string_view text, std::string_view title) {
  boxes.push_back({std::string(text), std::string(title)});
  ++open_;
  // Raised before the hook, so a box shown from within onMessage counts as a second open one.
  maxOpen = std::max(maxOpen, open_);
  if (onMessage) onMessage();
  --open_;
}

bool FakeDialogs::question(std::string_view text, std::string_view title) {
  questions.push_back({std::string(text), std::string(title)});
  ++open_;
  maxOpen = std::max(maxOpen, open_);
  if (onMessage) onMessage();
  --open_;
  if (answers.empty()) return false;
  // Taken after the hook, which may therefore still queue the answer.
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}

void FakeEventPump::processPendingEvents() {
  ++calls;
  const auto it = at.find(calls);
  if (it == at.end()) return;
  // Moved out and erased before it runs, so the action may pump events again; that nested call
  // gets the next number.
  const std::function<void()> action = std::move(it->second);
  at.erase(it);
  action();
}

void FakeDialogs::notice(std::string_view text, std::string_view title) {
  notices.push_back({std::string(text), std::string(title)});
}

std::optional<std::string> FakeFileDialogs::openFile(std::string_view title,
                                                     std::string_view filter) {
  return answer(false, title, filter);
}

std::optional<std::string> FakeFileDialogs::saveFile(std::string_view title,
                                                     std::string_view filter) {
  return answer(true, title, filter);
}

std::optional<std::string> FakeFileDialogs::answer(bool save, std::string_view title,
                                                   std::string_view filter) {
  calls.push_back({save, std::string(title), std::string(filter)});
  if (onShow) onShow();
  if (answers.empty()) return std::nullopt;
  auto a = std::move(answers.front());
  answers.pop_front();
  return a;
}

std::function<Status(const std::string& path)> FakePlotSnapshots::take() {
  ++taken;
  // Number and failure are captured at the take, so later changes to the fields don't affect a job
  // already handed out. The file is written only when the job runs.
  return [n = taken, failure = failure](const std::string& path) -> Status {
    if (failure) return Failure{0, *failure};
    writeFile(path, "picture " + std::to_string(n));
    return {};
  };
}

std::optional<LayerMenuItem> FakePopupMenus::layerMenu() {
  ++shown;
  if (whileOpen) whileOpen();
  if (answers.empty()) return std::nullopt;
  const auto answer = answers.front();
  answers.pop_front();
  return answer;
}

namespace {
std::string hex(Rgb c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}
// Stream formatting drops trailing zeros, giving "480" where std::to_string would give
// "480.000000".
std::string num(float v) {
  std::ostringstream o;
  o << v;
  return o.str();
}
}  // namespace

void RecordingCanvas::fillRect(float x1, float y1, float x2, float y2, Rgb colour) {
  ops.push_back({'f', x1, y1, x2, y2, colour, width});
  calls.push_back("fill " + num(x1) + " " + num(y1) + " " + num(x2) + " " + num(y2) + " " +
                  hex(colour));
}

void RecordingCanvas::line(float x1, float y1, float x2, float y2, Rgb colour) {
  ops.push_back({'l', x1, y1, x2, y2, colour, width});
  calls.push_back("line " + num(x1) + " " + num(y1) + " " + num(x2) + " " + num(y2) + " " +
                  hex(colour) + " w" + std::to_string(width));
}

void RecordingCanvas::point(float x, float y, Rgb colour) {
  ops.push_back({'p', x, y, x, y, colour, width});
  calls.push_back("point " + num(x) + " " + num(y) + " " + hex(colour) + " w" +
                  std::to_string(width));
}

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp: a name from the process and a counter, made only if new.
  static int count = 0;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    const auto dir =
        base / ("vzr-test-" + std::to_string(::_getpid()) + "-" + std::to_string(++count));
    std::error_code ec;
    // An existing folder yields false with no error, so the loop tries the next number; a real
    // error aborts.
    if (std::filesystem::create_directory(dir, ec)) {
      path_ = dir.generic_string();
      return;
    }
    if (ec) std::abort();
  }
#else
  std::string tmpl = (std::filesystem::temp_directory_path() / "vzr-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, hence a writable, null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) std::abort();
  path_ = buf.data();
#endif
}

TempDir::~TempDir() {
  // The error-code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string());
  // Directory iteration order is unspecified; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

FakePlatform::FakePlatform(std::string dataDir)
    : controls(initialMainControls()), files(std::move(dataDir)) {}

}  // namespace vzr::test
