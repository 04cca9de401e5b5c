/*
 * Collects the files a user may read, partly by query and partly by a test in memory. The context
 * is first told whom it fetches for, and this is taken back at the end. Owned, unguarded and
 * granted files come straight from fetches; files with privileges are fetched as a whole and their
 * bits tested against the user's groups. All finds go through FoundFiles, which drops repeats and
 * so lets the steps overlap.
 */
#include "TessarineBundle/Contacts/Logic/ContactsFileAccessCheck.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <utility>

namespace {

// Bits of a file's privileges value: 9 is 8 + 1 and sets both, 6 is 4 + 2 and sets neither.
constexpr int othersRead = 1;
constexpr int groupRead = 8;

// Without conditions the second qualifier stands alone, so no nil gets into the array.
Ref<OVQualifier> allOf(OVQualifier* conditions, Ref<OVQualifier> more)
{
    return conditions ? OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({Ref<Object>(conditions), more})) : more;
}

Ref<OVFetchSpecification> filesWhere(Ref<OVQualifier> qualifier)
{
    return OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_File"_s, std::move(qualifier), nullptr);
}

// A user without memberships gets an empty set, and then no file is readable through its group.
Ref<Set> groupsOfUser(OVObject& user)
{
    auto groups = MutableSet::set();
    if (auto* memberships = as<Array>(nilForNull(user.valueForKey(*"backTo_TXGroup_users_txgroup_users"_s).get())))
        for (const Ref<Object>& membership : *memberships)
            if (Ref<Object> group = nilForNull(membership->valueForKey(*"txgroup"_s).get()))
                groups->addObject(group.get());
    return groups;
}

// The files found, each once, in the order found.
struct FoundFiles {
    // The array keeps the order and the set answers quickly whether a file is known; both change
    // only in add and have to stay in step.
    Ref<MutableArray> files = MutableArray::array();
    Ref<MutableSet> seen = MutableSet::set();

    void add(Object* file)
    {
        // Nil is let through to here on purpose: a privilege row may have no file.
        if (file && !seen->containsObject(file)) {
            seen->addObject(file);
            files->addObject(file);
        }
    }
};

// The user's own files, those without privileges, and those a privilege row grants to the user.
void addOwnedUnguardedAndGranted(FoundFiles& found, OVEditingContext& context, Object* userKey, OVQualifier* conditions)
{
    // A file that is the user's own and has no privileges meets both fetches; add keeps it once.
    auto united = OVUnionFetchSpecification::fetchSpecificationWithFetchSpecifications(*Array::withObjects({
        filesWhere(allOf(conditions, OVKeyValueQualifier::qualifierWithKey(*"ownerId"_s, Selector("isEqualTo:"), Ref<Object>(userKey)))),
        filesWhere(allOf(conditions, OVKeyIsNullQualifier::qualifierWithKey(*"privileges"_s))),
    }));
    if (auto files = context.objectsWithFetchSpecification(*united))
        for (const Ref<Object>& file : *files)
            found.add(file.get());
    auto grants = OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_FilePrivilege"_s,
        OVKeyValueQualifier::qualifierWithKey(*"userId"_s, Selector("isEqualTo:"), Ref<Object>(userKey)).get(), nullptr);
    if (auto rows = context.objectsWithFetchSpecification(*grants))
        for (const Ref<Object>& row : *rows)
            found.add(nilForNull(row->valueForKey(*"backTo_File_filePrivileges"_s).get()));
}

} // namespace

Ref<Array> contactsFilesReadableByUser(OVEditingContext& context, OVObject& user, OVQualifier* conditions)
{
    // Leaves before the requesting user is set, so this exit has nothing to undo.
    Ref<Object> userKey = user.primaryKey();
    if (!userKey)
        return Array::array();
    // Has to come before the first fetch, since the context applies its read filter for this user.
    context.setRequestingUser(&user);
    FoundFiles found;
    addOwnedUnguardedAndGranted(found, context, userKey.get(), conditions);
    const Ref<Set> groups = groupsOfUser(user);
    auto guarded = context.objectsWithFetchSpecification(*filesWhere(allOf(conditions, OVKeyIsNotNullQualifier::qualifierWithKey(*"privileges"_s))));
    for (const Ref<Object>& file : guarded ? *guarded : *Array::array()) {
        auto* number = as<Number>(nilForNull(file->valueForKey(*"privileges"_s).get()));
        // A value that is not a number counts as 0, which lets nobody read through the bits.
        const int privileges = number ? number->intValue() : 0;
        Ref<Object> group = nilForNull(file->valueForKey(*"group"_s).get());
        // With 1 the group does not matter. With 8 the file needs a group and the user has to be
        // in it, so a file without a group stays out.
        const bool readable = (privileges & othersRead) || ((privileges & groupRead) && group && groups->containsObject(group.get()));
        if (readable)
            found.add(file.get());
    }
    // Later fetches in this context no longer run as the user; the requesting user is nil
    // afterwards, whatever it was before the call.
    context.setRequestingUser(nullptr);
    return found.files;
}
