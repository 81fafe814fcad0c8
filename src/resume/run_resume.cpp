/*
 * Turns the state left by the previous program into a question for the operator, and writes such a
 * state back into the layer table and the window. resumeOffer copies the state, drops its run and,
 * for a cut run, looks for a newer thickness among the recovered runs; resumeOfferText words that
 * offer, and restoreRunState puts a state into the program. The first two only read their
 * arguments, while restoreRunState changes the context it is given. Layer numbers count from 1 and
 * the layers vector from 0, hence the k - 1 where the vector is indexed.
 */
#include "resume/run_resume.h"

#include <algorithm>
#include <cstddef>

#include "base/number_text.h"
#include "editor/layer_selection.h"
#include "editor/table_view.h"
#include "files/layer_program_file.h"
#include "runlog/run_log_format.h"
#include "window/main_context.h"

namespace vzr {
namespace {

// The run log the cut run wrote: its name is made from the start, the layer
// and the material, with "-2", "-3", ... where that name was taken.
bool isRunLogOf(const RecoveredRun& r, const CutRun& run, int layer, const std::string& material) {
  if (r.layer != layer) return false;
  const std::string name = runLogFileName(run.startDays, layer, material);
  if (r.runLogFile == name) return true;
  constexpr std::string_view kCsv = ".csv";
  // For a name "a.csv" the prefix is "a-", so "a-2.csv" and "a-13.csv" match, while "a-b.csv"
  // fails the digit test below.
  const std::string copy = name.substr(0, name.size() - kCsv.size()) + "-";
  const std::string_view f = r.runLogFile;
  // The size test demands at least one character between the dash and ".csv". It refuses "a-.csv",
  // whose empty middle would pass the digit test, and it keeps the length given to substr from
  // wrapping below zero.
  if (!f.starts_with(copy) || !f.ends_with(kCsv) || f.size() <= copy.size() + kCsv.size())
    return false;
  const std::string_view n = f.substr(copy.size(), f.size() - copy.size() - kCsv.size());
  return n.find_first_not_of("0123456789") == std::string_view::npos;
}

// Null for a number outside 1 to the count of layers held, so the callers use it as their range
// check as well.
const LayerRecord* layerOf(const RunState& s, int k) {
  if (k < 1 || static_cast<std::size_t>(k) > s.layers.size()) return nullptr;
  return &s.layers[static_cast<std::size_t>(k - 1)];
}

}  // namespace

std::optional<ResumeOffer> resumeOffer(const RunState& last,
                                       const std::vector<RecoveredRun>& recovered) {
  const bool anyStarted = std::any_of(last.layers.begin(), last.layers.end(),
                                      [](const LayerRecord& l) { return l.STARTED != kFalse; });
  if (!anyStarted) return std::nullopt;
  // The offer works on a copy, so the newer thickness set below never reaches `last`. The run is
  // dropped from that copy but still read from `last.run` for its start and its first thickness.
  ResumeOffer offer{last, false, false, 0.0};
  offer.state.run.reset();
  const int k = last.CUR_LAYER;
  if (last.run && layerOf(last, k) != nullptr) {
    LayerRecord& layer = offer.state.layers[static_cast<std::size_t>(k - 1)];
    offer.cut = true;
    // Searched from the back, so of several matching runs the one latest in the list wins. A run
    // without an end thickness is passed over, and with no match the layer keeps the thickness
    // from the state.
    for (auto r = recovered.rbegin(); r != recovered.rend(); ++r) {
      if (!r->endA || !isRunLogOf(*r, *last.run, k, layer.MATERIAL)) continue;
      // The log's last whole second is newer than any state written before it.
      layer.reachedA = *r->endA;
      offer.fromRunLog = true;
      break;
    }
    // A run that began at 500 Å and reached 1200 Å gives 700 Å; one that reads 495 Å at its end
    // gives 0, not -5.
    offer.cutDepositA = std::max(0.0, layer.reachedA - last.run->startA);
  }
  return offer;
}

std::string resumeOfferText(const ResumeOffer& offer) {
  const RunState& s = offer.state;
  const int k = s.CUR_LAYER;
  const LayerRecord* layer = layerOf(s, k);
  // The layer's number and material, after "слой".
  std::string name = integerText(k);
  if (layer != nullptr && !layer->MATERIAL.empty()) name += " («" + layer->MATERIAL + "»)";
  std::string reached;
  if (layer != nullptr) {
    reached = patternText(layer->reachedA, 1, 1) + " Å";
    if (layer->THRESHOLD > 0) reached += " из " + integerText(layer->THRESHOLD) + " Å";
  }

  std::string text;
  if (offer.cut) {
    text = "Программа завершилась во время измерения, не остановив его: слой " + name + " достиг " +
           reached +
           (offer.fromRunLog ? " (по журналу измерений)."
                             : " (по последней записи состояния, сделанной не раньше чем за 10 с "
                               "до завершения).");
  } else if (layer != nullptr && layer->STARTED != kFalse) {
    text = "Слой " + name + " остановлен на толщине " + reached + ".";
  } else {
    text = "Текущий слой " + name + " ещё не начат.";
  }

  // The clamp keeps begin() + count inside the vector, whatever count the state holds.
  const int count = std::clamp<int>(s.LAYER_COUNT, 0, static_cast<int>(s.layers.size()));
  const auto started = std::count_if(s.layers.begin(), s.layers.begin() + count,
                                     [](const LayerRecord& l) { return l.STARTED != kFalse; });
  text += s.source.path.empty() ? "\nПрограмма слоёв набрана не из файла"
                                : "\nПрограмма слоёв из файла «" + s.source.path + "»";
  text += "; начато слоёв: " + integerText(started) + " из " + integerText(count) + ".";
  text +=
      "\n\nПродолжить эту программу? Вернутся таблица, отметки начатых слоёв и достигнутые "
      "толщины, текущим станет слой " +
      integerText(k) +
      "; измерение начнётся кнопкой «Поехали».\n«Нет» — начать, как обычно, с пустой "
      "программы слоёв.";
  return text;
}

void restoreRunState(MainContext& ctx, const RunState& state) {
  ProgramState& s = ctx.s;
  LayerProgram& p = s.program;
  // Only the layers that the state holds are overwritten; table layers after them keep their
  // contents.
  for (std::size_t i = 0; i < state.layers.size() && i < kMaxLayers; ++i)
    p.layer(static_cast<int>(i + 1)) = state.layers[i];
  p.NLAYER = state.NLAYER;
  p.LAYER_COUNT = state.LAYER_COUNT;
  p.CUR_LAYER = state.CUR_LAYER;
  s.programSource = state.source;
  if (!state.source.path.empty()) ctx.c.title = std::string(kLoadedTitlePrefix) + state.source.path;
  const int shown = std::min<int>(static_cast<int>(state.layers.size()), kRowsPerPage);
  for (int k = 1; k <= shown; ++k)
    ctx.c.tabp[static_cast<std::size_t>(k)].tooltip = p.layer(k).MATERIAL;
  // The layer's page, then the layer chosen as the operator chooses it.
  ctx.c.VSK.value = (p.CUR_LAYER - 1) / kRowsPerPage;
  // The page value must be set before this call and before the row is worked out from it. Pages
  // count from 0 and rows from 1: with R rows a page, layer R is row R of page 0, and layer R + 1
  // is row 1 of page 1.
  SHOWTAB(ctx);
  rowLabelPressed(ctx, p.CUR_LAYER - kRowsPerPage * ctx.c.VSK.value, MouseButton::Left);
}

}  // namespace vzr
