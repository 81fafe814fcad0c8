#include "app/data_folder.h"

#include <filesystem>
#include <system_error>

#include "app/settings_file.h"
#include "io/file_io.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

fs::path pathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Copies `from` to `to` through the atomic writer, so that a failure leaves
// no half file that a later start would take as the operator's own.
Status copyFile(const std::string& from, const std::string& to) {
  const auto bytes = readFileBytes(from);
  if (!bytes) return bytes.failure();
  return writeFileAtomically(to, *bytes);
}

}  // namespace

DataFolderPlan planDataFolder(const DataFolderFacts& f) {
  if (!f.given.empty()) return {DataFolderKind::Given, f.given, {}};
  if (f.programDirWritable && (f.programDirHasData || f.installedDefaults.empty()))
    return {DataFolderKind::Portable, f.programDir, {}};
  const std::string& seed = f.installedDefaults.empty() ? f.programDir : f.installedDefaults;
  if (f.userDataDir.empty()) return {DataFolderKind::ReadOnly, seed, {}};
  return {DataFolderKind::PerUser, f.userDataDir, seed};
}

PreparedDataFolder prepareDataFolder(const DataFolderPlan& plan) {
  PreparedDataFolder out{plan.dir, {}, {}};
  if (plan.kind != DataFolderKind::PerUser) return out;
  const auto fallBack = [&](std::string why) {
    out.dir = plan.seedFrom;
    out.problem = std::move(why);
    return out;
  };

  std::error_code ec;
  fs::create_directories(pathOf(plan.dir), ec);
  if (ec || !fs::is_directory(pathOf(plan.dir), ec))
    return fallBack(plan.dir + ": " + (ec ? ec.message() : "not a folder"));

  for (const std::string_view name : kDataFileNames) {
    const std::string to = joinPath(plan.dir, name);
    const std::string from = joinPath(plan.seedFrom, name);
    // Anything by that name, even a broken link, is the operator's and stays.
    if (fs::symlink_status(pathOf(to), ec).type() != fs::file_type::not_found) continue;
    if (plan.seedFrom.empty() || !fs::is_regular_file(pathOf(from), ec)) continue;
    if (const Status st = copyFile(from, to); !st) {
      if (name == kSettingsFileName) return fallBack(st.failure().message);
      continue;
    }
    out.seeded.emplace_back(name);
  }
  return out;
}

}  // namespace vzr
