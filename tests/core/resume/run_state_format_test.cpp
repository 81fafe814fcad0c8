// The run-state file's text: every field read back as written, whatever a
// material name or a path holds, and every kind of damage refused with its
// reason, however the file was cut short.
#include "resume/run_state_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace vzr {
namespace {

// Each field has its own EXPECT rather than one comparison of the whole record, so a failure names
// the field that differs and the remaining fields are still checked.
void expectSameLayer(const LayerRecord& a, const LayerRecord& b) {
  EXPECT_EQ(a.MATERIAL, b.MATERIAL);
  EXPECT_EQ(a.THICK, b.THICK);
  EXPECT_EQ(a.THRESHOLD, b.THRESHOLD);
  // Bit for bit: the program's own file bytes, and so its SHA-256, stay the same.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.DENSITY), std::bit_cast<std::uint32_t>(b.DENSITY));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.ZFACTOR), std::bit_cast<std::uint32_t>(b.ZFACTOR));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.KGF), std::bit_cast<std::uint32_t>(b.KGF));
  EXPECT_EQ(a.STARTED, b.STARTED);
  // Compared as bits because == takes -0.0 and 0.0 for equal; a sign lost in the text would pass a
  // plain EXPECT_EQ.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(a.reachedA), std::bit_cast<std::uint64_t>(b.reachedA));
}

// The ASSERTs guard what follows them: the loop indexes b.layers by a's size, and b.run is
// dereferenced when only a.run was tested. A failed ASSERT leaves this function alone; the calling
// test goes on.
void expectSame(const RunState& a, const RunState& b) {
  EXPECT_EQ(a.source.path, b.source.path);
  EXPECT_EQ(a.source.fileSha256, b.source.fileSha256);
  EXPECT_EQ(a.source.programSha256, b.source.programSha256);
  EXPECT_EQ(a.NLAYER, b.NLAYER);
  EXPECT_EQ(a.LAYER_COUNT, b.LAYER_COUNT);
  EXPECT_EQ(a.CUR_LAYER, b.CUR_LAYER);
  ASSERT_EQ(a.layers.size(), b.layers.size());
  for (std::size_t i = 0; i < a.layers.size(); ++i) {
    // Layers are numbered from 1 in the file and its messages, so the trace shows index 0 as layer
    // 1.
    SCOPED_TRACE(i + 1);
    expectSameLayer(a.layers[i], b.layers[i]);
  }
  ASSERT_EQ(a.run.has_value(), b.run.has_value());
  if (a.run) {
    EXPECT_EQ(a.run->startDays, b.run->startDays);
    EXPECT_EQ(a.run->startA, b.run->startA);
  }
}

// The fixed values here are spelled out again in the line of text expected for layer 1 ("12, 500,
// 4.26, 0.4, 100"); change them together.
LayerRecord layer(std::string material, Flag started, double reached) {
  LayerRecord l;
  l.MATERIAL = std::move(material);
  l.THICK = 12;
  l.THRESHOLD = 500;
  l.DENSITY = 4.26F;
  l.ZFACTOR = 0.4F;
  l.KGF = 100.0F;
  l.STARTED = started;
  l.reachedA = reached;
  return l;
}

// A program of five layers, the fourth running, with the odd values a file
// must keep: names with a comma, quotes, a line end, a backslash, controls,
// bytes that are no UTF-8, a path with all of them.
RunState oddState() {
  RunState s;
  // Each digest must be 64 hexadecimal digits or empty to be read back, hence the 64 repeated
  // characters.
  s.source = {"C:\\Прог \"new\"\n,2.vzr", std::string(64, 'a'), std::string(64, '0')};
  s.NLAYER = 5;
  s.LAYER_COUNT = 5;
  // The current layer must be one marked as started, since this state has a run and the reader
  // refuses a run on a layer not begun. Layer 4 below is kTrue for that reason.
  s.CUR_LAYER = 4;
  // Values that expose a lossy writer: 264.09999999999997 needs all 17 digits, as 15 would give
  // 264.1, and 1e-300 becomes 0 if it passes through a float. The second name holds a real
  // backslash followed by x41, which must come back as those four characters and not as "A".
  s.layers = {layer("SiO2, \"B\"", kTrue, 990.3), layer("Ti\nO2\r\t\\x41", kTrue, -0.1),
              layer("", kFalse, 0.0), layer("\x01\x7F\xFF\xC3", kTrue, 264.09999999999997),
              layer("Та2О5 ‘’ «»", kFalse, 1e-300)};
  // The two ends of the signed 16-bit range; one more, 32768, is refused in the damage test.
  s.layers[1].THICK = -32768;
  s.layers[1].THRESHOLD = 32767;
  s.layers[2].DENSITY = 1e-7F;
  // The largest finite float: a writer that rounds it up would produce a number the reader refuses
  // as beyond a single.
  s.layers[2].ZFACTOR = 3.4028235e38F;
  // Negative zero differs from zero only in its sign bit, which the bitwise comparison sees.
  s.layers[2].KGF = -0.0F;
  s.layers[4].DENSITY = 0.1F;
  s.run = CutRun{46023.437511574074, 120.5};
  return s;
}

TEST(RunStateText, EveryFieldIsReadBackAsWritten) {
  RunState none;  // as the program starts: no program, no source
  RunState full;
  // 200 is the highest count the reader accepts, so this is the longest table a file can hold.
  full.NLAYER = full.LAYER_COUNT = 200;
  full.CUR_LAYER = 200;
  for (int k = 1; k <= 200; ++k)
    full.layers.push_back(layer("M" + std::to_string(k), k % 2 == 0 ? kTrue : kFalse, k * 0.1));
  // More slots than NLAYER: the table counts more layers than the file would.
  RunState counts = oddState();
  // The layer lines follow the larger of the two counts: with NLAYER 3 and LAYER_COUNT 5, all five
  // must come back.
  counts.NLAYER = 3;
  counts.run.reset();
  for (const RunState* s : {&none, &full, &counts}) {
    SCOPED_TRACE(s->layers.size());
    const auto back = parseRunState(runStateText(*s));
    // ASSERT, as *back below needs a parsed state to refer to.
    ASSERT_TRUE(back.ok()) << back.failure().message;
    expectSame(*back, *s);
  }
  const RunState odd = oddState();
  const std::string text = runStateText(odd);
  const auto back = parseRunState(text);
  ASSERT_TRUE(back.ok()) << back.failure().message;
  expectSame(*back, odd);
  // A person reads it: each layer on a line of its own, the controls and
  // the bytes that are not UTF-8 escaped, the rest as it is.
  EXPECT_NE(text.find("\nlayer = 1, 1, 990.3, 12, 500, 4.26, 0.4, 100, \"SiO2, \\\"B\\\"\"\n"),
            std::string::npos)
      << text;
  // The name's own backslash is written doubled; written singly, \x41 would be read back as an
  // escape.
  EXPECT_NE(text.find("\"Ti\\nO2\\r\\t\\\\x41\""), std::string::npos);
  // 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte character that has no second byte here,
  // so both are escaped.
  EXPECT_NE(text.find("\"\\x01\\x7f\\xff\\xc3\""), std::string::npos);
  EXPECT_NE(text.find("\"Та2О5 ‘’ «»\""), std::string::npos);
  EXPECT_TRUE(text.starts_with("vzr-run-state 1\n"));
  EXPECT_TRUE(text.ends_with("\nend\n"));

  // As another editor may leave it: a BOM, CR LF, blanks, comments, blank lines.
  std::string edited = "\xEF\xBB\xBF";
  // Each pass takes one line without its '\n' and wraps it. This relies on the text ending in
  // '\n': otherwise find gives npos, and npos + 1 wraps round to 0, starting the loop over. The
  // last pass also puts a blank line and a comment after "end", which the reader must accept
  // there, unlike other text.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    edited += "  " + text.substr(at, end - at) + " \r\n\r\n# note\r\n";
    at = end + 1;
  }
  const auto again = parseRunState(edited);
  ASSERT_TRUE(again.ok()) << again.failure().message;
  expectSame(*again, odd);
}

