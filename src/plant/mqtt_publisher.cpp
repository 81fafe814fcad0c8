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
#include "plant/broker_retry.h"
#include "plant/broker_trouble.h"
#include "plant/mosquitto_library.h"
#include "plant/mqtt_password.h"
#include "plant/mqtt_relay.h"

namespace vzr {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kLongestExitWait = std::chrono::seconds(2);
constexpr auto kLongestDisconnectWait = std::chrono::seconds(1);
// A value older than this is no longer live.
constexpr auto kStale = std::chrono::seconds(1);
// The library's network calls wait at most this long, so that a stop and the
// wait for an answer to a connection are looked at this often.
constexpr int kLoopMs = 100;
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

std::int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             SteadyClock::now().time_since_epoch())
      .count();
}

}  // namespace

struct MqttPublisher::Shared {
  Shared(MqttOptions o, const MosquittoLibrary& l)
      : lib(l),
        options(std::move(o)),
        port(brokerPort(options)),
        live(liveTopic(options.station)),
        status(statusTopic(options.station)),
        event(eventTopic(options.station)) {}

  const MosquittoLibrary lib;
  const MqttOptions options;
  const int port;
  const std::string live;
  const std::string status;
  const std::string event;

  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Waiting> queue;           // guarded by mutex
  bool stop = false;                   // guarded by mutex
  bool done = false;                   // guarded by mutex
  std::optional<std::string> trouble;  // for the operator, guarded by mutex
  std::atomic<bool> troubled{false};   // trouble is set: looked at with every frame

  std::atomic<bool> connected{false};
  std::atomic<int> unsent{0};
  std::atomic<std::uint64_t> frames{0};
  std::atomic<std::uint64_t> published{0};
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<std::uint64_t> events{0};
  std::atomic<std::uint64_t> connects{0};
  std::atomic<std::int64_t> longestHandOverNs{0};

  mosquitto* mosq = nullptr;

  // The connecting thread's; the library's callbacks run on it too.
  std::unique_ptr<MqttRelay> relay;
  bool tlsSet = false;
  int refusedWith = 0;  // the CONNACK's code when it refused
  bool answered = false;
  bool disconnected = false;
  TlsTrouble tlsTrouble = TlsTrouble::None;

  static Shared& of(void* obj) { return *static_cast<Shared*>(obj); }

  static void onConnect(mosquitto* m, void* obj, int rc) {
    Shared& s = of(obj);
    if (rc != 0) {
      s.refusedWith = rc;
      return;
    }
    s.answered = true;
    s.unsent.store(0);
    s.connected.store(true);
    s.connects.fetch_add(1);
    // Said at every connection: the will of one the broker lost meanwhile
    // (or of an attempt it read late) may have said "offline".
    (void)s.lib.publish(m, nullptr, s.status.c_str(), static_cast<int>(kOnline.size()),
                        kOnline.data(), 1, true);
  }
  static void onDisconnect(mosquitto*, void* obj, int) {
    Shared& s = of(obj);
    s.connected.store(false);
    // What the library still held for the lost connection is gone with it.
    s.unsent.store(0);
    s.disconnected = true;
  }
  static void onPublish(mosquitto*, void* obj, int) {
    // For QoS 0 this comes when the message has left; the status (QoS 1) is
    // counted too, which only frees room a little early.
    std::atomic<int>& unsent = of(obj).unsent;
    int n = unsent.load();
    while (n > 0 && !unsent.compare_exchange_weak(n, n - 1)) {
    }
  }
  static void onLog(mosquitto*, void* obj, int level, const char* message) {
    if (level != MOSQ_LOG_ERR || message == nullptr) return;
    Shared& s = of(obj);
    // The first word is the most telling: the check of the host's name is
    // followed by OpenSSL's general verdict on the chain.
    if (s.tlsTrouble == TlsTrouble::None) s.tlsTrouble = tlsTroubleOfLog(message);
  }

  bool stopping() {
    const std::lock_guard lock(mutex);
    return stop;
  }

