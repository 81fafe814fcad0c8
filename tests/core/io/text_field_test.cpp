/*
 * Checks how typed values become the bytes of a data file and how they are read back. FieldWriter
 * appends each value as a line of its own, turning UTF-8 text into Windows-1251, and its bytes
 * feed FieldReader, which hands out one field per call. The fields carry no type, so the caller
 * must ask for them in the order and with the types they were written in. A value that is refused
 * comes back as a failure with a kind and a message, and the reader still moves past that field.
 * The writer's exact bytes are fixed first, then round trips, then the reader on handmade input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "io/field_error.h"
#include "io/field_reader.h"
#include "io/field_writer.h"

namespace vzr {
namespace {

// The kind held in a failure is compared as an integer, so the enumerators are converted once
// here.
constexpr int kEof = static_cast<int>(FieldErrorKind::EndOfFile);
constexpr int kMismatch = static_cast<int>(FieldErrorKind::TypeMismatch);
constexpr int kOverflow = static_cast<int>(FieldErrorKind::Overflow);

TEST(FieldWriter, OneFieldPerLineEndedByCrLf) {
  FieldWriter w;
  w.integer(0);
  w.integer(-32768);
  w.integer(200);
  w.single(1.75F);
  w.single(0.5F);
  w.single(-2.0F);
  w.single(1e-7F);
  // A single keeps seven significant digits: 1.2345678 is rounded to 1.234568 and the exponent
  // form is used. Exponents have at least two digits, as in 1E-07.
  w.single(12345678.0F);
  w.real(0.1);
  w.real(1e300);
  w.text("a, b");
  w.text("");
  EXPECT_EQ(w.bytes(),
            "0\r\n-32768\r\n200\r\n1.75\r\n0.5\r\n-2\r\n1E-07\r\n1.234568E+07\r\n0.1\r\n"
            "1E+300\r\n\"a, b\"\r\n\"\"\r\n");
  EXPECT_EQ(w.replacedCharacters(), 0U);
}

TEST(FieldWriter, TextIsStoredInWindows1251AndReportsWhatItCannotHold) {
  FieldWriter w;
  w.text("Слой №1");
  // The digit 1 is written as \x31 because a hex escape takes in every hex digit that follows, and
  // \xB91 would be read as one escape.
  EXPECT_EQ(w.bytes(), "\"\xD1\xEB\xEE\xE9 \xB9\x31\"\r\n");
  EXPECT_EQ(w.replacedCharacters(), 0U);
  w.text("TiO₂");  // subscript two is not in the code page
  // The last 8 bytes are the quote, T, i, O, the question mark, the quote, CR and LF. The three
  // UTF-8 bytes of the subscript become one replacement and count as one.
  EXPECT_EQ(w.bytes().substr(w.bytes().size() - 8), "\"TiO?\"\r\n");
  EXPECT_EQ(w.replacedCharacters(), 1U);
}

TEST(FieldReadWrite, EveryKindOfFieldReadsBackAsWritten) {
  FieldWriter w;
  w.integer(12);
  w.integer(-7);
  w.single(2.33F);
  w.text("Оксид титана, TiO2 «Ёё» №5");
  // Fifteen significant digits, the most that a double is sure to give back unchanged from decimal
  // text.
  w.real(0.000123456789012345);
  w.text("");
  w.single(3.402823e38F);
  w.single(1e-20F);
  w.integer(2147483647);

  // The reads repeat the order of the writes. The last integer needs readInt32, as it is beyond
  // the 16-bit range.
  FieldReader r(w.bytes());
  EXPECT_EQ(*r.readInt16(), 12);
  EXPECT_EQ(*r.readInt16(), -7);
  EXPECT_EQ(*r.readSingle(), 2.33F);
  EXPECT_EQ(*r.readText(), "Оксид титана, TiO2 «Ёё» №5");
  EXPECT_EQ(*r.readDouble(), 0.000123456789012345);
  EXPECT_EQ(*r.readText(), "");
  EXPECT_EQ(*r.readSingle(), 3.402823e38F);
  EXPECT_EQ(*r.readSingle(), 1e-20F);
  EXPECT_FALSE(r.atEnd());
  EXPECT_EQ(*r.readInt32(), 2147483647);
  EXPECT_TRUE(r.atEnd());
}

TEST(FieldReadWrite, QuotesInsideATextAreWrittenAsApostrophesSoLaterFieldsStayInPlace) {
  // Written raw, the quote before the comma would end the text there and make
  // "b" the next field.
  FieldWriter w;
  w.text("ZnS \"a\", b");
  w.integer(5);
  EXPECT_EQ(w.bytes(), "\"ZnS 'a', b\"\r\n5\r\n");
  FieldReader r(w.bytes());
  EXPECT_EQ(*r.readText(), "ZnS 'a', b");
  EXPECT_EQ(*r.readInt16(), 5);
  EXPECT_TRUE(r.atEnd());
}

TEST(FieldReader, TextWithAQuoteInsideIsCutThereAndTheRestOfTheLineDropped) {
  // The quote before hi closes the text. With no comma on the rest of the line, everything up to
  // the break is dropped, and 5 is the next field.
  FieldReader r("\"say \"hi\" now\"\r\n5\r\n");
  EXPECT_EQ(*r.readText(), "say ");
  EXPECT_EQ(*r.readInt16(), 5);
  EXPECT_TRUE(r.atEnd());
}

TEST(FieldReader, FieldLineIsWhereTheFieldBegins) {
  // Lines: 1 "1,2", 2 empty, 3-4 a quoted text with a break inside, 5 empty
  // and ended by a lone CR, 6 "7" ended by a lone LF, 7 "x" without a break.
  FieldReader r("1,2\r\n\r\n\"a\r\nb\"\r\n\r7\nx");
  EXPECT_EQ(r.fieldLine(), 1U);
  struct Step {
    bool text;
    std::size_t line;
  } steps[] = {{false, 1}, {false, 1}, {true, 3}, {false, 6}, {true, 7}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.line);
    if (s.text)
      EXPECT_TRUE(r.readText().ok());
    else
      EXPECT_TRUE(r.readInt16().ok());
    EXPECT_EQ(r.fieldLine(), s.line);
  }
  EXPECT_FALSE(r.readText().ok());
  EXPECT_EQ(r.fieldLine(), 7U);

  FieldReader ended("0\r\n");
  EXPECT_TRUE(ended.readInt16().ok());
  EXPECT_EQ(ended.readInt16().failure().kind, kEof);
  EXPECT_EQ(ended.fieldLine(), 2U);
}

// The exponent letter may be E or D in either case, a number may stand in quotes, and empty lines
// before it are skipped. A value too small for a double, such as 1e-400, becomes zero and is not
// an error.
TEST(FieldReader, NumberForms) {
  struct Case {
    const char* bytes;
    double value;
  } cases[] = {
      {"1.75\r\n", 1.75},   {"0", 0.0},
      {".5", 0.5},          {"-.5", -0.5},
      {"+2", 2.0},          {"5.", 5.0},
      {"007", 7.0},         {"1E+07", 1e7},
      {"1E-07", 1e-7},      {"1.234568E+07", 12345680.0},
      {"2.5e2", 250.0},     {"-3E0", -3.0},
      {"1D2", 100.0},       {"1.5d-1", 0.15},
      {"  \t 7 \r\n", 7.0}, {"\r\n\r\n8\r\n", 8.0},
      {"\"12\"", 12.0},     {"1e-400", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    FieldReader r(c.bytes);
    const auto v = r.readDouble();
    ASSERT_TRUE(v.ok()) << v.failure().message;
    EXPECT_EQ(*v, c.value);
    EXPECT_TRUE(r.atEnd());
  }
}

// Each case is followed by ",9": after the failure the reader has passed the
// bad field and finds the next one.
TEST(FieldReader, TextThatIsNotANumberIsATypeMismatch) {
  // An empty field before the comma is a mismatch, not the end of the file. Forms that strtod
  // would take, such as 0x10, inf and nan, are refused, and so is a blank inside the quotes,
  // though "12" in quotes is a number.
  const char* cases[] = {"abc", "",        "-",    "+",     ".",    "-.",   "1.2.3",
                         "e5",  "1e",      "1e+",  "12abc", "1.5x", "0x10", "inf",
                         "nan", "\" 12\"", "\"\"", "1e5.5", "--1"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const std::string bytes = std::string(text) + ",9\r\n";
    FieldReader r(bytes);
    const auto v = r.readSingle();
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.failure().kind, kMismatch);
    EXPECT_EQ(v.failure().message, "Несоответствие типа");
    EXPECT_EQ(*r.readInt16(), 9);
  }
}

// The range is checked after rounding. 32767.5 lies between 32767 and 32768, goes to the even
// 32768 and overflows, while -32768.5 goes to the even -32768 and fits.
TEST(FieldReader, IntegerTargetsRoundHalfToEvenAndOverflow) {
  struct Case {
    const char* bytes;
    bool wide;  // read as 32-bit, else 16-bit
    // Not looked at when overflow is set. The lowest 32-bit value is written as -2147483647 - 1,
    // since 2147483648 alone does not fit an int.
    std::int32_t value;
    bool overflow;
  } cases[] = {
      {"32767", false, 32767, false},
      {"-32768", false, -32768, false},
      {"32768", false, 0, true},
      {"-32769", false, 0, true},
      {"40000", false, 0, true},
      {"2.5", false, 2, false},
      {"3.5", false, 4, false},
      {"-2.5", false, -2, false},
      {"2.51", false, 3, false},
      {"32767.4", false, 32767, false},
      {"32767.5", false, 0, true},
      {"-32768.5", false, -32768, false},
      {"1E4", false, 10000, false},
      {"1E400", false, 0, true},
      {"40000", true, 40000, false},
      {"2147483647", true, 2147483647, false},
      {"-2147483648", true, -2147483647 - 1, false},
      {"2147483648", true, 0, true},
      {"-2147483649", true, 0, true},
      {"99999999999999999999", true, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bytes) + (c.wide ? " as int32" : " as int16"));
    FieldReader r(c.bytes);
    // Both branches must give the same type, so the lambda turns the 16-bit result into a 32-bit
    // one and passes a failure on unchanged.
    const Result<std::int32_t> v = c.wide ? r.readInt32() : [&]() -> Result<std::int32_t> {
      const auto n = r.readInt16();
      if (!n) return n.failure();
      return *n;
    }();
    if (c.overflow) {
      ASSERT_FALSE(v.ok());
      EXPECT_EQ(v.failure().kind, kOverflow);
      EXPECT_EQ(v.failure().message, "Переполнение");
    } else {
      ASSERT_TRUE(v.ok()) << v.failure().message;
      EXPECT_EQ(*v, c.value);
    }
  }
}

TEST(FieldReader, RealTargetsOverflowBeyondTheirRange) {
  // The value 3.5E+38 appears twice: read as a single it overflows and is passed over, then the
  // second copy fits a double. 3.4028235E+38 is not exact but rounds to the largest float.
  FieldReader r("3.4028235E+38,3.5E+38,3.5E+38,1E+309,-1E+309,1E-50\r\n");
  EXPECT_EQ(*r.readSingle(), std::numeric_limits<float>::max());
  EXPECT_EQ(r.readSingle().failure().kind, kOverflow);  // fits a double only
  EXPECT_EQ(*r.readDouble(), 3.5e38);
  EXPECT_EQ(r.readDouble().failure().kind, kOverflow);
  EXPECT_EQ(r.readDouble().failure().kind, kOverflow);
  // 1E-50 is below the smallest float above zero, and the result is zero without a failure.
  const auto tiny = r.readSingle();
  ASSERT_TRUE(tiny.ok());
  EXPECT_EQ(*tiny, 0.0F);
  EXPECT_TRUE(r.atEnd());
}

// Blanks around a comma belong to that one separator, so "1   ,  2" holds two fields, not three.
// CR, LF and CR LF each end a line.
TEST(FieldReader, FieldSeparators) {
  struct Case {
    const char* bytes;
    std::vector<double> values;
  } cases[] = {
      {"2,2", {2, 2}},
      {"1 2\r\n", {1, 2}},
      {"1   ,  2", {1, 2}},
      {"1\t2", {1, 2}},
      {"1\n2\n", {1, 2}},
      {"1\r2\r", {1, 2}},
      {"1\r\n\r\n\r\n2\r\n", {1, 2}},
      {"1,2,3\r\n4,5\r\n", {1, 2, 3, 4, 5}},
      {"  \r\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    FieldReader r(c.bytes);
    // For input that is empty or blank the list is empty and this loop does not run, so the reader
    // must be at its end from the start.
    for (double expected : c.values) {
      const auto v = r.readDouble();
      ASSERT_TRUE(v.ok()) << v.failure().message;
      EXPECT_EQ(*v, expected);
    }
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.readDouble().failure().kind, kEof);
  }
}

// Unlike a number, an unquoted text is not ended by a blank: it runs to the comma or the line
// break and keeps its trailing blanks. An empty field before a comma is a valid empty text here.
// Without a closing quote the text takes in all that follows, line breaks included.
TEST(FieldReader, TextFields) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> texts;
  } cases[] = {
      {"quoted comma and blank", "\"a, b\"\r\n", {"a, b"}},
      {"unquoted runs to the comma", "abc def,x\r\n", {"abc def", "x"}},
      {"unquoted keeps blanks before the comma", "ab  ,c", {"ab  ", "c"}},
      {"leading blanks skipped", "   ab\r\n", {"ab"}},
      {"rest of the line after the closing quote dropped", "\"ab\" junk\r\n\"c\"", {"ab", "c"}},
      {"rest up to the comma after the closing quote dropped", "\"ab\"x, y", {"ab", "y"}},
      {"several quoted on a line", "\"a\",\"b\",\"c\"\r\n", {"a", "b", "c"}},
      {"line break inside quotes kept", "\"a\r\nb\"\r\n", {"a\r\nb"}},
      {"missing closing quote runs to the end", "\"abc\r\ndef", {"abc\r\ndef"}},
      {"empty field before a comma", ",x", {"", "x"}},
      {"number read as text", "1.75\r\n", {"1.75"}},
      {"Windows-1251 decoded", "\"\xCF\xEB\xE5\xED\xEA\xE0 \xB9\x32\"\r\n", {"Пленка №2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FieldReader r(c.bytes);
    for (const auto& expected : c.texts) {
      const auto t = r.readText();
      ASSERT_TRUE(t.ok()) << t.failure().message;
      EXPECT_EQ(*t, expected);
    }
    EXPECT_TRUE(r.atEnd());
  }
}

TEST(FieldReader, EndOfFileAfterTheLastField) {
  FieldReader r("1.75\r\n");
  EXPECT_FALSE(r.atEnd());
  EXPECT_EQ(*r.readSingle(), 1.75F);
  EXPECT_TRUE(r.atEnd());
  // Done twice because a read at the end must fail in the same way each time, without moving the
  // reader.
  for (int i = 0; i < 2; ++i) {
    const auto v = r.readInt16();
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.failure().kind, kEof);
    EXPECT_EQ(v.failure().message, "Ошибка чтения: неожиданный конец файла");
  }
  EXPECT_EQ(r.readText().failure().kind, kEof);
  EXPECT_EQ(r.skip().failure().kind, kEof);
  EXPECT_TRUE(r.atEnd());

  // The break after the last field is optional.
  FieldReader noFinalBreak("5");
  EXPECT_EQ(*noFinalBreak.readInt16(), 5);
  EXPECT_TRUE(noFinalBreak.atEnd());
}

TEST(FieldReader, SkipPassesOverAFieldOfAnyForm) {
  // Fields: "a, b" | 1 | 2 | abc def | -1e3 | ab"c | then 9.
  FieldReader r("\"a, b\",1 2,abc def,\r\n  -1E3\r\nab\"c\r\n9\r\n");
  // A blank ends the number 1 but not the text abc def, and the quote in the middle of ab"c is an
  // ordinary character. The comma before the line break adds no empty field, so six skips reach
  // the 9.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(r.skip().ok());
  }
  EXPECT_EQ(*r.readInt16(), 9);
  EXPECT_TRUE(r.atEnd());
}

}  // namespace
}  // namespace vzr
