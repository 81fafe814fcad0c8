/*
 * Turns the text of the additions' settings file into typed settings and merges them with those
 * from the command line into the values the program runs with. Reading goes from the path through
 * the bytes to a line-by-line parse, where a bad line adds a text for the operator and parsing
 * goes on. The merge then picks a source for each setting, fills in defaults and checks the rules
 * that tie several settings together, which no single line can be checked for. Problems from both
 * stages are plain strings, which the last function joins into one message.
 */
#include "app/extras_settings.h"

#include <algorithm>
#include <system_error>

#include "base/number_reading.h"
#include "base/number_text.h"
#include "base/trimmed.h"
#include "base/utf8.h"
#include "io/file_io.h"

namespace vzr {
namespace {

// What a line, a name and a value are trimmed of: blanks, and at the end
// also the CR of a CR LF line end.
constexpr std::string_view kLeadingBlanks = " \t";
constexpr std::string_view kTrailingBlanks = " \t\r";
// The most MQTT carries in a user name.
constexpr std::size_t kLongestMqttUser = 65535;

// The cast matters where char is signed: the bytes of Cyrillic UTF-8 text would be negative there,
// and so below 0x20, and would count as control characters.
bool hasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

// Zero is refused along with negative numbers, and the caller gets nothing rather than a clamped
// value.
std::optional<double> frequencySetting(std::string_view text) {
  const auto v = wholeNumber(text, kBareNumber);
  if (!v || *v <= 0.0) return std::nullopt;
  return v;
}

// Both limits are themselves accepted; a number outside them is refused, not moved to the nearest
// limit.
std::optional<int> alertPercentSetting(std::string_view text) {
  const auto v = wholeInteger<int>(text);
  if (!v || *v < kLeastAlertPercent || *v > kGreatestAlertPercent) return std::nullopt;
  return v;
}

ExtrasFile parseExtrasFile(std::string_view bytes) {
  ExtrasFile out;
  // A byte order mark left in place would become part of the first line, so a key there would not
  // match any known name. On input shorter than three bytes substr gives what there is, and the
  // comparison fails.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::size_t lineNo = 0;
  while (!bytes.empty()) {
    ++lineNo;
    const std::size_t end = bytes.find('\n');
    const std::string_view line = trimmed(bytes.substr(0, end), kLeadingBlanks, kTrailingBlanks);
    // The line is taken off before any continue below, or the loop would never end. With no
    // newline left, the rest of the text is the last line.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // Only the first character marks a comment: a "#" after a value belongs to the value.
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    const auto problem = [&](const std::string& what) {
      out.problems.push_back("строка " + integerText(static_cast<std::int64_t>(lineNo)) + ": " +
                             what);
    };
    // Checked before the line is split, because the text for an unknown key quotes the key back to
    // the operator.
    if (!isValidUtf8(line)) {
      problem("текст не в кодировке UTF-8");
      continue;
    }
    // The first "=" splits the line, so a value may hold more of them: "run_log = a=b" gives the
    // folder "a=b".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      problem("ожидается «параметр = значение»");
      continue;
    }
    const std::string key(trimmed(line.substr(0, eq), kLeadingBlanks, kTrailingBlanks));
    const std::string_view value = trimmed(line.substr(eq + 1), kLeadingBlanks, kTrailingBlanks);
    // A key given twice keeps its last acceptable value: a later line that is refused leaves the
    // earlier setting as it was.
    ExtrasSettings& s = out.settings;
    if (key == "run_log") {
      if (value.empty()) {
        problem("у run_log нет папки");
      } else {
        s.runLogDir = std::string(value);
      }
    } else if (key == "mqtt") {
      auto t = parseMqttTarget(value);
      // Tested ahead of the parse result, so an "@" gets this advice whether or not the address
      // parsed. The text does not repeat the value, which may hold a password.
      if (value.find('@') != std::string_view::npos) {
        problem(
            "mqtt: имя пользователя и пароль в адресе брокера не принимаются: задайте "
            "mqtt_user = ИМЯ и mqtt_password_file = файл, в первой строке которого пароль");
      } else if (!t) {
        problem("mqtt: ожидается ХОСТ или ХОСТ:ПОРТ (порт от 1 до 65535)");
      } else {
        s.mqtt = *t;
      }
    } else if (key == "mqtt_user") {
      // The length is counted in bytes, not letters: a Cyrillic letter takes two.
      if (value.empty() || value.size() > kLongestMqttUser || hasControl(value)) {
        problem("mqtt_user: от 1 до 65535 байт без управляющих символов");
      } else {
        s.mqttUser = std::string(value);
      }
    } else if (key == "mqtt_password_file" || key == "mqtt_ca_file") {
      if (value.empty()) {
        problem("у " + key + " нет файла");
      } else {
        (key == "mqtt_password_file" ? s.mqttPasswordFile : s.mqttCaFile) = std::string(value);
      }
    } else if (key == "station") {
      if (!checkStation(value)) {
        problem("station: от 1 до 64 байт без «/», «+», «#» и управляющих символов");
      } else {
        s.station = std::string(value);
      }
    } else if (key == "modbus") {
      auto e = parseModbusEndpoint(value);
      if (!e) {
        problem("modbus: ожидается ПОРТ или IPv4-АДРЕС:ПОРТ (порт от 1 до 65535)");
      } else {
        s.modbus = *e;
      }
    } else if (key == "crystal_blank_hz" || key == "crystal_end_hz" ||
               key == "crystal_new_margin_hz") {
      const auto hz = frequencySetting(value);
      if (!hz) {
        problem(key + ": ожидается частота в Гц больше 0");
      } else {
        (key == "crystal_blank_hz" ? s.crystalBlankHz
         : key == "crystal_end_hz" ? s.crystalEndHz
                                   : s.crystalNewMarginHz) = *hz;
      }
    } else if (key == "alert_at") {
      const auto percent = alertPercentSetting(value);
      if (!percent) {
        problem("alert_at: ожидается целое число процентов порога от 1 до 99");
      } else {
        s.alertPercent = *percent;
      }
    } else {
      problem("неизвестный параметр «" + key + "»");
    }
  }
  return out;
}

std::string extrasPath(const std::string& dataDir) {
  return joinPath(dataDir, kExtrasFileName);
}

ExtrasFile readExtrasFile(const std::string& dataDir) {
  const std::string path = extrasPath(dataDir);
  // Missing is the usual case: nothing asked for.
  const auto bytes = readFileIfPresent(path);
  // The outer result tells a failed read, the inner optional a missing file; only the former is a
  // problem, and it carries no line number.
  if (!bytes) return ExtrasFile{{}, {bytes.failure().message}};
  if (!*bytes) return {};
  return parseExtrasFile(**bytes);
}

Extras resolveExtras(const ExtrasSettings& file, const ExtrasSettings& commandLine,
                     std::vector<std::string>& problems) {
  // Presence decides, not the value: whatever the command line gives wins over the file, setting
  // by setting, so the two sources can mix.
  const auto pick = [](const auto& over, const auto& under) { return over ? over : under; };
  Extras x;
  x.runLogDir = pick(commandLine.runLogDir, file.runLogDir).value_or("");
  const auto station = pick(commandLine.station, file.station);
  if (const auto target = pick(commandLine.mqtt, file.mqtt)) {
    MqttOptions o;
    o.broker = *target;
    o.station = station.value_or(std::string(kDefaultStation));
    // User name, password file and CA file are taken from the file alone, even when the broker
    // comes from the command line.
    o.user = file.mqttUser.value_or("");
    o.caFile = file.mqttCaFile.value_or("");
    if (file.mqttPasswordFile && o.user.empty()) {
      problems.emplace_back(kPasswordWithoutUserProblem);
    } else {
      o.passwordFile = file.mqttPasswordFile.value_or("");
    }
    x.mqtt = o;
  } else {
    if (station) problems.emplace_back(kStationWithoutMqttProblem);
    // Each of these keys that is set gets its own problem, so up to three can be added here.
    for (const auto& [key, given] :
         {std::pair{"mqtt_user", file.mqttUser.has_value()},
          std::pair{"mqtt_password_file", file.mqttPasswordFile.has_value()},
          std::pair{"mqtt_ca_file", file.mqttCaFile.has_value()}})
      if (given) problems.push_back(std::string(key) + " указан без mqtt: он не действует");
  }
  x.alertPercent = pick(commandLine.alertPercent, file.alertPercent);
  if (const auto endpoint = pick(commandLine.modbus, file.modbus)) {
    ModbusOptions o;
    o.endpoint = *endpoint;
    x.modbus = o;
  }
  const CrystalLifeSettings defaults;
  x.crystal.blankHz =
      pick(commandLine.crystalBlankHz, file.crystalBlankHz).value_or(defaults.blankHz);
  x.crystal.endOfLifeHz =
      pick(commandLine.crystalEndHz, file.crystalEndHz).value_or(defaults.endOfLifeHz);
  // Checked after the merge, since one frequency may come from the command line and the other from
  // the file. The negated form also refuses a NaN. Both frequencies are replaced together, because
  // a default beside the other given value could still be in the wrong order.
  if (!(x.crystal.blankHz > x.crystal.endOfLifeHz)) {
    problems.push_back("частота нового кварца (" + doubleText(x.crystal.blankHz) +
                       " Гц) должна быть выше частоты конца его ресурса (" +
                       doubleText(x.crystal.endOfLifeHz) + " Гц); взяты " +
                       doubleText(defaults.blankHz) + " и " + doubleText(defaults.endOfLifeHz) +
                       " Гц");
    x.crystal = defaults;
  }
  // Computed after the fallback above, so that the margin is measured against the frequencies
  // really used.
  const double span = x.crystal.blankHz - x.crystal.endOfLifeHz;
  const double defaultMargin = defaultNewMarginHz(x.crystal.blankHz, x.crystal.endOfLifeHz);
  x.crystal.newMarginHz =
      pick(commandLine.crystalNewMarginHz, file.crystalNewMarginHz).value_or(defaultMargin);
  // With a blank of 6000000 Hz and an end of 5000000 Hz the span is 1000000, so a margin of 499999
  // is kept and 500000 is replaced by the default.
  if (!(x.crystal.newMarginHz < span / 2.0)) {
    problems.push_back("запас частоты нового кварца (" + doubleText(x.crystal.newMarginHz) +
                       " Гц) должен быть меньше половины промежутка от конца ресурса до "
                       "частоты нового кварца (" +
                       doubleText(span / 2.0) + " Гц); взято " + doubleText(defaultMargin) + " Гц");
    x.crystal.newMarginHz = defaultMargin;
  }
  return x;
}

// The heading and the closing line are written even for an empty list, so whether there is
// anything to tell is for the caller to check.
std::string extrasProblemsText(const std::string& path, const std::vector<std::string>& problems) {
  std::string text = "Настройки дополнений (" + path + ", командная строка):";
  for (const std::string& p : problems) text += "\n" + p;
  text += "\nОстальные настройки приняты.";
  return text;
}

}  // namespace vzr
