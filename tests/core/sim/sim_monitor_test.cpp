#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/frame.h"
#include "sim/pty_monitor.h"

namespace vzr::sim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::vector<std::uint8_t> kRequest{0x0F, 0x01};

// The program's end of the line: the slave opened in raw mode, as a serial
// port is.
class Port {
 public:
  explicit Port(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    if (fd_ < 0) return;
    termios t{};
    ::tcgetattr(fd_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd_, TCSANOW, &t);
  }
  ~Port() {
    if (fd_ >= 0) ::close(fd_);
  }
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  bool open() const { return fd_ >= 0; }

  void send(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  struct Read {
    std::vector<std::uint8_t> bytes;
    bool ended = false;  // EOF or EIO: the other side is gone
  };

  // Collects bytes until `want` are held, the line ends or `limit` passes.
  Read read(std::size_t want, std::chrono::milliseconds limit) {
    Read r;
    const auto until = Clock::now() + limit;
    while (r.bytes.size() < want) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      std::uint8_t buf[64];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        r.bytes.insert(r.bytes.end(), buf, buf + n);
      } else if (n == 0 || errno == EIO) {
        r.ended = true;
        break;
      }
    }
    return r;
  }

 private:
  int fd_;
};

std::unique_ptr<PtyMonitor> started(MonitorOptions o) {
  if (!o.seed) o.seed = 7;
  auto m = PtyMonitor::create(o);
  EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.failure().message);
  if (!m.ok()) return nullptr;
  auto monitor = std::move(m).value();
  monitor->start();
  return monitor;
}

double thicknessOf(const Frame& f, const CrystalSettings& s) {
  return thicknessFrom({.freqRef = s.startHz,
                        .freq = frequencyFromCount(f.count),
                        .density = s.density,
                        .kgf = s.kgf,
                        .kcal = s.kcal});
}

