#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>

class Array;
class OVObject;

// What a shape presentation view asks the object that owns the primitive it draws (a form
// controller of the business bundle), at every drawing. The names are the system's own.
//
// A class adopts it by deriving from it next to Object and registering it with
// `c.adopts<PrimitivePresentationViewDataSourceProocol>()`, so that the same operations answer by
// name.
class PrimitivePresentationViewDataSourceProocol {
public:
    virtual ~PrimitivePresentationViewDataSourceProocol() = default;

    // The primitive to draw: a record with "bezierPaths" and "connectors" (its shape and connector
    // records) and "width" and "height" (its size in grid squares); nil draws none.
    virtual Ref<OVObject> schematicPrimitiveProtocol() { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("schematicPrimitiveProtocol", &PrimitivePresentationViewDataSourceProocol::schematicPrimitiveProtocol);
    }
};

// What a shape design view asks its data source besides the primitive: the kind of record the next
// creation makes and the selection it paints. Adopted with
// `c.adopts<PrimitiveDesignViewDataSourceProocol>()`.
class PrimitiveDesignViewDataSourceProocol : public PrimitivePresentationViewDataSourceProocol {
public:
    // 0 rectangle, 1 oval, 2 polyline, 3 curve, 4 text, 5 connector, 6 torroid; any other value
    // creates nothing.
    virtual int32_t selectedKind() { return 0; }
    // The selected shape and connector records.
    virtual Ref<Array> selectedBezierPaths() { return nullptr; }
    virtual Ref<Array> selectedConnectors() { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        PrimitivePresentationViewDataSourceProocol::registerSelectors(c);
        c.method("selectedKind", &PrimitiveDesignViewDataSourceProocol::selectedKind);
        c.method("selectedBezierPaths", &PrimitiveDesignViewDataSourceProocol::selectedBezierPaths);
        c.method("selectedConnectors", &PrimitiveDesignViewDataSourceProocol::selectedConnectors);
    }
};
