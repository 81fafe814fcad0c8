#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "plant/broker_stream_guard.h"
#include "plant/live_values.h"
#include "window/observers.h"
#include "window/services.h"

namespace vzr {

struct MosquittoLibrary;

/// The broker's port for TLS when none is given.
inline constexpr int kDefaultMqttTlsPort = 8883;

/// Where and how the live values are published.
struct MqttOptions {
  MqttTarget broker;
  std::string station{kDefaultStation};
  /// The user name given to the broker; empty: none.
  std::string user;
  /// The file whose first line is the password given with the user name
  /// (passwordOfFile), read before each attempt to connect, so that a file
  /// put right is taken without a restart; empty: no password.
  std::string passwordFile;
  /// A PEM file of the certificate authorities that vouch for the broker:
  /// given, the connection is TLS and the broker's certificate must be
  /// signed by one of them and name the host as written; empty: plain MQTT.
  std::string caFile;
  /// The broker takes the program for gone (and publishes its last will)
  /// after about one and a half times this without a word from it; the
  /// library takes no less than 5.
  int keepaliveSeconds = 10;
  /// Waits between attempts to reach the broker grow from the first to the longest.
  unsigned firstRetrySeconds = 1;
  unsigned longestRetrySeconds = 30;
  /// What the broker is held to (plant/mqtt_relay).
  RelayLimits limits;
};

/// The port the broker is reached on: the one given, else 1883, or 8883 with TLS.
inline int brokerPort(const MqttOptions& options) {
  return options.broker.port.value_or(options.caFile.empty() ? kDefaultMqttPort
                                                             : kDefaultMqttTlsPort);
}

/// Publishes each frame's values to an MQTT broker (QoS 0, topic liveTopic)
/// and keeps a retained "online" on statusTopic while connected, said anew
/// at every connection, with "offline" as the last will and as the word
/// said when it ends. Nothing it receives reaches the program. The network is
/// served by threads of its own: one that hands the frames to the MQTT
/// library, one that runs the library's connection (each attempt, its
/// packets, the waits between attempts: BrokerRetry) and the relay through
/// which the library reaches the broker (plant/mqtt_relay), which bounds
/// what the broker may send. frameDecoded only puts the frame in a short
/// queue. Frames that cannot be sent at once - no connection, a broker
/// that does not keep up, more than a second old - are dropped, never
/// stored up. Each second of a run whose last frame is stale
/// (RunSampleReport::figuresStale) goes the same way as a live message of
/// its own (silentRunValues: no time to go, the frame's age, the last
/// frame's seq), so that a reader never takes a frozen count-down for a
/// live one. Threshold alerts go the same way to eventTopic (QoS 1, not
/// retained), one message each; they are not taken for stale, and a full
/// queue drops a frame before an alert. When the broker cannot be reached
/// or refuses, the operator is told once an episode by a notice
/// (kMqttTroubleTitle), at the next frame or the next report of a silent
/// monitor, on the user-interface thread.
class MqttPublisher : public FrameObserver,
                      public AlertObserver,
                      public RunObserver,
                      public SilenceObserver {
 public:
  /// Frames waiting for the sending thread; beyond that the oldest goes.
  static constexpr std::size_t kMaxWaiting = 64;
  /// Messages handed to the library and not yet written to the connection;
  /// beyond that frames are dropped.
  static constexpr int kMaxUnsent = 50;

  /// Starts connecting at once through `library` (loadMosquittoLibrary).
  /// `clock` gives each frame's time and `dialogs` tells the operator of
  /// trouble, both on the user-interface thread.
  MqttPublisher(MqttOptions options, Clock& clock, Dialogs& dialogs,
                const MosquittoLibrary& library);
  /// Says "offline" and disconnects, waiting for that at most about two
  /// seconds; a network that hangs longer is left to the threads, which end
  /// on their own.
  ~MqttPublisher() override;
  MqttPublisher(const MqttPublisher&) = delete;
  MqttPublisher& operator=(const MqttPublisher&) = delete;

  /// Hands the frame over; returns at once.
  void frameDecoded(const FrameReport& frame) override;
  /// Hands the alert over as an event; returns at once.
  void alertRaised(const AlertReport& alert) override;
  void runStarted(const RunStartReport&) override {}
  /// Hands a live message of the silence over when the last frame is stale;
  /// returns at once.
  void secondTaken(const RunSampleReport& sample) override;
  void runStopped(const RunStopReport&) override {}
  /// Tells trouble with the broker that has not been told yet.
  void monitorSilent() override;

  /// What has happened so far.
  struct Stats {
    std::uint64_t frames = 0;  ///< frames handed over
    /// Live messages given to the library for sending: the frames' and the
    /// silent seconds'.
    std::uint64_t published = 0;
    std::uint64_t dropped = 0;   ///< live messages (and events) not sent
    std::uint64_t events = 0;    ///< events given to the library for sending
    std::uint64_t connects = 0;  ///< connections made (accepted by the broker)
    bool connected = false;
    /// The longest frameDecoded took on the user-interface thread.
    std::chrono::nanoseconds longestHandOver{0};
  };
  Stats stats() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  Clock& clock_;
  Dialogs& dialogs_;
  double lastDays_ = -1.0;
  int offset_ = 0;
  std::uint64_t seq_ = 0;
  void handOver(const FrameReport* frame, const AlertReport* alert, std::int64_t frameAgeMs);
  void tellTrouble();
};

/// A publisher through the MQTT client library loaded at this call
/// (loadMosquittoLibrary), so that its callers need none of the library's
/// headers. Fails, naming the library, when it cannot be loaded.
Result<std::unique_ptr<MqttPublisher>> startMqttPublisher(MqttOptions options, Clock& clock,
                                                          Dialogs& dialogs);

}  // namespace vzr
