/*
 * Checks how rights to an object follow from its owner, its group, its privileges number and the
 * privilege rows attached to it. The first test gives plain dictionaries to the level functions of
 * SRBlobManager; the AccessRights tests ask an editing context about objects built with
 * RightsFixture. privilegeRow serves both: its dictionaries are read directly, or setObjectRows
 * turns them into stored rows linked to the object. Of the matching rows the highest level counts,
 * and for the context 0 grants reading, 1 also updating and 2 also deleting.
 */
#include "Entavo/Blobs/SRBlobManager.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/tests/ObjectTestSupport.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Null.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

Ref<Number> rightsNumber(int value) { return Number::numberWithInt(value); }

// A privilege row naming a user or a group (or both) with a level.
Ref<Dictionary> privilegeRow(Object* user, std::optional<int> userId, std::optional<int> groupId, int level)
{
    // Every key gets an entry, with Null for an absent part. setObjectRows turns that Null back
    // into nil with nilForNull and leaves the field unset.
    auto row = MutableDictionary::dictionary();
    row->setObjectForKey(user ? user : Null::null(), "user");
    // The number is held by a temporary Ref that ends with this statement, so its raw pointer can
    // be passed on here but not kept in a local first.
    row->setObjectForKey(userId ? static_cast<Object*>(rightsNumber(*userId).get()) : Null::null(), "userId");
    row->setObjectForKey(groupId ? static_cast<Object*>(rightsNumber(*groupId).get()) : Null::null(), "txgroupId");
    row->setObjectForKey(rightsNumber(level).get(), "accesslevel");
    return row;
}

// A user row (as key-value object) that belongs to the groups with the identifiers.
Ref<Dictionary> userInGroups(std::initializer_list<int> groupIds)
{
    // Each link leads over txgroup to a dictionary with the txgroupId: {7} gives one link, {} an
    // empty array and so a user in no group.
    auto links = MutableArray::array();
    for (int id : groupIds)
        links->addObject(Dictionary::withEntries({{text("txgroup"), Dictionary::withEntries({{text("txgroupId"), rightsNumber(id)}})}}).get());
    return Dictionary::withEntries({{text("backTo_TXGroup_users_txgroup_users"), links}});
}

} // namespace

TEST(AccessLevel, HighestMatchingRowOrMinusOne)
{
    // The user dictionary has no userId of its own, so a row matches it through its user entry or
    // through group 7, not through the userId 1.
    auto user = userInGroups({7});
    auto other = userInGroups({});
    struct Case {
        const char* title;
        std::vector<Ref<Dictionary>> rows;
        int object, file, folder;
    };
    // The three numbers are the levels for object, file and folder. They differ in one case: a row
    // with both a user and group 7 is passed over for objects and files but gives a folder its
    // level 2. In the last case the own row says -1 and the group row 3, so the result is 3: a
    // no-access row takes away nothing that another row grants.
    const Case cases[] = {
        {"no rows", {}, -1, -1, -1},
        {"own row", {privilegeRow(user.get(), 1, std::nullopt, 1)}, 1, 1, 1},
        {"another user's row", {privilegeRow(other.get(), 2, std::nullopt, 2)}, -1, -1, -1},
        {"group row", {privilegeRow(nullptr, std::nullopt, 7, 2)}, 2, 2, 2},
        {"row of another group", {privilegeRow(nullptr, std::nullopt, 8, 2)}, -1, -1, -1},
        {"group row naming a user counts for folders only", {privilegeRow(other.get(), 2, 7, 2)}, -1, -1, 2},
        {"level 0 grants reading", {privilegeRow(user.get(), 1, std::nullopt, 0)}, 0, 0, 0},
        {"a no-access row stays below reading", {privilegeRow(user.get(), 1, std::nullopt, -1)}, -1, -1, -1},
        {"the highest row wins", {privilegeRow(user.get(), 1, std::nullopt, -1), privilegeRow(nullptr, std::nullopt, 7, 3)}, 3, 3, 3},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.title);
        auto rows = Array::withElements({testCase.rows.begin(), testCase.rows.end()});
        // The same rows stand under all three keys, so a difference in the results comes from the
        // function asked and not from the data.
        auto object = Dictionary::withEntries({{text("objectPrivileges"), rows}, {text("filePrivileges"), rows}, {text("folderPrivileges"), rows}});
        EXPECT_EQ(SRBlobManager::accesslevelForObject(*object, user.get()), testCase.object);
        EXPECT_EQ(SRBlobManager::accesslevelForFile(*object, user.get()), testCase.file);
        EXPECT_EQ(SRBlobManager::accesslevelForFileFolder(*object, user.get()), testCase.folder);
    }
    EXPECT_EQ(SRBlobManager::accesslevelForObject(*Dictionary::dictionary(), user.get()), -1);
}

