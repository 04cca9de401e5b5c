/*
 * Tests the conversion of class models into entity models, mostly on the Company.obmodel fixture.
 * The helpers at the top write a converted model as sorted text, so whole results can be compared
 * with a checked-in file or with each other. The other tests look up single entities, attributes
 * and relationships by name to pin down one conversion rule at a time. ConvertedFixture loads and
 * converts in its constructor; a test has to assert that its model exists before calling entity(),
 * which dereferences it.
 */
#include "Baserik/tests/LogCapture.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Model/OVAction.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVValue.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Objekto/Converter/OVDatabaseChannelObjektoExtension.h"
#include "Objekto/tests/ClassModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A missing string shows as "-" and an empty one as nothing, so the two stay distinguishable in a
// dump.
std::string textOf(const String* value) { return value ? value->utf8() : "-"; }

const char* flag(bool value) { return value ? "Y" : "N"; }

// The list comes in by value, so the sort rearranges a copy and not the caller's list. Sorting
// makes the dump independent of the order in which the converter adds things. Elements with equal
// names have no guaranteed order among themselves.
template <class List>
List sortedByName(List list)
{
    std::sort(list.begin(), list.end(), [](const auto& left, const auto& right) {
        return textOf(left->name().get()) < textOf(right->name().get());
    });
    return list;
}

// Keeps the order of the array, unlike the sorted lists, so a changed column order in a constraint
// shows up as a difference. Null gives an empty string.
std::string joined(const Array* names)
{
    return names ? names->componentsJoinedByString(*text(", "))->utf8() : "";
}

void dumpStoredMessage(std::ostream& out, const char* kind, const OVStoredMessage& message)
{
    out << "  " << kind << ' ' << textOf(message.name().get()) << ": " << textOf(message.selector().get());
    // Three slots are enough for a selector such as takeValue:forKey:validFrom:. The index is
    // printed with each argument, so a gap stays visible; an argument at index 3 or above would
    // not reach the dump.
    for (size_t index = 0; index < 3; ++index)
        if (auto argument = message.argumentAtIndex(static_cast<int>(index)))
            out << " [" << index << "] " << textOf(as<String>(argument).get());
    out << '\n';
}

// Writes one header line and then indented lines for the parts. Any change to this layout makes
// the checked-in dump stale, so it has to be regenerated along with the change.
void dumpEntity(std::ostream& out, OVEntity& entity)
{
    out << "entity " << textOf(entity.name().get()) << " table " << textOf(entity.externalName().get())
        << " key " << textOf(entity.primaryKeyAttributeName().get())
        << " parent " << (entity.parentEntity() ? textOf(entity.parentEntity()->name().get()) : "-")
        << " help " << flag(entity.isHelpEntity()) << " role " << flag(entity.isRoleEntity())
        << " care " << textOf(entity.careRelationshipName().get()) << '\n';
    for (const auto& attribute : sortedByName(entity.attributes()))
        out << "  attribute " << textOf(attribute->name().get()) << " column " << textOf(attribute->columnName().get())
            << ' ' << textOf(attribute->externalType().get()) << ' ' << textOf(attribute->valueClassName().get())
            << " width " << attribute->width() << " null " << flag(attribute->allowsNull())
            << " foreign " << flag(attribute->isForeignKey()) << '\n';
    for (const auto& relationship : sortedByName(entity.relationships())) {
        out << "  relationship " << textOf(relationship->name().get()) << " -> "
            << (relationship->destinationEntity() ? textOf(relationship->destinationEntity()->name().get()) : "-")
            << " many " << flag(relationship->isToMany()) << " mandatory " << flag(relationship->isMandatory())
            << " delete " << relationship->deleteRule() << " owns " << flag(relationship->ownsDestination())
            << " back " << flag(relationship->isBackRelationship()) << " history " << flag(relationship->isHistoryRelationship())
            << " validateBack " << flag(relationship->validateToManyBackRelationship());
        // Joins are written in their stored order as source=destination, so a swapped direction or
        // a new order changes the text.
        for (const auto& join : relationship->joins())
            out << " join " << textOf(join->sourceAttribute()->name().get()) << '=' << textOf(join->destinationAttribute()->name().get());
        if (relationship->isFlattened())
            out << " definition " << textOf(relationship->definition().get()) << " via "
                << textOf(relationship->toHelpRelationshipName().get());
        // Tests whether a number is set, not its value: an explicit 0 is still printed, while an
        // unset one leaves no trace.
        if (relationship->numberOfFaultsToFire())
            out << " faults " << relationship->numberOfFaultsToFire()->intValue();
        out << '\n';
    }
    // The check comes first because the constraint list is dereferenced in the loop header.
    if (entity.hasUniqueConstraints())
        for (const auto& group : *entity.uniqueConstraints())
            out << "  unique " << joined(as<Array>(group.get())) << '\n';
    // A null and an empty key list look the same in the dump: neither writes a line.
    if (entity.faultingKeys() && !entity.faultingKeys()->isEmpty())
        out << "  faulting " << joined(entity.faultingKeys().get()) << '\n';
    for (const auto& action : sortedByName(entity.actions()))
        dumpStoredMessage(out, "action", *action);
    for (const auto& value : sortedByName(entity.values()))
        dumpStoredMessage(out, "value", *value);
}

