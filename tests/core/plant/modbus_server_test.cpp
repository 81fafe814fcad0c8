// The server on a loopback port against raw clients: the answers byte for
// byte, the places and who keeps them, and the clients that hang, babble,
// flood or do not read.
#ifndef VZR_NO_MODBUS
#include "plant/modbus_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "support/modbus_flood.h"

namespace vzr {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

class RawClient {
 public:
  explicit RawClient(int port, int receiveBuffer = 0, const char* address = "127.0.0.1")
      : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (receiveBuffer > 0)
      (void)::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    (void)::inet_pton(AF_INET, address, &a.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a write to a closed peer into an error; a SIGPIPE would end the whole test
  // program. True means that at least one byte was taken.
  bool send(const Bytes& b) { return ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL) > 0; }
  // What arrives within `wait`, up to `want` bytes; `closed` when the server
  // closed the connection.
  Bytes receive(std::size_t want, std::chrono::milliseconds wait = 2000ms) {
    Bytes out;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (out.size() < want && !closed) {
      // Worked out afresh on each pass, so bytes that trickle in do not stretch the total wait.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left <= 0ms) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      std::uint8_t buf[512];
      // Reading no more than is still wanted leaves the next answer in the socket for the next
      // call.
      const ssize_t n = ::recv(fd_, buf, std::min(sizeof buf, want - out.size()), 0);
      // Zero is an orderly close and a negative result an error such as a reset; both count as
      // closed.
      if (n <= 0) {
        closed = true;
        break;
      }
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
  // Waits for the server to close the connection, reading what comes.
  bool closedWithin(std::chrono::milliseconds wait) {
    // Reads and discards in slices of 50 ms, because answers still in the socket come before the
    // end of the stream.
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!closed && std::chrono::steady_clock::now() < until) (void)receive(1 << 16, 50ms);
    return closed;
  }
  int fd() const { return fd_; }
  bool closed = false;

 private:
  int fd_;
  bool connected_ = false;
};

// True once `done` holds, false if it does not within `wait`.
bool within(std::chrono::milliseconds wait, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

const Bytes& kUnfinished = test::kUnfinishedModbusRead;

Bytes request(std::uint16_t tid, const Bytes& pdu, std::uint8_t unit = 1) {
  const auto length = static_cast<std::uint8_t>(pdu.size() + 1);
  const std::array<std::uint8_t, 7> header{
      static_cast<std::uint8_t>(tid >> 8), static_cast<std::uint8_t>(tid), 0, 0, 0, length, unit};
  // Made at its size: GCC 12 at -O3 takes the growth of a vector by an
  // insert for a write out of bounds (-Warray-bounds).
  Bytes f(header.size() + pdu.size());
  std::copy(header.begin(), header.end(), f.begin());
  std::copy(pdu.begin(), pdu.end(), f.begin() + static_cast<std::ptrdiff_t>(header.size()));
  return f;
}

class ModbusServerTest : public ::testing::Test {
 protected:
  // Port 0 lets the system pick a free port, which the tests read back with port(). A failed start
  // is recorded and gives null, so callers must assert the pointer before using it.
  std::unique_ptr<ModbusServer> start(ModbusOptions o = {}) {
    o.endpoint = {"127.0.0.1", 0};
    auto s =
        ModbusServer::start(o, ModbusSources{[](double) { return 50.0; }, [] { return false; }});
    EXPECT_TRUE(s.ok()) << s.failure().message;
    return s ? std::move(s).value() : nullptr;
  }
  static FrameReport frame() {
    FrameReport f;
    f.frequencyHz = 5999999.99;
    f.oscillating = true;
    f.layer = 3;
    return f;
  }
};

TEST_F(ModbusServerTest, AnswersReadsAndRefusesEverythingElseByteForByte) {
  auto server = start();
  ASSERT_TRUE(server);
  server->portChanged(true);
  server->frameDecoded(frame());
  RawClient c(server->port());
  ASSERT_TRUE(c.connected());
  struct Case {
    const char* what;
    Bytes pdu;
    Bytes answer;  // after the header
  } cases[] = {
      // 599999999 centihertz = 0x23C3'45FF, the counter 1, layer 3, status oscillating and port
      // open.
      {"input registers 18..23",
       {0x04, 0x00, 0x12, 0x00, 0x06},
       {0x04, 0x0C, 0x23, 0xC3, 0x45, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x05}},
      {"the same as holding registers",
       {0x03, 0x00, 0x12, 0x00, 0x06},
       {0x03, 0x0C, 0x23, 0xC3, 0x45, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x05}},
      {"write a register", {0x06, 0x00, 0x16, 0x00, 0x09}, {0x86, 0x01}},
      {"write registers", {0x10, 0x00, 0x16, 0x00, 0x01, 0x02, 0x00, 0x09}, {0x90, 0x01}},
      {"write a coil", {0x05, 0x00, 0x00, 0xFF, 0x00}, {0x85, 0x01}},
      {"read coils", {0x01, 0x00, 0x00, 0x00, 0x01}, {0x81, 0x01}},
      {"the last register and one beyond", {0x04, 0x00, 0x1A, 0x00, 0x02}, {0x84, 0x02}},
      {"far beyond", {0x03, 0xFF, 0xFF, 0x00, 0x01}, {0x83, 0x02}},
      {"no register", {0x04, 0x00, 0x00, 0x00, 0x00}, {0x84, 0x03}},
      {"the layer, unchanged by the writes",
       {0x03, 0x00, 0x16, 0x00, 0x01},
       {0x03, 0x02, 0x00, 0x03}},
  };
  // The first request goes out as 0x0101 and the next as 0x0102, so swapped id bytes would show
  // from the second case on.
  std::uint16_t tid = 0x0100;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ++tid;
    // Unit 0x11 differs from the default 1, which shows that the answer repeats the unit of the
    // request.
    ASSERT_TRUE(c.send(request(tid, k.pdu, 0x11)));
    Bytes want{static_cast<std::uint8_t>(tid >> 8),
               static_cast<std::uint8_t>(tid),
               0,
               0,
               0,
               static_cast<std::uint8_t>(k.answer.size() + 1),
               0x11};
    // The 14-byte register answer makes a length of 15 and 21 bytes in all.
    want.insert(want.end(), k.answer.begin(), k.answer.end());
    EXPECT_EQ(c.receive(want.size()), want);
  }
  // Requests sent together are answered in order, also after a refusal.
  Bytes two = request(7, {0x04, 0x00, 0x00, 0x00, 0x00});
  const Bytes second = request(8, {0x04, 0x00, 0x16, 0x00, 0x01});
  two.insert(two.end(), second.begin(), second.end());
  ASSERT_TRUE(c.send(two));
  // A refusal takes 7 header bytes and 2 of PDU, one register 7 and 4. Had the refusal lost the
  // frame boundary, the second answer would be missing or wrong.
  EXPECT_EQ(c.receive(9 + 11),
            (Bytes{0, 7, 0, 0, 0, 3, 1, 0x84, 0x03, 0, 8, 0, 0, 0, 5, 1, 0x04, 0x02, 0x00, 0x03}));
  EXPECT_FALSE(c.closed);
  EXPECT_EQ(server->values().layer, 3);
}

TEST_F(ModbusServerTest, ServesAtMostItsPlacesAndTakesANewClientWhenOneGoes) {
  ModbusOptions o;
  o.maxClients = 3;
  auto server = start(o);
  ASSERT_TRUE(server);
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<RawClient>(server->port()));
    // An answered request proves that the server has already given this client a place. A bare
    // connect would not, as the system completes it before the server accepts.
    ASSERT_TRUE(clients.back()->send(request(1, {0x04, 0x00, 0x17, 0x00, 0x01})));
    EXPECT_EQ(clients.back()->receive(11).size(), 11U) << i;
  }
  // The connection may well succeed first; the refusal shows as a close by the server.
  RawClient fourth(server->port());
  EXPECT_TRUE(fourth.closedWithin(2000ms));
  EXPECT_EQ(server->stats().refused, 1U);
  EXPECT_EQ(server->stats().clients, 3);

