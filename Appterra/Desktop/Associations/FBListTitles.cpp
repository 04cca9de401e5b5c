/*
 * Gives list objects their titles, keeps those titles distinct and removes a choice made in a list
 * control. A title comes from the object's value for a key, with the object's description as the
 * fallback. UniqueTitles remembers what it has handed out, so one instance has to serve a whole
 * list.
 */
#include "Appterra/Desktop/Associations/FBListTitles.h"

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/Object.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

Ref<String> listTitleOrNil(Object& object, const String& key)
{
    Ref<Object> value = nilForNull(object.valueForKey(key));
    if (!value)
        return nullptr;
    if (auto* text = as<String>(value.get()))
        return Ref<String>(text);
    return descriptionOf(value.get());
}

Ref<String> titleOfListObject(Object& object, const String& key)
{
    Ref<String> title = listTitleOrNil(object, key);
    // An empty string counts as a title and is returned; only nil leads to the description.
    return title ? title : descriptionOf(&object);
}

void clearListChoice(FBAssociation& association, long chosenItemIndex)
{
    // Switched off before the first change to a group; the guard switches it on again on both ways
    // out.
    association.setEnabled(false);
    ScopeGuard observeAgain([&] { association.setEnabled(true); });
    OVDisplayGroup* listGroup = association.displayGroupForAspect("titles"_key);
    if (listGroup)
        listGroup->clearSelection();
    if (String* key = association.displayGroupKeyForAspect("selectedTitle"_key)) {
        association.displayGroupForAspect("selectedTitle"_key)->setSelectedObjectValue(nullptr, *key);
        return;
    }
    String* key = association.displayGroupKeyForAspect("selectedObject"_key);
    // With five displayed objects, the indexes 0 to 4 clear the object, while 5 and -1 leave it.
    if (key && listGroup && chosenItemIndex >= 0 && static_cast<size_t>(chosenItemIndex) < listGroup->numberOfDisplayedObjects())
        association.displayGroupForAspect("selectedObject"_key)->setSelectedObjectValue(nullptr, *key);
}

// A title is kept as its stem (the title without its trailing "_") and the number of "_" after it,
// so a variant is found and checked without building or hashing the long texts of its
// predecessors.
struct UniqueTitles::Taken {
    std::unordered_map<std::u16string, std::unordered_set<size_t>> underscoreCountsByStem;
    // Per stem and underscore count asked for, the count of the last variant handed out.
    std::unordered_map<std::u16string, std::unordered_map<size_t, size_t>> lastVariantByStem;
};

UniqueTitles::UniqueTitles() : taken_(std::make_unique<Taken>()) {}
// Defined here because destroying the unique_ptr needs the complete Taken type.
UniqueTitles::~UniqueTitles() = default;

Ref<String> UniqueTitles::take(const String& title)
{
    const std::u16string& characters = title.characters();
    // For an empty title or one made only of "_", the search gives npos, and adding 1 wraps to 0:
    // "__" becomes an empty stem with two underscores.
    const size_t stemLength = characters.find_last_not_of(u'_') + 1;
    const size_t underscores = characters.size() - stemLength;
    const std::u16string stem = characters.substr(0, stemLength);
    auto& counts = taken_->underscoreCountsByStem[stem];
    if (counts.insert(underscores).second)
        return Ref<String>(const_cast<String*>(&title));
    size_t& variant = taken_->lastVariantByStem[stem][underscores];
    // Taking "Box" three times gives "Box", then count 1 as "Box_", then count 2 as "Box__". If
    // "Box_" had been taken as a title of its own, count 1 would be occupied and the loop would go
    // on to 2.
    variant = std::max(variant, underscores);
    do {
        ++variant;
    } while (!counts.insert(variant).second);
    std::u16string unique;
    unique.reserve(stem.size() + variant);
    unique.append(stem).append(variant, u'_');
    return String::withCharacters(std::move(unique));
}
