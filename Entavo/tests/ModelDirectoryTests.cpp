/*
 * Checks that a model can be read from a directory with an index.eomodeld and a property list for
 * each entity, written out and read again, and what is kept or lost on the way. The same
 * expectations run on the model from the fixture and on its copy, while another test compares the
 * written bytes with stored golden files. Further tests use broken directories, blocked paths and
 * small models built in memory to pin down which failures give no model, which answer no and which
 * raise. Written models go into temporary folders that remove themselves; the fixtures change just
 * when the golden files are regenerated on request.
 */
#include "Entavo/Model/OVModel.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

Ref<String> fixturePath(const char* name) { return String::withUTF8(std::string(TEST_FIXTURES_DIR) + "/models/" + name); }

Ref<String> stringWithUTF8(const char* text) { return String::withUTF8(text); }

// Lets a nil string be compared and printed like any other instead of being dereferenced. A string
// that really reads (nil) looks the same.
std::string utf8OrNil(const Ref<String>& text) { return text ? text->utf8() : "(nil)"; }

// A private folder removed with the fixture.
class TemporaryFolder {
public:
    TemporaryFolder() : path_(FileManager::defaultManager().createPrivateTemporaryDirectory()) {}
    // Runs also when a failed ASSERT leaves the test early, so the folder goes together with
    // whatever was written into it.
    ~TemporaryFolder() { FileManager::defaultManager().removeItemAtPath(*path_); }
    // Builds a path and creates nothing on disk. The name may have several parts, such as
    // Shop.eomodeld/index.eomodeld.
    Ref<String> operator/(const char* name) const { return path_->stringByAppendingPathComponent(*stringWithUTF8(name)); }

private:
    Ref<String> path_;
};

// ASSERT_TRUE works in functions that return nothing. A failure leaves this helper alone: the
// calling test runs on with the failure recorded.
void writeText(const String& path, const char* text) { ASSERT_TRUE(Data::withString(text)->writeToFile(path, true)); }

