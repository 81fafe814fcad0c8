#include "gui/data_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace vzr::gui {
namespace {

std::string utf8(const QString& s) {
  return s.toStdString();
}

// Permission bits do not answer this (root ignores them, Windows has access
// lists and a folder may be on a read-only medium): a file is made and removed.
bool canCreateFileIn(const QString& dir) {
  QTemporaryFile probe(dir + "/.vzr-write-probe-XXXXXX");
  return probe.open();
}

}  // namespace

DataFolderFacts platformDataFolderFacts(const std::string& given,
                                        const std::string& installedRelative) {
  DataFolderFacts f;
  f.given = given;
  if (!given.empty()) return f;
  const QString programDir = QCoreApplication::applicationDirPath();
  f.programDir = utf8(QDir::toNativeSeparators(programDir));
  for (const std::string_view name : kDataFileNames) {
    const QString file = programDir + "/" + QString::fromUtf8(name.data(), qsizetype(name.size()));
    if (QFileInfo::exists(file)) f.programDirHasData = true;
  }
  if (!installedRelative.empty()) {
    const QDir shipped(programDir + "/" + QString::fromStdString(installedRelative));
    if (shipped.exists())
      f.installedDefaults = utf8(QDir::toNativeSeparators(shipped.canonicalPath()));
  }
  // An installed program without data beside it never writes there, so the
  // folder (/usr/bin) is not even tried.
  if (f.programDirHasData || f.installedDefaults.empty())
    f.programDirWritable = canCreateFileIn(programDir);
  const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (!user.isEmpty()) f.userDataDir = utf8(QDir::toNativeSeparators(user));
  return f;
}

}  // namespace vzr::gui
