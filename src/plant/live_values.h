#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "window/observers.h"

namespace vzr {

/// The broker's port when none is given.
inline constexpr int kDefaultMqttPort = 1883;
/// The station name when none is given.
inline constexpr std::string_view kDefaultStation = "vzr";

/// Why "USER:PASSWORD@HOST" is refused, for the console.
inline constexpr std::string_view kMqttCredentialsRefused =
    "--mqtt takes no user name or password: give them in vzr-extras.ini in the data folder "
    "(mqtt_user = NAME, mqtt_password_file = a file whose first line is the password)";

/// A broker to publish to.
struct MqttTarget {
  std::string host;
  /// None: the default, kDefaultMqttPort or the one for TLS.
  std::optional<int> port;
  friend bool operator==(const MqttTarget&, const MqttTarget&) = default;
};

/// Reads "HOST", "HOST:PORT", "[IPv6]" or "[IPv6]:PORT" (port 1..65535).
/// Fails, with a message for the console, on an empty host, a bad port, a
/// bare IPv6 address with a port that cannot be told apart from it, and a
/// user name or password before the host ("USER:PASSWORD@HOST"), which
/// belong in the settings file, not on a command line that anyone may list.
Result<MqttTarget> parseMqttTarget(std::string_view text);

/// Checks a station name: 1..64 bytes of UTF-8 without "/", "+", "#" and
/// control characters, so that it is one level of a topic.
Status checkStation(std::string_view station);

/// Topic of the live values: "vzr/STATION/live", one message per frame and
/// one per second of a run whose last frame is stale, not retained.
std::string liveTopic(std::string_view station);
/// Topic of the program's status: "vzr/STATION/status", retained, "online"
/// while the program is connected and "offline" after it has gone (told by
/// the program when it ends, or by the broker as its last will).
std::string statusTopic(std::string_view station);
/// Topic of the program's events: "vzr/STATION/event", one message per
/// event, not retained.
std::string eventTopic(std::string_view station);

/// One live message as a JSON object on one line:
/// {"station":"S","seq":N,"time":"2026-03-14T11:15:00+01:00","frequency_hz":5987654.32,
///  "oscillating":true,"thickness_a":123.4,"rate_a_s":2.50,"layer":3,"running":true,
///  "to_go_a":876.6,"seconds_to_go":350.6,"seconds_to_go_mean":348.2,
///  "thickness_when_shown_a":123.7,"frame_age_ms":0}
/// `seq` counts the frames from 1 so that a reader sees what it missed;
/// `time` is the local time of the wall clock with its offset. The four
/// after `running` are the time to go (FrameReport::endpoint): the
/// thickness to the threshold, the seconds to it at the rate and at the mean
/// rate of the last 10 s, the thickness by the time a reading now on the
/// line is shown; each null where it has no meaning (no run, no threshold,
/// a rate not above 0). `frame_age_ms` is how old the frame of `seq` is:
/// 0 in the frame's own message, more in one of a silent second of a run
/// (silentRunValues), which repeats the last frame's `seq`.
std::string liveValuesJson(std::string_view station, std::uint64_t seq, std::string_view time,
                           const FrameReport& frame, std::int64_t frameAgeMs);

/// The live values of a second of run time whose last frame is stale
/// (RunSampleReport::figuresStale): what the program holds (the last
/// frame's frequency, thickness and rate, the oscillation as it now counts
/// it, the layer), running, and no time to go, which a frozen frame no
/// longer tells.
FrameReport silentRunValues(const RunSampleReport& sample);

/// A threshold alert as a JSON object on one line:
/// {"station":"S","time":"2026-03-14T11:15:00+01:00","event":"threshold_alert",
///  "layer":3,"material":"TiO2","threshold_a":1000,"thickness_a":900.4,"percent":90}
/// `percent` is the share reached: the alert's own, or 100 at the threshold.
std::string alertEventJson(std::string_view station, std::string_view time,
                           const AlertReport& alert);

}  // namespace vzr
