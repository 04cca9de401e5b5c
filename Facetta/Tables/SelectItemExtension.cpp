/*
 * Finds the row of an outline item and selects it, opening collapsed ancestors only when the item
 * has no row yet. The walk up collects the ancestors first, and a second pass expands them
 * downwards.
 */
#include "Facetta/Tables/SelectItemExtension.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Lists/OutlineView.h"

#include <algorithm>
#include <vector>

DEFINE_CATEGORY(OutlineView, SelectItemExtension,
    c.method("expandParentsOfItem:", &expandParentsOfItem);
    c.method("selectItem:", &selectItem););

void expandParentsOfItem(OutlineView& outline, Object* item)
{
    Ref<OutlineView> keep(&outline);
    std::vector<Ref<Object>> ancestors;
    // Runs from the item to the root: for c inside b inside a it collects b, a, and the reverse
    // loop then expands a before b.
    for (Ref<Object> parent = outline.parentForItem(item); parent; parent = outline.parentForItem(parent.get())) {
        // A tree that holds its own ancestor ends the walk.
        if (std::any_of(ancestors.begin(), ancestors.end(), [&](const Ref<Object>& each) { return each.get() == parent.get(); }))
            break;
        ancestors.push_back(parent);
    }
    // A hidden item has no row to expand: the outer ones go first.
    for (auto ancestor = ancestors.rbegin(); ancestor != ancestors.rend(); ++ancestor) {
        // Ancestors expanded before this point stay open.
        if (!outline.isExpandable(ancestor->get()))
            return;
        if (!outline.isItemExpanded(ancestor->get()))
            outline.expandItem(ancestor->get());
    }
}

void selectItem(OutlineView& outline, Object* item)
{
    Ref<OutlineView> keep(&outline);
    long row = outline.rowForItem(item);
    if (row < 0) {
        expandParentsOfItem(outline, item);
        // Expanding changes the rows, so the earlier answer no longer holds.
        row = outline.rowForItem(item);
    }
    if (row >= 0)
        outline.selectRow(row, false);
}
