#pragma once

#include "Mapestra/Geometry/VIZBounds.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>
#include <vector>

class VIZNode;
class Waybase;

// Ways that meet end to start, joined so that they export and draw as one way: the last node of
// each way is the first node of the next. A chain answers the node list, the end nodes, the kind
// and the rectangle of its ways; every other key is answered by its last way.
class VIZChain : public Object {
    OBJECT_CLASS(VIZChain)
public:
    VIZChain() = default;
    static Ref<VIZChain> chainWithOneWay(Waybase& first, Waybase& second);

    void appendWay(Waybase& way);
    void insertWay(Waybase& way);
    void appendChain(const VIZChain& chain);
    void insertChain(const VIZChain& chain);

    const Array& ways() const noexcept { return *ways_; }
    size_t numberOfWays() const noexcept { return ways_->count(); }
    VIZNode* firstNode() const;
    VIZNode* lastNode() const;
    // The kind byte of the last way (255 for an empty chain).
    uint8_t kind() const;
    // The nodes of all ways with each joint once.
    std::vector<VIZNode*> nodesArray() const;
    void determineRectFromNodesArray();
    const VIZBounds& rect() const noexcept { return rect_; }

    Ref<String> description() const override;

    // The first and last node of a way or a chain; nullptr for anything else.
    static VIZNode* firstNodeOf(Object* element);
    static VIZNode* lastNodeOf(Object* element);

protected:
    // "commaSeparatedNodes" and "commaSeparatedNodes_thinned": the ways' lists joined with each
    // joint once; any other key: the last way's value.
    Ref<Object> ownValueForKey(const String& key) override;

private:
    Ref<MutableArray> ways_ = MutableArray::array();
    VIZBounds rect_ {1000, 1000, -1000, -1000};
};
