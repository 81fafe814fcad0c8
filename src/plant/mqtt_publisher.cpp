#include "plant/mqtt_publisher.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "base/background_thread.h"
#include "base/date_time_text.h"
#include "plant/mosquitto_library.h"

namespace vzr {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kLongestExitWait = std::chrono::seconds(2);
constexpr auto kLongestDisconnectWait = std::chrono::seconds(1);
// A value older than this is no longer live.
constexpr auto kStale = std::chrono::seconds(1);
constexpr std::string_view kOnline = "online";
constexpr std::string_view kOffline = "offline";

struct Waiting {
  FrameReport frame;
  std::optional<AlertReport> alert;  // an event instead of the frame
  std::uint64_t seq = 0;
  std::int64_t frameAgeMs = 0;  // more than 0 for a silent second of a run
  double days = 0.0;
  int offset = 0;
  SteadyClock::time_point at;
};

void initLibraryOnce(const MosquittoLibrary& lib) {
  static std::once_flag once;
  std::call_once(once, [&lib] { lib.lib_init(); });
}

}  // namespace

struct MqttPublisher::Shared {
  Shared(MqttOptions o, const MosquittoLibrary& l)
      : lib(l),
        options(std::move(o)),
        live(liveTopic(options.station)),
        status(statusTopic(options.station)),
        event(eventTopic(options.station)) {}

  const MosquittoLibrary lib;
  const MqttOptions options;
  const std::string live;
  const std::string status;
  const std::string event;

  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Waiting> queue;  // guarded by mutex
  bool stop = false;          // guarded by mutex
  bool done = false;          // guarded by mutex
  bool disconnected = false;  // guarded by mutex

  std::atomic<bool> connected{false};
  std::atomic<int> unsent{0};
  std::atomic<std::uint64_t> frames{0};
  std::atomic<std::uint64_t> published{0};
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<std::uint64_t> events{0};
  std::atomic<std::uint64_t> connects{0};
  std::atomic<std::int64_t> longestHandOverNs{0};

  mosquitto* mosq = nullptr;

  static Shared& of(void* obj) { return *static_cast<Shared*>(obj); }

  // The library's network thread calls these.
  static void onConnect(mosquitto* m, void* obj, int rc) {
    if (rc != 0) return;
    Shared& s = of(obj);
    s.unsent.store(0);
    s.connected.store(true);
    s.connects.fetch_add(1);
    (void)s.lib.publish(m, nullptr, s.status.c_str(), static_cast<int>(kOnline.size()),
                        kOnline.data(), 1, true);
  }
  static void onDisconnect(mosquitto*, void* obj, int) {
    Shared& s = of(obj);
    s.connected.store(false);
    // What the library still held for the lost connection is gone with it.
    s.unsent.store(0);
    const std::lock_guard lock(s.mutex);
    s.disconnected = true;
    s.cv.notify_all();
  }
  static void onPublish(mosquitto*, void* obj, int) {
    // For QoS 0 this comes when the message has left; the status (QoS 1) is
    // counted too, which only frees room a little early.
    std::atomic<int>& unsent = of(obj).unsent;
    int n = unsent.load();
    while (n > 0 && !unsent.compare_exchange_weak(n, n - 1)) {
    }
  }

  // False when asked to stop meanwhile.
  bool waitBeforeRetry(unsigned seconds) {
    std::unique_lock lock(mutex);
    return !cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return stop; });
  }

  bool connectFirst() {
    // The first attempt is the only one outside the library's thread (it
    // looks the host up, which may take long): on a thread of our own.
    unsigned wait = std::max(1U, options.firstRetrySeconds);
    while (lib.connect_async(mosq, options.broker.host.c_str(), options.broker.port,
                             options.keepaliveSeconds) != MOSQ_ERR_SUCCESS) {
      if (!waitBeforeRetry(wait)) return false;
      wait = std::min(wait * 2, std::max(wait, options.longestRetrySeconds));
    }
    return lib.loop_start(mosq) == MOSQ_ERR_SUCCESS;
  }

  void sendEvent(const Waiting& w) {
    if (!connected.load() || unsent.load() >= kMaxUnsent) {
      dropped.fetch_add(1);
      return;
    }
    const std::string json =
        alertEventJson(options.station, isoLocalDateTimeText(w.days, w.offset), *w.alert);
    unsent.fetch_add(1);
    if (lib.publish(mosq, nullptr, event.c_str(), static_cast<int>(json.size()), json.data(), 1,
                    false) != MOSQ_ERR_SUCCESS) {
      onPublish(mosq, this, 0);
      dropped.fetch_add(1);
      return;
    }
    events.fetch_add(1);
  }

  void send(const Waiting& w) {
    if (w.alert) return sendEvent(w);
    if (!connected.load() || unsent.load() >= kMaxUnsent || SteadyClock::now() - w.at > kStale) {
      dropped.fetch_add(1);
      return;
    }
    const std::string json = liveValuesJson(
        options.station, w.seq, isoLocalDateTimeText(w.days, w.offset), w.frame, w.frameAgeMs);
    unsent.fetch_add(1);
    if (lib.publish(mosq, nullptr, live.c_str(), static_cast<int>(json.size()), json.data(), 0,
                    false) != MOSQ_ERR_SUCCESS) {
      onPublish(mosq, this, 0);
      dropped.fetch_add(1);
      return;
    }
    published.fetch_add(1);
  }

  void sendUntilStopped() {
    for (;;) {
      Waiting w;
      {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return stop || !queue.empty(); });
        if (stop) {
          dropped.fetch_add(queue.size());
          queue.clear();
          return;
        }
        w = queue.front();
        queue.pop_front();
      }
      send(w);
    }
  }

  void sayOfflineAndDisconnect() {
    const bool wasConnected = connected.load();
    {
      const std::lock_guard lock(mutex);
      disconnected = false;
    }
    // Said before the disconnect, so the broker keeps "offline" (a clean
    // disconnect does not set off the last will).
    if (wasConnected)
      (void)lib.publish(mosq, nullptr, status.c_str(), static_cast<int>(kOffline.size()),
                        kOffline.data(), 1, true);
    (void)lib.disconnect(mosq);
    if (wasConnected) {
      std::unique_lock lock(mutex);
      (void)cv.wait_for(lock, kLongestDisconnectWait, [&] { return disconnected; });
    }
  }

  void serve() {
    becomeBackgroundThread();
    mosq = lib.create(nullptr, true, this);
    if (mosq != nullptr) {
      (void)lib.int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
      (void)lib.will_set(mosq, status.c_str(), static_cast<int>(kOffline.size()), kOffline.data(),
                         1, true);
      lib.connect_callback_set(mosq, &Shared::onConnect);
      lib.disconnect_callback_set(mosq, &Shared::onDisconnect);
      lib.publish_callback_set(mosq, &Shared::onPublish);
      const unsigned first = std::max(1U, options.firstRetrySeconds);
      (void)lib.reconnect_delay_set(mosq, first, std::max(first, options.longestRetrySeconds),
                                    true);
      if (connectFirst()) {
        sendUntilStopped();
        sayOfflineAndDisconnect();
        // The library's thread ends once it sees the disconnect (at once,
        // or when a connection attempt under way gives up).
        (void)lib.loop_stop(mosq, false);
      }
      lib.destroy(mosq);
      mosq = nullptr;
    }
    const std::lock_guard lock(mutex);
    dropped.fetch_add(queue.size());
    queue.clear();
    done = true;
    cv.notify_all();
  }
};