// Captures log lines while alive.
class LogPartCapture {
public:
    LogPartCapture()
    {
        // The sink is one for the whole program and holds a pointer to this object. A second
        // capture would take the place of the first, and the end of either leaves no sink, so
        // captures should not overlap.
        setLogSink([this](const String& line) { lines.push_back(line.utf8()); });
    }
    ~LogPartCapture() { setLogSink(nullptr); }
    // Looks for the part within single lines, so text that is spread over two log lines is not
    // found.
    bool contains(const std::string& part) const
    {
        for (const auto& line : lines) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
    std::vector<std::string> lines;
};

Ref<OVEntity> entity(const OVModel& model, const char* name)
{
    // A missing entity is recorded as a failure but does not stop the test, so callers still get
    // nil back.
    auto found = model.entityNamed(*stringWithUTF8(name));
    EXPECT_TRUE(found) << name;
    return found;
}

Ref<OVRelationship> relationship(const OVModel& model, const char* entityName, const char* name)
{
    auto found = entity(model, entityName)->relationshipNamed(*stringWithUTF8(name));
    EXPECT_TRUE(found) << entityName << "." << name;
    return found;
}

// What survives a write and a read: checked on the model read from the fixture and on the one
// read back from its copy.
void expectKeptProperties(const OVModel& model)
{
    auto party = entity(model, "Party");
    auto customer = entity(model, "Customer");
    auto order = entity(model, "Order");
    auto line = entity(model, "OrderLine");

    EXPECT_EQ(utf8OrNil(party->externalName()), "PARTY");
    // Customer is a sub-entity of Party. The check of its orders relationship relies on this, as
    // the join there runs over the id attribute inherited from Party.
    EXPECT_EQ(customer->parentEntity(), party.get());
    EXPECT_EQ(utf8OrNil(customer->primaryKeyAttributeName()), "id");
    // The second of "primaryKeyAttributes" wins over "primaryKeyAttribute".
    EXPECT_EQ(utf8OrNil(order->primaryKeyAttributeName()), "id");
    EXPECT_TRUE(customer->isRoleEntity());
    EXPECT_TRUE(order->isHelpEntity());
    EXPECT_TRUE(line->isViewEntity());
    EXPECT_FALSE(party->isMetaEntity());
    EXPECT_EQ(utf8OrNil(party->careRelationshipName()), "caretaker");
    EXPECT_EQ(utf8OrNil(customer->inverseCareRelationshipName()), "customers");
    ASSERT_TRUE(party->hasUniqueConstraints());
    // The outer list holds the constraints and the inner ones their columns: a single constraint
    // over name and id, in this order. The explicit indexes have the same shape.
    EXPECT_TRUE(party->uniqueConstraints()->isEqual(Array::withObjects({Array::withObjects({stringWithUTF8("name"), stringWithUTF8("id")})}).get()));
    ASSERT_TRUE(party->hasExplicitIndexes());
    EXPECT_TRUE(party->explicitIndexes()->isEqual(Array::withObjects({Array::withObjects({stringWithUTF8("name")})}).get()));

    // The width of 40 appears twice, in the external type and as a number of its own, and both
    // must survive the copy.
    EXPECT_EQ(utf8OrNil(party->attributeNamed(*stringWithUTF8("name"))->externalType()), "VARCHAR(40)");
    EXPECT_EQ(party->attributeNamed(*stringWithUTF8("name"))->width(), 40u);
    EXPECT_TRUE(order->attributeNamed(*stringWithUTF8("customerId"))->isForeignKey());
    EXPECT_FALSE(party->attributeNamed(*stringWithUTF8("displayName"))) << "an attribute without column is not read";
    EXPECT_FALSE(party->attributeNamed(*stringWithUTF8("blank")));

    auto orders = relationship(model, "Customer", "orders");
    // Asserted before the source attribute is read, so a relationship without a join ends the
    // checks here.
    ASSERT_EQ(orders->joins().size(), 1u);
    EXPECT_EQ(orders->destinationEntity(), order.get());
    // Pointers are compared: the source is the very attribute object of Party, not a copy made for
    // Customer.
    EXPECT_EQ(orders->sourceAttribute(), party->attributeNamed(*stringWithUTF8("id"))) << "the join uses the inherited key";
    EXPECT_EQ(orders->deleteRule(), OVRelationship::DeleteRuleCascade);
    EXPECT_EQ(orders->joinSemantic(), OVRelationship::LeftOuterJoin);
    EXPECT_TRUE(orders->isToMany());
    EXPECT_TRUE(orders->ownsDestination());

    auto orderLines = relationship(model, "Order", "lines");
    EXPECT_EQ(orderLines->deleteRule(), OVRelationship::DeleteRuleNullify) << "an unknown rule name keeps the default";
    EXPECT_EQ(orderLines->joinSemantic(), OVRelationship::FullOuterJoin);
    EXPECT_TRUE(orderLines->isMandatory());

    // With this relationship three delete rules are covered: Cascade on Customer.orders, Nullify
    // as the default on Order.lines and Deny here.
    auto flattened = relationship(model, "Customer", "lines");
    EXPECT_TRUE(flattened->isFlattened());
    EXPECT_EQ(flattened->destinationEntity(), line.get());
    EXPECT_EQ(flattened->deleteRule(), OVRelationship::DeleteRuleDeny);
    EXPECT_TRUE(flattened->isHistoryRelationship());
    // This flag holds after both reads, whereas the one the round-trip test sets by hand on
    // Customer.orders does not come back.
    EXPECT_TRUE(flattened->isBackRelationship());

    // Without its join it would be written as a flattened relationship without definition.
    EXPECT_FALSE(entity(model, "Order")->relationshipNamed(*stringWithUTF8("customer"))) << "a relationship whose join cannot be made is not read";
}

TEST(ModelDirectory, ReadsFixtureAndKeepsWhatTheFormatHoldsAcrossAWrite)
{
    // The capture has to be in place before the read, because the line about Order::customer is
    // logged while the model is being loaded.
    LogPartCapture log;
    auto read = OVModel::modelWithPath(*fixturePath("Shop.eomodeld"));
    ASSERT_TRUE(read);
    EXPECT_TRUE(log.contains("Error while creating relationship Order::customer: not read"));
    expectKeptProperties(*read);

    // What only the first read sees.
    auto party = entity(*read, "Party");
    EXPECT_TRUE(party->suppressImportExport());
    EXPECT_TRUE(party->userInfo());
    EXPECT_EQ(utf8OrNil(party->className()), "Party") << "class names are not read";
    EXPECT_FALSE(party->attributeNamed(*stringWithUTF8("name"))->allowsNull());
    EXPECT_TRUE(party->attributeNamed(*stringWithUTF8("nickname"))->allowsNull()) << "only the letter N forbids NULL";
    EXPECT_EQ(party->attributeNamed(*stringWithUTF8("balance"))->width(), 10u);
    // These three values are set by hand so that the copy can show they are not written: after the
    // second read both flags are off and the class name is Party again.
    relationship(*read, "Customer", "orders")->setValidateToManyBackRelationship(true);
    relationship(*read, "Customer", "orders")->setIsBackRelationship(true);
    party->setClassName(stringWithUTF8("PartyObject").get());

    TemporaryFolder folder;
    auto copyPath = folder / "Shop.eomodeld";
    ASSERT_TRUE(read->writeToFile(*copyPath));
    // The index is parsed on its own first, so a writer that puts out something other than a
    // dictionary is noticed before the model reader sees it.
    auto index = PropertyList::propertyListFromData(*Data::withContentsOfFile(*(folder / "Shop.eomodeld/index.eomodeld")));
    ASSERT_TRUE(as<Dictionary>(index));

    auto back = OVModel::modelWithPath(*copyPath);
    ASSERT_TRUE(back);
    // The copy must not lose or gain an entity; the expectations after this look at four of them
    // by name.
    EXPECT_EQ(back->entities().size(), read->entities().size());
    expectKeptProperties(*back);

    auto partyBack = entity(*back, "Party");
    // From here on the checks are the reverse of those on the first read. The flag was on, there
    // was a user info, and name forbade NULL; none of this comes back from the copy.
    EXPECT_FALSE(partyBack->suppressImportExport());
    EXPECT_FALSE(partyBack->userInfo());
    EXPECT_EQ(utf8OrNil(partyBack->className()), "Party");
    EXPECT_TRUE(partyBack->attributeNamed(*stringWithUTF8("name"))->allowsNull());
    // The balance had a width of 10 on the first read, while the name, a text attribute, still has
    // its 40.
    EXPECT_EQ(partyBack->attributeNamed(*stringWithUTF8("balance"))->width(), 0u) << "only text attributes keep their width";
    EXPECT_FALSE(relationship(*back, "Customer", "orders")->isBackRelationship());
    EXPECT_FALSE(relationship(*back, "Customer", "orders")->validateToManyBackRelationship());
}

// The writer's exact bytes for the fixture model. Regenerate deliberately:
// TESSARINE_REGENERATE_GOLDEN=1 bin/EntavoTests --gtest_filter='ModelDirectory.WritesTheGoldenFiles'
TEST(ModelDirectory, WritesTheGoldenFiles)
{
    auto model = OVModel::modelWithPath(*fixturePath("Shop.eomodeld"));
    ASSERT_TRUE(model);
    TemporaryFolder folder;
    auto written = folder / "Shop.eomodeld";
    ASSERT_TRUE(model->writeToFile(*written));
    auto golden = fixturePath("ShopWritten.eomodeld");
    auto& files = FileManager::defaultManager();
    // The variable counts as set with any value, even an empty one. The comparison below then runs
    // against files copied a moment ago and cannot show a difference.
    if (std::getenv("TESSARINE_REGENERATE_GOLDEN")) {
        // The old folder goes first, so a file that is no longer written does not stay behind
        // among the golden ones.
        files.removeItemAtPath(*golden);
        ASSERT_TRUE(files.copyItemAtPath(*written, *golden));
    }
    auto names = files.contentsOfDirectoryAtPath(*written);
    ASSERT_TRUE(names);
    // The loop below walks the written names, so a golden file that is no longer written would be
    // missed there; comparing the two lists catches it.
    EXPECT_TRUE(names->isEqual(files.contentsOfDirectoryAtPath(*golden).get()));
    for (const auto& name : *names) {
        auto fileName = as<String>(name);
        SCOPED_TRACE(fileName->utf8());
        auto expected = files.contentsAtPath(*golden->stringByAppendingPathComponent(*fileName));
        ASSERT_TRUE(expected);
        // Whole contents are compared, so a change in order, spacing or quoting fails just like a
        // changed value.
        EXPECT_TRUE(files.contentsAtPath(*written->stringByAppendingPathComponent(*fileName))->isEqual(expected.get()));
    }
}

TEST(ModelDirectory, KeepsTheModelsAdaptorNameAndDropsTheSessionName)
{
    auto read = OVModel::modelWithPath(*fixturePath("Shop.eomodeld"));
    ASSERT_TRUE(read);
    // The connection dictionary can carry an adaptor name too. The last case of the next test sets
    // the two apart, with SQLite in the index and FrontBase in the dictionary.
    EXPECT_EQ(utf8OrNil(read->adaptorName()), "SQLite") << "the index's adaptor name wins";
    EXPECT_EQ(utf8OrNil(read->database()), "shop");
    EXPECT_FALSE(read->sessionName());

    TemporaryFolder folder;
    auto copyPath = folder / "Shop.eomodeld";
    ASSERT_TRUE(read->writeToFile(*copyPath));
    auto index = as<Dictionary>(PropertyList::propertyListFromData(*Data::withContentsOfFile(*(folder / "Shop.eomodeld/index.eomodeld"))));
    ASSERT_TRUE(index);
    // The dictionary hands out a plain pointer. Wrapping it in a Ref makes the cast return a Ref
    // as well, which is what utf8OrNil takes.
    EXPECT_EQ(utf8OrNil(as<String>(Ref<Object>(index->objectForKey("adaptorName")))), "SQLite");
    EXPECT_EQ(utf8OrNil(as<String>(Ref<Object>(index->objectForKey("EOModelVersion")))), "2.1");
    // Reading the copy needs more than the name in the index: as the cases below show, an adaptor
    // name without a connection dictionary is not taken over.
    EXPECT_EQ(utf8OrNil(OVModel::modelWithPath(*copyPath)->adaptorName()), "SQLite");
}

TEST(ModelDirectory, UnreadableDirectoriesGiveNoModel)
{
    struct Case {
        const char* name;
        // Text of the index file; with nullptr no such file is written.
        const char* index;
        const char* entityFile; // written as "Thing.plist" when given
        bool readable;
        // The adaptor name a readable model must have, where nullptr means none. It is not looked
        // at when the case is unreadable.
        const char* adaptorName;
    };
    // The first five cases give no model: no index, one without content, one that cannot be
    // parsed, an entity without its file, and a super model that does not exist. The last two can
    // be read and differ in whether the adaptor name counts.
    const Case cases[] = {
        {"no index", nullptr, nullptr, false, nullptr},
        {"empty index", "{}", nullptr, false, nullptr},
        {"malformed index", "{ entities = (", nullptr, false, nullptr},
        {"missing entity file", "{entities = ({name = Thing;});}", nullptr, false, nullptr},
        {"missing super model", "{superModel = NoSuchModel; entities = ();}", nullptr, false, nullptr},
        {"adaptor without connection dictionary", "{adaptorName = SQLite; entities = ({name = Thing;});}",
            "{name = Thing; attributes = ({name = id; columnName = ID;});}", true, nullptr},
        {"adaptor with connection dictionary",
            "{adaptorName = SQLite; connectionDictionary = {adaptorName = FrontBase;}; entities = ({name = Thing;});}",
            "{name = Thing;}", true, "SQLite"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryFolder folder;
        auto path = folder / "Case.eomodeld";
        // The directory exists in each case, so the case without an index fails for the missing
        // file and not for a missing folder.
        ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*path, true));
        if (testCase.index)
            writeText(*(folder / "Case.eomodeld/index.eomodeld"), testCase.index);
        if (testCase.entityFile)
            writeText(*(folder / "Case.eomodeld/Thing.plist"), testCase.entityFile);
        // Started after the files are written, so the lines it holds come from reading the model.
        LogPartCapture log;
        auto model = OVModel::modelWithPath(*path);
        EXPECT_EQ(bool(model), testCase.readable);
        // A failed read must also say so in the log. The rest of the loop uses the model and is
        // skipped.
        if (!model) {
            EXPECT_TRUE(log.contains("Model could not be created from file (a)"));
            continue;
        }
        // Both sides go through utf8OrNil, so one line covers both readable cases: (nil) against
        // (nil), and SQLite against SQLite.
        EXPECT_EQ(utf8OrNil(model->adaptorName()), utf8OrNil(testCase.adaptorName ? stringWithUTF8(testCase.adaptorName) : nullptr));
        EXPECT_TRUE(model->entityNamed(*stringWithUTF8("Thing")));
    }
}