  // False when asked to stop meanwhile.
  bool waitBeforeRetry(std::int64_t ms) {
    std::unique_lock lock(mutex);
    return !cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop; });
  }

  void tell(std::optional<std::string> reason) {
    if (!reason) return;
    {
      const std::lock_guard lock(mutex);
      trouble = mqttTroubleNotice(brokerText(options.broker.host, port), *reason);
    }
    troubled.store(true);
  }

  // What must be in place before an attempt; the reason when it is not.
  std::optional<std::string> prepare() {
    if (!options.caFile.empty() && !tlsSet) {
      if (lib.tls_set(mosq, options.caFile.c_str(), nullptr, nullptr, nullptr, nullptr) !=
          MOSQ_ERR_SUCCESS)
        return libraryReason(MOSQ_ERR_TLS, TlsTrouble::CaUnreadable, options.broker.host);
      tlsSet = true;
    }
    if (options.user.empty()) return std::nullopt;
    std::optional<std::string> password;
    if (!options.passwordFile.empty()) {
      auto read = readPasswordFile(options.passwordFile);
      if (!read) return "файл пароля (mqtt_password_file) не прочитан: " + read.failure().message;
      password = std::move(read).value();
    }
    const int rc =
        lib.username_pw_set(mosq, options.user.c_str(), password ? password->c_str() : nullptr);
    // The library keeps its own copy.
    if (password) std::fill(password->begin(), password->end(), '\0');
    if (rc != MOSQ_ERR_SUCCESS)
      return std::string("имя пользователя (mqtt_user) не подходит для MQTT");
    return std::nullopt;
  }

  // Runs the library on the connection until it ends; MOSQ_ERR_SUCCESS when
  // it was ended here (a stop, or no answer in time). `start`: when the
  // attempt began.
  int serveConnection(std::int64_t start) {
    // The library gives an attempt up once a keepalive passes without an
    // answer, closing it without a word, and the broker, should it be only
    // frozen, would later read the attempt's CONNECT and publish its will.
    // A DISCONNECT a little before that leaves it nothing to publish.
    const std::int64_t giveUpMs = std::max(options.keepaliveSeconds - 2, 1) * std::int64_t{1000};
    for (;;) {
      if (stopping()) return MOSQ_ERR_SUCCESS;
      const int rc = lib.loop(mosq, kLoopMs, 1);
      if (rc != MOSQ_ERR_SUCCESS) return rc;
      if (!answered && refusedWith == 0 && steadyMs() - start > giveUpMs) {
        disconnect();
        return MOSQ_ERR_SUCCESS;
      }
    }
  }

  // Says goodbye on the connection and lets the library write it, for at
  // most about a second.
  void disconnect() {
    disconnected = false;
    if (lib.disconnect(mosq) != MOSQ_ERR_SUCCESS) return;
    const auto until = SteadyClock::now() + kLongestDisconnectWait;
    while (!disconnected && SteadyClock::now() < until)
      if (lib.loop(mosq, kLoopMs, 1) != MOSQ_ERR_SUCCESS) break;
  }

  // Why the connection ended, for the operator.
  std::string reasonFor(int rc) {
    const auto outcome = relay->takeOutcome();
    if (refusedWith != 0) return connackReason(refusedWith);
    if (outcome && outcome->end != RelayEnd::ClientClosed)
      return relayReason(outcome->end, outcome->figure, !options.caFile.empty(), answered,
                         options.broker.host, options.limits.largestPacket);
    if (rc == MOSQ_ERR_SUCCESS) return "брокер не ответил на подключение вовремя";
    return libraryReason(rc, tlsTrouble, options.broker.host);
  }

  void connectUntilStopped() {
    BrokerRetry retry(options.firstRetrySeconds, options.longestRetrySeconds,
                      std::int64_t{options.keepaliveSeconds} * 1000);
    bool first = true;
    while (!stopping()) {
      // What the relay saw of an earlier attempt is no longer news.
      (void)relay->takeOutcome();
      refusedWith = 0;
      answered = false;
      tlsTrouble = TlsTrouble::None;
      const std::int64_t start = steadyMs();
      std::optional<std::string> unready = prepare();
      int rc = MOSQ_ERR_SUCCESS;
      if (!unready) {
        // Through the relay (socks5_set): the library looks up and reaches
        // only it, and names the broker for TLS's check of the host.
        rc = first ? lib.connect(mosq, options.broker.host.c_str(), port, options.keepaliveSeconds)
                   : lib.reconnect(mosq);
        first = first && rc != MOSQ_ERR_SUCCESS;
        if (rc == MOSQ_ERR_SUCCESS) {
          rc = serveConnection(start);
        }
      }
      if (stopping()) {
        if (connected.load()) sayOffline();
        return;
      }
      if (answered) retry.accepted(start);
      const std::string reason = unready ? *unready : reasonFor(rc);
      const std::int64_t wait = answered ? retry.lost(steadyMs(), reason) : retry.failed(reason);
      tell(retry.takeUntold());
      if (!waitBeforeRetry(wait)) return;
    }
  }

  void sayOffline() {
    // Said before the disconnect, so the broker keeps "offline" (a clean
    // disconnect does not set off the last will).
    (void)lib.publish(mosq, nullptr, status.c_str(), static_cast<int>(kOffline.size()),
                      kOffline.data(), 1, true);
    disconnect();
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
    becomeBackgroundThread();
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

  bool setUp() {
    mosq = lib.create(nullptr, true, this);
    if (mosq == nullptr) return false;
    // Messages are handed over from another thread than the one that runs
    // the connection.
    (void)lib.threaded_set(mosq, true);
    (void)lib.int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    (void)lib.will_set(mosq, status.c_str(), static_cast<int>(kOffline.size()), kOffline.data(), 1,
                       true);
    lib.connect_callback_set(mosq, &Shared::onConnect);
    lib.disconnect_callback_set(mosq, &Shared::onDisconnect);
    lib.publish_callback_set(mosq, &Shared::onPublish);
    lib.log_callback_set(mosq, &Shared::onLog);
    auto opened =
        MqttRelay::open(options.broker.host, port, !options.caFile.empty(), options.limits);
    if (!opened) {
      tell(opened.failure().message);
      return false;
    }
    relay = std::move(opened).value();
    return lib.socks5_set(mosq, "127.0.0.1", relay->port(), relay->user().c_str(),
                          relay->password().c_str()) == MOSQ_ERR_SUCCESS;
  }

  void serve() {
    becomeBackgroundThread();
    if (setUp()) {
      std::thread sender([this] { sendUntilStopped(); });
      connectUntilStopped();
      {
        const std::lock_guard lock(mutex);
        stop = true;
      }
      cv.notify_all();
      // The sender hands nothing more to the library once it has ended.
      sender.join();
    }
    relay.reset();
    if (mosq != nullptr) lib.destroy(mosq);
    mosq = nullptr;
    const std::lock_guard lock(mutex);
    dropped.fetch_add(queue.size());
    queue.clear();
    done = true;
    cv.notify_all();
  }
};

