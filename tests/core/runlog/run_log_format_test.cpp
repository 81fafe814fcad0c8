/*
 * Pins the text of the run logs in both directions. runLogFileName builds a file's name from the
 * UTC start, the layer and the material as cleaned by fileNamePart; runLogLine turns one
 * RunSampleReport into a CSV record; readRunLog turns a whole log back into points of elapsed
 * time, frequency and oscillation. The helper logOf joins the two sides by feeding the writer's
 * own lines, under kRunLogHeader, to the reader. Expected names, lines and messages are spelled
 * out in full, so a changed column, rounding or wording shows up here.
 */
#include "runlog/run_log_format.h"

#include <gtest/gtest.h>

#include <string>

namespace vzr {
namespace {

// Days are counted from 1899-12-30, with the time of day as the fraction.
constexpr double kDay2026 = 46023.0;  // 2026-01-01 00:00:00 UTC
// Not exact in binary, so a sum of day and seconds can land a hair below the whole second; a time
// cut off rather than rounded could then read one second early.
constexpr double kSecond = 1.0 / 86400.0;

// Letters, digits, "-" and parentheses stay; a run of anything else becomes a single "_", and none
// is left at either end. So "..\\..\\Windows\\win.ini" loses its leading dots and separators and
// gives "Windows_win_ini".
TEST(RunLogFileName, MaterialNeverLeavesTheFolder) {
  struct Case {
    const char* material;
    const char* part;
  } cases[] = {
      {"TiO2", "TiO2"},
      {"../x", "x"},
      {"a/b:c", "a_b_c"},
      {"..\\..\\Windows\\win.ini", "Windows_win_ini"},
      {"SiO2 (n=1.46)", "SiO2_(n_1_46)"},
      {"  Ta2O5  ", "Ta2O5"},
      {"<>:\"|?*", ""},
      {"...", ""},
      {"", ""},
      {"a\tb\r\nc", "a_b_c"},
      {"Оксид титана", "Оксид_титана"},
      {"ZnSe·Ge", "ZnSe_Ge"},  // U+00B7 is no letter
      {"α-Al2O3", "α-Al2O3"},  // Greek is kept
      {"Ag×2", "Ag_2"},        // U+00D7 is a sign
      {"a\xFF\xFE"
       "b",
       "a_b"},         // bytes that are not UTF-8
      {"\xD0", ""},    // a sequence cut short
      {"CON", "CON"},  // a device name on Windows, but never alone in the name
      {"a__b", "a_b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.material);
    EXPECT_EQ(fileNamePart(c.material), c.part);
  }
  // At most 40 characters, counted as characters, never ending in "_".
  EXPECT_EQ(fileNamePart(std::string(50, 'x')), std::string(40, 'x'));
  std::string cyrillic;
  for (int i = 0; i < 45; ++i) cyrillic += "ж";
  // Each letter takes two bytes in UTF-8, so 40 characters are 80 bytes. A limit counted in bytes
  // would keep only 20 letters.
  EXPECT_EQ(fileNamePart(cyrillic).size(), 80U);
  // The space becomes "_" as the 40th character and "y" is cut off. The trailing "_" has to go
  // after the cut, which leaves 39.
  EXPECT_EQ(fileNamePart(std::string(39, 'x') + " y"), std::string(39, 'x'));
}

TEST(RunLogFileName, SortsByUtcStartAndNamesLayerAndMaterial) {
  // 36900 s into the day, which is 10:15:00.
  const double start = kDay2026 + (10 * 3600 + 15 * 60) * kSecond;
  EXPECT_EQ(runLogFileName(start, 3, "TiO2"), "20260101T101500Z_layer003_TiO2.csv");
  EXPECT_EQ(runLogFileName(start, 3, "TiO2", 2), "20260101T101500Z_layer003_TiO2-2.csv");
  // With no material left, its separating "_" goes too; the layer number is padded to three
  // digits.
  EXPECT_EQ(runLogFileName(start, 200, ""), "20260101T101500Z_layer200.csv");
  EXPECT_EQ(runLogFileName(start, 12, "a/b:c"), "20260101T101500Z_layer012_a_b_c.csv");
}

TEST(RunLogLine, HoldsTheSecondInFixedForm) {
  RunSampleReport s;
  s.wallDays = kDay2026 + (10 * 3600 + 15 * 60 + 7) * kSecond;
  s.elapsedSeconds = 75;
  s.layer = 3;
  // Both the quote and the comma have a meaning in CSV: the field is put in quotes and the inner
  // quote doubled.
  s.material = "Ti\"O2, мод.";
  s.frequencyHz = 5987654.321;
  s.thicknessA = 1234.56;
  s.rateAps = 2.346;
  s.oscillating = true;
  s.frameAgeMs = 137;
  // The offset moves the UTC time 10:15:07 to 13:15:07 and is written behind it. Frequency and
  // rate get two decimals (2.346 gives 2.35), thickness one (1234.56 gives 1234.6).
  EXPECT_EQ(runLogLine(s, 3 * 3600),
            "2026-01-01T13:15:07+03:00,75,3,\"Ti\"\"O2, мод.\",5987654.32,1234.6,2.35,1,137\r\n");
  // The monitor fell silent: the watchdog cleared the oscillation and the
  // frame has aged; and before any frame there is no age to give.
  s.material = "a\nb";
  // Rounds to zero at one decimal; the line must say 0.0, not -0.0.
  s.thicknessA = -0.04;
  s.rateAps = 0.0;
  s.oscillating = false;
  s.frameAgeMs = 61050;
  // The line break in the material becomes a space, which keeps one second on one line.
  EXPECT_EQ(runLogLine(s, 0), "2026-01-01T10:15:07+00:00,75,3,a b,5987654.32,0.0,0.00,0,61050\r\n");
  // The age field is then empty but its comma stays, so the line still has nine fields.
  s.frameAgeMs.reset();
  EXPECT_EQ(runLogLine(s, 0), "2026-01-01T10:15:07+00:00,75,3,a b,5987654.32,0.0,0.00,0,\r\n");
  // The header names every field of the line.
  EXPECT_EQ(kRunLogHeader,
            "date_time,elapsed_s,layer,material,frequency_hz,thickness_a,rate_a_per_s,oscillating,"
            "frame_age_ms\r\n");
}

// Spreadsheets take a cell that begins with =, +, - or @ as a formula; the apostrophe in front
// makes it text. Only the material gets it: the negative thickness and rate below stay bare.
TEST(RunLogLine, WritesFormulasAndControlCharactersAsPlainText) {
  RunSampleReport s;
  s.wallDays = kDay2026;
  s.layer = 1;
  s.frequencyHz = 5999000.0;
  s.thicknessA = -12.5;
  s.rateAps = -0.25;
  struct Case {
    const char* material;
    const char* field;
  } cases[] = {
      {"=1+1", "'=1+1"},
      {"@A1", "'@A1"},
      {"+x", "'+x"},
      {"-x", "'-x"},
      {"a\xC2\x98"
       "b",
       "a b"},  // U+0098 as a C0 control would be
      {"a\x1F"
       "b",
       "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    s.material = c.material;
    const std::string line = runLogLine(s, 0);
    // Numbers stay numbers, the minus included.
    EXPECT_EQ(line, "2026-01-01T00:00:00+00:00,0,1," + std::string(c.field) +
                        ",5999000.00,-12.5,-0.25,0,\r\n");
    // The two characters taken off are the CR LF that ends the line.
    const auto fields = csvFields(line.substr(0, line.size() - 2));
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 9U);
  }
}

struct LoggedSecond {
  std::int64_t elapsed;
  double hz;
  bool oscillating = true;
};

std::string logOf(std::initializer_list<LoggedSecond> seconds) {
  std::string bytes(kRunLogHeader);
  for (const LoggedSecond& l : seconds) {
    RunSampleReport s;
    s.wallDays = kDay2026 + static_cast<double>(l.elapsed) * kSecond;
    s.elapsedSeconds = l.elapsed;
    s.layer = 1;
    // The comma and quotes stand before the frequency column, so a reader that split at every
    // comma would take the wrong field for the frequency.
    s.material = "a,\"b\"";
    s.frequencyHz = l.hz;
    s.oscillating = l.oscillating;
    // Second 81 and earlier get no age, so the reader meets both an empty and a filled last
    // column.
    if (l.elapsed > 81) s.frameAgeMs = 100 * l.elapsed;
    bytes += runLogLine(s, 3600);
  }
  return bytes;
}

TEST(RunLogReader, ReadsWhatTheWriterWrites) {
  // Second 83 is left out: gaps are accepted, only a time that does not increase is refused. The
  // fractions .25 and .5 survive two decimals exactly, which allows the exact comparisons below.
  const auto points =
      readRunLog(logOf({{81, 5999000.25, true}, {82, 5998998.5, false}, {84, 5998995.0, true}}));
  ASSERT_TRUE(points.ok()) << points.failure().message;
  ASSERT_EQ(points->size(), 3U);
  EXPECT_EQ((*points)[0].elapsedSeconds, 81.0);
  EXPECT_EQ((*points)[0].frequencyHz, 5999000.25);
  EXPECT_TRUE((*points)[0].oscillating);
  EXPECT_FALSE((*points)[1].oscillating);
  EXPECT_EQ((*points)[2].elapsedSeconds, 84.0);
  EXPECT_EQ((*points)[2].frequencyHz, 5998995.0);
  EXPECT_TRUE((*points)[2].oscillating);
}

TEST(RunLogReader, ALogWithoutTheOscillationColumnOscillatesThroughout) {
  // As the program wrote its logs before the oscillation and the frame's age
  // were logged.
  const auto points = readRunLog(
      "date_time,elapsed_s,layer,material,frequency_hz,thickness_a,rate_a_per_s\r\n"
      "2026-01-01T01:00:01+01:00,1,1,\"SiO2\",5999000.00,12.3,4.50\r\n"
      "2026-01-01T01:00:02+01:00,2,1,\"SiO2\",5998990.50,16.8,4.50\r\n");
  ASSERT_TRUE(points.ok()) << points.failure().message;
  ASSERT_EQ(points->size(), 2U);
  // A column that is absent reads as oscillating, while an empty value under an existing column is
  // refused (see NamesTheLineItCannotTake).
  EXPECT_TRUE((*points)[0].oscillating);
  EXPECT_TRUE((*points)[1].oscillating);
}

TEST(RunLogReader, TakesColumnsByNameAndOtherLineEnds) {
  // The input opens with a UTF-8 byte order mark, which must not become part of the first column's
  // name. It also has bare LF line ends, a blank line to skip and a quoted comma in a column the
  // reader does not use.
  const auto points = readRunLog(
      "\xEF\xBB\xBF"
      "frequency_hz,note,elapsed_s\n"
      "6000000.5,\"x,y\",0\n"
      "\n"
      "5999999, z ,1.5\n");
  ASSERT_TRUE(points.ok()) << points.failure().message;
  ASSERT_EQ(points->size(), 2U);
  // Fractions of a second are read, although the writer puts out whole seconds only.
  EXPECT_EQ((*points)[1].elapsedSeconds, 1.5);
  EXPECT_EQ((*points)[1].frequencyHz, 5999999.0);

  // Spaces around the flag are ignored: " 0 " counts as 0.
  const auto flagged = readRunLog(
      "oscillating,frequency_hz,elapsed_s\n"
      " 0 ,6000000,0\n"
      "1,5999999,1\n");
  ASSERT_TRUE(flagged.ok()) << flagged.failure().message;
  ASSERT_EQ(flagged->size(), 2U);
  EXPECT_FALSE((*flagged)[0].oscillating);
  EXPECT_TRUE((*flagged)[1].oscillating);
}

TEST(RunLogReader, LeavesOutALineCutByAPowerCut) {
  std::string bytes = logOf({{1, 5999000.0}, {2, 5998999.0}});
  // The third line stopped after part of its frequency: 59 Hz would be a lie.
  bytes += "2026-01-01T01:00:03+01:00,3,1,\"a\",59";
  // The cut line has no line end. Its 3 and 59 are both numbers and the time increases, so the
  // checks on values would not catch it.
  const auto points = readRunLog(bytes);
  ASSERT_TRUE(points.ok()) << points.failure().message;
  EXPECT_EQ(points->size(), 2U);
}

TEST(RunLogReader, NamesTheLineItCannotTake) {
  const std::string header(kRunLogHeader);
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"", "not a run log: the file is empty"},
      {"a,b,c\r\n1,2,3\r\n",
       "line 1: not a run log: the header has no elapsed_s and frequency_hz columns"},
      {header, "the run log holds no second of a run"},
      {header + "t,1,1,\"m\",5999000.00,0,0,1,\r\nt,x,1,\"m\",5999000.00,0,0,1,\r\n",
       "line 3: elapsed seconds and frequency are not both numbers"},
      {header + "t,1,1,\"m\r\n", "line 2: elapsed seconds and frequency are not both numbers"},
      {header + "t,1,1\r\n", "line 2: elapsed seconds and frequency are not both numbers"},
      {header + "t,1,1,\"m\",0,0,0\r\n", "line 2: the frequency is not above 0 Hz"},
      {header + "t,1,1,\"m\",nan,0,0\r\n",
       "line 2: elapsed seconds and frequency are not both numbers"},
      {header + "t,2,1,\"m\",5999000,0,0,1,\r\nt,2,1,\"m\",5998000,0,0,1,\r\n",
       "line 3: the elapsed seconds do not increase"},
      {header + "t,1,1,\"m\",5999000,0,0,yes,40\r\n", "line 2: the oscillating flag is not 0 or 1"},
      {header + "t,1,1,\"m\",5999000,0,0,,40\r\n", "line 2: the oscillating flag is not 0 or 1"},
      {header + "t,1,1,\"m\",5999000,0,0,2,40\r\n", "line 2: the oscillating flag is not 0 or 1"},
      // Cut before the flag: a line of the old columns under the new header.
      {header + "t,1,1,\"m\",5999000,0,0,1,\r\nt,2,1,\"m\",5998000,0,0\r\n",
       "line 3: the oscillating flag is not 0 or 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto points = readRunLog(c.bytes);
    ASSERT_FALSE(points.ok());
    EXPECT_EQ(points.failure().message, c.message);
  }
}

}  // namespace
}  // namespace vzr
