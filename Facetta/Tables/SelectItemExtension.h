#pragma once

// Selecting an item of any outline, also one hidden below collapsed items, as the form engine does
// when it shows an object it was asked for.

class Object;
class OutlineView;

// Expands the item's ancestors, outermost first, so that the item gets a row; stops at an
// ancestor that cannot be expanded (the delegate may refuse).
void expandParentsOfItem(OutlineView& outline, Object* item);
// Selects exactly the item's row, expanding its ancestors first when it has none; an item the tree
// does not hold leaves the selection as it was.
void selectItem(OutlineView& outline, Object* item);
