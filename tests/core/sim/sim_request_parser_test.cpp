/*
 * Feeds bytes one at a time to the parser and counts the true results of push(): one for each 0x0F
 * directly followed by 0x01.
 */
#include "sim/request_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vzr::sim {
namespace {

// In 0F 0F 01 the second 0x0F must itself open a request; a parser that merely dropped the first
// would find 0, not 1.
TEST(SimRequestParser, FindsRequestsAndResynchronisesOnTheCode) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int requests;
  } cases[] = {
      {"one request", {0x0F, 0x01}, 1},
      {"two back to back", {0x0F, 0x01, 0x0F, 0x01}, 2},
      {"argument alone", {0x01, 0x01}, 0},
      {"reversed", {0x01, 0x0F}, 0},
      {"wrong argument", {0x0F, 0x02, 0x01}, 0},
      {"repeated code", {0x0F, 0x0F, 0x01}, 1},
      {"noise before", {0xFF, 0x00, 0x01, 0x0F, 0x01}, 1},
      {"code cut by noise", {0x0F, 0x00, 0x0F, 0x01}, 1},
      {"argument is not a code", {0x0F, 0x01, 0x01}, 1},
      {"empty", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each row: "reversed" ends on a pending 0x0F.
    RequestParser p;
    int found = 0;
    for (const auto b : c.bytes) found += p.push(b) ? 1 : 0;
    EXPECT_EQ(found, c.requests);
  }
}

// Without the reset the first 0x01 would complete the pair; the last two pushes show that whole
// requests are still found afterwards.
TEST(SimRequestParser, ResetForgetsAHalfRequest) {
  RequestParser p;
  EXPECT_FALSE(p.push(0x0F));
  p.reset();
  EXPECT_FALSE(p.push(0x01));
  EXPECT_FALSE(p.push(0x0F));
  EXPECT_TRUE(p.push(0x01));
}

}  // namespace
}  // namespace vzr::sim
