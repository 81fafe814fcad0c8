/*
 * Checks the broker address and the station name given by the user, and builds the topics and JSON
 * messages that are published under that name. parseMqttTarget() and checkStation() report bad
 * input as a Failure with text for the console. The topic functions do not check the station
 * again, so it has to pass checkStation() first. Both JSON builders write their fields in a fixed
 * order and pass free text through jsonString(). Nothing is kept between calls: sequence number,
 * time and frame age come from the caller.
 */
#include "plant/live_values.h"

#include <cmath>

#include "base/number_reading.h"
#include "base/number_text.h"
#include "base/utf8.h"

namespace vzr {
namespace {

// Bytes, not letters: a name in Cyrillic, at two bytes a letter, may have 32.
constexpr std::size_t kMaxStationBytes = 64;

// `text` is the port alone; `whole` is the full argument, which the message quotes so that the
// user recognises it.
Result<int> port(std::string_view text, std::string_view whole) {
  const auto v = wholeInteger<int>(text);
  if (!v || *v < 1 || *v > 65535)
    return Failure{0, "--mqtt expects HOST[:PORT] with a port from 1 to 65535, got \"" +
                          std::string(whole) + "\""};
  return *v;
}

// Bytes from 0x80 up go out unchanged, so the result is valid JSON only when `text` is valid
// UTF-8.
std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, the bytes of a UTF-8 letter are negative; uncast, they would pass for
    // control characters below 0x20.
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// A figure of the time to go, or null where it has none. A figure too large
// to be written as digits (a rate just above 0) is null as well: JSON has no
// infinity.
std::string figure(const std::optional<double>& v, int decimals) {
  // The test for a value must come first, as the others read it. The limit holds on both sides of
  // zero; a smaller negative figure is written as it is.
  if (!v || !std::isfinite(*v) || std::fabs(*v) >= 1e15) return "null";
  return patternText(*v, 1, decimals);
}

}  // namespace

Result<MqttTarget> parseMqttTarget(std::string_view text) {
  // The text is not repeated: it may hold a password.
  if (text.find('@') != std::string_view::npos)
    return Failure{0, std::string(kMqttCredentialsRefused)};
  // Quotes the text, so it may be built only after the test for "@" above.
  const Failure noHost{0, "--mqtt expects HOST[:PORT], got \"" + std::string(text) + "\""};
  MqttTarget t;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    // A close at 1 is "[]", an empty host.
    if (close == std::string_view::npos || close == 1) return noHost;
    // The host is kept without its brackets: "[::1]:8883" has its close at 4, which gives the host
    // "::1" and leaves ":8883".
    t.host = std::string(text.substr(1, close - 1));
    const std::string_view rest = text.substr(close + 1);
    if (rest.empty()) return t;
    if (rest.front() != ':') return noHost;
    auto p = port(rest.substr(1), text);
    if (!p) return p.failure();
    t.port = *p;
    return t;
  }
  const auto colon = text.find(':');
  if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
    // More than one colon: an IPv6 address, which takes a port only in brackets.
    t.host = std::string(text);
    return t;
  }
  // Without a colon the count is npos, and substr takes the whole text as the host.
  t.host = std::string(text.substr(0, colon));
  if (t.host.empty()) return noHost;
  if (colon != std::string_view::npos) {
    auto p = port(text.substr(colon + 1), text);
    if (!p) return p.failure();
    t.port = *p;
  }
  return t;
}

Status checkStation(std::string_view station) {
  const auto bad = [&](std::string_view why) {
    return Failure{0, "station name \"" + std::string(station) + "\" " + std::string(why)};
  };
  if (station.empty() || station.size() > kMaxStationBytes) return bad("must have 1 to 64 bytes");
  if (!isValidUtf8(station)) return bad("is not UTF-8");
  for (const char ch : station) {
    const auto b = static_cast<unsigned char>(ch);
    // MQTT forbids "+" and "#" in the topic of a published message, and a "/" would split the name
    // into two levels.
    if (ch == '/' || ch == '+' || ch == '#' || b < 0x20 || b == 0x7F)
      return bad("may not hold \"/\", \"+\", \"#\" or control characters");
  }
  return {};
}

std::string liveTopic(std::string_view station) {
  return "vzr/" + std::string(station) + "/live";
}

std::string statusTopic(std::string_view station) {
  return "vzr/" + std::string(station) + "/status";
}

std::string eventTopic(std::string_view station) {
  return "vzr/" + std::string(station) + "/event";
}

std::string liveValuesJson(std::string_view station, std::uint64_t seq, std::string_view time,
                           const FrameReport& frame, std::int64_t frameAgeMs) {
  std::string j = "{\"station\":" + jsonString(station);
  j += ",\"seq\":" + std::to_string(seq);
  j += ",\"time\":" + jsonString(time);
  j += ",\"frequency_hz\":" + patternText(frame.frequencyHz, 1, 2);
  // The std::string is needed: a literal and the chosen text are both char pointers, which cannot
  // be added.
  j += std::string(",\"oscillating\":") + (frame.oscillating ? "true" : "false");
  j += ",\"thickness_a\":" + patternText(frame.thicknessA, 1, 1);
  j += ",\"rate_a_s\":" + patternText(frame.rateAps, 1, 2);
  j += ",\"layer\":" + integerText(frame.layer);
  j += std::string(",\"running\":") + (frame.running ? "true" : "false");
  const EndpointFigures& e = frame.endpoint;
  j += ",\"to_go_a\":" + figure(e.toGoA, 1);
  j += ",\"seconds_to_go\":" + figure(e.secondsAtRate, 1);
  j += ",\"seconds_to_go_mean\":" + figure(e.secondsAtMeanRate, 1);
  j += ",\"thickness_when_shown_a\":" + figure(e.thicknessWhenShownA, 1);
  j += ",\"frame_age_ms\":" + integerText(frameAgeMs);
  return j + "}";
}

// The endpoint is left unset, and so the four figures of the time to go come out as null in
// liveValuesJson(). `running` is set outright because a sample belongs to a second of a run.
FrameReport silentRunValues(const RunSampleReport& sample) {
  FrameReport f;
  f.frequencyHz = sample.frequencyHz;
  f.oscillating = sample.oscillating;
  f.thicknessA = sample.thicknessA;
  f.rateAps = sample.rateAps;
  f.layer = sample.layer;
  f.running = true;
  return f;
}

std::string alertEventJson(std::string_view station, std::string_view time,
                           const AlertReport& alert) {
  std::string j = "{\"station\":" + jsonString(station);
  j += ",\"time\":" + jsonString(time);
  j += ",\"event\":\"threshold_alert\"";
  j += ",\"layer\":" + integerText(alert.layer);
  // Escaped like the station: a quote in a material's name would otherwise end the JSON string
  // early.
  j += ",\"material\":" + jsonString(alert.material);
  j += ",\"threshold_a\":" + integerText(alert.thresholdA);
  j += ",\"thickness_a\":" + patternText(alert.thicknessA, 1, 1);
  j += ",\"percent\":" + integerText(alert.percent);
  return j + "}";
}

}  // namespace vzr