  clients.pop_back();
  // The server notices the departure in its own time, so this waits up to a second for the place
  // to come free. Without it the next client could still be refused.
  for (int i = 0; i < 100 && server->stats().clients != 2; ++i) std::this_thread::sleep_for(10ms);
  RawClient later(server->port());
  ASSERT_TRUE(later.send(request(2, {0x04, 0x00, 0x17, 0x00, 0x01})));
  EXPECT_EQ(later.receive(11).size(), 11U);
}

// A read of the layer, answered with 11 bytes.
const Bytes kReadLayer = request(1, {0x04, 0x00, 0x16, 0x00, 0x01});

TEST_F(ModbusServerTest, ANewcomerTakesThePlaceOfTheConnectionIdleTheLongestThatDoesNotRead) {
  ModbusOptions o;
  o.maxClients = 4;
  o.newcomerTime = 500ms;
  o.readingTime = 2000ms;
  o.frameLimit = 30000ms;  // the unfinished request is not what closes its sender here
  auto server = start(o);
  ASSERT_TRUE(server);
  const auto clients = [&](int n) {
    return within(2000ms, [&] { return server->stats().clients == n; });
  };
  RawClient older(server->port());  // silent, as the next one
  ASSERT_TRUE(clients(1));
  RawClient younger(server->port());
  ASSERT_TRUE(clients(2));
  RawClient reader(server->port());
  ASSERT_TRUE(reader.send(kReadLayer));
  ASSERT_EQ(reader.receive(11).size(), 11U);
  RawClient slow(server->port());
  ASSERT_TRUE(slow.send(Bytes(kUnfinished.begin(), kUnfinished.begin() + 4)));
  ASSERT_TRUE(clients(4));

  // Part of a request is not reading, and is no longer new: the first
  // newcomer has the slow one's place at once, the silent ones are still
  // given their time.
  RawClient first(server->port());
  ASSERT_TRUE(first.send(kReadLayer));
  EXPECT_EQ(first.receive(11).size(), 11U);
  EXPECT_TRUE(slow.closedWithin(1000ms));

  // The next waits its turn instead of being closed, then has the place of
  // the one silent the longest; the one after it the other's.
  RawClient second(server->port());
  ASSERT_TRUE(second.send(kReadLayer));
  EXPECT_EQ(second.receive(11, 3000ms).size(), 11U);
  EXPECT_TRUE(older.closedWithin(1000ms));
  EXPECT_TRUE(younger.receive(1, 50ms).empty());
  EXPECT_FALSE(younger.closed);
  RawClient third(server->port());
  ASSERT_TRUE(third.send(kReadLayer));
  EXPECT_EQ(third.receive(11, 3000ms).size(), 11U);
  EXPECT_TRUE(younger.closedWithin(1000ms));
  EXPECT_EQ(server->stats().refused, 0U);

  // All four read: a newcomer is closed at once.
  RawClient fourth(server->port());
  EXPECT_TRUE(fourth.closedWithin(1000ms));
  EXPECT_EQ(server->stats().refused, 1U);
  EXPECT_EQ(server->stats().evicted, 3U);
  EXPECT_TRUE(reader.receive(1, 50ms).empty());
  EXPECT_FALSE(reader.closed);

  // Once the reader's answer is older than the reading time, a newcomer
  // has its place; the one that goes on reading keeps its own.
  std::unique_ptr<RawClient> fifth;
  bool firstAnswered = true;
  const bool served = within(5000ms, [&] {
    firstAnswered = firstAnswered && first.send(kReadLayer) && first.receive(11).size() == 11U;
    if (!firstAnswered) return true;
    fifth = std::make_unique<RawClient>(server->port());
    return fifth->send(kReadLayer) && fifth->receive(11, 300ms).size() == 11U;
  });
  ASSERT_TRUE(firstAnswered);
  EXPECT_TRUE(served);
  EXPECT_TRUE(reader.closedWithin(1000ms));
  for (RawClient* c : {&second, &third}) {
    EXPECT_TRUE(c->receive(1, 50ms).empty());
    EXPECT_FALSE(c->closed);
  }
  EXPECT_EQ(server->stats().evicted, 4U);
}

