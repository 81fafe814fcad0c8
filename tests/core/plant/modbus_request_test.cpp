/*
 * Checks the two steps between received bytes and an answer. ModbusFramer gathers what take() is
 * given and hands out whole frames through next(); judgeModbusRequest() then decides whether one
 * such frame is served, refused with an error or ends in closing. The framer relies on the length
 * in the header to find the next frame, so a header that cannot be Modbus breaks it for good.
 */
#include "plant/modbus_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vzr {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame: transaction 0x0102, protocol 0, the length counted, unit 1, the PDU.
Bytes frame(const Bytes& pdu, std::uint16_t protocol = 0) {
  // The length counts the unit byte and the PDU, but not the six bytes before them: a PDU of 5
  // bytes gives length 6 and a frame of 12. Two-byte fields go high byte first.
  const auto length = static_cast<std::uint16_t>(pdu.size() + 1);
  // Sized at once: MinGW's GCC 12 sees a false overflow in an insert after
  // the header.
  Bytes f(7 + pdu.size());
  f[0] = 0x01;
  f[1] = 0x02;
  f[2] = static_cast<std::uint8_t>(protocol >> 8);
  f[3] = static_cast<std::uint8_t>(protocol);
  f[4] = static_cast<std::uint8_t>(length >> 8);
  f[5] = static_cast<std::uint8_t>(length);
  f[6] = 0x01;
  std::copy(pdu.begin(), pdu.end(), f.begin() + 7);
  return f;
}

TEST(ModbusFramer, CutsWholeFramesHoweverTheBytesCome) {
  const Bytes a = frame({0x04, 0x00, 0x00, 0x00, 0x1B});
  const Bytes b = frame({0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0xAB, 0xCD});
  ModbusFramer byByte;
  // Stops one byte short of the end, so each of these 11 steps must leave the 12-byte frame
  // incomplete.
  for (std::size_t i = 0; i + 1 < a.size(); ++i) {
    byByte.take(std::span(&a[i], 1));
    EXPECT_TRUE(byByte.next().empty()) << i;
    EXPECT_TRUE(byByte.partial());
  }
  byByte.take(std::span(&a.back(), 1));
  EXPECT_EQ(byByte.next(), a);
  EXPECT_FALSE(byByte.partial());

  // Two frames and the start of a third in one piece.
  Bytes joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  // Three bytes end before the length field, so the framer has to wait for more rather than judge
  // the header.
  joined.insert(joined.end(), a.begin(), a.begin() + 3);
  ModbusFramer together;
  together.take(joined);
  EXPECT_EQ(together.next(), a);
  EXPECT_EQ(together.next(), b);
  EXPECT_TRUE(together.next().empty());
  EXPECT_TRUE(together.partial());
  EXPECT_FALSE(together.broken());
}

// The length must be from 2, for unit and function, to 254, which with the six bytes before it
// makes 260. The text case fails on its third and fourth bytes, 'T' and a space, which stand where
// the protocol must be 0.
TEST(ModbusFramer, AHeaderThatIsNotModbusBreaksIt) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool broken;
  } cases[] = {
      {"protocol 1", frame({0x04, 0, 0, 0, 1}, 1), true},
      {"length 0", {0, 1, 0, 0, 0, 0, 1, 4}, true},
      {"length 1: no function", {0, 1, 0, 0, 0, 1, 1}, true},
      {"length 255: beyond 260 bytes", {0, 1, 0, 0, 0, 0xFF, 1}, true},
      {"length 254: the longest, not whole yet", {0, 1, 0, 0, 0, 0xFE, 1}, false},
      {"text", {'G', 'E', 'T', ' ', '/', ' ', 'H'}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModbusFramer f;
    f.take(c.bytes);
    EXPECT_TRUE(f.next().empty());
    EXPECT_EQ(f.broken(), c.broken);
    if (c.broken) {
      // Once broken, nothing more comes out of it.
      f.take(frame({0x04, 0, 0, 0, 1}));
      EXPECT_TRUE(f.next().empty());
    }
  }
  ModbusFramer longest;
  // 253 PDU bytes and the 7 before them make 260, the longest frame allowed.
  longest.take(frame(Bytes(253, 0x10)));
  EXPECT_EQ(longest.next().size(), kModbusMaxFrame);
}

// A read may ask for 1 to 125 registers (0x7D); 0 and 126 are illegal values. The map's own size
// plays no part in this verdict, so 125 registers pass although only 27 exist. A read of the wrong
// length closes, whereas other functions from 1 to 127 are refused by their code alone, whatever
// follows it.
TEST(ModbusRequest, OnlyWellFormedReadsAreServed) {
  struct Case {
    const char* what;
    Bytes frame;
    ModbusVerdict verdict;
  } cases[] = {
      {"input registers", frame({0x04, 0x00, 0x00, 0x00, 0x1B}), ModbusVerdict::Read},
      {"holding registers", frame({0x03, 0x00, 0x17, 0x00, 0x01}), ModbusVerdict::Read},
      {"125 registers, beyond the map", frame({0x04, 0x00, 0x00, 0x00, 0x7D}), ModbusVerdict::Read},
      {"no register", frame({0x04, 0x00, 0x00, 0x00, 0x00}), ModbusVerdict::IllegalValue},
      {"126 registers", frame({0x03, 0x00, 0x00, 0x00, 0x7E}), ModbusVerdict::IllegalValue},
      {"a read with a byte too many", frame({0x04, 0x00, 0x00, 0x00, 0x01, 0x00}),
       ModbusVerdict::Close},
      {"a read a byte short", frame({0x03, 0x00, 0x00, 0x00}), ModbusVerdict::Close},
      {"write one register", frame({0x06, 0x00, 0x00, 0x12, 0x34}), ModbusVerdict::IllegalFunction},
      {"write registers", frame({0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0xAB, 0xCD}),
       ModbusVerdict::IllegalFunction},
      {"write one coil", frame({0x05, 0x00, 0x00, 0xFF, 0x00}), ModbusVerdict::IllegalFunction},
      {"read and write, malformed", frame({0x17}), ModbusVerdict::IllegalFunction},
      {"read coils", frame({0x01, 0x00, 0x00, 0x00, 0x01}), ModbusVerdict::IllegalFunction},
      {"device identification", frame({0x2B, 0x0E, 0x01, 0x00}), ModbusVerdict::IllegalFunction},
      {"function 127", frame({0x7F}), ModbusVerdict::IllegalFunction},
      {"function 0", frame({0x00, 0x00, 0x00, 0x00, 0x01}), ModbusVerdict::Close},
      {"an exception reply", frame({0x84, 0x02}), ModbusVerdict::Close},
      {"function 255", frame({0xFF}), ModbusVerdict::Close},
      {"no function", Bytes{0, 1, 0, 0, 0, 1, 1}, ModbusVerdict::Close},
  };
  // An exception reply is marked by adding 0x80 to the function code. Codes from 128 up already
  // carry that bit, so they get Close instead of an error reply.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last case has seven bytes and no function byte, so the size has to be checked before
    // index 7 is read.
    EXPECT_EQ(judgeModbusRequest(c.frame), c.verdict);
  }
}

}  // namespace
}  // namespace vzr