// Everything after the line with `key` replaced by `line` ("" drops it).
std::string withLine(std::string text, std::string_view key, std::string_view line) {
  // The leading '\n' ties the key to the start of a line, so "layer = 2" is not found inside
  // another line, and the file's first line can't be matched. The key is a prefix and the first
  // match is taken.
  const std::size_t at = text.find("\n" + std::string(key));
  EXPECT_NE(at, std::string::npos) << key;
  const std::size_t end = text.find('\n', at + 1);
  // The span from at + 1 through the line's own '\n' is end - at characters; the lines around it
  // stay. In "a\nb\nc\n" with key "b", at is 1 and end is 3, so the two characters "b\n" are
  // replaced.
  return text.replace(at + 1, end - at, line.empty() ? "" : std::string(line) + "\n");
}

TEST(RunStateText, DamageIsRefusedWithItsReason) {
  const std::string good = runStateText(oddState());
  const auto lineOf = [&](std::string_view key) {
    const std::size_t at = good.find("\n" + std::string(key));
    return std::to_string(std::count(good.begin(), good.begin() + std::ptrdiff_t(at), '\n') + 2);
  };
  // Every damaged text but the few written out whole starts from `good`. Dropping layer 2 moves
  // layer 3 onto its line, so the error keeps that line number; a doubled nlayer is reported one
  // line lower, hence the + 1. The foreign bytes give their length, 9, because a literal alone
  // would end at its first zero, and are split after \x7F because the E would be read as another
  // hex digit.
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty", "", "файл пуст"},
      {"a byte order mark alone", "\xEF\xBB\xBF", "файл пуст"},
      {"the crystal's history", "layers = 3\ndeposited_a = 1\nfallen = 0\n",
       "строка 1: это не файл состояния программы слоёв"},
      {"foreign bytes",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0",
                   9),
       "строка 1: это не файл состояния программы слоёв"},
      {"a later version", "vzr-run-state 2\n" + good.substr(good.find('\n') + 1),
       "строка 1: версия «2» не читается: программа читает версию 1"},
      {"a version that is no number", "vzr-run-state one\nend\n",
       "строка 1: версия «one» не читается: программа читает версию 1"},
      {"nlayer beyond 200", withLine(good, "nlayer", "nlayer = 201"),
       "строка " + lineOf("nlayer") + ": nlayer: ожидается целое число от 0 до 200"},
      {"layer_count beyond 200", withLine(good, "layer_count", "layer_count = 32767"),
       "строка " + lineOf("layer_count") + ": layer_count: ожидается целое число от 0 до 200"},
      {"no current layer", withLine(good, "current_layer", "current_layer = 0"),
       "строка " + lineOf("current_layer") + ": current_layer: ожидается целое число от 1 до 200"},
      {"a NaN reached", withLine(good, "layer = 2", "layer = 2, 1, nan, 0, 5, 1, 1, 100, \"x\""),
       "строка " + lineOf("layer = 2") + ", слой 2: достигнутая толщина: ожидается число"},
      {"an infinite density",
       withLine(good, "layer = 2", "layer = 2, 1, 1, 0, 5, inf, 1, 100, \"x\""),
       "строка " + lineOf("layer = 2") + ", слой 2: плотность: ожидается число"},
      {"a density beyond a single",
       withLine(good, "layer = 2", "layer = 2, 1, 1, 0, 5, 1e39, 1, 100, \"x\""),
       "строка " + lineOf("layer = 2") + ", слой 2: плотность: ожидается число"},
      {"a NaN start", withLine(good, "run_start_a", "run_start_a = NaN"),
       "строка " + lineOf("run_start_a") + ": run_start_a: ожидается число"},
      {"a threshold beyond 16 bits",
       withLine(good, "layer = 2", "layer = 2, 1, 1, 0, 32768, 1, 1, 100, \"x\""),
       "строка " + lineOf("layer = 2") +
           ", слой 2: порог: ожидается целое число от -32768 до 32767"},
      {"a mark that is no flag",
       withLine(good, "layer = 2", "layer = 2, -1, 1, 0, 5, 1, 1, 100, \"x\""),
       "строка " + lineOf("layer = 2") + ", слой 2: отметка начала: ожидается 0 или 1"},
      {"a layer left out", withLine(good, "layer = 2", ""),
       "строка " + lineOf("layer = 2") + ": ожидается слой 2"},
      {"a layer twice", withLine(good, "layer = 3", "layer = 2, 0, 0, 0, 5, 1, 1, 100, \"x\""),
       "строка " + lineOf("layer = 3") + ": ожидается слой 3"},
      {"fewer values", withLine(good, "layer = 2", "layer = 2, 1, 1, 0, 5, 1, 1, \"x\""),
       "строка " + lineOf("layer = 2") + ": в строке слоя ожидается 9 значений через запятую"},
      {"a name left open", withLine(good, "layer = 2", "layer = 2, 1, 1, 0, 5, 1, 1, 100, \"x"),
       "строка " + lineOf("layer = 2") + ", слой 2: материал: ожидается текст в кавычках"},
      {"an escape unknown",
       withLine(good, "layer = 2", "layer = 2, 1, 1, 0, 5, 1, 1, 100, \"\\q\""),
       "строка " + lineOf("layer = 2") + ", слой 2: материал: ожидается текст в кавычках"},
      {"text after the name",
       withLine(good, "layer = 2", "layer = 2, 1, 1, 0, 5, 1, 1, 100, \"x\" y"),
       "строка " + lineOf("layer = 2") + ", слой 2: материал: ожидается текст в кавычках"},
      {"a digest that is none", withLine(good, "source_file_sha256", "source_file_sha256 = xyz"),
       "строка " + lineOf("source_file_sha256") +
           ": source_file_sha256: ожидается 64 шестнадцатеричные цифры или ничего"},
      {"a key twice", withLine(good, "nlayer", "nlayer = 5\nnlayer = 5"),
       "строка " + std::to_string(std::stoi(lineOf("nlayer")) + 1) + ": nlayer повторяется"},
      {"a key unknown", withLine(good, "nlayer", "colour = red"),
       "строка " + lineOf("nlayer") + ": неизвестный параметр «colour»"},
      {"a key missing", withLine(good, "run_going", ""), "нет строки run_going"},
      {"not UTF-8", withLine(good, "nlayer", "nlayer = 5 \xFF"),
       "строка " + lineOf("nlayer") + ": текст не в кодировке UTF-8"},
      {"text after the end", good + "layer = 6, 0, 0, 0, 5, 1, 1, 100, \"x\"\n",
       "строка " + std::to_string(std::count(good.begin(), good.end(), '\n') + 1) +
           ": после строки «end» ещё текст"},
      {"fewer layers than the counts", withLine(good, "layer = 5", ""),
       "строк слоёв 4, а nlayer и layer_count требуют 5"},
      {"a run on a layer never started",
       withLine(good, "layer = 4", "layer = 4, 0, 1, 0, 5, 1, 1, 100, \"x\""),
       "run_going = 1, а текущий слой 4 не начат"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = parseRunState(c.bytes);
    ASSERT_FALSE(s.ok());
    // The whole message is compared, so a change in wording, line number or layer number shows up
    // here.
    EXPECT_EQ(s.failure().message, c.message);
  }
}

