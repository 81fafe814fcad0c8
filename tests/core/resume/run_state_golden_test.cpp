// The run-state files of tests/data/run_state, each read and checked
// against its NAME.expect (the folder's README says what the lines mean).
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "resume/run_state_format.h"
#include "support/fakes.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

// The whole text must be used up, so "12x" fails, as do an empty cell and a leading blank. A
// failure is recorded and the function still returns, so the caller goes on.
template <typename T>
T number(const std::string& text) {
  T v{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
  return v;
}

// The material as the expect file writes it: \n, \t, \\, \" and \xHH.
std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char e = text[++i];
    if (e == 'n') {
      out += '\n';
    } else if (e == 't') {
      out += '\t';
    } else if (e == 'x' && i + 2 < text.size() + 1) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      // Here i stands on the 'x'; adding 2 puts it on the second digit, and the loop's ++i moves
      // past it. For \x41 that yields one 'A'.
      i += 2;
    } else {
      out += e;
    }
  }
  return out;
}

// Empty cells are kept, so an empty material still counts as a cell. After the last bar the length
// passed to substr is huge, and substr cuts it to the end of the line.
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t bar = line.find(" | ", at);
    out.push_back(line.substr(at, bar - at));
    if (bar == std::string::npos) return out;
    at = bar + 3;
  }
}

void check(const RunState& s, const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  // Taken from the line itself and not with >>, so that blanks inside a path or a material
  // survive.
  const std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
  if (word == "source") {
    EXPECT_EQ(s.source.path, rest);
  } else if (word == "digests") {
    std::string file, program;
    in >> file >> program;
    // "-" stands for an empty digest, which >> could not read as a word.
    EXPECT_EQ(s.source.fileSha256, file == "-" ? "" : file);
    EXPECT_EQ(s.source.programSha256, program == "-" ? "" : program);
  } else if (word == "counts") {
    int n = 0, count = 0, current = 0;
    in >> n >> count >> current;
    EXPECT_EQ(s.NLAYER, n);
    EXPECT_EQ(s.LAYER_COUNT, count);
    EXPECT_EQ(s.CUR_LAYER, current);
  } else if (word == "run") {
    std::string days, start;
    in >> days >> start;
    if (days == "none") {
      EXPECT_FALSE(s.run);
    } else {
      ASSERT_TRUE(s.run);
      EXPECT_EQ(s.run->startDays, number<double>(days));
      EXPECT_EQ(s.run->startA, number<double>(start));
    }
  } else if (word == "layers") {
    std::size_t n = 0;
    in >> n;
    EXPECT_EQ(s.layers.size(), n);
  } else if (word == "layer") {
    const std::vector<std::string> c = cells(rest);
    ASSERT_EQ(c.size(), 9U) << line;
    const auto k = number<std::size_t>(c[0]);
    // Layer numbers start at 1; both ends are checked before k - 1 is used as an index.
    ASSERT_TRUE(k >= 1 && k <= s.layers.size()) << line;
    const LayerRecord& l = s.layers[k - 1];
    EXPECT_EQ(l.STARTED, c[1] == "1" ? kTrue : kFalse);
    EXPECT_EQ(l.reachedA, number<double>(c[2]));
    EXPECT_EQ(l.THICK, number<int>(c[3]));
    EXPECT_EQ(l.THRESHOLD, number<int>(c[4]));
    // Read as float directly: 4.26 read as double would not equal the stored 4.26F.
    EXPECT_EQ(l.DENSITY, number<float>(c[5]));
    EXPECT_EQ(l.ZFACTOR, number<float>(c[6]));
    EXPECT_EQ(l.KGF, number<float>(c[7]));
    EXPECT_EQ(l.MATERIAL, unescaped(c[8]));
  } else if (word == "roundtrip") {
    const std::string text = runStateText(s);
    const auto again = parseRunState(text);
    ASSERT_TRUE(again.ok()) << again.failure().message;
    // Compares the two written texts, not the file's own bytes, which may hold comments or other
    // spacing.
    EXPECT_EQ(runStateText(*again), text);
  } else {
    // A misspelt word fails instead of silently dropping its check.
    ADD_FAILURE() << "unknown expect line: " << line;
  }
}

TEST(RunStateGolden, EveryFileReadsAsItsExpectSays) {
  const fs::path folder = fs::path(VZR_SOURCE_DIR) / "tests" / "data" / "run_state";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  // directory_iterator gives no set order; sorting keeps the order of failures the same between
  // machines.
  std::sort(files.begin(), files.end());
  // Without a minimum, an empty folder would pass with nothing checked.
  ASSERT_GE(files.size(), 10U);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto state = parseRunState(test::readFile(file.string()));
    std::istringstream expect(test::readFile(fs::path(file).replace_extension(".expect").string()));
    std::string line;
    bool statusSeen = false;
    while (std::getline(expect, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line.starts_with("status ")) {
        statusSeen = true;
        const std::string want = line.substr(7);
        EXPECT_EQ(state.ok() ? "ok" : state.failure().message, want);
        // A refused file has no state, so the lines after its status are not read.
        if (!state.ok()) break;
        continue;
      }
      // Reached with a refused file only if a state line comes before the status; this ends the
      // whole test, not just this file.
      ASSERT_TRUE(state.ok()) << state.failure().message;
      check(*state, line);
    }
    EXPECT_TRUE(statusSeen) << "no expect file, or no status in it";
  }
}

}  // namespace
}  // namespace vzr
