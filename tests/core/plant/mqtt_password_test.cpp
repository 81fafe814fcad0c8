/*
 * Pins down how an MQTT password is taken from a file. passwordOfFile judges bytes already in
 * memory, so a table of inputs and expected results is enough for it; readPasswordFile starts from
 * a path, so its checks write real files into a temporary directory.
 */
#include "plant/mqtt_password.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/fakes.h"

namespace vzr {
namespace {

TEST(MqttPassword, IsTheFirstLineAsItStands) {
  // MQTT sends a password behind a two-byte length, so 65535 bytes is the most that fits and one
  // more is refused.
  struct Case {
    std::string bytes;
    std::optional<std::string> password;  // none: refused
  } cases[] = {
      {"s3cret", "s3cret"},
      {"s3cret\n", "s3cret"},
      {"s3cret\r\nsecond line\n", "s3cret"},
      {"\xEF\xBB\xBF"
       "пароль 2\r\n",
       "пароль 2"},
      // Blanks are characters of a password like any other.
      {" a b \n", " a b "},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"\r\ns3cret\n", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {std::string(65535, 'p'), std::string(65535, 'p')},
      {std::string(65536, 'p'), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    const auto p = passwordOfFile(c.bytes);
    ASSERT_EQ(p.ok(), c.password.has_value());
    if (p) {
      EXPECT_EQ(*p, *c.password);
    } else {
      // Among the refused inputs only "\r\ns3cret\n" holds this text, after its empty first line:
      // the message must not quote the file.
      EXPECT_EQ(p.failure().message.find("s3cret"), std::string::npos);
    }
  }
}

TEST(MqttPassword, AFileThatCannotBeReadIsNamed) {
  test::TempDir dir;
  const auto missing = readPasswordFile(dir.file("none"));
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.failure().message.find(dir.file("none")), std::string::npos);
  test::writeFile(dir.file("empty"), "\n");
  const auto empty = readPasswordFile(dir.file("empty"));
  ASSERT_FALSE(empty.ok());
  EXPECT_NE(empty.failure().message.find(dir.file("empty")), std::string::npos);
  // A long file is read no further than its first line needs.
  test::writeFile(dir.file("long"), "s3cret\n" + std::string(1 << 20, 'x'));
  EXPECT_EQ(readPasswordFile(dir.file("long")).value(), "s3cret");
}

}  // namespace
}  // namespace vzr
