#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/crystal_life.h"
#include "endpoint/threshold_alert.h"
#include "plant/live_values.h"
#include "plant/modbus_map.h"
#include "plant/modbus_server.h"
#include "plant/mqtt_publisher.h"

namespace vzr {

/// Name of the file of the additions' settings, beside the settings file in
/// the data folder. Lines "key = value" (UTF-8); "#" or ";" begin a comment
/// line. The keys: run_log (a folder), mqtt (HOST[:PORT]), station,
/// mqtt_user, mqtt_password_file (a file whose first line is the password),
/// mqtt_ca_file (PEM: TLS), crystal_blank_hz, crystal_end_hz,
/// crystal_new_margin_hz, alert_at (a whole percent), modbus
/// ([ADDRESS:]PORT). The program only reads it.
inline constexpr std::string_view kExtrasFileName = "vzr-extras.ini";

/// The additions' settings as one source (the file or the command line)
/// gives them; what it leaves out is empty.
struct ExtrasSettings {
  std::optional<std::string> runLogDir;
  std::optional<MqttTarget> mqtt;
  std::optional<std::string> station;
  /// Only in the file: a command line is no place for what opens the broker.
  std::optional<std::string> mqttUser;
  std::optional<std::string> mqttPasswordFile;
  std::optional<std::string> mqttCaFile;
  std::optional<double> crystalBlankHz;
  std::optional<double> crystalEndHz;
  std::optional<double> crystalNewMarginHz;
  std::optional<int> alertPercent;
  std::optional<ModbusEndpoint> modbus;
  friend bool operator==(const ExtrasSettings&, const ExtrasSettings&) = default;
};

/// What the settings file holds, and what in it could not be taken, one
/// text for the operator per line in question ("строка 3: ..."). A line that
/// cannot be taken is left out; the rest is used.
struct ExtrasFile {
  ExtrasSettings settings;
  std::vector<std::string> problems;
};

/// Full path of the additions' settings file in `dataDir`.
std::string extrasPath(const std::string& dataDir);

/// Reads the settings file's bytes.
ExtrasFile parseExtrasFile(std::string_view bytes);

/// The settings file in `dataDir`; a missing file gives no settings and no
/// problem, one that cannot be read gives the reason as its problem.
ExtrasFile readExtrasFile(const std::string& dataDir);

/// What the program runs with.
struct Extras {
  std::string runLogDir;            ///< empty: no run log files
  std::optional<MqttOptions> mqtt;  ///< none: no live values
  CrystalLifeSettings crystal;
  std::optional<int> alertPercent;      ///< none: no threshold alert
  std::optional<ModbusOptions> modbus;  ///< none: no Modbus server
};

/// The command line's settings over the file's. A blank frequency that is
/// not above the end-of-life frequency gives the defaults of both, with a
/// problem added to `problems`; so does a station without a broker from
/// either source (kStationWithoutMqttProblem), which is then of no use, and
/// likewise a user name, password file or CA file; a password file without
/// a user name is not used, with a problem. The
/// new-crystal margin is defaultNewMarginHz of the frequencies taken unless
/// set; one set at half their span or more gives that default, with a problem.
Extras resolveExtras(const ExtrasSettings& file, const ExtrasSettings& commandLine,
                     std::vector<std::string>& problems);

/// The problem told when a station is given and no broker to publish to.
inline constexpr std::string_view kStationWithoutMqttProblem =
    "station указана без mqtt: живые значения по MQTT не передаются";

/// The problem told when a password file is given without a user name.
inline constexpr std::string_view kPasswordWithoutUserProblem =
    "mqtt_password_file указан без mqtt_user: пароль без имени пользователя не передаётся";

/// The problem told when live values are asked for from a build without MQTT.
inline constexpr std::string_view kNoMqttProblem =
    "mqtt: в этой сборке программы живых значений по MQTT нет";

/// The problem told when the Modbus server is asked for from a build without it.
inline constexpr std::string_view kNoModbusProblem =
    "modbus: в этой сборке программы сервера Modbus TCP нет";

/// The box's text: where the settings come from (the file's path and the
/// command line), then each problem on a line of its own, then what happens
/// (the rest is used).
std::string extrasProblemsText(const std::string& path, const std::vector<std::string>& problems);

/// The share of the threshold an alert is set at: a whole percent from
/// kLeastAlertPercent to kGreatestAlertPercent.
std::optional<int> alertPercentSetting(std::string_view text);

/// A frequency setting: a positive number of Hz.
std::optional<double> frequencySetting(std::string_view text);

}  // namespace vzr