// The object model as text: meta entities by name only, the others in full, each sorted by name.
std::string dump(OVModel& model)
{
    std::ostringstream out;
    for (const auto& entity : sortedByName(model.entities())) {
        // Changes inside these entities do not alter the dump;
        // TheMetaEntitiesHoldTheKeysOfTheMetaController checks their contents instead.
        if (entity->isMetaEntity())
            out << "meta " << textOf(entity->name().get()) << '\n';
        else
            dumpEntity(out, *entity);
    }
    return out.str();
}

// A file that cannot be opened gives an empty string, so a missing golden file appears as a failed
// comparison against nothing.
std::string fileContents(const String& path)
{
    std::ifstream file(path.utf8());
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// If the fixture cannot be loaded, no conversion is tried and both references stay null. Tests
// therefore begin with ASSERT_TRUE on the model.
struct ConvertedFixture {
    ConvertedFixture()
    {
        obmodel = fixtureClassModel("Company.obmodel");
        if (obmodel)
            model = OBModelConverter::fbmodelForOBModel(*obmodel);
    }

    // Throws instead of returning null, so callers can chain calls on the result; GoogleTest
    // reports the exception as a failure of that test. Use the reference only while the fixture is
    // alive, since the fixture holds the model.
    OVEntity& entity(const char* name) const
    {
        auto found = model->entityNamed(*text(name));
        if (!found)
            throw std::runtime_error(std::string("no entity ") + name);
        return *found;
    }

    // Declared first so that it is constructed before the model is loaded and converted in the
    // constructor body. LogsWhatItLeavesOut depends on this to find messages written during the
    // conversion.
    LogCapture log;
    Ref<OBModel> obmodel;
    Ref<OVModel> model;
};

} // namespace

// The converted fixture model, compared with the checked-in dump. Regenerate deliberately:
// TESSARINE_REGENERATE_GOLDEN=1 bin/ObjektoTests --gtest_filter='ModelConverter.ConvertsTheFixtureModelAsTheGoldenDumpSays'
TEST(ModelConverter, ConvertsTheFixtureModelAsTheGoldenDumpSays)
{
    ConvertedFixture fixture;
    ASSERT_TRUE(fixture.model);
    const std::string converted = dump(*fixture.model);
    auto golden = fixturePath("Company.dump");
    // The variable only has to be set; its value is not looked at. The temporary stream is closed
    // at the end of the statement, so the comparison below reads the complete new text, and a run
    // that regenerates the file compares the dump with itself.
    if (std::getenv("TESSARINE_REGENERATE_GOLDEN"))
        std::ofstream(golden->utf8()) << converted;
    EXPECT_EQ(converted, fileContents(*golden));
}

