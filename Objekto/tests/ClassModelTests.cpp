/*
 * Checks reading, writing, naming and changing class models, on the Company fixture and on small
 * models written inline or built by hand. Round trips compare the property lists of the two
 * models, not the objects, so a difference shows up if it is written. The removal tests switch
 * SRErrorManager, whose setting is shared by the whole process, from raising to keeping a message
 * and must switch it back. Many expected names and counts depend on the content of the fixture
 * file.
 */
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/LogCapture.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/ClassModel/OBType.h"
#include "Objekto/tests/ClassModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The text must be a dictionary, since the parsed entry is dereferenced straight away. The model
// passed in has been read completely, so the place of a class in the file plays no part here.
Ref<OBAttribute> attributeEntry(OBModel& model, const char* propertyListText)
{
    auto entry = as<Dictionary>(PropertyList::propertyListFromData(*text(propertyListText)->dataUsingEncoding(StringEncoding::UTF8)));
    return OBAttribute::attributeWithPropertyList(*entry, &model);
}

std::vector<std::string> attributeNames(const OBClass& obclass)
{
    std::vector<std::string> names;
    for (const auto& attribute : obclass.attributes())
        names.push_back(attribute->name()->utf8());
    return names;
}

Ref<OBClass> newClass(const char* name)
{
    auto obclass = make<OBClass>();
    obclass->setName(text(name).get());
    return obclass;
}

} // namespace

TEST(ClassModel, ReadingWhatWasWrittenGivesTheSameModel)
{
    auto model = fixtureClassModel("Company.obmodel");
    ASSERT_TRUE(model);
    auto written = model->propertyList();
    auto read = OBModel::modelWithPropertyList(*written);
    EXPECT_EQ(read->numberOfClasses(), model->numberOfClasses());
    EXPECT_EQ(read->numberOfClassesIncludingAllSubClasses(), model->numberOfClassesIncludingAllSubClasses());
    EXPECT_TRUE(read->propertyList()->isEqual(written.get()))
        << PropertyList::openStepText(read->propertyList().get())->utf8();
}

// Expects 13 names in alphabetical order and then a second alphabetical run of 3, which shows that
// attributes put off during reading are sorted among themselves.
TEST(ClassModel, AttributesAreSortedByNameAndThoseOfLaterClassesFollow)
{
    auto model = fixtureClassModel("Company.obmodel");
    ASSERT_TRUE(model);
    // "clubs" (role class of Person itself), "friends" and "manager" (of type Person) can only be
    // built once Person exists.
    EXPECT_EQ(attributeNames(*model->classNamed(*text("Person"))),
        (std::vector<std::string> {"addresses", "cars", "contracts", "creator", "customer", "documents",
            "favouriteCompanies", "name", "nickNames", "passport", "photos", "price", "shoeSize", "clubs", "friends",
            "manager"}));
}

TEST(ClassModel, AttributeEntriesReadTheirFlagsAndDropWhatCannotBeResolved)
{
    auto model = fixtureClassModel("Company.obmodel");
    ASSERT_TRUE(model);
    struct Case {
        const char* entry;
        bool built;
        bool allowsNull;
    };
    // A missing allowsNull means true, and both 0 and -1 mean false. An unknown or empty type
    // drops the attribute. A role that cannot be found drops a ManyToMany attribute but not a
    // Reference, which has no use for a role.
    const Case cases[] = {
        {"{name = a; category = Attribute; type = String;}", true, true},
        {"{name = a; category = Attribute; type = String; allowsNull = 0;}", true, false},
        {"{name = a; category = Attribute; type = String; allowsNull = 1;}", true, true},
        {"{name = a; category = Reference; type = Company; allowsNull = \"-1\";}", true, false},
        {"{name = a; category = Attribute; type = Nowhere;}", false, false},
        {"{name = a; category = Attribute; type = \"\";}", false, false},
        {"{name = a; category = ManyToMany; type = Club; role = Person.Nobody;}", false, false},
        {"{name = a; category = Reference; type = Club; role = Person.Nobody;}", true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.entry);
        auto attribute = attributeEntry(*model, test.entry);
        ASSERT_EQ(attribute != nullptr, test.built);
        if (attribute) {
            EXPECT_EQ(attribute->allowsNull(), test.allowsNull);
        }
    }
}

