// The operator's guide quotes every message the program can show and names
// every option its command line takes. Both lists are read from the program
// itself (its sources and its --help), so that a message or an option added
// later fails here until the guide tells the operator about it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "library/library_load.h"
#include "resume/run_resume.h"
#include "run/run_control.h"
#include "support/fakes.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

struct SourceFile {
  std::string path;  ///< relative to src/, for the failure messages
  std::string code;  ///< the text without its comments
};

bool isIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Whitespace runs as one blank, none at the ends: the guide wraps its lines
// wherever it likes.
std::string squeezed(std::string_view s) {
  std::string out;
  bool blank = false;
  for (const char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The C++ string literal whose opening quote is at text[i], decoded; `end`
// is set past its closing quote. Raw literals are handled by the caller.
std::string literalAt(std::string_view text, std::size_t i, std::size_t& end) {
  std::string value;
  std::size_t j = i + 1;
  while (j < text.size() && text[j] != '"') {
    if (text[j] == '\\' && j + 1 < text.size()) {
      const char e = text[j + 1];
      value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      j += 2;
    } else {
      value += text[j++];
    }
  }
  end = j + 1;
  return value;
}

// A raw literal R"delim( ... )delim" whose R is at text[i].
std::string rawLiteralAt(std::string_view text, std::size_t i, std::size_t& end) {
  const std::size_t open = text.find('(', i);
  const std::string close = ")" + std::string(text.substr(i + 2, open - i - 2)) + "\"";
  const std::size_t stop = text.find(close, open);
  end = stop == std::string_view::npos ? text.size() : stop + close.size();
  return std::string(text.substr(open + 1, stop - open - 1));
}

bool rawLiteralStarts(std::string_view text, std::size_t i) {
  return text[i] == 'R' && i + 1 < text.size() && text[i + 1] == '"' &&
         (i == 0 || !isIdentChar(text[i - 1]));
}

// The code without its comments; literals are kept as they stand.
std::string withoutComments(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i + 1;
    if (rawLiteralStarts(text, i)) {
      rawLiteralAt(text, i, end);
    } else if (text[i] == '"') {
      literalAt(text, i, end);
    } else if (text[i] == '\'' &&
               (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1])))) {
      end = i + 1;
      while (end < text.size() && text[end] != '\'') end += text[end] == '\\' ? 2 : 1;
      ++end;
    } else if (text.substr(i, 2) == "//") {
      end = text.find('\n', i);
      if (end == std::string_view::npos) end = text.size();
      out += ' ';
      i = end;
      continue;
    } else if (text.substr(i, 2) == "/*") {
      end = text.find("*/", i + 2);
      end = end == std::string_view::npos ? text.size() : end + 2;
      out += ' ';
      i = end;
      continue;
    }
    end = std::min(end, text.size());
    out.append(text.substr(i, end - i));
    i = end;
  }
  return out;
}

// Every string literal of the code, decoded, in order; char literals and
// digit separators are passed over.
std::vector<std::string> stringLiterals(std::string_view code) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < code.size();) {
    std::size_t end = i + 1;
    if (rawLiteralStarts(code, i)) {
      found.push_back(rawLiteralAt(code, i, end));
    } else if (code[i] == '"') {
      found.push_back(literalAt(code, i, end));
    } else if (code[i] == '\'' &&
               (i == 0 || !std::isxdigit(static_cast<unsigned char>(code[i - 1])))) {
      while (end < code.size() && code[end] != '\'') end += code[end] == '\\' ? 2 : 1;
      ++end;
    }
    i = std::min(end, code.size());
  }
  return found;
}

std::vector<SourceFile> programSources() {
  const fs::path root = fs::path(VZR_SOURCE_DIR) / "src";
  std::vector<SourceFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".in")) continue;
    files.push_back({fs::relative(entry.path(), root).generic_string(),
                     withoutComments(test::readFile(entry.path().string()))});
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

// One piece of what the window shows: a text or a title, or a fixed part of
// a text the program completes (a path, a reason).
struct Piece {
  std::string text;
  std::string from;  ///< file and what it is, for the failure message
};

// A text constant: string_view kName = "..." "..." ...;
struct TextConstant {
  std::string name;
  std::string value;
  std::string file;
};

