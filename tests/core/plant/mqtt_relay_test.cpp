/*
 * Checks whom the relay lets through, what it forwards and how it reports the end of a connection.
 * The tests point a relay at a port, then connect a SocksClient, whose open() has to return 0
 * before MQTT bytes can pass. Relay and broker script run alongside the test body, so their
 * counters and outcomes are awaited with eventually(). An outcome can be taken once, which ties it
 * to the connection that has just ended.
 */
#ifndef VZR_NO_MQTT
// The relay between the MQTT library and the broker, with a SOCKS5 client
// of the test's own on one side and a scripted broker on the other.
#include "plant/mqtt_relay.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/mqtt_broker.h"
#include "support/scripted_broker.h"

namespace vzr {
namespace {

using test::BrokerConnection;
using test::ScriptedBroker;

// One connection to the relay, as the library makes it.
class SocksClient {
 public:
  explicit SocksClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // After a failed connect fd_ is -1, which poll() ignores: reads then time out empty and open()
    // returns -1.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) closeNow();
  }
  ~SocksClient() { closeNow(); }
  SocksClient(const SocksClient&) = delete;
  SocksClient& operator=(const SocksClient&) = delete;

  // The relay may have closed already: MSG_NOSIGNAL keeps that from killing the process with
  // SIGPIPE, and the failure shows in the next read.
  void send(const std::string& bytes) {
    (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // Up to `n` bytes within 3 s; fewer when the relay closes first.
  std::string read(std::size_t n) {
    std::string out;
    while (out.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 3000) <= 0) break;
      char buffer[4096];
      // Takes no more than was asked for, so bytes beyond `n` stay in the socket for the next
      // read. The 3 s start anew with each wait.
      const ssize_t got = ::recv(fd_, buffer, std::min(n - out.size(), sizeof buffer), 0);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }
  // True when the relay closed the connection within 3 s.
  bool closedByPeer() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 3000) <= 0) return false;
    char c = 0;
    // Only an orderly end gives 0. An unread byte gives 1 and a reset -1, so replies have to be
    // read in full before this is asked.
    return ::recv(fd_, &c, 1, 0) == 0;
  }
  // The whole SOCKS exchange; the relay's reply code (0: through), -1 when
  // it refused the method or the credentials.
  int open(const std::string& user, const std::string& password) {
    // Offers one method, 2 (user name and password), which the relay has to choose.
    send(std::string{'\x05', '\x01', '\x02'});
    if (read(2) != std::string{'\x05', '\x02'}) return -1;
    // Each length is a single byte, so neither credential may exceed 255 bytes.
    send(std::string{'\x01', static_cast<char>(user.size())} + user +
         static_cast<char>(password.size()) + password);
    if (read(2) != std::string{'\x01', '\x00'}) return -1;
    // The name asked for does not matter: the relay reaches its own broker.
    const std::string host = "elsewhere.example";
    // Address type 3 is a name behind its length, here 17; the port follows high byte first:
    // 0x075B is 1883.
    send(std::string{'\x05', '\x01', '\x00', '\x03', static_cast<char>(host.size())} + host +
         std::string{'\x07', '\x5B'});
    // Ten bytes are a reply with an IPv4 address: 4 of header, 4 of address, 2 of port. A shorter
    // one gives -2, apart from a refusal.
    const std::string reply = read(10);
    return reply.size() == 10 ? static_cast<unsigned char>(reply[1]) : -2;
  }
  // Resetting fd_ lets a test close early and the destructor run later without closing a
  // descriptor number that another thread has since been given.
  void closeNow() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