TEST(ModelConverter, ConvertingTwiceGivesTheSameModel)
{
    ConvertedFixture fixture;
    ASSERT_TRUE(fixture.model);
    // One converter is used twice on purpose: anything it kept from the first run would show in
    // the second dump. The last comparison also ties the static fbmodelForOBModel to a conversion
    // with meta entities.
    auto converter = make<OBModelConverter>(fixture.obmodel.get());
    auto first = converter->fbmodelIncludingMeta(true);
    auto second = converter->fbmodelIncludingMeta(true);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second) << "every conversion builds a model of its own";
    EXPECT_EQ(dump(*first), dump(*second));
    EXPECT_EQ(dump(*first), dump(*fixture.model));
}

TEST(ModelConverter, NamesKeysRelationshipsAndActionsAfterTheClassModel)
{
    ConvertedFixture fixture;
    ASSERT_TRUE(fixture.model);
    auto& person = fixture.entity("Person");
    // The reference customer becomes two things: the attribute customerId, with the upper-case
    // column CUSTOMERID, and a to-one relationship called customer.
    auto customerId = person.attributeNamed(*text("customerId"));
    ASSERT_TRUE(customerId);
    EXPECT_EQ(customerId->columnName()->utf8(), "CUSTOMERID");
    EXPECT_FALSE(customerId->allowsNull()) << "a reference keeps its null flag";
    auto customer = person.relationshipNamed(*text("customer"));
    ASSERT_TRUE(customer);
    EXPECT_FALSE(customer->isToMany());
    // Compares addresses, so the relationship must lead to the very entity held by this model, not
    // to another one of the same name.
    EXPECT_EQ(customer->destinationEntity(), &fixture.entity("Company"));

    // A subclass uses the key of its parent: the key of Employee is personId, not employeeId.
    auto& employee = fixture.entity("Employee");
    EXPECT_EQ(employee.primaryKeyAttributeName()->utf8(), "personId");
    EXPECT_EQ(employee.parentEntity(), &person);
    EXPECT_TRUE(person.actionNamed(*text("becomeEmployee")));

    // The help entity is named after the class and its attribute: Person and friends give
    // Person_friends.
    auto& friends = fixture.entity("Person_friends");
    EXPECT_TRUE(friends.isHelpEntity());
    EXPECT_TRUE(friends.relationshipNamed(*text("person_back"))) << "a relation of a class with itself";
    EXPECT_TRUE(friends.hasUniqueConstraints());

    // A history gets an entity of its own whose rows hold a value with its validity period. The
    // owner reaches them through the attribute name plus History, here priceHistory.
    auto& prices = fixture.entity("Person_price");
    for (const char* name : {"validation", "expiration", "value"})
        EXPECT_TRUE(prices.attributeNamed(*text(name))) << name;
    EXPECT_TRUE(person.relationshipNamed(*text("priceHistory")));
    // The action carries the name of a specific setter, but its selector is the general one that
    // takes the key as an argument.
    auto setPrice = person.actionNamed(*text("setPrice:validFrom:"));
    ASSERT_TRUE(setPrice);
    EXPECT_EQ(setPrice->selector()->utf8(), "takeValue:forKey:validFrom:");

    // The role gets its own entity with a validity period. Person lists its roles in
    // customerArray, and each role leads back through person.
    auto& customerRole = fixture.entity("Customer");
    EXPECT_TRUE(person.relationshipNamed(*text("customerArray")));
    EXPECT_TRUE(customerRole.attributeNamed(*text("validation")) && customerRole.attributeNamed(*text("expiration")));
    EXPECT_EQ(customerRole.relationshipNamed(*text("person"))->destinationEntity(), &person);
}

