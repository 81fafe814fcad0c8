#pragma once

#include <string_view>

#include "window/services.h"

namespace vzr {

struct MainContext;

/// Layers a program may hold before insert_layer refuses to add one.
inline constexpr int kInsertLimit = 196;

/// Refusal of an insertion into a program of kInsertLimit layers or more.
inline constexpr std::string_view kProgramFullText =
    "В ПРОГРАММЕ 196 СЛОЕВ: НОВЫЙ СЛОЙ НЕ ВСТАВЛЕН, СЛОЙ НЕ ИЗМЕНЕН";
/// Title of kProgramFullText.
inline constexpr std::string_view kProgramFullTitle = "ПРОГРАММА ЗАПОЛНЕНА";

/// Inserts a layer at CUR_LAYER: layers CUR_LAYER..LAYER_COUNT move one slot
/// down with all their values, and the new layer gets THICK 0, THRESHOLD 0,
/// DENSITY 0, ZFACTOR 1, KGF 100, STARTED clear and nothing reached (its
/// MATERIAL is left for the library window to write). The density cell of
/// row CUR_LAYER gets the tooltip "1" when CUR_LAYER is 1..8; the counts grow
/// by one, the table is refreshed, and the current layer is shown
/// (showCurrentLayer). Refused, with a message and no change, while a run is
/// active and with kInsertLimit layers or more; a current layer beyond one
/// past the end (which no operation leaves) inserts nothing either. True
/// when a layer was inserted: only then may the caller fill it.
bool insert_layer(MainContext& ctx);

/// "Убрать": removes the layer shown in row SELROW of the page on display,
/// which becomes CUR_LAYER; the following layers move up one slot with all
/// their values, the counts drop by one and the table is refreshed. Nothing
/// is removed while CUR_LAYER or that layer lies beyond the end of the
/// program. The current layer is shown (showCurrentLayer) in every case:
/// the one that moved up into its place, none after the last layer. Refused,
/// with a message and no change, while a run is active.
void removeLayer(MainContext& ctx);

/// An item of the "Слой" menu, chosen from the menu bar or from the pop-up
/// over a row label: "Вставить" shows the material library window (nothing
/// is inserted until a material is picked there; refused while a run is
/// active), "Убрать" is removeLayer, "Пустой" does nothing.
void layerMenuChosen(MainContext& ctx, LayerMenuItem item);

}  // namespace vzr
