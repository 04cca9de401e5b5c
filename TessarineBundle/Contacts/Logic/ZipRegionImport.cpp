/*
 * Assigns zip code positions to regions from lines of two tab-separated fields. importText checks
 * the text and both display groups, then sends each line through two MatchedObjects, one for the
 * zip codes and one for the region names, and sets the region on the position. Each MatchedObjects
 * remembers what it found or made for a text, so repeated texts lead to the same object. New
 * objects enter the editing context at once but reach the display groups only after the last line.
 */
#include "TessarineBundle/Contacts/Logic/ZipRegionImport.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/ContactsImportFile.h"
#include "TessarineBundle/Contacts/Logic/Contacts_ZipRegionPosition.h"

#include <functional>
#include <map>
#include <string>

namespace {

// The objects of one display group by the text of one key: those this import made, the group's
// displayed ones (the last of equal texts), the stored ones, else a new one in the group.
class MatchedObjects {
public:
    using StoredLookup = std::function<Ref<OVObject>(const String& text, OVEditingContext& context)>;

    // The stored lookup is passed in because the two uses differ: positions are found by zip code,
    // regions by name. The key serves both to compare displayed objects and to fill in new ones.
    MatchedObjects(OVDisplayGroup& group, const char* key, StoredLookup stored)
        : group_(group), key_(String::withUTF8(key)), stored_(std::move(stored))
    {
    }

    // Tries the sources from the cheapest on and stops at the first hit. The group's data source
    // and its editing context are used unchecked, so canInsertInto must have approved the group
    // first.
    Ref<OVObject> objectFor(const String& text)
    {
        // This is a reference into the map, so every assignment to known below also stores the
        // result for later lines. A text seen for the first time starts with a null entry, and if
        // nothing can be made it stays null and the next such line tries again.
        auto& known = known_[text.utf8()];
        if (!known)
            known = displayed(text);
        if (!known)
            known = stored_(text, *group_.dataSource()->editingContext());
        if (!known && (known = group_.dataSource()->createObject())) {
            group_.dataSource()->editingContext()->insertObject(*known);
            // Gives the new object the text it was looked up by; without this it would be shown
            // and stored with no zip code or name.
            known->takeValueForKey(const_cast<String*>(&text), key_.get());
            made_->addObject(known.get());
        }
        return known;
    }

    // Shows the objects made, once all lines are read: one insertion per line would rebuild the
    // group's list every time.
    void showMade() { group_.insertObjects(*made_, false); }

private:
    Ref<OVObject> displayed(const String& text) const
    {
        // The loop runs to the end without stopping at a match, which is what makes the last of
        // several equal objects win.
        OVObject* last = nullptr;
        for (const auto& object : group_.displayedObjects().elements())
            if (auto value = object->valueForKey(*key_); value && value->isEqual(&text))
                last = as<OVObject>(object.get());
        return Ref<OVObject>(last);
    }

    OVDisplayGroup& group_;
    Ref<String> key_;
    StoredLookup stored_;
    // Also covers the objects just made: they are not yet among the displayed ones while lines are
    // being read, so without this map a repeated text would make a second object.
    std::map<std::string, Ref<OVObject>> known_;
    Ref<MutableArray> made_ = MutableArray::array();
};

Ref<OVObject> storedRegionNamed(const String& name, OVEditingContext& context)
{
    auto sameName = OVKeyValueQualifier::qualifierWithKey(*"name"_s, Selector("isEqualTo:"), Ref<Object>(const_cast<String*>(&name)));
    auto found = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_ZipRegion"_s, sameName, nullptr));
    return found->count() > 0 ? Ref<OVObject>(as<OVObject>(found->lastObject())) : nullptr;
}

// Checks in this order because each step uses the one before: the data source, its editing
// context, then the privilege to insert.
bool canInsertInto(OVDisplayGroup& group)
{
    return group.dataSource() && group.dataSource()->editingContext() && group.checkInsertPrivilege();
}

} // namespace

ZipRegionImport ZipRegionImport::importFile(const String& path, OVDisplayGroup& regions, OVDisplayGroup& positions)
{
    return ContactsImportFile::importFile<ZipRegionImport>(path, [&](std::string_view text) { return importText(text, regions, positions); });
}

ZipRegionImport ZipRegionImport::importText(std::string_view text, OVDisplayGroup& regions, OVDisplayGroup& positions)
{
    ZipRegionImport result;
    if (!ContactsImportFile::takeUTF8Text(text)) {
        result.refusal = String::withUTF8("the file is no UTF-8 text");
        return result;
    }
    // Both groups must qualify before the first line is read, since either may need a new object;
    // a refusal here leaves both unchanged.
    if (!canInsertInto(regions) || !canInsertInto(positions)) {
        result.refusal = String::withUTF8("no zip regions may be made here");
        return result;
    }
    MatchedObjects zips(positions, "zip", [](const String& zip, OVEditingContext& context) {
        return Contacts_ZipRegionPosition::zipRegionPositionForZip(&zip, context);
    });
    MatchedObjects regionsByName(regions, "name", storedRegionNamed);
    for (std::string_view line : ContactsImportFile::lines(text)) {
        auto fields = ContactsImportFile::tabFields(line);
        if (fields.size() != 2 || fields[0].empty() || fields[1].empty())
            continue;
        auto position = zips.objectFor(*String::withUTF8(fields[0]));
        auto region = regionsByName.objectFor(*String::withUTF8(fields[1]));
        // Counts a line only when the position accepted the region. With the lines "10115, North"
        // and "10115, South" the same position is set twice and ends in South, while assigned is
        // 2: it counts lines, not zip codes.
        if (position && region && position->takeValueForKey(region.get(), &*"backTo_ZipRegion_positions"_s))
            ++result.assigned;
    }
    regionsByName.showMade();
    zips.showMade();
    return result;
}