TEST(ModelConverter, LogsWhatItLeavesOut)
{
    ConvertedFixture fixture;
    ASSERT_TRUE(fixture.model);
    EXPECT_TRUE(fixture.log.contains("Category Reference cannot be used with base types. shoeSize in Person is ignored."));
    // A working reference would have produced this attribute, just as customer produces
    // customerId, so its absence shows that the attribute was skipped and not merely logged.
    EXPECT_FALSE(fixture.entity("Person").attributeNamed(*text("shoeSizeId")));
    EXPECT_TRUE(fixture.log.contains("Warning: Used to set multi column primary key"));
}

TEST(ModelConverter, ATypeOfARoleClassLeadsToItsRelationsHelpEntity)
{
    ConvertedFixture fixture;
    ASSERT_TRUE(fixture.model);
    EXPECT_FALSE(fixture.model->entityNamed(*text("Membership"))) << "role classes of relations get no entity";
    // The attribute's type is a role class without an entity, so the relationship has to end at
    // Person_clubs, the help entity of the relation the role class belongs to.
    auto chairMembership = fixture.entity("Board").relationshipNamed(*text("chairMembership"));
    ASSERT_TRUE(chairMembership);
    EXPECT_EQ(chairMembership->destinationEntity(), &fixture.entity("Person_clubs"));
    EXPECT_TRUE(fixture.entity("Person_clubs").isRoleEntity());
    EXPECT_TRUE(fixture.entity("Person_clubs").relationshipNamed(*text("chair"))) << "roles of the role class";
}

// All four attributes have the same type, which is absent from the converted model. The
// differences between the results therefore come from the category alone.
TEST(ModelConverter, WithoutDestinationOnlyReferencesAndHistoriesKeepTheirHelpEntities)
{
    LogCapture log;
    // "_User_" is known to every class model, but only a conversion with meta entities has it.
    auto classList = PropertyList::propertyListFromData(*text(R"((
        {name = Owner; attributes = (
            {name = admins; category = ManyToMany; type = _User_;},
            {name = auditors; category = History; type = _User_;},
            {name = creator; category = Reference; type = _User_;},
            {name = watchers; category = References; type = _User_;}
        );}
    ))")->dataUsingEncoding(StringEncoding::UTF8));
    auto obmodel = OBModel::modelWithPropertyList(*as<Array>(classList));
    auto model = OBModelConverter::fbmodelForOBClass(*obmodel->classNamed(*text("Owner")));
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->entityNamed(*text("_User_")));
    auto owner = model->entityNamed(*text("Owner"));
    ASSERT_TRUE(owner);
    // A plain reference has no help entity, so without a destination not even its key attribute
    // remains.
    EXPECT_FALSE(owner->attributeNamed(*text("creatorId")));

    // The owner's side survives: the key ownerId and the relationship owner_watchers to the help
    // entity. Only the direct list watchers, which would need the missing destination, is gone.
    auto watchers = model->entityNamed(*text("Owner_watchers"));
    ASSERT_TRUE(watchers);
    EXPECT_TRUE(watchers->attributeNamed(*text("ownerId")));
    EXPECT_TRUE(owner->relationshipNamed(*text("owner_watchers")));
    EXPECT_FALSE(owner->relationshipNamed(*text("watchers"))) << "no list through a missing value";

    // The validity period and the owner's auditorsHistory remain, but there is no value
    // relationship because nothing exists for it to lead to.
    auto auditors = model->entityNamed(*text("Owner_auditors"));
    ASSERT_TRUE(auditors);
    EXPECT_TRUE(auditors->attributeNamed(*text("validation")));
    EXPECT_FALSE(auditors->relationshipNamed(*text("value")));
    EXPECT_TRUE(owner->relationshipNamed(*text("auditorsHistory")));

    auto admins = model->entityNamed(*text("Owner_admins"));
    ASSERT_TRUE(admins) << "the help entity made before the attributes stays";
    EXPECT_EQ(admins->attributes().size(), 1u) << "its own key only";
    EXPECT_FALSE(owner->relationshipNamed(*text("admins")));
}

