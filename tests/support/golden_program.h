#pragma once

// Golden files of the readers: a program whose every slot holds a known value
// before a file is read, and the expectations of a NAME.expect file (see the
// README.md in each folder of tests/data).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "state/program_state.h"
#include "support/fakes.h"

namespace vzr::test {

/// NLAYER and LAYER_COUNT of the known program.
inline constexpr std::int16_t kKnownCount = 7;

/// Layer k of the known program: every field tells slot and field apart.
inline LayerRecord knownLayer(int k) {
  LayerRecord l;
  l.THICK = static_cast<std::int16_t>(1000 + k);
  l.THRESHOLD = static_cast<std::int16_t>(2000 + k);
  l.DENSITY = static_cast<float>(k) + 0.5F;
  l.MATERIAL = "old " + std::to_string(k);
  l.ZFACTOR = static_cast<float>(k) + 0.25F;
  l.KGF = static_cast<float>(50 + k);
  l.STARTED = kTrue;
  return l;
}

/// The known program: kKnownCount layers, every slot 0..200 filled.
inline LayerProgram knownProgram() {
  LayerProgram p;
  p.NLAYER = p.LAYER_COUNT = kKnownCount;
  p.CUR_LAYER = 5;
  for (int k = 0; k <= kMaxLayers; ++k) p.layer(k) = knownLayer(k);
  return p;
}

/// A NAME.expect file: "key value" lines, and "layer K | ... " lines.
struct Expectation {
  std::map<std::string, std::string> values;       ///< status, nlayer, F, ...
  std::map<int, std::vector<std::string>> layers;  ///< seven fields, "=" for unchanged
  std::map<int, std::string> designValues;         ///< "V K X" lines
  bool roundtrip = false;
};

inline std::vector<std::string> splitOn(const std::string& s, const std::string& sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(sep, from);
    out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + sep.size();
  }
}

inline Expectation parseExpectation(const std::string& text) {
  Expectation e;
  for (const std::string& raw : splitOn(text, "\n")) {
    const std::string line = raw;
    if (line.empty() || line[0] == '#') continue;
    if (line == "roundtrip") {
      e.roundtrip = true;
    } else if (line.rfind("layer ", 0) == 0) {
      auto parts = splitOn(line.substr(6), " | ");
      EXPECT_EQ(parts.size(), 8U) << line;
      if (parts.size() != 8) continue;
      const int k = std::stoi(parts[0]);
      e.layers[k] = std::vector<std::string>(parts.begin() + 1, parts.end());
    } else if (line.rfind("each ", 0) == 0) {
      // "each K-M | ..." with {k} and {10k} standing for the layer number and ten times it.
      auto parts = splitOn(line.substr(5), " | ");
      EXPECT_EQ(parts.size(), 8U) << line;
      if (parts.size() != 8) continue;
      const auto range = splitOn(parts[0], "-");
      for (int k = std::stoi(range.at(0)); k <= std::stoi(range.at(1)); ++k) {
        std::vector<std::string> fields;
        for (std::size_t i = 1; i < parts.size(); ++i) {
          std::string f = parts[i];
          for (const auto& [key, value] :
               {std::pair<std::string, int>{"{10k}", 10 * k}, {"{k}", k}})
            for (std::size_t at; (at = f.find(key)) != std::string::npos;)
              f.replace(at, key.size(), std::to_string(value));
          fields.push_back(f);
        }
        e.layers[k] = fields;
      }
    } else if (line.rfind("V ", 0) == 0) {
      const auto parts = splitOn(line, " ");
      EXPECT_EQ(parts.size(), 3U) << line;
      if (parts.size() == 3) e.designValues[std::stoi(parts[1])] = parts[2];
    } else {
      const std::size_t blank = line.find(' ');
      EXPECT_NE(blank, std::string::npos) << line;
      if (blank != std::string::npos) e.values[line.substr(0, blank)] = line.substr(blank + 1);
    }
  }
  return e;
}

/// Checks every slot 1..200 of `after` against the expectation's layer lines
/// and, for unlisted layers and "=" fields, against the known program. With
/// a round trip, unlisted layers up to `readUpTo` are the file's own values,
/// which the round trip checks.
inline void expectLayers(const LayerProgram& after, const Expectation& e, int readUpTo = 0) {
  auto single = [](const std::string& s) { return std::strtof(s.c_str(), nullptr); };
  for (int k = 1; k <= kMaxLayers; ++k) {
    SCOPED_TRACE("layer " + std::to_string(k));
    if (e.roundtrip && k <= readUpTo && e.layers.count(k) == 0) continue;
    const LayerRecord was = knownLayer(k);
    LayerRecord want = was;
    if (const auto it = e.layers.find(k); it != e.layers.end()) {
      const auto& f = it->second;
      if (f[0] != "=") want.THICK = static_cast<std::int16_t>(std::stoi(f[0]));
      if (f[1] != "=") want.THRESHOLD = static_cast<std::int16_t>(std::stoi(f[1]));
      if (f[2] != "=") want.DENSITY = single(f[2]);
      if (f[3] != "=") want.MATERIAL = f[3];
      if (f[4] != "=") want.ZFACTOR = single(f[4]);
      if (f[5] != "=") want.KGF = single(f[5]);
      if (f[6] != "=") want.STARTED = static_cast<Flag>(std::stoi(f[6]));
    }
    const LayerRecord& got = after.layer(k);
    EXPECT_EQ(got.THICK, want.THICK);
    EXPECT_EQ(got.THRESHOLD, want.THRESHOLD);
    EXPECT_EQ(got.DENSITY, want.DENSITY);
    EXPECT_EQ(got.MATERIAL, want.MATERIAL);
    EXPECT_EQ(got.ZFACTOR, want.ZFACTOR);
    EXPECT_EQ(got.KGF, want.KGF);
    EXPECT_EQ(got.STARTED, want.STARTED);
  }
  EXPECT_EQ(after.layer(0).MATERIAL, knownLayer(0).MATERIAL);
}

/// The data files of a folder of tests/data with the given extension, each
/// with its .expect; fails for a file without one and for an .expect without
/// its file, so that no case is left out.
inline std::vector<std::filesystem::path> goldenCases(const std::string& folder,
                                                      const std::string& extension) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(VZR_SOURCE_DIR) / "tests" / "data" / folder;
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const fs::path p = entry.path();
    if (p.extension() == extension) {
      EXPECT_TRUE(fs::exists(fs::path(p).replace_extension(".expect"))) << p;
      cases.push_back(p);
    } else if (p.extension() == ".expect") {
      EXPECT_TRUE(fs::exists(fs::path(p).replace_extension(extension))) << p;
    } else {
      EXPECT_EQ(p.filename(), "README.md") << "unexpected file " << p;
    }
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

}  // namespace vzr::test