namespace {

// An object of the common base entity owned by OWNER and shared with the group of MEMBER;
// CLERK is in no group.
struct RightsFixture : ObjectFixture {
    // The group has to exist before insertUser can put MEMBER into it. The object gets no
    // privileges here; a test that needs a value sets it.
    RightsFixture()
    {
        group = insert("TXGroup");
        owner = insertUser("OWNER");
        member = insertUser("MEMBER", group.get());
        clerk = insertUser("CLERK");
        sysadmin = insertUser("SYSADMIN");
        object = insert("Test_Customer");
        object->forceValue(owner.get(), text("owner").get());
        object->forceValue(group.get(), text("group").get());
        // Saved rows fill their relationships (the user's groups) from the context.
        context->saveChanges();
    }

    // An unknown name gives nil, so the caller has to check the result before using it.
    Ref<OVObject> userNamed(const std::string& name) const
    {
        for (const auto& candidate : {owner, member, clerk, sysadmin})
            if (textOfUser(*candidate) == name)
                return candidate;
        return nullptr;
    }

    static std::string textOfUser(OVObject& user) { return as<String>(user.valueForKey(*text("username")))->utf8(); }

    // The object's privilege rows become rows of the object store with the values of the
    // stand-ins (a row naming a user takes its key from the user).
    void setObjectRows(OVObject& target, std::initializer_list<Ref<Dictionary>> standIns)
    {
        // The old rows go first, so that one object can serve a whole table of cases without a row
        // of an earlier case still granting something. An object without rows may answer nil here,
        // which counts as an empty list.
        const auto key = text("objectPrivileges");
        auto old = as<Array>(target.valueForKey(*key));
        for (const auto& row : old ? old->elements() : Array::Elements {})
            target.removeObjectFromBothSidesOfRelationshipWithKeyForce(as<OVObject>(row.get()), *key, true);
        for (const auto& standIn : standIns) {
            if (!standIn)
                continue;
            auto row = insert("TXObjectPrivilege");
            const bool namesUser = nilForNull(standIn->objectForKey("user"));
            for (const char* name : {"user", "userId", "txgroupId", "accesslevel"})
                if (auto* value = nilForNull(standIn->objectForKey(name)); value && !(namesUser && std::string(name) == "userId"))
                    row->forceValue(value, text(name).get());
            target.addObjectToBothSidesOfRelationshipWithKey(row.get(), *key, false, true);
        }
    }

    Ref<OVObject> group, owner, member, clerk, sysadmin, object;
};

} // namespace