TEST(ModelConverter, ClassesAreConvertedWithTheRootsOfWhatTheyReferTo)
{
    auto obmodel = fixtureClassModel("Company.obmodel");
    ASSERT_TRUE(obmodel);
    // The path names a subclass below its root. Although only Employee is passed in, the result
    // must also hold Person and the classes listed below, while Board, which is not reached from
    // there, stays out.
    auto employee = obmodel->classWithPath(*text("Person.Employee"));
    auto model = OBModelConverter::fbmodelForOBClasses({employee});
    ASSERT_TRUE(model);
    for (const char* name : {"Person", "Employee", "Company", "Club", "Address", "Customer"})
        EXPECT_TRUE(model->entityNamed(*text(name))) << name;
    EXPECT_FALSE(model->entityNamed(*text("Board")));
    EXPECT_FALSE(model->entityNamed(*text("_User_"))) << "no meta entities";

    // The single-class call does not widen its input as the list call above does: Board comes out
    // alone, without an entity for anything it refers to.
    auto alone = OBModelConverter::fbmodelForOBClass(*obmodel->classNamed(*text("Board")));
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->entities().size(), 1u) << "an attribute whose type is not in the class's own list is left out";
}

TEST(ModelConverter, TheBaseChannelLeavesSchemaSynchronisationToTheAdaptors)
{
    LogCapture log;
    auto channel = make<OVDatabaseChannel>();
    // The call must fail and log even when destruction is allowed, so an adaptor lacking its own
    // version is noticed instead of seeming to succeed.
    EXPECT_FALSE(synchronizeSchemaForModel(*channel, *make<OBModel>(), nullptr, true));
    EXPECT_TRUE(log.contains("OVDatabaseChannel: synchronizeSchemaForModel:editingContext:allowDestruction: should be overwritten in subclasses!"));
}

TEST(ModelConverter, TheMetaEntitiesHoldTheKeysOfTheMetaController)
{
    ConvertedFixture fixture;
    ASSERT_TRUE(fixture.model);
    // Each case lists the attributes and the relationships with their destinations that must
    // exist. Further ones in the entity do not fail the test.
    struct Case {
        const char* entity;
        std::vector<const char*> attributes;
        std::vector<std::pair<const char*, const char*>> relationships;
    };
    const Case cases[] = {
        {"_Model_", {"name", "propertyList", "date"}, {{"platforms", "_Platform_"}}},
        {"_Platform_", {"platformIdent", "classesBundle", "date"}, {{"model", "_Model_"}}},
        {"_Translation_", {"translationId", "language", "key", "value"}, {}},
        {"_User_", {"username"}, {{"defaultGroup", "_Group_"}}},
        {"_Group_", {"groupName"}, {{"users", "_User_"}}},
        {"_Table_", {"tableName"}, {}},
        {"_Row_Privileges_Defaults_", {"mask"}, {{"table", "_Table_"}, {"user", "_User_"}}},
    };
    for (const auto& test : cases) {
        // All cases run through the same assertions, so the trace is what tells which entity a
        // failure belongs to.
        SCOPED_TRACE(test.entity);
        auto& entity = fixture.entity(test.entity);
        EXPECT_TRUE(entity.isMetaEntity());
        for (const char* name : test.attributes)
            EXPECT_TRUE(entity.attributeNamed(*text(name))) << name;
        for (const auto& [name, destination] : test.relationships) {
            auto relationship = entity.relationshipNamed(*text(name));
            // Guards the dereferences that follow. A failed ASSERT leaves the whole test, so later
            // cases are then not checked.
            ASSERT_TRUE(relationship) << name;
            ASSERT_TRUE(relationship->destinationEntity()) << name;
            EXPECT_EQ(relationship->destinationEntity()->name()->utf8(), destination);
        }
    }
    // The table compares destinations only, so the to-many side needs its own check: a user has
    // one defaultGroup, while a group has many users.
    EXPECT_TRUE(fixture.entity("_Group_").relationshipNamed(*text("users"))->isToMany());
}