TEST_F(ModbusServerTest, ReadersGetInPastAFloodOfIdleAndSlowClientsAndKeepTheirPlaces) {
  ModbusOptions o;
  o.maxClients = 4;
  o.newcomerTime = 100ms;
  auto server = start(o);
  ASSERT_TRUE(server);
  // 24 clients that never read, for 4 places.
  test::ModbusFlood flood(server->port(), 8, 16, 100ms);
  ASSERT_TRUE(within(3000ms, [&] { return server->stats().clients == 4; }));
  std::vector<std::unique_ptr<RawClient>> readers;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    readers.push_back(std::make_unique<RawClient>(server->port()));
    ASSERT_TRUE(readers.back()->send(kReadLayer));
    ASSERT_EQ(readers.back()->receive(11, 5000ms).size(), 11U);
  }
  // Each read of each reader is answered while the flood goes on.
  const auto evictedBefore = server->stats().evicted;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    for (auto& r : readers) {
      ASSERT_TRUE(r->send(kReadLayer));
      ASSERT_EQ(r->receive(11, 1000ms).size(), 11U);
    }
    std::this_thread::sleep_for(50ms);  // a reader's cadence
  }
  for (auto& r : readers) EXPECT_FALSE(r->closed);
  // The flood kept coming into the one place left meanwhile.
  EXPECT_GE(server->stats().evicted - evictedBefore, 5U);
  EXPECT_GT(flood.connects(), 24);
}