TEST(AccessRights, ReadUpdateDeleteByOwnerGroupPrivilegesAndRows)
{
    // All cases share one object. Each pass sets its privileges and replaces its rows before
    // asking for the three rights, so no case depends on the one before.
    RightsFixture fixture;
    enum class Row { None, UserLevel, GroupLevel, GroupLevelNamingUser };
    struct Case {
        // No value is not the same as 0: without privileges CLERK may do everything, with 0 CLERK
        // gets only what a row grants.
        std::optional<int> privileges;
        const char* user;
        Row row;
        int level;
        bool read, update, remove;
    };
    // 8, 16 and 32 let MEMBER read, then also update, then also delete, while 8 and 32 give CLERK,
    // who is outside the group, nothing. 2 and 4 let even CLERK update and delete. OWNER and
    // SYSADMIN may delete with 2, where CLERK may not. Rows add to the privileges: with 8 CLERK
    // cannot read, but a row of level 0 for CLERK changes that.
    const Case cases[] = {
        {std::nullopt, "CLERK", Row::None, 0, true, true, true},
        {8, "MEMBER", Row::None, 0, true, false, false},
        {8, "CLERK", Row::None, 0, false, false, false},
        {8, "CLERK", Row::UserLevel, 0, true, false, false},
        {2, "CLERK", Row::None, 0, true, true, false},
        {2, "OWNER", Row::None, 0, true, true, true},
        {2, "SYSADMIN", Row::None, 0, true, true, true},
        {4, "CLERK", Row::None, 0, true, true, true},
        {16, "MEMBER", Row::None, 0, true, true, false},
        {32, "MEMBER", Row::None, 0, true, true, true},
        {32, "CLERK", Row::None, 0, false, false, false},
        {0, "CLERK", Row::UserLevel, 1, true, true, false},
        {0, "CLERK", Row::UserLevel, 2, true, true, true},
        {0, "CLERK", Row::UserLevel, -1, false, false, false},
        {0, "MEMBER", Row::GroupLevel, 1, true, true, false},
        {0, "MEMBER", Row::GroupLevelNamingUser, 2, false, false, false},
    };
    // The key comes from the saved group, so the group rows name the group MEMBER really belongs
    // to.
    const auto groupId = as<Number>(fixture.group->valueForKey(*text("txgroupId")));
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.user) + " privileges " + (testCase.privileges ? std::to_string(*testCase.privileges) : "none") + " level " + std::to_string(testCase.level));
        auto user = fixture.userNamed(testCase.user);
        ASSERT_TRUE(user);
        fixture.object->forceValue(testCase.privileges ? static_cast<Object*>(rightsNumber(*testCase.privileges).get()) : nullptr, text("privileges").get());
        Ref<Dictionary> row;
        // Row::None leaves row nil. The group row naming a user carries the userId 99 without a
        // user object, and this alone keeps its level 2 from reaching MEMBER.
        if (testCase.row == Row::UserLevel)
            row = privilegeRow(user.get(), 1, std::nullopt, testCase.level);
        else if (testCase.row != Row::None)
            row = privilegeRow(nullptr, testCase.row == Row::GroupLevelNamingUser ? std::optional<int>(99) : std::nullopt, groupId->intValue(), testCase.level);
        fixture.setObjectRows(*fixture.object, {row});
        auto& context = *fixture.context;
        EXPECT_EQ(context.readAccessGranted(*fixture.object, user.get()), testCase.read);
        EXPECT_EQ(context.updateAccessGranted(*fixture.object, user.get()), testCase.update);
        EXPECT_EQ(context.deleteAccessGranted(*fixture.object, user.get()), testCase.remove);
    }
}

TEST(AccessRights, ObjectsOutsideTheCommonBaseEntityAreNotProtected)
{
    RightsFixture fixture;
    fixture.clerk->forceValue(rightsNumber(0).get(), text("privileges").get());
    // CLERK does not belong to the group and may still read it, and deleting is granted even when
    // no user is given.
    EXPECT_TRUE(fixture.context->readAccessGranted(*fixture.group, fixture.clerk.get()));
    EXPECT_TRUE(fixture.context->deleteAccessGranted(*fixture.group, nullptr));
}

TEST(AccessRights, EventsMayBeUpdatedByTheIntimateEmployeesOneLevelDeep)
{
    RightsFixture fixture;
    // The event entity is placed under the common base entity, so events are protected. Both
    // entities join the model before objects are inserted under their names.
    auto event = entityNamed("Contacts_Event", fixture.txObject.get());
    auto employeeEntity = OVEntity::entityWithName(*text("Contacts_Employee"), true);
    fixture.model->addEntity(event.get());
    fixture.model->addEntity(employeeEntity.get());
    auto employeeOf = [&](OVObject& user) {
        auto employee = fixture.insert("Contacts_Employee");
        employee->setIVarObject(&user, *text("user"));
        return employee;
    };
    auto owners = employeeOf(*fixture.owner);
    auto members = employeeOf(*fixture.member);
    auto clerks = employeeOf(*fixture.clerk);
    // The owner counts the member among the intimate employees, the member the clerk.
    members->setIVarObject(Array::withObjects({owners}).get(), *text("backTo_Employee_intimateEmployees"));
    // The chain now runs from owner to member to clerk, so an appointment of OWNER is one step
    // away from MEMBER and two from CLERK.
    clerks->setIVarObject(Array::withObjects({members}).get(), *text("backTo_Employee_intimateEmployees"));
    auto appointment = fixture.insert("Contacts_Event");
    appointment->forceValue(fixture.owner.get(), text("owner").get());
    appointment->forceValue(rightsNumber(0).get(), text("privileges").get());

    auto& context = *fixture.context;
    // With privileges 0 and no rows, the employee link is what lets MEMBER update. Passing false
    // as the last argument switches that grant off, CLERK is one step too far, and deleting is not
    // covered by it.
    EXPECT_TRUE(context.updateAccessGranted(*appointment, fixture.member.get()));
    EXPECT_FALSE(context.updateAccessGranted(*appointment, fixture.member.get(), false));
    EXPECT_FALSE(context.updateAccessGranted(*appointment, fixture.clerk.get()));
    EXPECT_FALSE(context.deleteAccessGranted(*appointment, fixture.member.get()));
}

