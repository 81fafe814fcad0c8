#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"
#include "support/fakes.h"

struct mosquitto;
struct mosquitto_message;

namespace vzr::test {

/// A real MQTT broker (the mosquitto program) on a loopback port, for the
/// tests of the live values. Ended with the object.
class MqttBroker {
 public:
  /// Starts `program` on a free loopback port and waits until it takes
  /// connections. Fails with the reason (no program, no port, it did not
  /// come up).
  static Result<std::unique_ptr<MqttBroker>> start(const std::string& program);
  /// A loopback port that nothing listens on now (for a broker to come later).
  static int freePort();
  /// Starts `program` on `port`. `settings`: lines of its configuration for
  /// the listener (a TLS certificate) and the clients it lets in (a password
  /// file), in place of the anonymous plain listener.
  static Result<std::unique_ptr<MqttBroker>> startOn(const std::string& program, int port,
                                                     const std::string& settings = {});
  ~MqttBroker();
  MqttBroker(const MqttBroker&) = delete;
  MqttBroker& operator=(const MqttBroker&) = delete;

  int port() const { return port_; }
  /// Ends the broker (SIGKILL: no goodbye to its clients).
  void kill();
  /// Starts it again on the same port.
  Status restart();
  /// Stops and continues the broker's process: it keeps its connections
  /// but reads and answers nothing meanwhile.
  void freeze();
  void thaw();

 private:
  MqttBroker(std::string program, int port);
  Status launch();
  std::string program_;
  int port_;
  TempDir dir_;
  pid_t pid_ = -1;
};

/// A client that subscribes to a topic filter and keeps what arrives.
class MqttSubscriber {
 public:
  struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
  };
  /// How it gets past a broker that asks: a user name and password, and
  /// the certificate authority of its TLS listener (empty: plain).
  struct Access {
    std::string user;
    std::string password;
    std::string caFile;
  };
  /// Connects to 127.0.0.1:port and subscribes (QoS 1); check subscribed().
  MqttSubscriber(int port, const std::string& filter, const Access& access = {});
  ~MqttSubscriber();
  MqttSubscriber(const MqttSubscriber&) = delete;
  MqttSubscriber& operator=(const MqttSubscriber&) = delete;

  /// The subscription is in place.
  bool subscribed() const;
  /// Everything received so far, oldest first.
  std::vector<Message> messages() const;
  /// Publishes from this client (to see what others' messages do).
  void publish(const std::string& topic, const std::string& payload, bool retain = false);

 private:
  static void onConnect(mosquitto* m, void* obj, int rc);
  static void onSubscribe(mosquitto*, void* obj, int, int, const int*);
  static void onMessage(mosquitto*, void* obj, const ::mosquitto_message* msg);
  std::string filter_;
  mosquitto* mosq_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  bool subscribed_ = false;
};

}  // namespace vzr::test
