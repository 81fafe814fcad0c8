/*
 * Builds the main window's starting state as a plain value, overriding the defaults of the control
 * structs only where the window needs something else.
 */
#include "window/controls.h"

namespace vzr {

MainControls initialMainControls() {
  MainControls c;
  c.title = "VZR-50";
  c.labtimego.text = "00.00";
  c.Command1.text = "Поехали";
  c.Command1.background = colours::kRowGrey;
  c.gener.text = "       Нет генерации ";
  c.Text13.text = "5";
  c.Text13.background = colours::kWhite;
  c.Text10.background = colours::kWhite;
  c.Combo3.background = colours::kWhite;
  c.Text16.visible = false;
  c.Text16.background = colours::kLiveThickness;
  c.Text17.visible = false;
  c.Text17.background = colours::kWhite;
  c.Text18.visible = false;
  // Rows count from 1, so the unused slot 0 keeps the Control defaults: visible, on the menu
  // colour.
  for (int r = 1; r <= kRowsPerPage; ++r) {
    c.Labeln[r].background = colours::kRowGrey;
    for (RowControls* col : {&c.tabthick, &c.tabporthic, &c.tabp, &c.tabz, &c.tabkgf}) {
      (*col)[r].background = colours::kWhite;
      (*col)[r].visible = false;
    }
    c.Labeln[r].visible = false;
  }
  return c;
}

}  // namespace vzr