TEST(UserKinds, FurtherNamesComeFromTheSettings)
{
    auto context = make<OVEditingContext>();
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setObjectForKey(Array::withObjects({text("CHIEF")}).get(), *text("OVSuperUserNames"));
    defaults.setObjectForKey(text("not a list").get(), *text("OVPowerUserNames"));
    // The setting displaces SYSADMIN but not ROOT, which stays a super user beside CHIEF. The text
    // given for the power users is not a list and is passed over, so MANAGER still counts.
    EXPECT_TRUE(context->isSuperUser(*text("CHIEF")));
    EXPECT_TRUE(context->isSuperUser(*text("ROOT")));
    EXPECT_FALSE(context->isSuperUser(*text("SYSADMIN")));
    EXPECT_TRUE(context->isPowerUser(*text("MANAGER")));
    // The defaults outlive this test: left in place, the entries would keep SYSADMIN from being a
    // super user in later tests of the same process. The last check also shows that the context
    // keeps no copy of the names.
    defaults.removeObjectForKey(*text("OVSuperUserNames"));
    defaults.removeObjectForKey(*text("OVPowerUserNames"));
    EXPECT_TRUE(context->isSuperUser(*text("SYSADMIN")));
}

TEST(AccessRights, FilesAndFoldersAskTheirOwnRowsBeforeTheObjectRows)
{
    RightsFixture fixture;
    auto file = entityNamed("Contacts_File", fixture.txObject.get());
    auto folder = entityNamed("Contacts_FileFolder", fixture.txObject.get());
    fixture.model->addEntity(file.get());
    fixture.model->addEntity(folder.get());
    const auto groupId = as<Number>(fixture.group->valueForKey(*text("txgroupId")))->intValue();
    auto& context = *fixture.context;

    auto document = fixture.insert("Contacts_File");
    document->forceValue(rightsNumber(0).get(), text("privileges").get());
    document->setIVarObject(Array::withObjects({privilegeRow(fixture.clerk.get(), 1, std::nullopt, 0)}).get(), *text("filePrivileges"));
    EXPECT_TRUE(context.readAccessGranted(*document, fixture.clerk.get()));
    EXPECT_FALSE(context.updateAccessGranted(*document, fixture.clerk.get()));
    // The object rows still count where the file rows do not grant.
    fixture.setObjectRows(*document, {privilegeRow(fixture.clerk.get(), 1, std::nullopt, 2)});
    // Level 2 from the object row applies although the file row still says 0, so a file row sets
    // no upper limit.
    EXPECT_TRUE(context.deleteAccessGranted(*document, fixture.clerk.get()));

    // A folder's group rows count even when they also name a user.
    auto shelf = fixture.insert("Contacts_FileFolder");
    shelf->forceValue(rightsNumber(0).get(), text("privileges").get());
    // The row names OWNER and the group of MEMBER with level 1, so MEMBER may update but not
    // delete, and CLERK matches neither part.
    shelf->setIVarObject(Array::withObjects({privilegeRow(fixture.owner.get(), 1, groupId, 1)}).get(), *text("folderPrivileges"));
    EXPECT_TRUE(context.updateAccessGranted(*shelf, fixture.member.get()));
    EXPECT_FALSE(context.deleteAccessGranted(*shelf, fixture.member.get()));
    EXPECT_FALSE(context.readAccessGranted(*shelf, fixture.clerk.get()));
}

TEST(AccessRights, NullifyingRemovesFromFiredOrPlainRelationshipsButNotFromRoles)
{
    RightsFixture fixture;
    auto invoice = fixture.insert("Test_Invoice");
    auto& context = *fixture.context;
    EXPECT_TRUE(context.shallRemoveReferencedObject(*invoice, *fixture.object, *text("invoices")));
    fixture.invoice->setIsRoleEntity(true);
    EXPECT_FALSE(context.shallRemoveReferencedObject(*invoice, *fixture.object, *text("invoices")));
    // The value is not used: reading the relationship fires it, and the invoice is then to be
    // removed although its entity is still a role. This has to come after the refusal above, which
    // needs the unread state.
    fixture.object->valueForKey(*text("invoices"));
    EXPECT_TRUE(context.shallRemoveReferencedObject(*invoice, *fixture.object, *text("invoices")));
}
