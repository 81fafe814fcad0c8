#include "app/settings_file.h"

#include <algorithm>

#include "io/field_reader.h"
#include "io/field_writer.h"
#include "io/file_io.h"

namespace vzr {

std::string settingsPath(const std::string& dataDir) {
  return joinPath(dataDir, kSettingsFileName);
}

float readSettings(const std::string& dataDir) {
  // Only the first field counts, so only as much of the file is read as it
  // takes to hold it whole: a long tail neither costs memory nor makes the
  // file unreadable.
  for (std::size_t limit = 4096;; limit = std::min(limit * 16, kMaxFileBytes)) {
    const auto head = readFileHead(settingsPath(dataDir), limit);
    if (!head) break;
    FieldReader reader(head->bytes);
    const auto kcal = reader.readSingle();
    const bool fieldEnded = head->whole || reader.position() < head->bytes.size();
    if (!fieldEnded && limit < kMaxFileBytes) continue;
    if (kcal && fieldEnded) return *kcal;
    break;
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