template <typename F>
bool eventually(F done, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

std::unique_ptr<ScriptedBroker> scripted(ScriptedBroker::Script script) {
  auto b = ScriptedBroker::start(std::move(script));
  EXPECT_TRUE(b.ok());
  return b ? std::move(b).value() : nullptr;
}

TEST(MqttRelay, ServesOnlyTheHolderOfItsCredentials) {
  auto broker = scripted([](BrokerConnection& c, int) { c.waitClosed(3000); });
  auto relay = MqttRelay::open("127.0.0.1", broker->port(), false);
  ASSERT_TRUE(relay.ok()) << relay.failure().message;
  MqttRelay& r = **relay;
  EXPECT_NE(r.user(), r.password());
  EXPECT_GE(r.password().size(), 16U);
  {
    SocksClient noMethod(r.port());
    // Offers only method 0, no authentication; 0xFF in the answer means that no offered method is
    // acceptable.
    noMethod.send(std::string{'\x05', '\x01', '\x00'});
    EXPECT_EQ(noMethod.read(2), (std::string{'\x05', '\xFF'}));
    EXPECT_TRUE(noMethod.closedByPeer());
  }
  {
    SocksClient wrong(r.port());
    // Keeps the length of the true password, so the refusal rests on its content.
    EXPECT_EQ(wrong.open(r.user(), r.password().substr(1) + "x"), -1);
    EXPECT_TRUE(wrong.closedByPeer());
  }
  // Checked before the rightful client connects: a refused client must not cause even a connection
  // to the broker.
  EXPECT_EQ(broker->connections(), 0);
  EXPECT_EQ(r.stats().refused, 2U);
  SocksClient right(r.port());
  EXPECT_EQ(right.open(r.user(), r.password()), 0);
  EXPECT_TRUE(eventually([&] { return broker->connections() == 1; }, 3000));
}

TEST(MqttRelay, PassesBothWaysAndEndsAtAPacketOverTheLimitBeforeAByteOfIt) {
  std::atomic<bool> sawDisconnect{false};
  auto broker = scripted([&](BrokerConnection& c, int index) {
    if (c.readPacket() != std::string{'\x10', '\x00'}) return;
    c.send(ScriptedBroker::connack(0));
    if (index == 0) {
      // Answered with a packet of 5000 bytes.
      if (c.readPacket() != std::string{'\xC0', '\x00'}) return;
      // The length is in base 128, low digit first, with the top bit marking that more follows:
      // 0x88 gives 8, 0x27 gives 39 * 128 = 4992, together 5000.
      c.send(std::string{'\x30', '\x88', '\x27'} + std::string(5000, 'x'));
      c.waitClosed(3000);
      return;
    }
    // The client's last word reaches the broker before its end.
    sawDisconnect.store(c.readPacket() == std::string{'\xE0', '\x00'} && c.waitClosed(3000));
  });
  auto relay = MqttRelay::open("127.0.0.1", broker->port(), false);
  ASSERT_TRUE(relay.ok()) << relay.failure().message;
  MqttRelay& r = **relay;
  {
    SocksClient c(r.port());
    ASSERT_EQ(c.open(r.user(), r.password()), 0);
    c.send(std::string{'\x10', '\x00'});
    EXPECT_EQ(c.read(4), ScriptedBroker::connack(0));
    c.send(std::string{'\xC0', '\x00'});
    EXPECT_EQ(c.read(1), "");
    ASSERT_TRUE(eventually([&] { return r.stats().tunnels == 1; }, 1000));
  }
  auto outcome = r.takeOutcome();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->end, RelayEnd::Oversize);
  EXPECT_EQ(outcome->figure, 5000U);
  // Just the CONNACK's four bytes: neither the header nor the body of the oversize packet is
  // counted.
  EXPECT_EQ(r.stats().fromBroker, 4U);
  // The first outcome is used up, so the one taken below must come from the second connection.
  EXPECT_FALSE(r.takeOutcome());

  SocksClient c(r.port());
  ASSERT_EQ(c.open(r.user(), r.password()), 0);
  c.send(std::string{'\x10', '\x00'});
  EXPECT_EQ(c.read(4), ScriptedBroker::connack(0));
  c.send(std::string{'\xE0', '\x00'});
  // Closes straight after sending, so the relay has to deliver the two bytes it still holds before
  // it ends the broker's side.
  c.closeNow();
  EXPECT_TRUE(eventually([&] { return sawDisconnect.load(); }, 3000));
  outcome = r.takeOutcome();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->end, RelayEnd::ClientClosed);
}

TEST(MqttRelay, SaysWhyTheBrokerCannotBeReached) {
  // Never answers, so the tunnel opens and then ends from the broker's side.
  auto closing = scripted([](BrokerConnection& c, int) { (void)c.readPacket(500); });
  struct Case {
    const char* what;
    std::string host;
    int port;
    // SOCKS5 has 4 for an unreachable host and 5 for a refused connection. The closing broker was
    // reached, hence 0: only the outcome tells that trouble.
    int reply;  // the SOCKS reply code
    RelayEnd end;
  } cases[] = {
      {"an unknown name", "nosuchhost.invalid", 1883, 4, RelayEnd::NoSuchHost},
      {"nothing on the port", "127.0.0.1", test::MqttBroker::freePort(), 5, RelayEnd::Refused},
      {"a broker that closes", "127.0.0.1", closing->port(), 0, RelayEnd::BrokerClosed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto relay = MqttRelay::open(c.host, c.port, false);
    ASSERT_TRUE(relay.ok()) << relay.failure().message;
    SocksClient client((*relay)->port());
    EXPECT_EQ(client.open((*relay)->user(), (*relay)->password()), c.reply);
    EXPECT_TRUE(client.closedByPeer());
    std::optional<RelayOutcome> outcome;
    // Stored inside the condition because a successful take empties the relay's outcome; asking
    // again afterwards would find nothing.
    EXPECT_TRUE(eventually([&] { return (outcome = (*relay)->takeOutcome()).has_value(); }, 3000));
    if (outcome) {
      EXPECT_EQ(outcome->end, c.end);
    }
  }
}

}  // namespace
}  // namespace vzr
#endif
