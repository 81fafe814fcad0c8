#pragma once

// A CSV file of the program read by Python's csv module, the reader a plant
// engineer's script would use, for the end-to-end tests.

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QtGlobal>

namespace vzr::test {

/// The rows of the CSV file at `path`, each as a JSON object keyed by the
/// header's names; empty when Python fails or finds a row longer or
/// shorter than the header (its complaint goes to the test's log).
inline QJsonArray csvRowsByPython(const QString& path) {
  QProcess py;
  py.start("python3",
           {"-c",
            "import csv, json, sys\n"
            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
            "    r = csv.DictReader(f)\n"
            "    rows = list(r)\n"
            "assert all(None not in row for row in rows), 'a row longer than the header'\n"
            "assert all(None not in row.values() for row in rows), 'a row shorter'\n"
            "print(json.dumps(rows))\n",
            path});
  if (!py.waitForFinished(30000) || py.exitCode() != 0) {
    qWarning("%s", py.readAllStandardError().constData());
    return {};
  }
  return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

}  // namespace vzr::test
