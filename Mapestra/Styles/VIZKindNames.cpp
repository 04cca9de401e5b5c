/*
 * Turns names into numbers and back by their position in a list that the constructor copies once.
 * The search by name runs from the front, so of two equal names the first gives the kind.
 */
#include "Mapestra/Styles/VIZKindNames.h"

#include "Platform/Core/Values/String.h"

VIZKindNames::VIZKindNames(std::span<const std::string_view> names)
{
    names_.reserve(names.size());
    for (std::string_view name : names)
        names_.push_back(String::withUTF8(name));
}

VIZKindNames::~VIZKindNames() = default;

int32_t VIZKindNames::kindForName(const String& name) const
{
    for (size_t index = 0; index < names_.size(); ++index) {
        if (names_[index]->isEqualToString(&name))
            return static_cast<int32_t>(index);
    }
    return -1;
}

Ref<String> VIZKindNames::nameForKind(int32_t kind) const
{
    if (kind < 0 || static_cast<size_t>(kind) >= names_.size())
        return nullptr;
    return names_[static_cast<size_t>(kind)];
}