TEST(Model, PropertyListEntriesWithoutNameAreSkipped)
{
    // The first entity has no name and is skipped together with its relationship, which leaves
    // one. Thing names a parent that does not exist and is kept without one.
    auto list = PropertyList::propertyListFromString(*stringWithUTF8(
        "{entities = ({relationships = ({name = r; definition = a.b;});}, {name = Thing; parent = Nowhere;});"
        " connectionDictionary = {databaseName = crm;};}"));
    auto model = OVModel::modelWithPropertyList(*as<Dictionary>(list));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->entities().size(), 1u);
    EXPECT_FALSE(model->entityNamed(*stringWithUTF8("Thing"))->parentEntity());
    EXPECT_EQ(utf8OrNil(model->database()), "crm");
}

TEST(ModelDirectory, WritingIntoAFileThatBlocksTheDirectoryAnswersNo)
{
    TemporaryFolder folder;
    auto blocked = folder / "Blocked.eomodeld";
    // A plain file now lies where the model's directory would have to be created.
    writeText(*blocked, "not a folder");
    auto model = make<OVModel>();
    // The error manager is shared by the whole program. It is cleared here so that the message
    // read below comes from this write, and again afterwards so that none is left over.
    SRErrorManager::clear();
    EXPECT_FALSE(model->writeToFile(*blocked));
    EXPECT_NE(SRErrorManager::errorMessage()->utf8().find("/Blocked.eomodeld/index.eomodeld could not be created!"), std::string::npos);
    SRErrorManager::clear();

    auto unreachable = folder / "Blocked.eomodeld/Inner.eomodeld";
    // One level deeper the path runs through a plain file. The write then raises, while the
    // blocked directory itself gave no and an error message.
    EXPECT_THROW(model->writeToFile(*unreachable), InternalInconsistencyException);
}

