#ifndef VZR_NO_MQTT
// The publisher against brokers that misbehave: a scripted one that answers
// with rubbish or refuses, and a real one frozen under it. The library's own
// network timing is real, so these wait real seconds (the waits are short
// here: the retries start at 1 s).
#include "plant/mqtt_publisher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plant/broker_trouble.h"
#include "plant/mosquitto_library.h"
#include "support/fakes.h"
#include "support/mqtt_broker.h"
#include "support/scripted_broker.h"

namespace vzr {
namespace {

using test::BrokerConnection;
using test::MqttBroker;
using test::MqttSubscriber;
using test::ScriptedBroker;

// Polls `done` every 20 ms for at most `ms`.
template <typename F>
bool eventually(F done, int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

MqttOptions options(int port) {
  MqttOptions o;
  o.broker = MqttTarget{"127.0.0.1", port};
  o.station = "t";
  o.keepaliveSeconds = 5;  // the least the library takes
  o.firstRetrySeconds = 1;
  o.longestRetrySeconds = 2;
  return o;
}

std::vector<std::string> statusesOf(const MqttSubscriber& sub) {
  std::vector<std::string> out;
  for (const auto& m : sub.messages())
    if (m.topic == "vzr/t/status") out.push_back(m.payload);
  return out;
}

class MqttPublisherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto lib = loadMosquittoLibrary();
    ASSERT_TRUE(lib.ok()) << lib.failure().message;
    lib_ = *lib;
  }
  // The first notice, once one has come: the user-interface thread is
  // played by the test, which lets the publisher tell at a silent monitor.
  std::optional<test::FakeDialogs::Box> noticeOf(MqttPublisher& publisher, int ms) {
    eventually(
        [&] {
          publisher.monitorSilent();
          return !dialogs_.notices.empty();
        },
        ms);
    if (dialogs_.notices.empty()) return std::nullopt;
    return dialogs_.notices.front();
  }
  MosquittoLibrary lib_;
  test::VirtualTime time_;
  test::FakeDialogs dialogs_;
};

TEST_F(MqttPublisherTest, AConnectionEndedByRubbishFromTheBrokerIsMadeAgainAndTold) {
  // The first connection is answered, then sent a packet of a kind that does
  // not exist (type 0); the later ones are answered and held.
  auto broker = ScriptedBroker::start([](BrokerConnection& c, int index) {
    if (c.readPacket().empty()) return;
    c.send(ScriptedBroker::connack(0));
    if (index == 0) c.send(std::string{'\x00', '\x00'});
    c.waitClosed(30000);
  });
  ASSERT_TRUE(broker.ok()) << broker.failure().message;
  MqttPublisher publisher(options((*broker)->port()), time_, dialogs_, lib_);
  EXPECT_TRUE(eventually([&] { return (*broker)->connections() >= 2; }, 8000))
      << "connections: " << (*broker)->connections();
  EXPECT_TRUE(eventually([&] { return publisher.stats().connects >= 2; }, 3000));
  const auto notice = noticeOf(publisher, 3000);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->title, kMqttTroubleTitle);
  EXPECT_EQ(notice->text, mqttTroubleNotice("127.0.0.1:" + std::to_string((*broker)->port()),
                                            "брокер прислал неверный пакет MQTT"));
}

TEST_F(MqttPublisherTest, ARefusedPasswordIsToldOnceWhileTheAttemptsGoOn) {
  std::mutex mutex;
  std::vector<std::string> connects;
  auto broker = ScriptedBroker::start([&](BrokerConnection& c, int) {
    const std::string connect = c.readPacket();
    if (connect.empty()) return;
    {
      const std::lock_guard lock(mutex);
      connects.push_back(connect);
    }
    c.send(ScriptedBroker::connack(4));
    c.waitClosed(5000);
  });
  ASSERT_TRUE(broker.ok()) << broker.failure().message;
  test::TempDir dir;
  // The password is the first line, as it stands but for its line end.
  test::writeFile(dir.file("password"), " s3cret пароль\r\nsecond line\n");
  MqttOptions o = options((*broker)->port());
  o.user = "operator";
  o.passwordFile = dir.file("password");
  MqttPublisher publisher(o, time_, dialogs_, lib_);
  // Attempts after 1 s and 2 s: the program never gives up.
  EXPECT_TRUE(eventually(
      [&] {
        publisher.monitorSilent();
        return (*broker)->connections() >= 3;
      },
      10000));
  publisher.monitorSilent();
  ASSERT_EQ(dialogs_.notices.size(), 1U);
  EXPECT_NE(dialogs_.notices[0].text.find("не принял имя пользователя или пароль"),
            std::string::npos)
      << dialogs_.notices[0].text;
  EXPECT_EQ(publisher.stats().connects, 0U);
  // Sent to the broker, in each CONNECT; never shown.
  const std::lock_guard lock(mutex);
  ASSERT_FALSE(connects.empty());
  for (const std::string& connect : connects) {
    EXPECT_NE(connect.find("operator"), std::string::npos);
    // The password field: its length (20 bytes), then the password.
    EXPECT_NE(connect.find(std::string("\x00\x14", 2) + " s3cret пароль"), std::string::npos);
  }
  EXPECT_EQ(dialogs_.notices[0].text.find("s3cret"), std::string::npos);
}

