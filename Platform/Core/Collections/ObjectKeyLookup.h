#pragma once

#include "Platform/Core/Runtime/Object.h"

// Hash and equality by value for the indexes of dictionaries and sets. They also take plain
// pointers, so that a lookup neither retains nor releases the object looked for.
struct ObjectKeyHash {
    using is_transparent = void;
    size_t operator()(const Object* object) const { return object ? object->hash() : 0; }
    size_t operator()(const Ref<Object>& object) const { return (*this)(object.get()); }
};

struct ObjectKeyEqual {
    using is_transparent = void;
    bool operator()(const Ref<Object>& left, const Ref<Object>& right) const { return isEqual(left.get(), right.get()); }
    bool operator()(const Ref<Object>& left, const Object* right) const { return isEqual(left.get(), right); }
    bool operator()(const Object* left, const Ref<Object>& right) const { return isEqual(left, right.get()); }
};