// Each entry used to be read differently once written and read again: an unknown category was
// written as none, and a role on a category without roles moved the attribute behind those read
// once all classes are known.
TEST(ClassModel, EntriesWithoutMeaningReadTheSameAfterAWrite)
{
    // The capture has to exist before the model is read, because the message is logged during
    // reading.
    LogCapture log;
    auto model = OBModel::modelWithPropertyList(*as<Array>(PropertyList::propertyListFromString(*text(R"((
        {name = Club; attributes = ();},
        {name = Person; attributes = (
            {name = clubs; category = CanyToMany; type = Club; role = Person.Membership;},
            {name = boss; category = Reference; type = Club; role = Person.Membership;},
            {name = age; category = Attribute; type = Integer;}
        ); roles = ({name = Membership; roleMode = 0; attributes = ();});}
    ))"))));
    ASSERT_TRUE(model);
    EXPECT_TRUE(log.containsText("The attribute clubs of class Person has the unknown category \"CanyToMany\": not read"));
    EXPECT_EQ(attributeNames(*model->classNamed(*text("Person"))), (std::vector<std::string> {"age", "boss"}));
    auto written = model->propertyList();
    EXPECT_TRUE(OBModel::modelWithPropertyList(*written)->propertyList()->isEqual(written.get()));
}

// The second class of a name replaced the first, and a reference read to the first one's role
// was written naming a class no longer in the model: it was lost on the next reading.
// While a class model is read, the types are found among the classes read so far at any level;
// once it is read, among all the model holds, classes added since included.
TEST(ClassModel, TypesNameClassesAtAnyLevelReadSoFarAndThoseAddedLater)
{
    // Golf is a sub-class and Member a role, both nested in Club, which is read before Person;
    // Team is read after it. By name alone the order would be badge, team, zone, so team at the
    // end shows that it was resolved later.
    auto model = OBModel::modelWithPropertyList(*as<Array>(PropertyList::propertyListFromString(*text(R"((
        {name = Club; attributes = (); subClasses = ({name = Golf; attributes = ();}); roles = ({name = Member; attributes = ();});},
        {name = Person; attributes = (
            {name = zone; category = Reference; type = Golf;},
            {name = badge; category = Reference; type = Member;},
            {name = team; category = Reference; type = Team;}
        );},
        {name = Team; attributes = ();}
    ))"))));
    ASSERT_TRUE(model);
    // Golf and Member come before Person: their attributes keep the sorted order, Team's follows.
    EXPECT_EQ(attributeNames(*model->classNamed(*text("Person"))), (std::vector<std::string> {"badge", "zone", "team"}));
    EXPECT_FALSE(OBType::typeWithName(*text("Venue"), model.get()));
    // The class is put below a sub-class, and the local reference to it ends with this statement:
    // finding Venue afterwards shows both that nested roles are searched and that the model keeps
    // the class.
    model->classWithPath(*text("Golf"))->addRole(newClass("Venue").get());
    auto venue = OBType::typeWithName(*text("Venue"), model.get());
    ASSERT_TRUE(venue);
    EXPECT_EQ(venue->name()->utf8(), "Venue");
}

// The first Board has only a role and the second only an attribute, so the result tells which one
// was kept and that the two were not merged.
TEST(ClassModel, ASecondClassOfANameIsNotRead)
{
    LogCapture log;
    auto model = OBModel::modelWithPropertyList(*as<Array>(PropertyList::propertyListFromString(*text(R"((
        {name = Board; attributes = (); roles = ({name = Membership; roleMode = 0; attributes = ();});},
        {name = Board; attributes = ({name = chair; category = Reference; type = Membership; allowsNull = 1;});}
    ))"))));
    ASSERT_TRUE(model);
    EXPECT_TRUE(log.containsText("The class model has two classes named Board: the second is not read"));
    auto board = model->classNamed(*text("Board"));
    ASSERT_TRUE(board);
    EXPECT_TRUE(board->childWithName(*text("Membership")));
    EXPECT_EQ(attributeNames(*board), std::vector<std::string> {});
    auto written = model->propertyList();
    EXPECT_TRUE(OBModel::modelWithPropertyList(*written)->propertyList()->isEqual(written.get()));
}

// Customer is a role over time and writes its mode as the string 1. Employee is a sub-class and
// Person a top-level class, so their property lists have no roleMode entry at all.
TEST(ClassModel, RoleModesAreWrittenForRolesOnly)
{
    auto model = fixtureClassModel("Company.obmodel");
    ASSERT_TRUE(model);
    auto person = model->classNamed(*text("Person"));
    auto customer = person->childWithName(*text("Customer"));
    auto employee = person->childWithName(*text("Employee"));
    ASSERT_TRUE(customer && employee);
    EXPECT_EQ(customer->roleMode(), OBClass::RoleOverTime);
    EXPECT_TRUE(as<String>(customer->propertyList()->objectForKey("roleMode"))->isEqualToASCII("1"));
    EXPECT_FALSE(employee->propertyList()->objectForKey("roleMode"));
    EXPECT_FALSE(person->propertyList()->objectForKey("roleMode"));
}

// Builds the chain Top, Sub, Role by hand. A path may leave out steps at its start but not in
// between: Sub.Role is found, Top.Role is not, as Role belongs to Sub.
TEST(ClassModel, PathsOfSubClassesAndRolesResolveBackToTheirClass)
{
    auto model = make<OBModel>();
    auto top = newClass("Top");
    auto sub = newClass("Sub");
    auto role = newClass("Role");
    model->addClass(top.get());
    top->addSubClass(sub.get());
    sub->addRole(role.get());
    EXPECT_EQ(sub->path()->utf8(), "Top.Sub");
    EXPECT_EQ(role->path()->utf8(), "Top.Sub.Role");
    EXPECT_EQ(model->classWithPath(*text("Top.Sub.Role")), role);
    EXPECT_EQ(model->classWithPath(*text("Sub.Role")), role) << "a path may start at a sub-class";
    EXPECT_EQ(model->classWithPath(*text("Sub")), sub);
    EXPECT_FALSE(model->classWithPath(*text("Top.Role")));
    EXPECT_EQ(role->model(), model.get());
    EXPECT_EQ(role->root(), role.get()) << "a role starts a super-class chain of its own";
    EXPECT_EQ(sub->root(), top.get());
}

// _User_ can be named as a type though the model has no class of that name. It resolves to one
// shared class object, which the comparison of pointers checks.
TEST(ClassModel, TheUserTypeIsTheSharedMetaClassOutsideTheModel)
{
    auto model = fixtureClassModel("Company.obmodel");
    ASSERT_TRUE(model);
    auto creator = attributeEntry(*model, "{name = creator; category = Reference; type = _User_;}");
    ASSERT_TRUE(creator);
    OBClass* user = creator->type()->destinationClass();
    ASSERT_TRUE(user);
    EXPECT_TRUE(creator->type()->isClassType());
    EXPECT_TRUE(user->isMetaClass());
    EXPECT_EQ(user->metaEntityName()->utf8(), "_User_");
    EXPECT_EQ(user, OBClass::metaClassWithEntityName(*text("_User_")).get());
    EXPECT_FALSE(model->classNamed(*text("_User_")));
    EXPECT_FALSE(PropertyList::openStepText(model->propertyList().get())->rangeOfString(*text("name = _User_")).found());
}

// A role set on a Reference is ignored, one set on a ManyToMany is kept and counts as a reference
// to that class, and a change back to Reference clears it. A caller must therefore set the
// category before the role.
TEST(ClassModel, OnlyManyToManyAttributesKeepARoleClass)
{
    auto model = fixtureClassModel("Company.obmodel");
    ASSERT_TRUE(model);
    auto membership = model->classWithPath(*text("Person.Membership"));
    ASSERT_TRUE(membership);
    auto attribute = make<OBAttribute>();
    attribute->setCategory(OBAttribute::Reference);
    attribute->setRole(membership.get());
    EXPECT_FALSE(attribute->role());
    attribute->setCategory(OBAttribute::ManyToMany);
    attribute->setRole(membership.get());
    EXPECT_EQ(attribute->role(), membership);
    EXPECT_TRUE(attribute->referencesClass(membership.get()));
    attribute->setCategory(OBAttribute::Reference);
    EXPECT_FALSE(attribute->role()) << "a category without roles clears the role";
}

// Names are matched with their case, and an unknown one gives NotFound. The way back gives nil for
// NotFound and for an index outside the categories.
TEST(ClassModel, CategoriesByNameAndIndex)
{
    EXPECT_EQ(OBAttribute::categoryForString(*text("History")), OBAttribute::History);
    EXPECT_EQ(OBAttribute::categoryForString(*text("history")), OBAttribute::NotFound);
    EXPECT_EQ(OBAttribute::stringForCategory(OBAttribute::ManyToMany)->utf8(), "ManyToMany");
    EXPECT_FALSE(OBAttribute::stringForCategory(10));
    EXPECT_FALSE(OBAttribute::stringForCategory(OBAttribute::NotFound));
}

// removeClass refuses while attributes refer to the class and hands them out in references; once
// removeReferences has taken them away, the same call succeeds.
TEST(ClassModel, AReferencedClassIsRemovedOnlyOnceItsReferencesAreGone)
{
    auto model = fixtureClassModel("Company.obmodel");
    ASSERT_TRUE(model);
    auto company = model->classNamed(*text("Company"));
    // With raising off, the refusal comes back as false with a message to read. Just EXPECT checks
    // stand before the switch is set back, because an ASSERT that failed there would leave the
    // function and keep the setting for later tests.
    SRErrorManager::setRaiseImmediately(false);
    Ref<Array> references;
    EXPECT_FALSE(model->removeClass(company.get(), &references));
    EXPECT_EQ(SRErrorManager::message()->utf8(), "Company is referenced by Person!");
    SRErrorManager::setRaiseImmediately(true);
    ASSERT_TRUE(references);
    EXPECT_EQ(references->count(), 2u) << "customer and favouriteCompanies";
    EXPECT_TRUE(model->classNamed(*text("Company")));

    OBModel::removeReferences(*references);
    EXPECT_TRUE(model->removeClass(company.get(), &references));
    EXPECT_FALSE(model->classNamed(*text("Company")));
    // The 16 attributes of Person less the two that were removed.
    EXPECT_EQ(attributeNames(*model->classNamed(*text("Person"))).size(), 14u);
}

// A nested class is renamed by setName and a top-level one through the model; lookups must then
// follow the new name. A path is built from the current names, so the renamed Employee reads
// Human.Worker once its parent changes too.
TEST(ClassModel, RenamingRekeysTheClassWhereItIsKept)
{
    auto model = fixtureClassModel("Company.obmodel");
    ASSERT_TRUE(model);
    auto person = model->classNamed(*text("Person"));
    auto employee = person->childWithName(*text("Employee"));
    employee->setName(text("Worker").get());
    EXPECT_EQ(person->childWithName(*text("Worker")), employee);
    EXPECT_FALSE(person->childWithName(*text("Employee")));
    model->renameClassFrom(*text("Person"), *text("Human"));
    EXPECT_EQ(model->classNamed(*text("Human")), person);
    EXPECT_EQ(employee->path()->utf8(), "Human.Worker");
}

// Membership is declared under Person and used as the role of its attribute clubs, so the lookups
// starting from Membership lead to Person and to clubs.
TEST(ClassModel, ClassesForRoleClassesAndReferencedRoots)
{
    auto model = fixtureClassModel("Company.obmodel");
    ASSERT_TRUE(model);
    auto person = model->classNamed(*text("Person"));
    auto membership = model->classWithPath(*text("Person.Membership"));
    EXPECT_EQ(model->classForRoleClass(*membership), person.get());
    EXPECT_EQ(person->attributeForRoleClass(*membership)->name()->utf8(), "clubs");
    std::vector<std::string> roots;
    for (const auto& root : model->classNamed(*text("Board"))->referencedClasses())
        roots.push_back(root->name()->utf8());
    EXPECT_EQ(roots, std::vector<std::string> {"Membership"}) << "a role's root is the role itself";
}

// Membership has two references, from Person and Board, and both classes are named in the message.
// Nothing refers to Employee, so it goes at the first try.
TEST(ClassModel, SubClassesAndRolesAreRemovedOnlyWhenNothingRefersToThem)
{
    auto model = fixtureClassModel("Company.obmodel");
    ASSERT_TRUE(model);
    auto person = model->classNamed(*text("Person"));
    auto membership = person->childWithName(*text("Membership"));
    auto employee = person->childWithName(*text("Employee"));
    ASSERT_TRUE(membership && employee);
    SRErrorManager::setRaiseImmediately(false);
    Ref<Array> references;
    EXPECT_FALSE(person->removeRole(membership.get(), &references));
    EXPECT_EQ(SRErrorManager::message()->utf8(), "Membership is referenced by Person, Board!");
    SRErrorManager::setRaiseImmediately(true);
    EXPECT_EQ(references->count(), 2u);
    EXPECT_EQ(person->childWithName(*text("Membership")), membership);

    EXPECT_TRUE(person->removeSubClass(employee.get(), &references));
    EXPECT_FALSE(person->childWithName(*text("Employee")));
    // The local reference keeps the removed class alive. Cut off from Person it has no
    // super-class, and its path shrinks from Person.Employee to Employee.
    EXPECT_FALSE(employee->superClass());
    EXPECT_EQ(employee->path()->utf8(), "Employee");
}

TEST(ClassModel, EditorsListBaseTypesThenClassesThenMetaTypes)
{
    auto model = fixtureClassModel("Company.obmodel");
    ASSERT_TRUE(model);
    auto types = OBType::typesForModel(*model);
    const size_t baseTypes = OBType::baseTypes()->count();
    // Without base types the sorting check below would pass on an empty range.
    ASSERT_GT(baseTypes, 0u);
    ASSERT_EQ(types->count(), baseTypes + 11 + 1) << "ten top-level classes and the sub-class Employee; roles are no types";
    std::vector<std::string> names;
    for (const auto& name : *types)
        names.push_back(as<String>(name.get())->utf8());
    // Sorting holds within the groups and not over the whole list: the base types come first, then
    // the classes with Employee between Document and Passport, then _User_.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.begin() + baseTypes));
    EXPECT_EQ(std::vector<std::string>(names.begin() + baseTypes, names.end()),
        (std::vector<std::string> {"Address", "Board", "Car", "Club", "Company", "Contract", "Document", "Employee",
            "Passport", "Person", "Picture", "_User_"}));
    EXPECT_TRUE(OBType::infoForBaseType(*text("Money"))->objectForKey("obmodelType")->isEqual(text("Money").get()));
    EXPECT_FALSE(OBType::infoForBaseType(*text("Person")));
}