TEST(ModelDirectory, ObjectStoreModelLoads)
{
    auto model = OVModel::createObjectStoreModel();
    ASSERT_TRUE(model);
    // These names are checked one by one for the meta mark, a primary key and the import and
    // export setting.
    for (const char* name : {"TXObject", "TXClass", "TXProperty", "TXModule", "TXType", "TXRelation", "TXRelationCategory",
             "TXObjectCounting", "TXObjectModification", "TXObjectPrivilege", "TXState", "TXDatabase", "_User_", "TXGroup", "TXGroup_boxes",
             "TXGroup_forms", "TXGroup_users", "TXForm_users", "TXBox_users", "TXLocalizedString"}) {
        auto found = entity(*model, name);
        ASSERT_TRUE(found);
        EXPECT_TRUE(found->isMetaEntity()) << name;
        // Compared in both directions: an entity on the exclusion list must be suppressed, and one
        // that is not on it must not be.
        EXPECT_EQ(found->suppressImportExport(), OVModel::importExportExclusionList().containsObject(stringWithUTF8(name).get())) << name;
        EXPECT_TRUE(found->primaryKeyAttribute()) << name;
    }
    EXPECT_TRUE(entity(*model, "TXRelation")->hasUniqueConstraints());
    EXPECT_TRUE(entity(*model, "TXObjectCounting")->hasUniqueConstraints());
    EXPECT_EQ(entity(*model, "TXClass")->explicitIndexes()->count(), 2u);

    // The keys the framework reads and writes on meta rows.
    struct Key {
        const char* entity;
        const char* name;
        const char* destination; // nullptr: an attribute
    };
    const Key keys[] {
        {"TXObject", "txobjectId", nullptr}, {"TXObject", "classId", nullptr}, {"TXObject", "creation", nullptr},
        {"TXObject", "groupId", nullptr}, {"TXObject", "ownerId", nullptr}, {"TXObject", "privileges", nullptr},
        {"TXObject", "class", "TXClass"}, {"TXObject", "owner", "_User_"}, {"TXObject", "group", "TXGroup"},
        {"TXObject", "sources", "TXRelation"}, {"TXObject", "objectModifications", "TXObjectModification"},
        {"TXObjectModification", "modification", nullptr}, {"TXObjectModification", "modifier", "_User_"},
        {"_User_", "userId", nullptr}, {"_User_", "username", nullptr},
        {"_User_", "backTo_TXGroup_users_txgroup_users", "TXGroup_users"},
        {"TXGroup", "txgroupId", nullptr}, {"TXGroup", "name", nullptr}, {"TXGroup", "txgroup_users", "TXGroup_users"},
        {"TXGroup", "users", "_User_"}, {"TXGroup_users", "default", nullptr}, {"TXGroup_users", "txgroup", "TXGroup"},
        {"TXGroup_users", "_user_", "_User_"}, {"TXState", "key", nullptr}, {"TXState", "numValue", nullptr},
        {"TXDatabase", "identification", nullptr}, {"TXDatabase", "name", nullptr},
        {"TXClass", "txclassId", nullptr}, {"TXClass", "name", nullptr}, {"TXClass", "identification", nullptr},
        {"TXProperty", "txpropertyId", nullptr}, {"TXProperty", "name", nullptr},
        {"TXProperty", "backTo_TXClass_properties", "TXClass"}, {"TXProperty", "backTo_TXModule_properties", "TXModule"},
        {"TXProperty", "type", "TXType"}, {"TXType", "name", nullptr}, {"TXModule", "name", nullptr},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(std::string(key.entity) + "." + key.name);
        // A key without a destination is looked up among the attributes, the others among the
        // relationships, so a key that changed its kind fails too.
        if (!key.destination) {
            EXPECT_TRUE(entity(*model, key.entity)->attributeNamed(*stringWithUTF8(key.name)));
            continue;
        }
        // Both sides come from the same model, so comparing pointers shows that the relationship
        // leads to the registered entity itself.
        EXPECT_EQ(relationship(*model, key.entity, key.name)->destinationEntity(), entity(*model, key.destination).get());
    }
    EXPECT_EQ(utf8OrNil(entity(*model, "TXObject")->primaryKeyAttributeName()), "txobjectId");
    EXPECT_TRUE(relationship(*model, "TXGroup", "users")->isFlattened());
    EXPECT_TRUE(entity(*model, "TXGroup_users")->isHelpEntity());
    EXPECT_EQ(utf8OrNil(entity(*model, "TXGroup_users")->careRelationshipName()), "_user_");

    // The reader only logs a join it cannot make; in the shipped model every join is made.
    for (const auto& found : model->entities()) {
        for (const auto& own : found->relationships()) {
            SCOPED_TRACE(utf8OrNil(found->name()) + "." + utf8OrNil(own->name()));
            EXPECT_TRUE(own->destinationEntity());
            // A flattened relationship may do without joins of its own; any other needs at least
            // one.
            EXPECT_TRUE(own->isFlattened() || !own->joins().empty());
        }
    }

    std::vector<std::string> sorted;
    for (const auto& found : model->sortedEntities())
        sorted.push_back(found->name()->utf8());
    // The list is compared in order and holds just three names, although the model has many more
    // entities. In byte order the capital T comes before the underscore.
    EXPECT_EQ(sorted, (std::vector<std::string>{"TXGroup", "TXRelationCategory", "_User_"}));
    model->removeUserEntities();
    EXPECT_TRUE(model->entityNamed(*stringWithUTF8("TXObject"))) << "meta entities stay";

    auto byName = OVModel::modelWithModelName(*stringWithUTF8("ObjectStore"));
    ASSERT_TRUE(byName);
    EXPECT_FALSE(byName->entityNamed(*stringWithUTF8("TXObject"))->isMetaEntity()) << "only the object-store model marks meta entities";
    EXPECT_FALSE(OVModel::modelWithModelName(*stringWithUTF8("NoSuchModel")));
}

