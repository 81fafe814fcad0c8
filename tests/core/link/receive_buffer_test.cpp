/*
 * Hands a receive buffer deliveries of different sizes and checks that arrive() answers true once
 * at least four bytes are held, and that takeAll() returns every byte in order and leaves the
 * buffer empty.
 */
#include "link/receive_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vzr {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ReceiveBuffer, NotifiesOnceAFrameIsHeldHoweverTheLineCutsIt) {
  struct Case {
    const char* name;
    std::vector<Bytes> pieces;
    std::string notified;  // per piece: 'n' notify, '.' not yet
    Bytes held;            // what a read then returns
  } cases[] = {
      {"whole frame", {{4, 1, 2, 3}}, "n", {4, 1, 2, 3}},
      {"a byte at a time", {{4}, {1}, {2}, {3}}, "...n", {4, 1, 2, 3}},
      {"two and two", {{4, 1}, {2, 3}}, ".n", {4, 1, 2, 3}},
      {"three, then a burst", {{4, 1, 2}, {3, 4, 5, 6, 7}}, ".n", {4, 1, 2, 3, 4, 5, 6, 7}},
      {"an empty delivery", {{}, {4, 1, 2, 3}, {}}, ".nn", {4, 1, 2, 3}},
      {"a short frame", {{4, 1, 2}}, ".", {4, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReceiveBuffer b;
    std::string notified;
    // The answer follows the total held, not the size of the piece: {}, {4, 1, 2, 3}, {} bring the
    // total to 0, 4 and 4, hence ".nn".
    for (const Bytes& piece : c.pieces) notified += b.arrive(piece) ? 'n' : '.';
    EXPECT_EQ(notified, c.notified);
    EXPECT_EQ(b.held(), c.held.size());
    EXPECT_EQ(b.takeAll(), c.held);
    EXPECT_EQ(b.held(), 0U);
    EXPECT_FALSE(b.arrive(Bytes{9, 9, 9}));  // a read starts the count again
  }
}

TEST(ReceiveBuffer, ClearForgetsWhatWasHeld) {
  ReceiveBuffer b;
  EXPECT_FALSE(b.arrive(Bytes{1, 2, 3}));
  b.clear();
  // Had clear() kept the first three bytes, six would be held here and this call would already
  // notify.
  EXPECT_FALSE(b.arrive(Bytes{4, 5, 6}));
  EXPECT_TRUE(b.arrive(Bytes{7}));
  EXPECT_EQ(b.takeAll(), (Bytes{4, 5, 6, 7}));
}

}  // namespace
}  // namespace vzr
