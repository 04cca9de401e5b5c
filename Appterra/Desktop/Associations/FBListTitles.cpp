#include "Appterra/Desktop/Associations/FBListTitles.h"

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/Object.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"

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
    return title ? title : descriptionOf(&object);
}

void clearListChoice(FBAssociation& association, long chosenItemIndex)
{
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
    if (key && listGroup && chosenItemIndex >= 0 && static_cast<size_t>(chosenItemIndex) < listGroup->numberOfDisplayedObjects())
        association.displayGroupForAspect("selectedObject"_key)->setSelectedObjectValue(nullptr, *key);
}

struct UniqueTitles::Taken {
    std::unordered_set<std::string> titles;
    // Per title asked for, the number of "_" from which the next free variant is searched: many
    // objects of one title cost one look-up each, not one per variant taken before.
    std::unordered_map<std::string, size_t> nextSuffix;
};

UniqueTitles::UniqueTitles() : taken_(std::make_unique<Taken>()) {}
UniqueTitles::~UniqueTitles() = default;

Ref<String> UniqueTitles::take(const String& title)
{
    const std::string base = title.utf8();
    if (taken_->titles.insert(base).second)
        return Ref<String>(const_cast<String*>(&title));
    size_t& suffix = taken_->nextSuffix[base];
    std::string unique;
    do {
        unique = base + std::string(++suffix, '_');
    } while (!taken_->titles.insert(unique).second);
    return String::withUTF8(unique);
}