MqttPublisher::MqttPublisher(MqttOptions options, Clock& clock, Dialogs& dialogs,
                             const MosquittoLibrary& library)
    : shared_(std::make_shared<Shared>(std::move(options), library)),
      clock_(clock),
      dialogs_(dialogs) {
  initLibraryOnce(library);
  // The first look-up of the time zone reads its rules; not with a frame.
  lastDays_ = clock_.now();
  offset_ = clock_.utcOffsetSeconds(lastDays_);
  // The thread holds the shared part, so it may outlive the publisher when
  // the network hangs at the exit.
  std::thread([shared = shared_] { shared->serve(); }).detach();
}

Result<std::unique_ptr<MqttPublisher>> startMqttPublisher(MqttOptions options, Clock& clock,
                                                          Dialogs& dialogs) {
  const auto library = loadMosquittoLibrary();
  if (!library) return library.failure();
  return std::make_unique<MqttPublisher>(std::move(options), clock, dialogs, *library);
}

MqttPublisher::~MqttPublisher() {
  std::unique_lock lock(shared_->mutex);
  shared_->stop = true;
  shared_->cv.notify_all();
  (void)shared_->cv.wait_for(lock, kLongestExitWait, [&] { return shared_->done; });
}

void MqttPublisher::frameDecoded(const FrameReport& frame) {
  handOver(&frame, nullptr, 0);
  if (shared_->troubled.load(std::memory_order_relaxed)) tellTrouble();
}

void MqttPublisher::alertRaised(const AlertReport& alert) {
  handOver(nullptr, &alert, 0);
}

void MqttPublisher::secondTaken(const RunSampleReport& sample) {
  if (!sample.figuresStale()) return;
  const FrameReport values = silentRunValues(sample);
  handOver(&values, nullptr, *sample.frameAgeMs);
}

void MqttPublisher::monitorSilent() {
  if (shared_->troubled.load(std::memory_order_relaxed)) tellTrouble();
}

void MqttPublisher::tellTrouble() {
  std::optional<std::string> text;
  {
    const std::lock_guard lock(shared_->mutex);
    text = std::exchange(shared_->trouble, std::nullopt);
    shared_->troubled.store(false);
  }
  if (text) dialogs_.notice(*text, kMqttTroubleTitle);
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
