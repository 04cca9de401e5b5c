#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class String;

// What the tab view inspector asks the form controller of the form it edits: the stored reusable
// boxes that a page may show for an entity. A class adopts it by deriving from it next to Object
// and registering `c.adopts<TabViewElementInspectorBoxesProtocol>()`.
class TabViewElementInspectorBoxesProtocol {
public:
    virtual ~TabViewElementInspectorBoxesProtocol() = default;

    // The boxes (form descriptions) anchored on the entity or on one of its parent entities,
    // sorted by name; empty when there are none.
    virtual Ref<Array> availableBoxesForEntityName(const String* entityName) { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("availableBoxesForEntityName:", &TabViewElementInspectorBoxesProtocol::availableBoxesForEntityName);
    }
};
