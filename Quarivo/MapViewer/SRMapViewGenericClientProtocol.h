#pragma once

#include "Platform/Core/Runtime/Class.h"

class Array;
class OVEditingContext;

// What a business form controller does with the map windows' selections.
class SRMapViewGenericClientProtocol {
public:
    virtual ~SRMapViewGenericClientProtocol() = default;

    // The objects picked on the map, as object identities.
    virtual void selectObjectsWithObjectIDs(Array* objectIDs) {}
    virtual OVEditingContext* editingContext() { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("selectObjectsWithObjectIDs:", &SRMapViewGenericClientProtocol::selectObjectsWithObjectIDs);
    }
};
