#pragma once

// Adopters register the selectors, which box outlines, cells and objects.
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/OutlineView.h"
#include "Platform/Gui/Lists/TableColumn.h"

// What a bound outline asks the object that shapes its cells and its tree. Every answer has a
// default. A class adopts it by deriving from it next to Object and registering
// `c.adopts<OutlineCellManagerProtocol>()`.
class OutlineCellManagerProtocol {
public:
    virtual ~OutlineCellManagerProtocol() = default;

    // Sets the cell up for the node's object before it is drawn.
    virtual void outlineViewWillDisplayCellForTableColumnObject(OutlineView* outlineView, Cell* cell, TableColumn* column, OVObject* object) {}
    // A number, positive when the object's node may expand; nil leaves it to the binding.
    virtual Ref<Number> outlineViewIsObjectExpandable(OutlineView* outlineView, OVObject* object) { return nullptr; }
    // The nodes to show of the built child nodes of the object; nil shows them all.
    virtual Ref<Array> displayChildrenForObject(Array* children, OVObject* object) { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("outlineView:willDisplayCell:forTableColumn:object:", &OutlineCellManagerProtocol::outlineViewWillDisplayCellForTableColumnObject);
        c.method("outlineView:isObjectExpandable:", &OutlineCellManagerProtocol::outlineViewIsObjectExpandable);
        c.method("displayChildren:forObject:", &OutlineCellManagerProtocol::displayChildrenForObject);
    }
};