TEST_F(ModbusServerTest, AClientThatHangsOrBabblesIsClosedAndHoldsNoOneUp) {
  ModbusOptions o;
  o.frameLimit = 300ms;
  o.idleLimit = 1500ms;
  auto server = start(o);
  ASSERT_TRUE(server);
  RawClient silent(server->port());  // connects and never sends
  RawClient half(server->port());
  // The length 6 promises the unit and 5 PDU bytes, but only the unit and the function code
  // follow. The remaining 4 bytes do not come, so the frame limit has to end this one.
  ASSERT_TRUE(half.send({0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04}));
  RawClient babbler(server->port());
  // Read as a header, "T " falls on the protocol field and gives 0x5420 where Modbus has 0.
  ASSERT_TRUE(babbler.send({'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1'}));
  RawClient huge(server->port());
  // The length field says 0x0100, above the 254 that a unit byte and the largest Modbus PDU of 253
  // bytes can reach.
  ASSERT_TRUE(huge.send({0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x03}));  // 256 bytes to come
  RawClient good(server->port());

  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(babbler.closedWithin(1000ms));
  EXPECT_TRUE(huge.closedWithin(1000ms));
  // Meanwhile the others are answered at once, again and again.
  for (std::uint16_t i = 0; i < 20; ++i) {
    ASSERT_TRUE(good.send(request(i, {0x04, 0x00, 0x17, 0x00, 0x01})));
    ASSERT_EQ(good.receive(11, 1000ms).size(), 11U) << i;
  }
  EXPECT_TRUE(half.closedWithin(3000ms));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 300ms);
  EXPECT_TRUE(silent.closedWithin(5000ms));
  const auto st = server->stats();
  // The babbler and the huge frame, both closed for their header and not for a time limit.
  EXPECT_EQ(st.closedBad, 2U);
  EXPECT_GE(st.closedIdle, 2U);  // the silent one, the half frame (and the good one, idle later)
  EXPECT_EQ(st.accepted, 5U);
}

TEST_F(ModbusServerTest, AClientThatDoesNotReadItsAnswersIsClosed) {
  auto server = start();
  ASSERT_TRUE(server);
  // The small receive buffer fills soon, so fewer answers are needed before the server is held up.
  RawClient glutton(server->port(), 4096);
  RawClient good(server->port());
  Bytes many;
  for (std::uint16_t i = 0; i < 1000; ++i) {
    // Asks for 27 registers, so 12 bytes of request bring 63 bytes of answer, and one batch of
    // 1000 about 63000.
    const Bytes r = request(i, {0x04, 0x00, 0x00, 0x00, 0x1B});
    many.insert(many.end(), r.begin(), r.end());
  }
  // Its answers pile up in the sockets until the server can hand no more over.
  for (int i = 0; i < 2000 && server->stats().closedStuck == 0; ++i) {
    // The wait of 10 ms paces the loop, and MSG_DONTWAIT keeps the test itself from blocking once
    // the server stops reading. EAGAIN only means that the socket is full, so the loop goes on.
    pollfd p{glutton.fd(), POLLOUT, 0};
    if (::poll(&p, 1, 10) == 1 &&
        ::send(glutton.fd(), many.data(), many.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
        errno != EAGAIN)
      break;  // closed
  }
  EXPECT_EQ(server->stats().closedStuck, 1U);
  // This client was connected during the whole flood and must still be served.
  ASSERT_TRUE(good.send(request(1, {0x04, 0x00, 0x17, 0x00, 0x01})));
  EXPECT_EQ(good.receive(11).size(), 11U);
}

TEST(ModbusServer, AnAddressThatCannotBeServedIsToldInRussian) {
  auto first = ModbusServer::start({{"127.0.0.1", 0}}, {});
  ASSERT_TRUE(first.ok()) << first.failure().message;
  const int port = (*first)->port();
  auto second = ModbusServer::start({{"127.0.0.1", port}}, {});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.failure().message,
            "modbus: 127.0.0.1:" + std::to_string(port) +
                " не открывается для приёма (адрес уже занят другой программой), значений по "
                "Modbus не будет");
  // The broadcast address of the loopback network (127.0.0.0/8): the system
  // would listen on it, but no connection can be made to it.
  auto broadcast = ModbusServer::start({{"127.255.255.255", 0}}, {});
  ASSERT_FALSE(broadcast.ok());
  EXPECT_EQ(broadcast.failure().message,
            "modbus: 127.255.255.255:0 не открывается для приёма (такого адреса нет у этой "
            "машины), значений по Modbus не будет");
  // Another address of that network is the machine's own.
  auto other = ModbusServer::start({{"127.0.0.2", 0}}, {});
  ASSERT_TRUE(other.ok()) << other.failure().message;
  RawClient c((*other)->port(), 0, "127.0.0.2");
  EXPECT_TRUE(c.connected());
}

}  // namespace
}  // namespace vzr
#endif