TEST(Model, EntityLookupAndRegistration)
{
    auto model = make<OVModel>();
    // The names are chosen for the search by ending: one entity ends in _Invoice, Invoice2 only
    // looks similar, and two end in _Order.
    for (const char* name : {"CRM_Invoice", "Invoice2", "SDM_Order", "CRM_Order"}) {
        auto added = make<OVEntity>();
        added->setName(stringWithUTF8(name).get());
        model->addEntity(added.get());
        EXPECT_EQ(added->model(), model.get());
    }
    EXPECT_FALSE(model->entityNamed(*stringWithUTF8("Invoice"))) << "a plain lookup never searches";
    // The second argument turns on the search for an entity whose name ends in an underscore and
    // the given text. It answers when exactly one matches.
    EXPECT_EQ(utf8OrNil(model->entityNamed(*stringWithUTF8("Invoice"), true)->name()), "CRM_Invoice");
    EXPECT_FALSE(model->entityNamed(*stringWithUTF8("Order"), true)) << "two entities end in _Order";

    auto duplicate = make<OVEntity>();
    duplicate->setName(stringWithUTF8("CRM_Order").get());
    try {
        model->addEntity(duplicate.get());
        // Reached when addEntity returns normally, which would mean that a second CRM_Order was
        // accepted.
        ADD_FAILURE() << "a taken name must raise";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_NE(exception.reason().utf8().find("entity named CRM_Order"), std::string::npos) << exception.reason().utf8();
    }

    // The reference keeps the entity alive after the model has let go of it, so that its model can
    // still be asked for.
    auto removed = model->entityNamed(*stringWithUTF8("SDM_Order"));
    model->removeEntity(removed.get());
    EXPECT_FALSE(removed->model());
    // With SDM_Order gone a single match is left, so the search that gave nil before now finds
    // CRM_Order.
    EXPECT_EQ(utf8OrNil(model->entityNamed(*stringWithUTF8("Order"), true)->name()), "CRM_Order");
}

