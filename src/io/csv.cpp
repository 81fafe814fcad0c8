/*
 * Writes single CSV fields and reads whole records back. A text is cleaned first, then given an
 * apostrophe if a reader could take it for a formula, and quoted last, so that the quotes enclose
 * the apostrophe. The parser undoes the quotes and then one apostrophe; it serves both a single
 * line and a run of records.
 */
#include "io/csv.h"

#include "base/number_reading.h"
#include "base/utf8.h"

namespace vzr {
namespace {

bool isControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

bool formulaStart(char c) {
  return c == '=' || c == '+' || c == '-' || c == '@';
}

// The text with control characters as blanks and what is not UTF-8 as
// U+FFFD: what the field holds before its apostrophe and quotes.
std::string cleaned(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto b = static_cast<unsigned char>(text.front());
    if (b < 0x80) {
      out += isControl(b) ? ' ' : text.front();
      text.remove_prefix(1);
      continue;
    }
    const auto [cp, len] = firstCodePoint(text);
    if (isControl(cp)) {
      out += ' ';
    } else if (cp == kUnknownCodePoint && len == 1) {
      // A length of one means a byte that could not be read; a U+FFFD really present in the text
      // is three bytes long and is copied as it is.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(0, len));
    }
    text.remove_prefix(len);
  }
  return out;
}

// The original is needed because cleaning has already turned a leading tab or carriage return into
// a blank. A text that starts with an apostrophe gets a second one, since the parser removes one:
// 'ab is written as ''ab and read back as 'ab.
bool guarded(std::string_view original, std::string_view text) {
  if (original.empty()) return false;
  if (original.front() == '\t' || original.front() == '\r' || original.front() == '\'') return true;
  const std::size_t first = text.find_first_not_of(' ');
  return first != std::string_view::npos && formulaStart(text[first]);
}

void appendField(std::string& out, std::string_view text) {
  // Line feeds need no test, as cleaning has made them blanks. The text a"b,c becomes "a""b,c".
  const bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ' ||
                                       text.find_first_of(",\"") != std::string_view::npos);
  if (!quote) {
    out += text;
    return;
  }
  out += '"';
  for (const char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

// Parses the record that starts at bytes[at]; `lineEnds` lets quoted fields
// hold line feeds. `at` is left past the record and its line end.
CsvRecords::Record parseRecord(std::string_view bytes, std::size_t& at, bool lineEnds) {
  CsvRecords::Record rec;
  std::vector<std::string> fields(1);
  bool inQuotes = false;
  std::size_t i = at;
  for (; i < bytes.size(); ++i) {
    const char ch = bytes[i];
    if (inQuotes) {
      if (ch != '"') {
        fields.back() += ch;
      } else if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        inQuotes = false;
      }
      continue;
    }
    if (ch == '\n' && lineEnds) {
      rec.ended = true;
      ++i;
      break;
    }
    if (ch == '"') {
      inQuotes = true;
    } else if (ch == ',') {
      fields.emplace_back();
    } else {
      fields.back() += ch;
    }
  }
  at = i;
  // A quote still open at the end leaves the fields unassigned, and by then the position is past
  // all the bytes.
  if (inQuotes) return rec;
  if (rec.ended && !fields.back().empty() && fields.back().back() == '\r') fields.back().pop_back();
  // An apostrophe first, inside quotes or not, is the one the writer put there.
  for (std::string& f : fields)
    if (!f.empty() && f.front() == '\'') f.erase(0, 1);
  rec.fields = std::move(fields);
  return rec;
}

}  // namespace

void appendCsvText(std::string& out, std::string_view text) {
  std::string field = cleaned(text);
  if (guarded(text, field)) field.insert(0, 1, '\'');
  appendField(out, field);
}

void appendCsvNumber(std::string& out, std::string_view number) {
  // Written bare, because appendCsvText would put an apostrophe before a leading minus sign.
  if (number.empty() || wholeNumber(number)) {
    out += number;
  } else {
    appendCsvText(out, number);
  }
}

std::optional<std::vector<std::string>> csvFields(std::string_view line) {
  std::size_t at = 0;
  return parseRecord(line, at, false).fields;
}

CsvRecords::CsvRecords(std::string_view bytes) : bytes_(bytes) {
  // Left in place, the byte order mark would become part of the first field.
  if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
}

std::optional<CsvRecords::Record> CsvRecords::next() {
  // A line end that closes the last record adds no empty record after it.
  if (at_ >= bytes_.size()) return std::nullopt;
  return parseRecord(bytes_, at_, true);
}

}  // namespace vzr