template <typename Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit = 1000ms) {
  const auto until = Clock::now() + limit;
  while (!pred()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A fresh folder for links, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string pattern = ::testing::TempDir() + "vzr_sim_XXXXXX";
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(SimMonitor, AnswersARequestWithTheCrystalsFrame) {
  MonitorOptions o;
  o.crystal.rate = 500.0;  // fast enough that 50 ms move the count
  auto m = started(o);
  ASSERT_TRUE(m);
  Port port(m->devicePath());
  ASSERT_TRUE(port.open()) << m->devicePath();

  std::uint32_t lastCount = 0;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const double before = m->elapsedSeconds();
    const auto sent = Clock::now();
    port.send(kRequest);
    const auto r = port.read(4, 500ms);
    const auto took = Clock::now() - sent;
    const auto extra = port.read(1, 30ms);
    const double after = m->elapsedSeconds();
    ASSERT_EQ(r.bytes.size(), 4U);
    EXPECT_TRUE(extra.bytes.empty());
    const auto f = decodeFrame(r.bytes);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->status, kGenerationBit);
    // Four bytes at 19200 baud take 2.08 ms on a wire; the answer is not earlier.
    EXPECT_GE(took, 2ms);
    // The thickness the program computes is the rate times the time since start.
    const double shown = thicknessOf(*f, o.crystal);
    EXPECT_GE(shown, 500.0 * before - 0.5);
    EXPECT_LE(shown, 500.0 * after + 0.5);
    EXPECT_GT(f->count, lastCount);
    lastCount = f->count;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(m->requests(), 2U);
  EXPECT_EQ(m->answered(), 2U);
}

TEST(SimMonitor, FaultSwitchesTakeEffectWhileServing) {
  MonitorOptions o;
  o.crystal.rate = 0.0;  // the count stays 9446594 (6 MHz)
  auto m = started(o);
  ASSERT_TRUE(m);
  Port port(m->devicePath());
  ASSERT_TRUE(port.open());
  const auto ask = [&](std::size_t want = 4, std::chrono::milliseconds limit = 500ms) {
    port.send(kRequest);
    return port.read(want, limit).bytes;
  };
  const std::vector<std::uint8_t> normal{0x04, 0x90, 0x24, 0xC2};  // 9446594 = 0x9024C2
  EXPECT_EQ(ask(), normal);

  m->setStopped(true);
  EXPECT_EQ(ask(), (std::vector<std::uint8_t>{0x00, 0x90, 0x24, 0xC2}));
  m->setStopped(false);

  // The waits for what never comes in full are long enough for a busy
  // machine's monitor thread to have sent whatever it would send.
  // An answer is counted after its write, so the reader may see the bytes
  // first: wait until both answers so far are counted.
  ASSERT_TRUE(waitFor([&] { return m->answered() == m->requests(); }));
  m->setSilent(true);
  const auto answeredBefore = m->answered();
  EXPECT_TRUE(ask(1, 150ms).empty());
  EXPECT_TRUE(waitFor([&] { return m->requests() == answeredBefore + 1; }));
  EXPECT_EQ(m->answered(), answeredBefore);
  m->setSilent(false);

  // Each cut answer is read once the monitor has written it, so that a late
  // one cannot be read together with the next.
  const auto answer = [&](std::size_t want) {
    const auto answered = m->answered();
    port.send(kRequest);
    EXPECT_TRUE(waitFor([&] { return m->answered() > answered; }));
    return port.read(want, 50ms).bytes;
  };
  m->setShortFrameFraction(1.0);
  for (int i = 0; i < 4; ++i) {
    const auto got = answer(4);
    SCOPED_TRACE(got.size());
    ASSERT_TRUE(got.size() == 2 || got.size() == 3);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), normal.begin()));
  }
  m->setShortFrameFraction(0.0);

  m->setGarbageFraction(1.0);
  for (int i = 0; i < 4; ++i) {
    const auto got = answer(9);
    EXPECT_GE(got.size(), 1U);
    EXPECT_LE(got.size(), 8U);
    EXPECT_NE(got, normal);
  }
  m->setGarbageFraction(0.0);

  // A burst is whole frames, each the crystal's, and the observer sees what
  // the line carried.
  std::mutex seenMutex;
  std::vector<std::uint8_t> seen;
  m->setWriteObserver([&](std::span<const std::uint8_t> bytes) {
    const std::lock_guard lock(seenMutex);
    seen.insert(seen.end(), bytes.begin(), bytes.end());
  });
  // The observer is gone before what it writes into, also when a check
  // below ends the test early.
  struct ObserverOff {
    PtyMonitor& monitor;
    ~ObserverOff() { monitor.setWriteObserver({}); }
  } observerOff{*m};
  m->setBurstFraction(1.0);
  std::vector<std::uint8_t> carried;
  for (int i = 0; i < 4; ++i) {
    port.send(kRequest);
    // A burst of up to 20 frames takes 42 ms on the line at 19200 baud; a
    // busy machine's monitor thread may start it late.
    const auto got = port.read(81, 250ms).bytes;
    SCOPED_TRACE(got.size());
    ASSERT_TRUE(got.size() % 4 == 0 && got.size() >= 8 && got.size() <= 80);
    for (std::size_t at = 0; at < got.size(); at += 4)
      EXPECT_TRUE(std::equal(normal.begin(), normal.end(), got.begin() + std::ptrdiff_t(at)));
    carried.insert(carried.end(), got.begin(), got.end());
  }
  m->setBurstFraction(0.0);
  EXPECT_EQ(ask(), normal);
  carried.insert(carried.end(), normal.begin(), normal.end());
  m->setWriteObserver({});
  const std::lock_guard lock(seenMutex);
  EXPECT_EQ(seen, carried);
}

TEST(SimMonitor, AReplayedLogClearsTheOscillationBitWhereItsSecondsSaySo) {
  // Two seconds oscillating, then not; the frequency stays at 6 MHz. The
  // seconds of deposition are the test's, however slow the machine.
  std::atomic<double> seconds{0.0};
  MonitorOptions o;
  o.replay = std::make_shared<const Replay>(
      std::vector<RunLogPoint>{{0, 6000000.0, true}, {2, 6000000.0, false}}, 0.0);
  o.depositionSeconds = [&seconds] { return seconds.load(); };
  auto m = started(o);
  ASSERT_TRUE(m);
  Port port(m->devicePath());
  ASSERT_TRUE(port.open());
  const auto ask = [&] {
    port.send(kRequest);
    return port.read(4, 500ms).bytes;
  };
  const std::vector<std::uint8_t> oscillating{0x04, 0x90, 0x24, 0xC2};
  const std::vector<std::uint8_t> stopped{0x00, 0x90, 0x24, 0xC2};
  EXPECT_EQ(ask(), oscillating);
  // The stopped-crystal switch still clears the bit over a log that oscillates.
  m->setStopped(true);
  EXPECT_EQ(ask(), stopped);
  m->setStopped(false);
  seconds = 1.9;
  EXPECT_EQ(ask(), oscillating);

  seconds = 2.05;
  EXPECT_EQ(ask(), stopped);
  // After the log's end its last second holds.
  EXPECT_EQ(ask(), stopped);
}

