#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class String;

// A numbering by names, as way kinds and node kinds are: the kind is the index of its name.
class VIZKindNames {
public:
    explicit VIZKindNames(std::span<const std::string_view> names);
    ~VIZKindNames();

    // -1 for a name not in the list.
    int32_t kindForName(const String& name) const;
    // Nil outside the list.
    Ref<String> nameForKind(int32_t kind) const;

private:
    std::vector<Ref<String>> names_;
};
