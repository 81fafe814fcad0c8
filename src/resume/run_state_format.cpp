/*
 * Takes a snapshot of the layer program, writes it as a text of "key = value" lines, and reads
 * such a text back. runStateOf limits the counts and drops a run that has no started layer,
 * because parseRunState refuses such states. The reader is strict: an unknown, repeated or missing
 * key, a wrong number of layer lines or a missing "end" refuses the whole text, so a caller gets a
 * complete state or a failure and never a half-filled one. A change to what the writer puts out
 * needs the matching change in the reader.
 */
#include "resume/run_state_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <system_error>

#include "base/number_reading.h"
#include "base/number_text.h"
#include "base/trimmed.h"
#include "base/utf8.h"

namespace vzr {
namespace {

constexpr std::string_view kSignature = "vzr-run-state";
constexpr int kVersion = 1;
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kTrailingBlanks = " \t\r";
constexpr std::string_view kHexDigits = "0123456789abcdef";

// The keys of the head, each once, in the order they are written.
constexpr std::array<std::string_view, 10> kKeys{
    "source_path",   "source_file_sha256", "source_program_sha256", "nlayer",      "layer_count",
    "current_layer", "run_going",          "run_started_days",      "run_start_a", "layer"};
// Counts on "layer" being the last entry of kKeys: the check for missing keys walks the first
// kHeadKeys entries, and a program without layers has no such line.
constexpr std::size_t kHeadKeys = kKeys.size() - 1;  // all but "layer"

std::string hexByte(unsigned char b) {
  return std::string{'\\', 'x', kHexDigits[b >> 4], kHexDigits[b & 0xF]};
}

// Line breaks are escaped because the reader splits the file at each '\n' before it looks at
// quotes. A text a"b goes out as "a\"b", and unquote undoes each escape made here.
std::string quoted(std::string_view text) {
  // A text that is not UTF-8 keeps its bytes, and the file stays UTF-8.
  const bool utf8 = isValidUtf8(text);
  std::string out = "\"";
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    switch (ch) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (b < 0x20 || b == 0x7F || (b >= 0x80 && !utf8))
          out += hexByte(b);
        else
          out += ch;
    }
  }
  out += '"';
  return out;
}