TEST(Model, ConnectionDictionaryAndJsonTables)
{
    auto model = make<OVModel>();
    model->setHost(stringWithUTF8("db.local").get(), stringWithUTF8("crm").get(), nullptr, stringWithUTF8("admin").get(), nullptr);
    EXPECT_EQ(utf8OrNil(model->host()), "db.local");
    // The dictionary names neither a database nor a user, but the two are treated differently: the
    // database is removed and the user stays admin.
    model->setValuesFromConnectionDic(*Dictionary::withEntries({{stringWithUTF8("path"), stringWithUTF8("/data")}}));
    EXPECT_FALSE(model->database()) << "a dictionary without databaseName removes it";
    EXPECT_EQ(utf8OrNil(model->username()), "admin");
    model->setUsername(nullptr);
    EXPECT_FALSE(model->username());

    auto parent = make<OVEntity>();
    parent->setName(stringWithUTF8("Party").get());
    auto child = make<OVEntity>();
    child->setName(stringWithUTF8("Customer").get());
    parent->addSubEntity(child.get());
    auto table = Dictionary::withEntries({{stringWithUTF8("name"), stringWithUTF8("fullName")}});
    // The table is stored under the name of the parent entity, and neither entity is added to the
    // model.
    model->setJsonTranslationDic(table.get(), stringWithUTF8("Party").get());
    // Asked with an entity, the model goes up to the parent and finds its table. Asked with the
    // bare name Customer, it looks for that name alone and gives nil.
    EXPECT_EQ(model->jsonTranslationDicForEntity(*child), table);
    EXPECT_FALSE(model->jsonTranslationDicForEntityNamed(*stringWithUTF8("Customer")));

    model->setJsonEntityMap(Dictionary::withEntries({{stringWithUTF8("CRM_Customer"), stringWithUTF8("customer")}}));
    EXPECT_EQ(utf8OrNil(as<String>(Ref<Object>(model->inverseJsonEntityMap()->objectForKey("customer")))), "CRM_Customer");
    // The inverse map has already been asked for once. Setting a new map must change its answer
    // for customer from CRM_Customer to CRM_Party, so an inverse kept from the first map would
    // show here.
    model->setJsonEntityMap(Dictionary::withEntries({{stringWithUTF8("CRM_Party"), stringWithUTF8("customer")}}));
    EXPECT_EQ(utf8OrNil(as<String>(Ref<Object>(model->inverseJsonEntityMap()->objectForKey("customer")))), "CRM_Party");
}

} // namespace