TEST_F(MqttPublisherTest, EachTroubleIsToldInWordsOfItsOwn) {
  const int nobody = MqttBroker::freePort();
  struct Case {
    const char* what;
    ScriptedBroker::Script script;  // none: nothing listens
    const char* host;
    std::string passwordFile;
    const char* reason;
  } cases[] = {
      {"a name that is not known",
       {},
       "nosuchhost.invalid",
       "",
       "имя «nosuchhost.invalid» не найдено"},
      {"nothing on the port", {}, "127.0.0.1", "", "на этом порту никто не принимает подключений"},
      {"a TLS port",
       [](BrokerConnection& c, int) {
         if (c.readPacket().empty()) return;
         c.send(std::string{'\x15', '\x03', '\x03', '\x00', '\x02', '\x02', '\x28'});
         c.waitClosed(5000);
       },
       "127.0.0.1", "", "брокер ждёт TLS: задайте mqtt_ca_file"},
      {"closed without an answer", [](BrokerConnection& c, int) { (void)c.readPacket(); },
       "127.0.0.1", "",
       "брокер закрыл соединение, не ответив на подключение; если он ждёт TLS, задайте "
       "mqtt_ca_file"},
      {"a packet of 256 MiB",
       [](BrokerConnection& c, int) {
         if (c.readPacket().empty()) return;
         c.send(ScriptedBroker::connack(0) + std::string{'\x30', '\xFF', '\xFF', '\xFF', '\x7F'});
         (void)c.sendZeros(1 << 20);
         c.waitClosed(5000);
       },
       "127.0.0.1", "",
       "брокер прислал пакет длиной не меньше 16383 байт, а программа принимает не больше 4096"},
      {"a password file that is not there", [](BrokerConnection& c, int) { c.waitClosed(5000); },
       "127.0.0.1", "/nonexistent/password", "файл пароля (mqtt_password_file) не прочитан: "},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.notices.clear();
    std::unique_ptr<ScriptedBroker> broker;
    if (c.script) {
      auto made = ScriptedBroker::start(c.script);
      ASSERT_TRUE(made.ok()) << made.failure().message;
      broker = std::move(made).value();
    }
    MqttOptions o = options(broker ? broker->port() : nobody);
    o.broker.host = c.host;
    if (!c.passwordFile.empty()) {
      o.user = "operator";
      o.passwordFile = c.passwordFile;
    }
    MqttPublisher publisher(o, time_, dialogs_, lib_);
    const auto notice = noticeOf(publisher, 5000);
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->text.find(c.reason), std::string::npos) << notice->text;
  }
}

// Descriptors open in this process.
int openDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

TEST_F(MqttPublisherTest, AttemptsGivenUpOnASilentBrokerLeaveNothingOpen) {
  // A broker that takes connections and never answers, as a frozen one: each
  // attempt is given up, plain or in the middle of its TLS handshake.
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    auto broker = ScriptedBroker::start([](BrokerConnection& c, int) { c.waitClosed(30000); });
    ASSERT_TRUE(broker.ok()) << broker.failure().message;
    test::TempDir dir;
    // Any file will do: the handshake never gets as far as the certificate.
    test::writeFile(dir.file("ca.pem"), "-----BEGIN CERTIFICATE-----\n");
    MqttOptions o = options((*broker)->port());
    if (tls) o.caFile = dir.file("ca.pem");
    MqttPublisher publisher(o, time_, dialogs_, lib_);
    ASSERT_TRUE(eventually([&] { return (*broker)->connections() >= 1; }, 5000));
    const int before = openDescriptors();
    ASSERT_TRUE(eventually([&] { return (*broker)->connections() >= 4; }, 30000))
        << (*broker)->connections();
    EXPECT_LE(openDescriptors(), before + 1);
  }
}

TEST_F(MqttPublisherTest, ABrokerThawedAfterAFreezeHearsOnlineAndKeepsIt) {
  auto made = MqttBroker::start(VZR_MOSQUITTO_PATH);
  ASSERT_TRUE(made.ok()) << made.failure().message;
  MqttBroker& broker = **made;
  MqttSubscriber sub(broker.port(), "vzr/t/status");
  ASSERT_TRUE(eventually([&] { return sub.subscribed(); }, 5000));
  MqttPublisher publisher(options(broker.port()), time_, dialogs_, lib_);
  ASSERT_TRUE(eventually([&] { return publisher.stats().connected; }, 5000));
  ASSERT_TRUE(
      eventually([&] { return statusesOf(sub) == std::vector<std::string>{"online"}; }, 5000));

  // Frozen for several of the program's attempts (its keepalive is 5 s).
  broker.freeze();
  std::this_thread::sleep_for(std::chrono::seconds(30));
  const std::size_t before = statusesOf(sub).size();
  broker.thaw();
  // Whatever the broker says for the connections it lost meanwhile, the
  // last word is "online" within a few seconds and stays so.
  EXPECT_TRUE(eventually(
      [&] {
        const auto s = statusesOf(sub);
        return s.size() > before && s.back() == "online";
      },
      4000));
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const auto after = statusesOf(sub);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back(), "online");
  std::size_t offline = 0;
  for (std::size_t i = before; i < after.size(); ++i) offline += after[i] == "offline" ? 1 : 0;
  // At most the will of the connection the freeze cut, none of the attempts.
  EXPECT_LE(offline, 1U);
  MqttSubscriber later(broker.port(), "vzr/t/status");
  ASSERT_TRUE(eventually([&] { return !later.messages().empty(); }, 5000));
  EXPECT_EQ(later.messages().back().payload, "online");
}

}  // namespace
}  // namespace vzr
#endif