std::vector<TextConstant> textConstants(const std::vector<SourceFile>& files) {
  std::vector<TextConstant> found;
  for (const SourceFile& f : files) {
    const std::string_view code = f.code;
    for (std::size_t at = code.find("string_view"); at != std::string_view::npos;
         at = code.find("string_view", at + 1)) {
      std::size_t i = at + std::string_view("string_view").size();
      while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i])) != 0) ++i;
      const std::size_t nameStart = i;
      while (i < code.size() && isIdentChar(code[i])) ++i;
      const std::string name(code.substr(nameStart, i - nameStart));
      while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i])) != 0) ++i;
      if (name.size() < 2 || name[0] != 'k' || i >= code.size() || code[i] != '=') continue;
      ++i;
      std::string value;
      bool any = false;
      for (;;) {
        while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i])) != 0) ++i;
        if (i >= code.size() || code[i] != '"') break;
        std::size_t end = i;
        value += literalAt(code, i, end);
        i = end;
        any = true;
      }
      if (any && i < code.size() && code[i] == ';') found.push_back({name, value, f.path});
    }
  }
  return found;
}

// The value of constant `name` as seen from `file`: its own definition
// first, else the only one the sources hold.
std::optional<std::string> resolve(const std::vector<TextConstant>& constants,
                                   const std::string& name, const std::string& file) {
  std::set<std::string> values;
  for (const TextConstant& c : constants) {
    if (c.name != name) continue;
    if (c.file == file) return c.value;
    values.insert(c.value);
  }
  if (values.size() == 1) return *values.begin();
  return std::nullopt;
}

// The arguments of the call whose "(" is at code[open], split at the commas
// outside brackets and literals.
std::vector<std::string_view> callArguments(std::string_view code, std::size_t open) {
  std::vector<std::string_view> args;
  int depth = 0;
  std::size_t start = open + 1;
  for (std::size_t i = open; i < code.size(); ++i) {
    const char c = code[i];
    if (rawLiteralStarts(code, i)) {
      std::size_t end = i;
      rawLiteralAt(code, i, end);
      i = end - 1;
    } else if (c == '"') {
      std::size_t end = i;
      literalAt(code, i, end);
      i = end - 1;
    } else if (c == '\'') {
      ++i;
      while (i < code.size() && code[i] != '\'') i += code[i] == '\\' ? 2 : 1;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) {
        if (i > start || !args.empty()) args.push_back(code.substr(start, i - start));
        return args;
      }
    } else if (c == ',' && depth == 1) {
      args.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  return args;
}

struct ShownTexts {
  std::vector<Piece> pieces;
  int callsWithLiterals = 0;
};

// Every message box, question and notice: the arguments of each message(...),
// question(...) and notice(...) call on the dialogs and of each QMessageBox made, as the
// literals and named constants they are built from; and every constant
// named as a title.
ShownTexts shownTexts(const std::vector<SourceFile>& files) {
  const std::vector<TextConstant> constants = textConstants(files);
  ShownTexts shown;
  for (const TextConstant& c : constants) {
    if (c.name.size() > 5 && c.name.ends_with("Title"))
      shown.pieces.push_back({c.value, c.file + ": " + c.name});
  }
  for (const SourceFile& f : files) {
    const std::string_view code = f.code;
    std::vector<std::size_t> opens;
    for (const std::string_view callee : {"message(", "notice(", "question("}) {
      for (std::size_t at = code.find(callee); at != std::string_view::npos;
           at = code.find(callee, at + 1)) {
        // A call through an object, not a declaration or a definition.
        if (at > 0 && (code[at - 1] == '.' || code[at - 1] == '>'))
          opens.push_back(at + callee.size() - 1);
      }
    }
    for (std::size_t at = code.find("QMessageBox "); at != std::string_view::npos;
         at = code.find("QMessageBox ", at + 1)) {
      std::size_t i = at + std::string_view("QMessageBox ").size();
      while (i < code.size() && isIdentChar(code[i])) ++i;
      if (i < code.size() && code[i] == '(') opens.push_back(i);
    }
    for (const std::size_t open : opens) {
      bool literal = false;
      for (const std::string_view arg : callArguments(code, open)) {
        for (std::size_t i = 0; i < arg.size();) {
          if (arg[i] == '"') {
            std::string value;
            std::size_t end = i;
            while (i < arg.size() && arg[i] == '"') {
              value += literalAt(arg, i, end);
              i = end;
              while (i < arg.size() && std::isspace(static_cast<unsigned char>(arg[i])) != 0) ++i;
            }
            shown.pieces.push_back({value, f.path + ": a literal in a call"});
            literal = true;
          } else if (isIdentChar(arg[i])) {
            const std::size_t start = i;
            while (i < arg.size() && isIdentChar(arg[i])) ++i;
            const std::string name(arg.substr(start, i - start));
            if (name.size() < 2 || name[0] != 'k' ||
                std::isupper(static_cast<unsigned char>(name[1])) == 0)
              continue;
            if (const auto value = resolve(constants, name, f.path))
              shown.pieces.push_back({*value, f.path + ": " + name});
            else
              ADD_FAILURE() << f.path << ": the text constant " << name << " is not found";
          } else {
            ++i;
          }
        }
      }
      if (literal) ++shown.callsWithLiterals;
    }
  }
  return shown;
}

std::string guideText() {
  return squeezed(test::readFile(VZR_OPERATOR_GUIDE));
}

// Blanks, punctuation and quotes alone ("«", ", ") tell the operator
// nothing: a text says something when it holds a Latin or Cyrillic letter or
// a digit (Cyrillic letters begin with the UTF-8 byte D0 or D1).
bool saysSomething(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return std::isalnum(b) != 0 || b == 0xD0 || b == 0xD1;
  });
}

