#include "app/settings_file.h"

#include <filesystem>

#include "files/field_reader.h"
#include "files/field_writer.h"
#include "files/file_io.h"

namespace vzr {

std::string settingsPath(const std::string& dataDir) {
  return (std::filesystem::path(dataDir) / kSettingsFileName).string();
}

float readSettings(const std::string& dataDir) {
  const auto bytes = readFileBytes(settingsPath(dataDir));
  if (bytes) {
    FieldReader reader(*bytes);
    const auto kcal = reader.readSingle();
    if (kcal) return *kcal;
  }
  // A missing default file is not reported, and neither is a failure to create it.
  (void)writeSettings(dataDir, kDefaultKcal);
  return kDefaultKcal;
}

Status writeSettings(const std::string& dataDir, float kcal) {
  FieldWriter writer;
  writer.single(kcal);
  return writeFileAtomically(settingsPath(dataDir), writer.bytes());
}

}  // namespace vzr
