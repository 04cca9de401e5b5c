// Categories, privilege rows and folders of the file depot.

#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVDeleteObjectRule.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

#include <algorithm>
#include <vector>

// The derived keys registered here are computed by the methods of the same names.
// Contacts_FolderPrivilege registers none of its own and builds on Contacts_FilePrivilege.
DEFINE_CLASS(Contacts_FileCategory, OVCustomClassProtocol,
    c.derivedKey("expirationModeString", &Contacts_FileCategory::expirationModeString););
DEFINE_CLASS(Contacts_FilePrivilege, OVCustomClassProtocol,
    c.derivedKey("accesslevelString", &Contacts_FilePrivilege::accesslevelString);
    c.derivedKey("beneficiaryString", &Contacts_FilePrivilege::beneficiaryString););
DEFINE_CLASS(Contacts_FolderPrivilege, Contacts_FilePrivilege);
DEFINE_CLASS(Contacts_FileFolder, OVCustomClassProtocol,
    c.derivedKey("shortDescription", &Contacts_FileFolder::shortDescription););

namespace {

Ref<String> depotTranslation(const char* key) { return SRInfoCenter::infoCenter().translationForKey(String::withUTF8(key).get()); }

// The object a relation leads to, or nil when it is empty or holds something that is not an
// OVObject, so callers need to test for nil only.
Ref<OVObject> depotRelated(OVObject& object, const char* key) { return as<OVObject>(nilForNull(object.valueForKey(*String::withUTF8(key)))); }

} // namespace

Ref<Object> Contacts_FileCategory::expirationModeString(OVObject& category)
{
    auto mode = as<Number>(nilForNull(category.valueForKey(*"expirationMode"_s)));
    // Only mode 1 reads "after modification"; a category without a mode, or with another number,
    // reads "after creation".
    return depotTranslation(mode && mode->intValue() == 1 ? "after modification" : "after creation");
}

Ref<Object> Contacts_FilePrivilege::accesslevelString(OVObject& row)
{
    auto level = as<Number>(nilForNull(row.valueForKey(*"accesslevel"_s)));
    static const char* const names[] = {"Read", "Update", "Delete"};
    // The level is the index into names, so it has to lie between 0 and 2: level 1 gives "Update",
    // while a missing level or 3 gives nil instead of reading past the array.
    if (!level || level->intValue() < 0 || level->intValue() > 2)
        return nullptr;
    return depotTranslation(names[level->intValue()]);
}

Ref<Object> Contacts_FilePrivilege::beneficiaryString(OVObject& row)
{
    // A user takes precedence when the row has a group as well. With neither the answer is nil.
    if (auto user = depotRelated(row, "user"))
        return user->valueForKey(*"username"_s);
    auto group = depotRelated(row, "txgroup");
    return group ? group->valueForKey(*"name"_s) : nullptr;
}

bool Contacts_FilePrivilege::shouldChangeProperty(const String& key, OVObject& row)
{
    // The file is asked with the row's own key, so its answer may depend on which property
    // changes. A row without a file is free to change.
    auto file = depotRelated(row, "backTo_File_filePrivileges");
    return !file || file->shouldChangeProperty(key);
}

void Contacts_FilePrivilege::didChangeProperty(const String& key, OVObject& row)
{
    // The beneficiary's text is derived from these two relations, so a change of either makes the
    // old text stale.
    if (key.isEqualToString(&*"txgroup"_s) || key.isEqualToString(&*"user"_s))
        row.invalidateDerivedPropertyNamed(*"beneficiaryString"_s);
}

Ref<Object> Contacts_FileFolder::shortDescription(OVObject& folder)
{
    // Walked upwards, and stopped at a folder met before: a parent chain made into a ring by
    // hand still describes the folder.
    std::vector<Ref<OVObject>> chain {Ref<OVObject>(&folder)};
    for (auto parent = depotRelated(folder, "backTo_FileFolder_subFolders"); parent;
         parent = depotRelated(*parent, "backTo_FileFolder_subFolders")) {
        if (std::any_of(chain.begin(), chain.end(), [&](const Ref<OVObject>& met) { return met.get() == parent.get(); }))
            break;
        chain.push_back(parent);
    }
    // Starts at the top and works down: the chain Invoices, Sub, Top gives "Top", then "Top -
    // Sub", then "Top - Sub - Invoices". In a ring of A and B, asking A gives "B - A".
    Ref<Object> text = nilForNull(chain.back()->valueForKey(*"name"_s));
    for (auto step = chain.rbegin() + 1; step != chain.rend(); ++step)
        text = String::format("%@ - %@", text.get(), nilForNull((*step)->valueForKey(*"name"_s)).get());
    return text;
}

Ref<Array> Contacts_FileFolder::changePropertyRules()
{
    // Built at the first call and shared by later ones, as the rule depends on no single folder.
    static const Ref<Array> rules = Array::withObjects({OVChangePropertyRule::ruleWithPropertyName(&*"files"_s, nullptr, nullptr, true)});
    return rules;
}

Ref<Array> Contacts_FileFolder::deleteObjectRules()
{
    // The rule tests that "files" is not set, so the folder has to be emptied before it can go.
    // Subfolders are not named in it.
    static const Ref<Array> rules = Array::withObjects({OVDeleteObjectRule::ruleWithIsNotSet(nullptr, Array::withObjects({"files"_s}).get(), false)});
    return rules;
}
