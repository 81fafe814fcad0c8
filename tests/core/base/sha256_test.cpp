/*
 * Checks SHA-256 against fixed lowercase hex digests in a single call, then checks that the same
 * bytes fed in two updates give the same digest as in one. The second test compares two hashers
 * with each other, so it needs no known digest.
 */
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace vzr {
namespace {

// The published test vectors, and lengths on either side of the one-block
// padding limit (55 and 56 bytes) and of a whole block.
TEST(Sha256, KnownDigests) {
  struct Case {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(Sha256::hex(c.bytes), c.digest);
  }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  const std::string whole(200, 'x');
  // Cuts at 63, 64 and 65 end the first update just before, at and just after a 64-byte block; 130
  // is two blocks and two bytes. Bytes left over must join the next piece.
  for (std::size_t cut : {1U, 55U, 63U, 64U, 65U, 130U}) {
    SCOPED_TRACE(cut);
    Sha256 s;
    s.update(std::string_view(whole).substr(0, cut));
    s.update(std::string_view(whole).substr(cut));
    Sha256 t;
    t.update(whole);
    EXPECT_EQ(s.digest(), t.digest());
  }
}

}  // namespace
}  // namespace vzr