TEST(SimMonitor, NoiseJittersTheFrequencyWithinItsAmplitude) {
  MonitorOptions o;
  o.crystal.rate = 0.0;
  o.noiseHz = 20.0;
  auto m = started(o);
  ASSERT_TRUE(m);
  Port port(m->devicePath());
  ASSERT_TRUE(port.open());
  std::vector<double> seen;
  for (int i = 0; i < 12; ++i) {
    port.send(kRequest);
    const auto f = decodeFrame(port.read(4, 500ms).bytes);
    ASSERT_TRUE(f);
    const double hz = frequencyFromCount(f->count);
    EXPECT_NEAR(hz, 6000000.0, 20.0 + 0.3);  // plus one count's width
    seen.push_back(hz);
  }
  EXPECT_GT(
      *std::max_element(seen.begin(), seen.end()) - *std::min_element(seen.begin(), seen.end()),
      1.0);
}

TEST(SimMonitor, IgnoresBytesThatAreNoRequest) {
  auto m = started({});
  ASSERT_TRUE(m);
  Port port(m->devicePath());
  ASSERT_TRUE(port.open());

  port.send({0x01, 0xFF, 0x0F, 0x02, 0x01, 0x00, 0x0D, 0x0A});
  EXPECT_TRUE(port.read(1, 60ms).bytes.empty());
  EXPECT_EQ(m->requests(), 0U);

  // A request after noise, one cut over two writes, and two in one write.
  port.send({0x0F, 0x0F, 0x01});
  EXPECT_EQ(port.read(4, 500ms).bytes.size(), 4U);
  port.send({0x0F});
  std::this_thread::sleep_for(10ms);
  port.send({0x01});
  EXPECT_EQ(port.read(4, 500ms).bytes.size(), 4U);
  port.send({0x0F, 0x01, 0x0F, 0x01});
  EXPECT_EQ(port.read(8, 500ms).bytes.size(), 8U);
  EXPECT_TRUE(port.read(1, 30ms).bytes.empty());
  EXPECT_EQ(m->requests(), 4U);
  EXPECT_EQ(m->answered(), 4U);
}

TEST(SimMonitor, RecordsWhenRequestsArriveKeepingTheNewest) {
  MonitorOptions o;
  o.silent = true;
  auto m = started(o);
  ASSERT_TRUE(m);
  Port port(m->devicePath());
  ASSERT_TRUE(port.open());

  // Spaced widely enough that a busy machine delaying the monitor's thread
  // does not make two requests look like one arrival.
  for (int i = 0; i < 3; ++i) {
    port.send(kRequest);
    std::this_thread::sleep_for(80ms);
  }
  ASSERT_TRUE(waitFor([&] { return m->requests() == 3; }));
  const auto times = m->requestTimes();
  ASSERT_EQ(times.size(), 3U);
  EXPECT_GE(times[1] - times[0], 40ms);
  EXPECT_GE(times[2] - times[1], 40ms);

  // More requests than are kept: the oldest go, the newest stay.
  const std::size_t extra = 10;
  std::vector<std::uint8_t> burst;
  for (std::size_t i = 0; i < PtyMonitor::kRequestTimesKept + extra; ++i) {
    burst.insert(burst.end(), kRequest.begin(), kRequest.end());
  }
  const auto burstStart = Clock::now();
  for (std::size_t off = 0; off < burst.size(); off += 512) {
    const auto end = std::min(burst.size(), off + 512);
    port.send({burst.begin() + static_cast<std::ptrdiff_t>(off),
               burst.begin() + static_cast<std::ptrdiff_t>(end)});
    ASSERT_TRUE(waitFor([&] { return m->requests() == 3 + end / 2; }));
  }
  const auto kept = m->requestTimes();
  ASSERT_EQ(kept.size(), PtyMonitor::kRequestTimesKept);
  EXPECT_GE(kept.front(), burstStart);
}

