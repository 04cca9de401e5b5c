// The form store's privileges: access levels of users for forms, and the users' form lists.

#include "Quarivo/Sessions/QuarivoController.h"

#include "Appterra/Meta/FBMetaRows.h"
#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Sessions/QuarivoStoreRows.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

// User rows by name and form rows by identifier, of the store they were read from.
struct PrivilegeRowCaches {
    // Held weakly so that the cache doesn't keep a store alive. Once the store is gone this reads
    // as nil, and a new store at the same address is not mistaken for it.
    WeakRef<OVEditingContext> store;
    Ref<MutableDictionary> users;
    Ref<MutableDictionary> forms;
};

// One set of caches serves all controllers of the process, which is why it remembers the store it
// belongs to.
PrivilegeRowCaches& privilegeRowCaches()
{
    static PrivilegeRowCaches caches;
    return caches;
}

// The cached rows of the kind, built on first use from all rows of the entity by the key.
MutableDictionary& cachedRows(OVEditingContext& store, Ref<MutableDictionary> PrivilegeRowCaches::*kind, const char* entityName, const char* key)
{
    auto& caches = privilegeRowCaches();
    // Rows belong to their editing context, so a change of store discards both dictionaries, not
    // just the one asked for.
    if (caches.store.get() != &store)
        caches = PrivilegeRowCaches {WeakRef<OVEditingContext>(&store), nullptr, nullptr};
    Ref<MutableDictionary>& rows = caches.*kind;
    // Nil means not read yet, while an empty dictionary means read and nothing found, so an entity
    // without rows is not read again on each lookup. Of rows with equal names the last one read is
    // kept.
    if (!rows) {
        rows = MutableDictionary::dictionary();
        auto all = metaRows(store, entityName, nullptr);
        for (const auto& element : *all) {
            if (auto name = as<String>(rowValue(*static_cast<OVObject*>(element.get()), key)))
                rows->setObjectForKey(element.get(), *name);
        }
    }
    return *rows;
}

// Both conditions reach through the assignment row to its user and form, so the rows of those need
// not be looked up first.
Ref<OVQualifier> assignmentQualifier(const String& identifier, const String& user)
{
    return OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({keyEquals("user.username", user.copy()), keyEquals("form.identifier", identifier.copy())}));
}

} // namespace

// Call this after changes to users or forms: the dictionaries are built once and do not notice
// rows that are added, removed or renamed later.
void QuarivoController::dropPrivilegeRowCaches() { privilegeRowCaches() = PrivilegeRowCaches {}; }

Ref<OVObject> QuarivoController::userWithName(const String& username)
{
    return as<OVObject>(cachedRows(*editingContext(), &PrivilegeRowCaches::users, "_User_", "username").objectForKey(username));
}

Ref<OVObject> QuarivoController::formWithIdentifier(const String& identifier)
{
    return as<OVObject>(cachedRows(*editingContext(), &PrivilegeRowCaches::forms, "_Form_", "identifier").objectForKey(identifier));
}

// Answers 2 at once for a user who has all forms. Otherwise 0 stands both for no assignment and
// for an assignment without a level, so callers cannot tell the two apart.
int32_t QuarivoController::levelForFormWithIdentifier(const String& identifier, const String& user)
{
    if (isAllFormsUser(user))
        return 2;
    auto assignment = lastMetaRow(*editingContext(), "_User_Form_", assignmentQualifier(identifier, user));
    auto level = assignment ? as<Number>(rowValue(*assignment, "accesslevel")) : nullptr;
    endRead();
    return level ? level->intValue() : 0;
}

// Changes the level of an assignment that exists already. When there is none it logs that and
// creates nothing; addFormWithIdentifierToUser makes assignments.
void QuarivoController::setLevel(int32_t level, const String& identifier, const String& user)
{
    changeStore([&] {
        if (auto assignment = lastMetaRow(*editingContext(), "_User_Form_", assignmentQualifier(identifier, user)))
            assignment->takeValueForKey(Number::numberWithInt(level).get(), *"accesslevel"_s);
        else
            SRLog("No form %@ assigned to user %@", &identifier, &user);
        if (!privilegesAreNeverSetForUser(user))
            setPrivilegesForUser(user);
    });
}

void QuarivoController::addFormWithIdentifierToUser(const String& identifier, const String& user)
{
    changeAssignment("_Form_", "forms", identifier, user, true);
}

void QuarivoController::removeFormWithIdentifierFromUser(const String& identifier, const String& user)
{
    changeAssignment("_Form_", "forms", identifier, user, false);
}

// Gives one dictionary per assignment, ordered by user name and then by form identifier, in the
// shape that setPrivilegesList reads.
Ref<Array> QuarivoController::privilegesList()
{
    auto orderings = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"user.username"_s, true), SRSortOrdering::sortOrderingWithKey(*"form.identifier"_s, true)});
    auto list = MutableArray::array();
    auto assignments = sortedArrayUsingSortOrderings(*metaRows(*editingContext(), "_User_Form_", nullptr), orderings.get());
    for (const auto& element : *assignments) {
        auto* assignment = static_cast<OVObject*>(element.get());
        auto entry = MutableDictionary::dictionary();
        for (const auto& [entryKey, rowKey] : {std::pair {"user", "user.username"}, {"identifier", "form.identifier"}, {"accesslevel", "accesslevel"}}) {
            // A missing value leaves its key out. An entry without accesslevel is written back by
            // setPrivilegesList as no level, so a list that is read and stored again keeps that
            // state.
            if (auto value = rowValue(*assignment, rowKey))
                entry->setObjectForKey(value.get(), entryKey);
        }
        list->addObject(entry.get());
    }
    endRead();
    return list;
}

