/*
 * Splits the "sortKey" and "valueKey" texts of a level dictionary into components once, then
 * derives relationship and property names from their positions. The free functions use those names
 * to walk from a parent to its sorted links and on to the children. Missing keys become empty
 * component lists, so the accessors answer null for them instead of failing.
 */
#include "Appterra/Desktop/Outlines/FBOutlineLevel.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

namespace {

Ref<Array> keyComponents(const Dictionary& level, const char* name)
{
    auto* key = as<String>(level.objectForKey(name));
    if (!key || key->length() == 0)
        return Array::array();
    return key->componentsSeparatedByString("."_key);
}

// Level flags are texts or numbers.
bool levelFlagIsSet(const Dictionary& level, const char* name)
{
    Object* value = level.objectForKey(name);
    // A text counts by its leading integer, so "1" sets the flag while "0" and "YES" do not. A
    // number is compared as a double, so 0.5 does set it.
    if (auto* text = as<String>(value))
        return text->intValue() > 0;
    if (auto* number = as<Number>(value))
        return number->doubleValue() > 0;
    return false;
}

Ref<String> componentAt(const Array& components, size_t index)
{
    return index < components.count() ? Ref<String>(as<String>(components.objectAtIndex(index))) : nullptr;
}

} // namespace

FBOutlineLevel::FBOutlineLevel(const Dictionary& level)
    : sortComponents_(keyComponents(level, "sortKey"))
    , valueComponents_(keyComponents(level, "valueKey"))
    , targetEditable_(levelFlagIsSet(level, "targetEditable"))
    , targetReceptive_(levelFlagIsSet(level, "targetReceptive"))
{
}

bool FBOutlineLevel::isComplete() const
{
    return !sortComponents_->isEmpty() && !valueComponents_->isEmpty();
}

Ref<String> FBOutlineLevel::sortRelationshipName() const
{
    return componentAt(*sortComponents_, 0);
}

Ref<String> FBOutlineLevel::sortProperty() const
{
    // Takes the last component: "links.position" gives position, and a lone "links" gives null
    // because that component is already the relationship.
    return sortComponents_->count() >= 2 ? componentAt(*sortComponents_, sortComponents_->count() - 1) : nullptr;
}

Ref<String> FBOutlineLevel::extendingRelationshipName() const
{
    // Differs from childKey in longer paths: "target.name" gives target in both, while
    // "target.owner.name" gives target only there and null here.
    return valueComponents_->count() == 2 ? componentAt(*valueComponents_, 0) : nullptr;
}

Ref<String> FBOutlineLevel::childKey() const
{
    return valueComponents_->count() > 1 ? componentAt(*valueComponents_, 0) : nullptr;
}

Ref<String> FBOutlineLevel::valueRelationshipKey() const
{
    if (!isComplete())
        return nullptr;
    Ref<String> childKeyName = childKey();
    Ref<String> relationship = sortRelationshipName();
    // With "links.position" and "target.name" the path is "links.target"; with a valueKey of just
    // "name" it is "links".
    return childKeyName ? String::format("%@.%@", relationship, childKeyName) : relationship;
}

Ref<String> FBOutlineLevel::shownKey() const
{
    // For an empty list count() - 1 wraps to the largest size_t, which the range check in
    // componentAt turns into null.
    return componentAt(*valueComponents_, valueComponents_->count() - 1);
}

Ref<Array> sortedLinksOf(OVObject& parent, const FBOutlineLevel& level)
{
    Ref<String> relationship = level.sortRelationshipName();
    Ref<Array> links = relationship ? as<Array>(nilForNull(parent.valueForKey(*relationship))) : nullptr;
    if (!links)
        return Array::array();
    Ref<String> property = level.sortProperty();
    // Without a sort property the links stay in the relationship's own order.
    if (!property)
        return links;
    return sortedArrayUsingSortOrderings(*links, Array::withObjects({SRSortOrdering::sortOrderingWithKey(*property, true)}).get());
}

Ref<Array> childObjectsOf(OVObject& parent, const FBOutlineLevel& level)
{
    Ref<Array> links = sortedLinksOf(parent, level);
    Ref<String> childKeyName = level.childKey();
    Array::Elements children;
    for (const Ref<Object>& link : *links) {
        // Without a child key the link is itself the child. Whatever is not an OVObject is
        // dropped, so the result can be shorter than the list of links and its indexes need not
        // match.
        Ref<Object> child = childKeyName ? nilForNull(link->valueForKey(*childKeyName)) : link;
        if (as<OVObject>(child.get()))
            children.push_back(child);
    }
    return Array::withElements(std::move(children));
}