TEST(SimMonitor, HangUpEndsTheLineAndReattachRestoresTheLink) {
  TempDir dir;
  MonitorOptions o;
  o.link = dir / "vzr-port";
  auto m = started(o);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->devicePath(), o.link);
  {
    Port port(o.link);
    ASSERT_TRUE(port.open());
    port.send(kRequest);
    EXPECT_EQ(port.read(4, 500ms).bytes.size(), 4U);

    m->hangUp();
    EXPECT_TRUE(m->hungUp());
    EXPECT_TRUE(port.read(1, 500ms).ended);
  }
  // The line ended above; the freed terminal's number is not looked at,
  // since a test running beside this one may have been given it already.
  EXPECT_FALSE(exists(o.link));
  EXPECT_EQ(m->devicePath(), o.link);

  ASSERT_TRUE(m->reattach().ok());
  EXPECT_FALSE(m->hungUp());
  ASSERT_TRUE(exists(o.link));
  char target[256] = {};
  ASSERT_GT(::readlink(o.link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), m->slavePath());
  Port port(o.link);
  ASSERT_TRUE(port.open());
  port.send(kRequest);
  EXPECT_EQ(port.read(4, 500ms).bytes.size(), 4U);

  m.reset();
  EXPECT_FALSE(exists(o.link));
}

TEST(SimMonitor, TimedHangUpAndReattach) {
  TempDir dir;
  MonitorOptions o;
  o.link = dir / "vzr-port";
  o.hangUpAfter = 60ms;
  o.reattachAfter = 40ms;
  auto m = started(o);
  ASSERT_TRUE(m);
  Port port(o.link);
  ASSERT_TRUE(port.open());
  EXPECT_TRUE(port.read(1, 1000ms).ended);
  ASSERT_TRUE(waitFor([&] { return !m->hungUp(); }));
  Port again(o.link);
  ASSERT_TRUE(again.open());
  again.send(kRequest);
  EXPECT_EQ(again.read(4, 500ms).bytes.size(), 4U);
}

TEST(SimMonitor, LinkReplacesOnlyALink) {
  TempDir dir;
  MonitorOptions o;
  o.link = dir / "vzr-port";
  { std::ofstream(o.link) << "keep me"; }
  const auto refused = PtyMonitor::create(o);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().kind, kLinkFailed);
  EXPECT_NE(refused.failure().message.find(o.link), std::string::npos);
  std::string kept;
  std::getline(std::ifstream(o.link), kept);
  EXPECT_EQ(kept, "keep me");

  // A link left behind by an earlier run is taken over.
  ::unlink(o.link.c_str());
  ASSERT_EQ(::symlink("/nonexistent/pts/99", o.link.c_str()), 0);
  auto m = PtyMonitor::create(o);
  ASSERT_TRUE(m.ok()) << m.failure().message;
  Port port(o.link);
  EXPECT_TRUE(port.open());

  // A link in a folder that does not exist is reported, not ignored.
  o.link = dir / "missing/vzr-port";
  const auto nowhere = PtyMonitor::create(o);
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.failure().kind, kLinkFailed);
}

TEST(SimMonitor, RunServesTheCallingThreadUntilStopped) {
  auto created = PtyMonitor::create({});
  ASSERT_TRUE(created.ok());
  auto& m = *created.value();
  std::atomic<bool> stop{false};
  std::atomic<bool> returned{false};
  std::thread server([&] {
    m.run(stop);
    returned = true;
  });
  Port port(m.devicePath());
  ASSERT_TRUE(port.open());
  port.send(kRequest);
  EXPECT_EQ(port.read(4, 500ms).bytes.size(), 4U);

  // A second server on the same monitor would race the first for requests.
  std::atomic<bool> never{false};
  m.run(never);

  stop = true;
  EXPECT_TRUE(waitFor([&] { return returned.load(); }, 500ms));
  server.join();
}

}  // namespace
}  // namespace vzr::sim