MqttPublisher::MqttPublisher(MqttOptions options, Clock& clock, const MosquittoLibrary& library)
    : shared_(std::make_shared<Shared>(std::move(options), library)), clock_(clock) {
  initLibraryOnce(library);
  // The first look-up of the time zone reads its rules; not with a frame.
  lastDays_ = clock_.now();
  offset_ = clock_.utcOffsetSeconds(lastDays_);
  // The thread holds the shared part, so it may outlive the publisher when
  // the network hangs at the exit.
  std::thread([shared = shared_] { shared->serve(); }).detach();
}

Result<std::unique_ptr<MqttPublisher>> startMqttPublisher(MqttOptions options, Clock& clock) {
  const auto library = loadMosquittoLibrary();
  if (!library) return library.failure();
  return std::make_unique<MqttPublisher>(std::move(options), clock, *library);
}

MqttPublisher::~MqttPublisher() {
  std::unique_lock lock(shared_->mutex);
  shared_->stop = true;
  shared_->cv.notify_all();
  (void)shared_->cv.wait_for(lock, kLongestExitWait, [&] { return shared_->done; });
}

void MqttPublisher::frameDecoded(const FrameReport& frame) {
  handOver(&frame, nullptr, 0);
}

void MqttPublisher::alertRaised(const AlertReport& alert) {
  handOver(nullptr, &alert, 0);
}

void MqttPublisher::secondTaken(const RunSampleReport& sample) {
  if (!sample.figuresStale()) return;
  const FrameReport values = silentRunValues(sample);
  handOver(&values, nullptr, *sample.frameAgeMs);
}

void MqttPublisher::handOver(const FrameReport* frame, const AlertReport* alert,
                             std::int64_t frameAgeMs) {
  const auto start = SteadyClock::now();
  const double days = clock_.now();
  // The zone's offset changes at most twice a year; it is looked up once a second.
  if (days != lastDays_) {
    lastDays_ = days;
    offset_ = clock_.utcOffsetSeconds(days);
  }
  {
    const std::lock_guard lock(shared_->mutex);
    auto& queue = shared_->queue;
    if (queue.size() >= kMaxWaiting) {
      // A frame goes first: the next one says as much, an event is said once.
      const auto oldestFrame =
          std::find_if(queue.begin(), queue.end(), [](const Waiting& w) { return !w.alert; });
      queue.erase(oldestFrame != queue.end() ? oldestFrame : queue.begin());
      shared_->dropped.fetch_add(1);
    }
    Waiting w;
    if (frame != nullptr) {
      w.frame = *frame;
      // A silent second tells no new frame: the seq stays that of the last.
      w.seq = frameAgeMs > 0 ? seq_ : ++seq_;
      w.frameAgeMs = frameAgeMs;
    } else {
      w.alert = *alert;
    }
    w.days = days;
    w.offset = offset_;
    w.at = start;
    queue.push_back(std::move(w));
  }
  shared_->cv.notify_all();
  if (frame != nullptr && frameAgeMs == 0) shared_->frames.fetch_add(1);
  const std::int64_t took = (SteadyClock::now() - start).count();
  std::int64_t longest = shared_->longestHandOverNs.load();
  while (took > longest && !shared_->longestHandOverNs.compare_exchange_weak(longest, took)) {
  }
}

MqttPublisher::Stats MqttPublisher::stats() const {
  Stats st;
  st.frames = shared_->frames.load();
  st.published = shared_->published.load();
  st.dropped = shared_->dropped.load();
  st.events = shared_->events.load();
  st.connects = shared_->connects.load();
  st.connected = shared_->connected.load();
  st.longestHandOver = std::chrono::nanoseconds(shared_->longestHandOverNs.load());
  return st;
}

}  // namespace vzr