TEST(OperatorGuide, QuotesEveryMessageTitleAndText) {
  const ShownTexts shown = shownTexts(programSources());
  // The reading of the sources itself: it finds titles named as constants,
  // texts named in calls and literals written in calls.
  const auto has = [&](std::string_view text) {
    return std::any_of(shown.pieces.begin(), shown.pieces.end(),
                       [&](const Piece& p) { return p.text == text; });
  };
  EXPECT_TRUE(has(kRunActiveTitle));
  EXPECT_TRUE(has(kResumeTitle));
  EXPECT_TRUE(has(kLibraryLoadFailed));
  EXPECT_GT(shown.callsWithLiterals, 0);

  // Each text once, with the first place it comes from.
  std::map<std::string, std::string> required;
  for (const Piece& p : shown.pieces)
    if (const std::string text = squeezed(p.text); saysSomething(text))
      required.emplace(text, p.from);
  const std::string guide = guideText();
  for (const auto& [text, from] : required) {
    EXPECT_NE(guide.find(text), std::string::npos)
        << "the guide does not quote \"" << text << "\" (" << from << ")";
  }
}

// The options the program's command line accepts: those its --help lists in
// its table of options, and every option name written in the sources that
// the parser does not call unknown.
std::set<std::string> commandLineOptions(const std::vector<SourceFile>& files) {
  std::set<std::string> options;
  const auto optionToken = [](std::string_view t) {
    if (t.size() < 2 || t[0] != '-') return false;
    const std::size_t dashes = t[1] == '-' ? 2 : 1;
    if (t.size() <= dashes || std::islower(static_cast<unsigned char>(t[dashes])) == 0)
      return false;
    return std::all_of(t.begin() + static_cast<std::ptrdiff_t>(dashes), t.end(), [](char c) {
      return std::islower(static_cast<unsigned char>(c)) != 0 ||
             std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '-';
    });
  };
  const std::string help = commandLineHelp();
  for (std::size_t start = 0; start < help.size();) {
    std::size_t end = help.find('\n', start);
    if (end == std::string::npos) end = help.size();
    const std::string_view line = std::string_view(help).substr(start, end - start);
    start = end + 1;
    if (!line.starts_with("  -")) continue;
    for (std::size_t i = 0; i < line.size();) {
      while (i < line.size() && (line[i] == ' ' || line[i] == ',')) ++i;
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != ',' && line[j] != '=' &&
             line[j] != ';')
        ++j;
      const std::string_view token = line.substr(i, j - i);
      if (optionToken(token)) options.insert(std::string(token));
      i = std::max(j, i + 1);
    }
  }
  for (const SourceFile& f : files) {
    for (const std::string& value : stringLiterals(f.code)) {
      if (!optionToken(value)) continue;
      const auto parsed = parseCommandLine({value});
      if (parsed || !parsed.failure().message.starts_with("unknown option")) options.insert(value);
    }
  }
  return options;
}

// `option` stands in `text` as a word of its own: "-h" is not found in "--help".
bool namesOption(std::string_view text, std::string_view option) {
  const auto part = [](char c) { return isIdentChar(c) || c == '-'; };
  for (std::size_t at = text.find(option); at != std::string_view::npos;
       at = text.find(option, at + 1)) {
    const std::size_t after = at + option.size();
    if ((at == 0 || !part(text[at - 1])) && (after >= text.size() || !part(text[after])))
      return true;
  }
  return false;
}

TEST(OperatorGuide, NamesEveryCommandLineOption) {
  const std::set<std::string> options = commandLineOptions(programSources());
  // The reading of --help and of the sources itself.
  EXPECT_TRUE(options.count("--help") == 1 && options.count("-h") == 1) << options.size();
  EXPECT_FALSE(namesOption("--help", "-h"));

  const std::string guide = guideText();
  for (const std::string& o : options) {
    EXPECT_TRUE(namesOption(guide, o)) << "the guide does not name the option " << o;
  }
}

}  // namespace
}  // namespace vzr
