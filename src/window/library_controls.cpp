/*
 * Builds the starting values of the library window and its confirmation window, each independent
 * of the other and of any shared state.
 */
#include "window/library_controls.h"

namespace vzr {

LibraryControls initialLibraryControls() {
  LibraryControls c;
  c.caption = "БИБЛИОТЕКА МАТЕРИАЛОВ";
  for (LibraryRowControls* column : {&c.Labn, &c.LabP, &c.LabZ}) {
    // Walks the whole array, so the unused slot 0 is hidden too.
    for (Control& cell : *column) {
      cell.visible = false;
      cell.background = colours::kSystemWindow;
    }
  }
  c.Image1.tooltip = "показать всю таблицу";
  // A MenuItem starts enabled, so each command must be switched off here.
  for (MenuItem* item : {&c.delmat, &c.insmat, &c.cormat, &c.moveup, &c.movedown})
    item->enabled = false;
  return c;
}

ConfirmationControls initialConfirmationControls() {
  // The window's own visible flag defaults to false, while the controls inside default to visible.
  ConfirmationControls c;
  c.Label1.background = colours::kSystemMenu;
  c.nameCaption.text = "Материал";
  c.densityCaption.text = "Плотность Г/см3";
  c.zCaption.text = "Z Фактор";
  for (Control* box : {&c.nameBox, &c.densityBox, &c.zBox}) box->background = colours::kWhite;
  c.yes.text = "Да";
  c.no.text = "Нет";
  return c;
}

}  // namespace vzr
