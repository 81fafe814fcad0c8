#pragma once

namespace vzr {

/// What the material library window calls in the main window: one operation
/// for each call between the two windows. The main window implements it.
class MainWindowCalls {
 public:
  virtual ~MainWindowCalls() = default;
  /// insert_layer: a layer with the defaults at CUR_LAYER, the following
  /// layers shifted down; then the current layer is shown. Refused, after
  /// telling the operator, while a run is active and at 196 layers or more.
  /// True when a layer was inserted, which the caller may then fill.
  virtual bool insertLayer() = 0;
  /// SHOWTAB: the refresh of the layer table.
  virtual void showTab() = 0;
  /// showCurrentLayer: Text14 and Text18 (its visibility left as it is)
  /// show the current layer's threshold and material, the plots its lines.
  virtual void showCurrentLayer() = 0;
};

/// What the main window calls in the material library window. The library
/// window implements it.
class LibraryWindowCalls {
 public:
  virtual ~LibraryWindowCalls() = default;
  /// Shows the library window, not modal; the first show creates it, which
  /// loads the library.
  virtual void show() = 0;
};

}  // namespace vzr