// The shortest text that reads back to the same value.
template <typename T>
std::string shortestText(T v) {
  // The buffer has room to spare: the shortest form of a double takes at most 24 characters.
  // to_chars takes no notice of the locale, so the decimal point is "." everywhere, and no comma
  // can upset the fields of a layer line.
  std::array<char, 64> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

// The writer uses small letters only, but capitals are read too; -1 marks a character that is no
// hexadecimal digit.
int hexValue(char c) {
  const std::size_t at = kHexDigits.find(c);
  if (at != std::string_view::npos) return static_cast<int>(at);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The quoted text at the start of `in` (blanks before it passed over), `in`
// left after its closing quote; none when it is not one.
std::optional<std::string> unquote(std::string_view& in) {
  in = trimmed(in, kBlanks, "");
  // On this and the other refusals `in` has lost at most its leading blanks; it moves past the
  // text only on success.
  if (in.empty() || in.front() != '"') return std::nullopt;
  std::string out;
  std::size_t i = 1;
  for (;;) {
    if (i >= in.size()) return std::nullopt;
    const char c = in[i];
    if (c == '"') break;
    // The writer escapes control characters, so a bare one inside the quotes means the text did
    // not come from it unchanged.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= in.size()) return std::nullopt;
    const char e = in[i + 1];
    // Steps over the backslash and its letter, so for \xff the index now stands at the first f.
    // Both digits are range-checked, 15 * 16 + 15 gives the byte 255, and the index moves on by
    // two more.
    i += 2;
    switch (e) {
      case '\\':
      case '"':
        out += e;
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        const int hi = i < in.size() ? hexValue(in[i]) : -1;
        const int lo = i + 1 < in.size() ? hexValue(in[i + 1]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  // i stands at the closing quote, so what is left begins just after it. The callers look at that
  // rest to refuse anything that follows the text.
  in.remove_prefix(i + 1);
  return out;
}

// A whole text as a finite number of type T, read as it was written.
template <typename T>
std::optional<T> finite(std::string_view text) {
  T v{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
  // Requiring ptr to reach the end refuses "1.5x", where from_chars stops at the x. The isfinite
  // test is needed because from_chars accepts "inf" and "nan".
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Read as an int first, so that a value too large for 16 bits is refused by the range and not cut
// down to fit. `least` and `most` must themselves fit 16 bits.
std::optional<std::int16_t> inRange(std::string_view text, int least, int most) {
  const auto v = wholeInteger<int>(text);
  if (!v || *v < least || *v > most) return std::nullopt;
  return static_cast<std::int16_t>(*v);
}

std::optional<Flag> flagValue(std::string_view text) {
  if (text == "1") return kTrue;
  if (text == "0") return kFalse;
  return std::nullopt;
}

// Empty is allowed, since the head writes its digest lines even when there is no digest to put in
// them. Capital letters are refused.
bool isDigest(std::string_view text) {
  return text.empty() ||
         (text.size() == 64 && text.find_first_not_of(kHexDigits) == std::string_view::npos);
}

std::string lineText(std::size_t lineNo) {
  return "строка " + integerText(static_cast<std::int64_t>(lineNo));
}

// The fields of a layer line after "layer =": eight numbers and the material.
Result<LayerRecord> layerFields(std::string_view value, std::size_t expected, std::size_t lineNo) {
  // Only the first eight commas separate fields; the rest of the line is the material, which may
  // hold commas itself. From 2, 1, 812.5, 1000, 900, 2.7, 1, 100, "Al, Si" the loop takes the
  // eight numbers and leaves "Al, Si" in `value`.
  std::array<std::string_view, 8> f{};
  for (std::string_view& field : f) {
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos)
      return Failure{0, lineText(lineNo) + ": в строке слоя ожидается 9 значений через запятую"};
    field = trimmed(value.substr(0, comma), kBlanks);
    value.remove_prefix(comma + 1);
  }
  if (expected > static_cast<std::size_t>(kMaxLayers))
    return Failure{0, lineText(lineNo) + ": слоёв больше " + integerText(kMaxLayers)};
  const auto k = wholeInteger<int>(f[0]);
  // The number written must be the line's place among the layer lines, so a lost, doubled or
  // swapped line is noticed at once.
  if (!k || *k != static_cast<int>(expected))
    return Failure{0, lineText(lineNo) + ": ожидается слой " +
                          integerText(static_cast<std::int64_t>(expected))};
  const std::string at = lineText(lineNo) + ", слой " + integerText(*k) + ": ";
  LayerRecord l;
  const auto started = flagValue(f[1]);
  if (!started) return Failure{0, at + "отметка начала: ожидается 0 или 1"};
  l.STARTED = *started;
  const auto reached = finite<double>(f[2]);
  if (!reached) return Failure{0, at + "достигнутая толщина: ожидается число"};
  l.reachedA = *reached;
  const auto thick = wholeInteger<std::int16_t>(f[3]);
  if (!thick) return Failure{0, at + "толщина: ожидается целое число от -32768 до 32767"};
  l.THICK = *thick;
  const auto threshold = wholeInteger<std::int16_t>(f[4]);
  if (!threshold) return Failure{0, at + "порог: ожидается целое число от -32768 до 32767"};
  l.THRESHOLD = *threshold;
  // Pairs each target in `l` with its name for the message; the order must follow fields 5, 6 and
  // 7 of the line.
  const std::pair<float*, std::string_view> singles[] = {
      {&l.DENSITY, "плотность"}, {&l.ZFACTOR, "Z фактор"}, {&l.KGF, "геом. фактор"}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto v = finite<float>(f[5 + i]);
    if (!v) return Failure{0, at + std::string(singles[i].second) + ": ожидается число"};
    *singles[i].first = *v;
  }
  // unquote moves `value` past the closing quote, so the second test sees only what follows the
  // material.
  auto material = unquote(value);
  if (!material || !trimmed(value, kTrailingBlanks).empty())
    return Failure{0, at + "материал: ожидается текст в кавычках"};
  l.MATERIAL = std::move(*material);
  return l;
}

}  // namespace

// `run` is taken by value because it may be dropped below; the caller's own run stays as it is.
RunState runStateOf(const ProgramState& s, std::optional<CutRun> run) {
  RunState state;
  const LayerProgram& p = s.program;
  state.source = s.programSource;
  // Held to what the file can state, so that the file always reads back.
  state.NLAYER = std::clamp<std::int16_t>(p.NLAYER, 0, kMaxLayers);
  state.LAYER_COUNT = std::clamp<std::int16_t>(p.LAYER_COUNT, 0, kMaxLayers);
  state.CUR_LAYER = std::clamp<std::int16_t>(p.CUR_LAYER, 1, kMaxLayers);
  // The larger count decides how many layers are kept: NLAYER 5 with LAYER_COUNT 3 gives five.
  // parseRunState expects the same number of lines, so the two rules must change together.
  const int n = std::max(state.NLAYER, state.LAYER_COUNT);
  state.layers.reserve(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) state.layers.push_back(p.layer(k));
  // During a run the live thickness replaces the one copied from the table. Only the snapshot is
  // changed, not the program's own record.
  if (run && p.CUR_LAYER >= 1 && p.CUR_LAYER <= n)
    state.layers[static_cast<std::size_t>(p.CUR_LAYER - 1)].reachedA = s.THICKNESS;
  // A run stands only on a started layer it names (a count held above may
  // have left it out); without one the file says no run.
  if (run && (p.CUR_LAYER < 1 || p.CUR_LAYER > n ||
              state.layers[static_cast<std::size_t>(p.CUR_LAYER - 1)].STARTED == kFalse))
    run.reset();
  state.run = run;
  return state;
}

std::string runStateText(const RunState& state) {
  std::string out = std::string(kSignature) + " " + integerText(kVersion) + "\n";
  out +=
      "# Состояние программы слоёв при последней записи: из него программа предлагает при "
      "запуске\n# продолжить прерванную работу. Файл пишет программа.\n";
  out += "source_path = " + quoted(state.source.path) + "\n";
  out += "source_file_sha256 = " + state.source.fileSha256 + "\n";
  out += "source_program_sha256 = " + state.source.programSha256 + "\n";
  out += "nlayer = " + integerText(state.NLAYER) + "\n";
  out += "layer_count = " + integerText(state.LAYER_COUNT) + "\n";
  out += "current_layer = " + integerText(state.CUR_LAYER) + "\n";
  // Without a run both numbers are written as 0, because the reader wants each head key present.
  // It reads them but uses them only when run_going is 1.
  const CutRun run = state.run.value_or(CutRun{});
  out +=
      "# идёт ли измерение текущего слоя; его начало (сутки UTC от 1899-12-30) и толщина при "
      "начале, Å\n";
  out += std::string("run_going = ") + (state.run ? "1" : "0") + "\n";
  out += "run_started_days = " + shortestText(run.startDays) + "\n";
  out += "run_start_a = " + shortestText(run.startA) + "\n";
  out +=
      "# слой, начат, достигнуто Å, толщина Å, порог Å, плотность, Z фактор, геом. фактор %, "
      "материал\n";
  for (std::size_t i = 0; i < state.layers.size(); ++i) {
    const LayerRecord& l = state.layers[i];
    out += "layer = " + integerText(static_cast<std::int64_t>(i + 1)) + ", " +
           (l.STARTED != kFalse ? "1" : "0") + ", " + shortestText(l.reachedA) + ", " +
           integerText(l.THICK) + ", " + integerText(l.THRESHOLD) + ", " + shortestText(l.DENSITY) +
           ", " + shortestText(l.ZFACTOR) + ", " + shortestText(l.KGF) + ", " + quoted(l.MATERIAL) +
           "\n";
  }
  // The last line shows that the text is whole: a file cut at the end of a layer line would
  // otherwise look well formed up to that point.
  out += "end\n";
  return out;
}

Result<RunState> parseRunState(std::string_view bytes) {
  // Some text editors put a UTF-8 byte order mark before the text; it would make the signature
  // test fail.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (bytes.empty()) return Failure{0, "файл пуст"};
  std::size_t lineNo = 0;
  // Takes one line off the front of `bytes` and counts it for the messages. A last line without
  // '\n' is taken whole, and a '\r' before the line end is trimmed, so files with CR LF read the
  // same.
  const auto nextLine = [&]() {
    ++lineNo;
    const std::size_t end = bytes.find('\n');
    const std::string_view line = trimmed(bytes.substr(0, end), kBlanks, kTrailingBlanks);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    return line;
  };
  const auto damaged = [&](const std::string& what) {
    return Failure{0, lineText(lineNo) + ": " + what};
  };

  const std::string_view first = nextLine();
  const std::string signature = std::string(kSignature) + " ";
  if (!first.starts_with(signature)) return damaged("это не файл состояния программы слоёв");
  // Compared as text, so only the exact digits of kVersion pass; "01" is refused.
  const std::string_view version = first.substr(signature.size());
  if (version != integerText(kVersion)) {
    const std::string shown = isValidUtf8(version) ? std::string(version) : "?";
    return damaged("версия «" + shown + "» не читается: программа читает версию " +
                   integerText(kVersion));
  }

  RunState state;
  // The keys of the map are the views held in kKeys, not pieces of the line being read.
  std::map<std::string_view, bool> seen;
  bool runGoing = false;
  CutRun run;
  bool ended = false;
  while (!bytes.empty()) {
    const std::string_view line = nextLine();
    // Passed over before the test for text after "end", so blank lines and comments may still
    // follow it.
    if (line.empty() || line.front() == '#') continue;
    if (!isValidUtf8(line)) return damaged("текст не в кодировке UTF-8");
    if (ended) return damaged("после строки «end» ещё текст");
    if (line == "end") {
      ended = true;
      continue;
    }
    // Split at the first "=", so a path that holds "=" itself stays whole in the value.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return damaged("ожидается «параметр = значение»");
    const std::string_view key = trimmed(line.substr(0, eq), kBlanks);
    std::string_view value = trimmed(line.substr(eq + 1), kBlanks);
    const auto known = std::find(kKeys.begin(), kKeys.end(), key);
    if (known == kKeys.end()) return damaged("неизвестный параметр «" + std::string(key) + "»");
    if (key == "layer") {
      // Layer lines may repeat, so they go round the check for doubled keys; the next number
      // expected is one more than the layers read so far.
      auto layer = layerFields(value, state.layers.size() + 1, lineNo);
      if (!layer) return layer.failure();
      state.layers.push_back(std::move(layer).value());
      continue;
    }
    // Looking up a key for the first time inserts it as false, so only a second line with that key
    // stops here.
    if (seen[*known]) return damaged(std::string(key) + " повторяется");
    seen[*known] = true;
    const std::string what = std::string(key) + ": ";
    if (key == "source_path") {
      auto path = unquote(value);
      // unquote has moved `value` past the text and the line's end was already trimmed, so
      // anything left over is an error.
      if (!path || !value.empty()) return damaged(what + "ожидается текст в кавычках");
      state.source.path = std::move(*path);
    } else if (key == "source_file_sha256" || key == "source_program_sha256") {
      if (!isDigest(value))
        return damaged(what + "ожидается 64 шестнадцатеричные цифры или ничего");
      (key == "source_file_sha256" ? state.source.fileSha256 : state.source.programSha256) = value;
    } else if (key == "nlayer" || key == "layer_count") {
      const auto n = inRange(value, 0, kMaxLayers);
      if (!n) return damaged(what + "ожидается целое число от 0 до " + integerText(kMaxLayers));
      (key == "nlayer" ? state.NLAYER : state.LAYER_COUNT) = *n;
    } else if (key == "current_layer") {
      const auto k = inRange(value, 1, kMaxLayers);
      if (!k) return damaged(what + "ожидается целое число от 1 до " + integerText(kMaxLayers));
      state.CUR_LAYER = *k;
    } else if (key == "run_going") {
      const auto going = flagValue(value);
      if (!going) return damaged(what + "ожидается 0 или 1");
      runGoing = *going != kFalse;
    } else {
      // Only run_started_days and run_start_a can get here, since unknown keys were refused above.
      // A key added to kKeys without a branch of its own would be stored as run_start_a.
      const auto v = finite<double>(value);
      if (!v) return damaged(what + "ожидается число");
      (key == "run_started_days" ? run.startDays : run.startA) = *v;
    }
  }
  if (!ended) return Failure{0, "файл обрывается: нет строки «end»"};
  for (std::size_t i = 0; i < kHeadKeys; ++i)
    if (!seen[kKeys[i]]) return Failure{0, "нет строки " + std::string(kKeys[i])};
  // Compared only after the whole text is read, because the head keys and the layer lines may come
  // in any order. With nlayer 5 and layer_count 3, five layer lines are required.
  const std::size_t wanted = static_cast<std::size_t>(std::max(state.NLAYER, state.LAYER_COUNT));
  if (state.layers.size() != wanted)
    return Failure{0, "строк слоёв " + integerText(static_cast<std::int64_t>(state.layers.size())) +
                          ", а nlayer и layer_count требуют " +
                          integerText(static_cast<std::int64_t>(wanted))};
  // Also left until the end, because it needs the current layer and all the layer lines.
  if (runGoing) {
    // At least 1 here: the line is known to be present and its value was held to 1 or more, so k -
    // 1 cannot wrap.
    const auto k = static_cast<std::size_t>(state.CUR_LAYER);
    if (k > state.layers.size() || state.layers[k - 1].STARTED == kFalse)
      return Failure{0,
                     "run_going = 1, а текущий слой " + integerText(state.CUR_LAYER) + " не начат"};
    state.run = run;
  }
  return state;
}

}  // namespace vzr
