/*
 * Pins the text side of the live feed: a broker address read from the command line, a station name
 * checked before it becomes part of a topic, and reports turned into JSON. The parsers answer with
 * a result that holds either a value or a failure, so the tests check ok() before they read one or
 * the other. The JSON functions are compared as whole strings, which fixes key order, digits and
 * escapes together. They only format what they are handed: time stamps and frame ages come in as
 * arguments, so no clock is needed.
 */
#include "plant/live_values.h"

#include <gtest/gtest.h>

#include <string>

namespace vzr {
namespace {

TEST(MqttTarget, ReadsHostsAndPorts) {
  struct Case {
    // The port stays nullopt when the text names none, so a caller can tell "broker" from an
    // explicit port. Several colons without brackets are one IPv6 host, as in "fe80::1"; only
    // brackets let a port follow such an address.
    const char* text;
    MqttTarget target;
  } cases[] = {
      {"broker", {"broker", std::nullopt}},    {"broker:1884", {"broker", 1884}},
      {"10.0.0.5:65535", {"10.0.0.5", 65535}}, {"[::1]", {"::1", std::nullopt}},
      {"[fe80::1]:8883", {"fe80::1", 8883}},   {"fe80::1", {"fe80::1", std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = parseMqttTarget(c.text);
    // Asserted, not expected: the next line dereferences the result, which holds no target after a
    // failure.
    ASSERT_TRUE(t.ok()) << t.failure().message;
    EXPECT_EQ(*t, c.target);
  }
  // A colon promises a port, so "h:" fails where "h" alone would do. Ports run from 1 to 65535 and
  // must be digits to the end: "h:1x" is not read as 1.
  for (const char* bad : {"", ":1", "h:", "h:0", "h:65536", "h:1x", "[]", "[::1]x", "[::1]:"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseMqttTarget(bad).ok());
  }
}

TEST(MqttTarget, RefusesCredentialsWithoutRepeatingThem) {
  // Once taken for a bare IPv6 address; the password must not reach the console either.
  for (const char* text : {"operator:s3cret@broker", "operator:s3cret@broker:1883",
                           "operator@[::1]:1883", "@broker"}) {
    SCOPED_TRACE(text);
    const auto t = parseMqttTarget(text);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.failure().message, kMqttCredentialsRefused);
    EXPECT_EQ(t.failure().message.find("s3cret"), std::string::npos);
  }
}

TEST(Station, IsOneLevelOfATopic) {
  // The limit of 64 is met exactly by the last name; spaces and letters beyond ASCII are allowed.
  for (const std::string& good :
       {std::string("vzr"), std::string("coater-2"), std::string("Установка №2"),
        std::string("a b"), std::string(64, 'x')})
    EXPECT_TRUE(checkStation(good).ok()) << good;
  // "/" would add a topic level, while "+" and "#" are MQTT wildcards. "\xC3" opens a two-byte
  // UTF-8 sequence that never ends, so it is not valid text.
  for (const std::string& bad :
       {std::string(), std::string(65, 'x'), std::string("a/b"), std::string("+"), std::string("#"),
        std::string("a\nb"), std::string("\x7F"), std::string("\xC3")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(checkStation(bad).ok());
  }
  EXPECT_EQ(liveTopic("coater-2"), "vzr/coater-2/live");
  EXPECT_EQ(statusTopic("coater-2"), "vzr/coater-2/status");
  EXPECT_EQ(eventTopic("coater-2"), "vzr/coater-2/event");
}

TEST(LiveValuesJson, OneObjectPerFrame) {
  // Digits are fixed per key: 5987654.321 Hz keeps two decimals, 1234.56 keeps one and becomes
  // 1234.6, and 2.346 becomes 2.35.
  FrameReport f{5987654.321, true, 1234.56, 2.346, 3, true};
  EXPECT_EQ(liveValuesJson("coater-2", 17, "2026-01-01T13:15:07+03:00", f, 0),
            "{\"station\":\"coater-2\",\"seq\":17,\"time\":\"2026-01-01T13:15:07+03:00\","
            "\"frequency_hz\":5987654.32,\"oscillating\":true,\"thickness_a\":1234.6,"
            "\"rate_a_s\":2.35,\"layer\":3,\"running\":true,\"to_go_a\":null,"
            "\"seconds_to_go\":null,\"seconds_to_go_mean\":null,\"thickness_when_shown_a\":null,"
            "\"frame_age_ms\":0}");
  f = FrameReport{4689182.83, false, -12.34, 0.0, 200, false};
  EXPECT_EQ(liveValuesJson("a\"b\\c\x01", 1, "t", f, 0),
            "{\"station\":\"a\\\"b\\\\c\\u0001\",\"seq\":1,\"time\":\"t\","
            "\"frequency_hz\":4689182.83,\"oscillating\":false,\"thickness_a\":-12.3,"
            "\"rate_a_s\":0.00,\"layer\":200,\"running\":false,\"to_go_a\":null,"
            "\"seconds_to_go\":null,\"seconds_to_go_mean\":null,\"thickness_when_shown_a\":null,"
            "\"frame_age_ms\":0}");
}

TEST(LiveValuesJson, TheTimeToGoWhereItHasFiguresAndNullWhereNot) {
  FrameReport f{5987654.321, true, 400.0, 5.0, 3, true, 1000};
  const std::string head =
      "{\"station\":\"s\",\"seq\":2,\"time\":\"t\",\"frequency_hz\":5987654.32,"
      "\"oscillating\":true,\"thickness_a\":400.0,\"rate_a_s\":5.00,\"layer\":3,"
      "\"running\":true,";
  // In order: thickness to go, seconds at the present rate, seconds at the mean rate, thickness
  // when shown. 149.96 rounds up to 150.0, carrying into the whole part.
  f.endpoint = {600.0, 120.04, 149.96, 400.6156};
  EXPECT_EQ(liveValuesJson("s", 2, "t", f, 0),
            head +
                "\"to_go_a\":600.0,\"seconds_to_go\":120.0,\"seconds_to_go_mean\":150.0,"
                "\"thickness_when_shown_a\":400.6,\"frame_age_ms\":0}");
  // A flat rate: only the thickness to go; a rate just above 0 gives no
  // number JSON could carry.
  f.endpoint = {600.0, {}, 6e300, {}};
  // 6e300 is a finite double, so a test for infinity alone would let it through; it has to come
  // out as null like the absent figures.
  EXPECT_EQ(liveValuesJson("s", 2, "t", f, 0),
            head +
                "\"to_go_a\":600.0,\"seconds_to_go\":null,\"seconds_to_go_mean\":null,"
                "\"thickness_when_shown_a\":null,\"frame_age_ms\":0}");
}

// A second of a run 13 s after its last frame: the values the program holds,
// the oscillation it counts now, no time to go, and how old the frame is.
TEST(LiveValuesJson, ASilentSecondOfARunSaysHowOldItsValuesAreAndHasNoTimeToGo) {
  RunSampleReport second{46000.5, 73, 3, "TiO2", 5987654.321, 400.04, 5.0, false, 13000};
  // The sample carries no running flag of its own in the output: silentRunValues supplies
  // "running":true. The age is optional in the sample and may be dereferenced here because it was
  // set to 13000.
  EXPECT_EQ(liveValuesJson("s", 17, "t", silentRunValues(second), *second.frameAgeMs),
            "{\"station\":\"s\",\"seq\":17,\"time\":\"t\",\"frequency_hz\":5987654.32,"
            "\"oscillating\":false,\"thickness_a\":400.0,\"rate_a_s\":5.00,\"layer\":3,"
            "\"running\":true,\"to_go_a\":null,\"seconds_to_go\":null,"
            "\"seconds_to_go_mean\":null,\"thickness_when_shown_a\":null,"
            "\"frame_age_ms\":13000}");
}

TEST(AlertEventJson, OneObjectPerCrossing) {
  // The leading 46000.5 does not reach the JSON; the time is the text passed beside the report.
  // The threshold prints as a whole number, the thickness with one decimal.
  const AlertReport a{46000.5, 3, "Ti\"O2", 1000, 900.04, 90};
  EXPECT_EQ(alertEventJson("coater-2", "2026-01-01T13:15:07+03:00", a),
            "{\"station\":\"coater-2\",\"time\":\"2026-01-01T13:15:07+03:00\","
            "\"event\":\"threshold_alert\",\"layer\":3,\"material\":\"Ti\\\"O2\","
            "\"threshold_a\":1000,\"thickness_a\":900.0,\"percent\":90}");
}

}  // namespace
}  // namespace vzr