// The assignments are read once and found by user and form: one read for the whole list, however
// many forms and users it holds. An assignment made for an element is found again by a later one
// of the same user and form, so that the last of them decides the level.
size_t QuarivoController::setPrivilegesList(const Array& list)
{
    size_t leftOut = 0;
    size_t created = 0;
    changeStore([&] {
        // Reset inside the body so that the counts start from zero each time it runs.
        leftOut = created = 0;
        const Ref<Array> existing = metaRows(*editingContext(), "_User_Form_", nullptr);
        // The line break keeps the two parts apart: without it, user AB with form C and user A
        // with form BC would share one key.
        auto assignmentKey = [](const String& user, const String& identifier) { return user.utf8() + '\n' + identifier.utf8(); };
        // Holds plain pointers; the rows read from the store are kept alive by the existing array.
        // If two of them share user and form, the later one is kept here and the earlier stays
        // unmatched.
        std::unordered_map<std::string, OVObject*> byUserAndForm;
        for (const auto& element : *existing) {
            auto* row = static_cast<OVObject*>(element.get());
            auto user = rowValue(*row, "user.username");
            auto identifier = rowValue(*row, "form.identifier");
            if (user && identifier)
                byUserAndForm[assignmentKey(*descriptionOf(user.get()), *descriptionOf(identifier.get()))] = row;
        }
        // Collects the rows that some entry names. With rows for U1 and U2 on form F and a list
        // naming only U1 on F, U1's row is kept and U2's is deleted below.
        std::unordered_set<const OVObject*> matched;
        for (const auto& element : list) {
            auto* entry = as<Dictionary>(element.get());
            auto user = descriptionText(entry, "user");
            auto identifier = descriptionText(entry, "identifier");
            // Such an entry is counted and skipped, and the rest of the list is still stored.
            if (!user || !identifier) {
                SRLog("A privilege without user or form is left out: %@", element.get());
                ++leftOut;
                continue;
            }
            auto found = byUserAndForm.find(assignmentKey(*user, *identifier));
            Ref<OVObject> assignment = found != byUserAndForm.end() ? Ref<OVObject>(found->second) : nullptr;
            if (assignment) {
                matched.insert(assignment.get());
            } else {
                // Only a pair without an assignment needs these lookups, and the caches answer
                // them without a read per entry.
                auto userRow = userWithName(*user);
                auto form = formWithIdentifier(*identifier);
                if (!userRow || !form) {
                    SRLog("The privilege of %@ for the form %@ names what the store lacks", user, identifier);
                    ++leftOut;
                    continue;
                }
                assignment = editingContext()->createObjectForEntity(editingContext()->entityNamed(*"_User_Form_"_s, true).get());
                editingContext()->insertObject(*assignment);
                assignment->takeValueForKey(userRow.get(), *"user"_s);
                assignment->takeValueForKey(form.get(), *"form"_s);
                // Registered at once, so a repeated entry changes this row instead of making a
                // second one. For entries with levels 1 and 2 one row is created and ends with
                // level 2.
                byUserAndForm[assignmentKey(*user, *identifier)] = assignment.get();
                ++created;
            }
            auto* level = entry->objectForKey("accesslevel");
            // An entry without a level clears the stored one, which levelForFormWithIdentifier
            // then reports as 0.
            assignment->takeValueForKey(level ? Number::numberWithInt(integerForKey(*entry, *"accesslevel"_s)).get() : nullptr, *"accesslevel"_s);
        }
        auto unmatched = MutableArray::array();
        // Goes over the rows read at the start, so assignments made in this run are not
        // candidates. Rows lacking a user or a form were never put in the map and are deleted too.
        for (const auto& element : *existing)
            if (!matched.contains(static_cast<OVObject*>(element.get())))
                unmatched->addObject(element.get());
        editingContext()->deleteObjects(*unmatched);
        dropPrivilegeRowCaches();
        SRLog("created: %d", int(created));
    });
    // The number of entries skipped for a missing user or form, or for naming one the store lacks;
    // 0 means the whole list was stored.
    return leftOut;
}

void QuarivoController::setPrivilegesForUsers()
{
    changeStore([this] { grantAllPrivilegesToPublic(); });
}

void QuarivoController::setPrivilegesForUser(const String& user)
{
    SRLog("Database privileges of %@ are not set: not supported", &user);
    SRErrorManager::errorIdent(*"PrivilegesNotSupported"_s, Quarivo::projectKey());
}

void QuarivoController::grantAllPrivilegesToPublic()
{
    SRLog("Database privileges of _PUBLIC are not set: not supported");
    SRErrorManager::errorIdent(*"PrivilegesNotSupported"_s, Quarivo::projectKey());
}
