/*
 * Resolves the pointers to members kept in the layout and menu tables against a given controls
 * object, so that one constant table serves whichever object is passed; an entry bound to another
 * window gives nullptr.
 */
#include "app/layout_element.h"

namespace vzr {
namespace {

// The member `M` of `c` that `member` names, or nullptr when it names
// another or none.
template <class M, class Controls, class Variant>
const auto* memberOf(const Controls& c, const Variant& member) {
  // get_if returns a pointer to the stored pointer to member: one star reads it, the other applies
  // it to `c`.
  const auto* m = std::get_if<M>(&member);
  return m == nullptr ? nullptr : &(c.**m);
}

template <class Array>
const Control* slot(const Array* array, int row) {
  // The row is used unshifted as the index: row 1 reads element 1.
  return array == nullptr ? nullptr : &array->at(static_cast<std::size_t>(row));
}

}  // namespace

const Control* boundControl(const MainControls& c, const LayoutElement& e) {
  if (const Control* single = memberOf<Control MainControls::*>(c, e.member)) return single;
  return slot(memberOf<RowControls MainControls::*>(c, e.member), e.row);
}

const Control* boundControl(const LibraryControls& c, const LayoutElement& e) {
  return slot(memberOf<LibraryRowControls LibraryControls::*>(c, e.member), e.row);
}

const Control* boundControl(const ConfirmationControls& c, const LayoutElement& e) {
  return memberOf<Control ConfirmationControls::*>(c, e.member);
}

// The first match wins; fixed captions share the empty name and row 0, so that pair finds the
// first of them.
const LayoutElement* findIn(std::span<const LayoutElement> layout, std::string_view name, int row) {
  for (const auto& e : layout) {
    if (e.name == name && e.row == row) return &e;
  }
  return nullptr;
}

const MenuItem* boundItem(const MainControls& c, const MenuSpec& item) {
  return memberOf<MenuItem MainControls::*>(c, item.member);
}

const MenuItem* boundItem(const LibraryControls& c, const MenuSpec& item) {
  return memberOf<MenuItem LibraryControls::*>(c, item.member);
}

}  // namespace vzr
