/*
 * Checks text-to-number reading and the trimming of characters from text, with tables of input and
 * expected result. One family of readers takes the number a text begins with and yields 0 when
 * there is none; the other accepts a text only if the whole of it is a number in the permitted
 * form. The second table runs both families over the same texts, so a change to one reader shows
 * up against its neighbours. The rows share no state, and the checks are non-fatal, so one failing
 * row does not hide the others.
 */
#include "base/number_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "base/leading_number.h"
#include "base/trimmed.h"

namespace vzr {
namespace {

// Each row is read with both decimal marks, then read again with a line feed put in at successive
// places. Results are compared exactly, without a tolerance, so overflow must give a true infinity
// and underflow a plain zero.
TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
  const double inf = std::numeric_limits<double>::infinity();
  // The value read with "." as the only decimal mark (a file's field) and
  // with "," as one too (what the operator types).
  struct Case {
    // An owning string, because some rows are built at run time from hundreds of zeros.
    std::string text;
    // A comma ends the number here: "1,5" gives 1, and ",5" gives 0 because no digit comes before
    // it.
    double point;
    // The first mark of either kind is the decimal one and a second ends the number, so "1,5.3"
    // gives 1.5. A comma never groups thousands: "3,000" is 3.
    double typed;
  } cases[] = {
      {"1200", 1200.0, 1200.0},
      {" 1.5 ", 1.5, 1.5},
      {"1,5", 1.0, 1.5},
      {"1,8", 1.0, 1.8},
      {"0,4", 0.0, 0.4},
      {",5", 0.0, 0.5},
      {"-,5", 0.0, -0.5},
      {"1 , 5", 1.0, 1.5},
      {",", 0.0, 0.0},
      {"1,", 1.0, 1.0},
      {"1,5.3", 1.0, 1.5},  // one mark counts, of either kind
      {"1.5,3", 1.5, 1.5},
      {"1,,5", 1.0, 1.0},
      {"1,5e2", 1.0, 150.0},
      {"1e2,5", 100.0, 100.0},
      {"3,000", 3.0, 3.0},
      {"", 0.0, 0.0},
      {"12abc", 12.0, 12.0},
      {"abc", 0.0, 0.0},
      {"-", 0.0, 0.0},
      {"+", 0.0, 0.0},
      {".", 0.0, 0.0},
      {"-.", 0.0, 0.0},
      {"1e3", 1000.0, 1000.0},
      {"1E3", 1000.0, 1000.0},
      {".5", 0.5, 0.5},
      {"-.5", -0.5, -0.5},
      {"\t7", 7.0, 7.0},
      {"7\n", 7.0, 7.0},
      {"1 2\t3\n4", 1234.0, 1234.0},  // blanks inside the number are skipped too
      {"- 4", -4.0, -4.0},
      {"+2.5E-1", 0.25, 0.25},
      {"2.5e +1", 25.0, 25.0},
      {"1e", 1.0, 1.0},  // an E without digits is not part of the number
      {"1e+", 1.0, 1.0},
      {"2E+x", 2.0, 2.0},
      {"1.2.3", 1.2, 1.2},
      {"5e2.5", 500.0, 500.0},
      {"00012", 12.0, 12.0},
      {"--3", 0.0, 0.0},
      {"12\r\n", 12.0, 12.0},
      {"1e400", inf, inf},
      {"-1e400", -inf, -inf},
      {"1" + std::string(400, '0'), inf, inf},
      {"1" + std::string(400, '0') + ",5", inf, inf},
      {"1e-400", 0.0, 0.0},
      {"0." + std::string(400, '0') + "1", 0.0, 0.0},
      {"0," + std::string(400, '0') + "1", 0.0, 0.0},
      {"0." + std::string(1000, '0') + "1e300", 0.0, 0.0},  // a positive exponent, still too small
      {"0.1e310", inf, inf},
      {"0,1e310", 0.0, inf},
      {"0e999999999999999999999", 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(leadingNumber(c.text, DecimalMark::Point), c.point);
    EXPECT_EQ(leadingNumber(c.text, DecimalMark::PointOrComma), c.typed);
    // A number with nothing to skip is read where it stands, one with a
    // blank inside is copied out without it: a line feed anywhere changes
    // nothing.
    for (std::size_t at = 0; at <= std::min<std::size_t>(c.text.size(), 12); ++at) {
      // For "1,5" this makes "\n1,5", "1\n,5", "1,\n5" and "1,5\n", which must all still read as 1
      // and 1.5. An insertion point equal to the length is valid and appends the line feed. Long
      // rows are tried at their first 13 places only.
      const std::string fed = c.text.substr(0, at) + "\n" + c.text.substr(at);
      // The place is printed on failure because the trace names only the original text.
      EXPECT_EQ(leadingNumber(fed, DecimalMark::Point), c.point) << at;
      EXPECT_EQ(leadingNumber(fed, DecimalMark::PointOrComma), c.typed) << at;
    }
  }
}

// Every number reader side by side: the leading number with either decimal
// mark, the whole-text number in its three forms, and the whole-text integer
// as int and as unsigned 64 bits. nullopt: the reader refuses the text.
TEST(NumberReaders, EachTakesWhatItsFormAllows) {
  // nullopt converts to an empty optional of any type, so one short name serves the double, int
  // and 64-bit columns.
  constexpr auto no = std::nullopt;
  // Only the leading readers give infinity: for "1e400" the whole-text readers refuse instead.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string text;
    double leadingPoint;
    double leadingTyped;
    // The strictest form: a minus is taken, but a plus, a blank at either end or a comma makes it
    // refuse. Digits may be missing on one side of the point, as in ".5" and "5.", but not on
    // both.
    std::optional<double> bare;
    // Adds a leading plus and spaces around the number to the bare form; a tab or a comma is still
    // refused.
    std::optional<double> csv;
    // Adds tabs at the ends and the decimal comma to what the CSV form takes. Line ends and blanks
    // inside the number are still refused.
    std::optional<double> typed;
    // Decimal digits with an optional minus: "080" is 80, not octal. One past the largest int,
    // 2147483648, is refused rather than wrapped or clamped.
    std::optional<int> integer;
    // Any minus is refused, even in "-0", which the int reader takes as 0.
    std::optional<std::uint64_t> count;
  } cases[] = {
      // text          leading Point/typed  bare   csv    typed  int    uint64
      {"12", 12.0, 12.0, 12.0, 12.0, 12.0, 12, 12},
      {"080", 80.0, 80.0, 80.0, 80.0, 80.0, 80, 80},
      {"", 0.0, 0.0, no, no, no, no, no},
      {"abc", 0.0, 0.0, no, no, no, no, no},
      {"12abc", 12.0, 12.0, no, no, no, no, no},
      // signs
      {"-7", -7.0, -7.0, -7.0, -7.0, -7.0, -7, no},
      {"-0", -0.0, -0.0, -0.0, -0.0, -0.0, 0, no},
      {"+7", 7.0, 7.0, no, 7.0, 7.0, no, no},
      {"+-7", 0.0, 0.0, no, -7.0, -7.0, no, no},  // the plus is taken off before the sign
      {"++7", 0.0, 0.0, no, no, no, no, no},
      {"+", 0.0, 0.0, no, no, no, no, no},
      {"- 7", -7.0, -7.0, no, no, no, no, no},
      {"+ 7", 7.0, 7.0, no, no, no, no, no},
      // blanks
      {" 7", 7.0, 7.0, no, 7.0, 7.0, no, no},
      {"7 ", 7.0, 7.0, no, 7.0, 7.0, no, no},
      {"  +7  ", 7.0, 7.0, no, 7.0, 7.0, no, no},
      {"\t7", 7.0, 7.0, no, no, 7.0, no, no},
      {"7\t ", 7.0, 7.0, no, no, 7.0, no, no},
      {"7\r", 7.0, 7.0, no, no, no, no, no},
      {"7\n", 7.0, 7.0, no, no, no, no, no},
      {"1 2", 12.0, 12.0, no, no, no, no, no},
      // decimal marks
      {"1.5", 1.5, 1.5, 1.5, 1.5, 1.5, no, no},
      {"1,5", 1.0, 1.5, no, no, 1.5, no, no},
      {" 2,2\t", 2.0, 2.2, no, no, 2.2, no, no},
      {"-,5", 0.0, -0.5, no, no, -0.5, no, no},
      {".5", 0.5, 0.5, 0.5, 0.5, 0.5, no, no},
      {"5.", 5.0, 5.0, 5.0, 5.0, 5.0, no, no},
      {"5,", 5.0, 5.0, no, no, 5.0, no, no},
      {".", 0.0, 0.0, no, no, no, no, no},
      {",", 0.0, 0.0, no, no, no, no, no},
      {"1.2.3", 1.2, 1.2, no, no, no, no, no},
      {"1,5.3", 1.0, 1.5, no, no, no, no, no},
      {"1.5,3", 1.5, 1.5, no, no, no, no, no},
      {"2,2,", 2.0, 2.2, no, no, no, no, no},
      // exponents
      {"2.5e-1", 0.25, 0.25, 0.25, 0.25, 0.25, no, no},
      {"1E3", 1000.0, 1000.0, 1000.0, 1000.0, 1000.0, no, no},
      {"+1E+3", 1000.0, 1000.0, no, 1000.0, 1000.0, no, no},
      {"1.e5", 1e5, 1e5, 1e5, 1e5, 1e5, no, no},
      {"1,5e2", 1.0, 150.0, no, no, 150.0, no, no},
      {".e5", 0.0, 0.0, no, no, no, no, no},
      {"1e", 1.0, 1.0, no, no, no, no, no},
      {"1e+", 1.0, 1.0, no, no, no, no, no},
      {"5e2.5", 500.0, 500.0, no, no, no, no, no},
      {"1d5", 1.0, 1.0, no, no, no, no, no},
      // other notations
      {"0x10", 0.0, 0.0, no, no, no, no, no},
      {"inf", 0.0, 0.0, no, no, no, no, no},
      {"-infinity", 0.0, 0.0, no, no, no, no, no},
      {"nan", 0.0, 0.0, no, no, no, no, no},
      // range
      {"1e400", inf, inf, no, no, no, no, no},
      {"-1e400", -inf, -inf, no, no, no, no, no},
      {"1e-400", 0.0, 0.0, no, no, no, no, no},
      {"1e-310", 1e-310, 1e-310, 1e-310, 1e-310, 1e-310, no, no},  // subnormal
      {"0e999999999999999999999", 0.0, 0.0, 0.0, 0.0, 0.0, no, no},
      {"2147483647", 2147483647.0, 2147483647.0, 2147483647.0, 2147483647.0, 2147483647.0,
       2147483647, 2147483647},
      {"2147483648", 2147483648.0, 2147483648.0, 2147483648.0, 2147483648.0, 2147483648.0, no,
       2147483648},
      {"-2147483648", -2147483648.0, -2147483648.0, -2147483648.0, -2147483648.0, -2147483648.0,
       std::numeric_limits<int>::min(), no},
      {"18446744073709551615", 18446744073709551615.0, 18446744073709551615.0,
       18446744073709551615.0, 18446744073709551615.0, 18446744073709551615.0, no,
       std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", 18446744073709551616.0, 18446744073709551616.0,
       18446744073709551616.0, 18446744073709551616.0, 18446744073709551616.0, no, no},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    // The leading readers have no way to refuse, so "abc" and "0x10" both come out as 0 here; only
    // the optional results below tell a refusal from a real zero.
    EXPECT_EQ(leadingNumber(c.text, DecimalMark::Point), c.leadingPoint);
    EXPECT_EQ(leadingNumber(c.text, DecimalMark::PointOrComma), c.leadingTyped);
    EXPECT_EQ(wholeNumber(c.text, kBareNumber), c.bare);
    // Called without a form, the reader must behave as the bare one, so callers that omit it get
    // the strictest reading.
    EXPECT_EQ(wholeNumber(c.text), c.bare);
    EXPECT_EQ(wholeNumber(c.text, kCsvNumber), c.csv);
    EXPECT_EQ(wholeNumber(c.text, kTypedNumber), c.typed);
    EXPECT_EQ(wholeInteger<int>(c.text), c.integer);
    EXPECT_EQ(wholeInteger<std::uint64_t>(c.text), c.count);
  }
}

// Leading and trailing sets are separate, and trimming stops at the first character outside the
// set for that end. In the row with CRs the front keeps "\r " because CR is not in the leading
// set, while the back loses CR, tab, CR and space in turn. Empty sets take nothing off.
TEST(Trimmed, TakesTheGivenCharactersOffEachEnd) {
  struct Case {
    std::string_view text;
    std::string_view leading;
    std::string_view trailing;
    std::string_view want;
  } cases[] = {
      {"  a b  ", " ", " ", "a b"},
      {" \t a \t ", " ", " ", "\t a \t"},
      {" \t a \t ", " \t", " \t", "a"},
      {"\r a = b \r\t\r", " \t", " \t\r", "\r a = b"},  // a CR only at the end
      {"   ", " ", " ", ""},
      {"", " ", " ", ""},
      {" a ", "", "", " a "},
  };
  for (const auto& c : cases) {
    // A string_view cannot be joined to a literal with +, hence the copy into a string.
    SCOPED_TRACE("text \"" + std::string(c.text) + "\"");
    EXPECT_EQ(trimmed(c.text, c.leading, c.trailing), c.want);
    // With a single set given, it must apply to both ends, so only rows whose two sets are equal
    // can be checked this way.
    if (c.leading == c.trailing) {
      EXPECT_EQ(trimmed(c.text, c.leading), c.want);
    }
  }
}

}  // namespace
}  // namespace vzr