TEST(RunStateText, AFileCutShortAnywhereIsRefused) {
  // Every prefix but the whole file, with or without its last line end.
  const std::string good = runStateText(oddState());
  // The one cut that is accepted: "end" is still complete without its '\n', and nothing is lost.
  ASSERT_TRUE(parseRunState(good.substr(0, good.size() - 1)).ok());
  // Stops at size - 2, because size - 1 is the cut accepted above. For 100 bytes n runs from 0 to
  // 98, and the longest prefix ends in "en".
  for (std::size_t n = 0; n + 1 < good.size(); ++n) {
    const auto s = parseRunState(std::string_view(good).substr(0, n));
    ASSERT_FALSE(s.ok()) << "cut after byte " << n << ": " << good.substr(0, n);
  }
}

TEST(RunStateOf, TheRunningLayerHoldsTheThicknessNow) {
  ProgramState s;
  s.program.NLAYER = 2;
  s.program.LAYER_COUNT = 3;
  s.program.CUR_LAYER = 2;
  s.program.layer(2).STARTED = kTrue;
  s.program.layer(2).reachedA = 100.0;
  // Layer 4 lies past the larger count, max(2, 3) = 3, so it must not reach the saved table.
  s.program.layer(4).MATERIAL = "beyond the table";
  s.THICKNESS = 164.5;
  const RunState stopped = runStateOf(s, std::nullopt);
  ASSERT_EQ(stopped.layers.size(), 3U);
  // With no run the layer keeps its recorded 100.0, although THICKNESS stands at 164.5.
  EXPECT_EQ(stopped.layers[1].reachedA, 100.0);
  EXPECT_FALSE(stopped.run);
  // With a run, the current layer takes THICKNESS as its reached value, while startA stays at the
  // 100.0 the run began from.
  const RunState running = runStateOf(s, CutRun{1.0, 100.0});
  EXPECT_EQ(running.layers[1].reachedA, 164.5);
  ASSERT_TRUE(running.run);
  EXPECT_EQ(running.run->startA, 100.0);

  // Counts and a current layer the file cannot state are held to what it
  // can, and what is written always reads back.
  s.program.NLAYER = -3;
  s.program.LAYER_COUNT = 250;
  s.program.CUR_LAYER = 0;
  // Each number is brought to the nearest one the reader accepts: -3 to 0, 250 to 200, and current
  // layer 0 to 1. The table then has max(0, 200) = 200 layers.
  const RunState held = runStateOf(s, CutRun{1.0, 100.0});
  EXPECT_EQ(held.NLAYER, 0);
  EXPECT_EQ(held.LAYER_COUNT, 200);
  EXPECT_EQ(held.CUR_LAYER, 1);
  EXPECT_EQ(held.layers.size(), 200U);
  EXPECT_FALSE(held.run);  // layer 1, which it would name, was never started
  const auto back = parseRunState(runStateText(held));
  ASSERT_TRUE(back.ok()) << back.failure().message;
  expectSame(*back, held);
}

}  // namespace
}  // namespace vzr
