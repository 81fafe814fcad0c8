#pragma once

// The program's comma-separated files (the run logs, the run summary and the
// markers of running runs) are written and read by this one piece of code,
// so that what one writes the other reads back: UTF-8, fields split by
// commas, a field in double quotes where it holds a comma, a quote or a blank
// at either end, its quotes doubled.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vzr {

/// Appends `text` to `out` as one text field. Control characters of both
/// ranges (U+0000..U+001F, U+007F, U+0080..U+009F, line ends and tabs among
/// them) become blanks, so that a line of the file is always one record, and
/// bytes that are not UTF-8 become U+FFFD. A text that a spreadsheet would
/// run as a formula (its first character other than a blank is "=", "+", "-"
/// or "@", or it begins with a tab or a CR) gets an apostrophe before it, as
/// does a text that begins with an apostrophe, so that the reader can take
/// the apostrophe off again.
void appendCsvText(std::string& out, std::string_view text);

/// Appends `number` to `out` as one numeric field: as it stands when it is
/// empty or one number (an optional "-", digits with at most one ".", an
/// optional exponent), so that a spreadsheet reads a number; anything else
/// as appendCsvText writes a text.
void appendCsvNumber(std::string& out, std::string_view number);

/// The fields of one line of a file (without its line end) as they were
/// handed to the writer: a field in double quotes may hold commas, and ""
/// in it is one quote; the apostrophe appendCsvText puts before a text is
/// taken off. None when a quote is left open.
std::optional<std::vector<std::string>> csvFields(std::string_view line);

/// The records of a file one after another, for files whose quoted fields
/// may hold line ends (those the program wrote before line ends became
/// blanks): a record ends at a line feed outside quotes (a CR before it is
/// passed over). A UTF-8 byte order mark at the start is passed over.
class CsvRecords {
 public:
  explicit CsvRecords(std::string_view bytes);

  struct Record {
    /// As csvFields gives them; none when a quote is still open where the
    /// bytes end.
    std::optional<std::vector<std::string>> fields;
    /// Its line end was read: a record without one is the one its program
    /// was writing when it stopped, or one whose rest has not been read yet.
    bool ended = false;
  };
  /// The next record; none once the bytes are used up.
  std::optional<Record> next();
  /// Where the record that next() gives next begins, in the bytes.
  std::size_t position() const { return at_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace vzr
