// Display group carriers and the data access controller of a form in data mode: groups built from
// their descriptions (sort keys, qualifiers, master-detail chains, cycles), the outlets offered to
// the designer, renaming after a connection, "@remove", and the data access controller's session
// name, revert and failing save.

#include "Quarivo/tests/CarrierFormWindowsTestSupport.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/CarrierForms/UIDisplayGroupCarrierExtension.h"

namespace {

// Builds one sort key description, the dictionary form a group keeps in its sortKeys. A null
// `ascending` leaves the entry out altogether, which is how the test gets a key that says nothing
// about its direction.
Ref<Dictionary> sortKey(const char* key, Object* ascending)
{
    auto entry = MutableDictionary::dictionary();
    entry->setObjectForKey(text(key).get(), "key");
    if (ascending)
        entry->setObjectForKey(ascending, "ascending");
    return entry;
}

// Reads the names in the order of the array, so the result can be compared for sorting as well as
// for content. The cast is unchecked: the elements have to be OVObjects with a "name" key, so an
// array of addresses must not be passed here.
std::vector<std::string> namesOfPersons(const Array& objects)
{
    std::vector<std::string> names;
    for (const Ref<Object>& object : objects)
        names.push_back(textOfValue(static_cast<OVObject*>(object.get())->valueForKey(*text("name")).get()));
    return names;
}

// Asks the observer center for the observers of `observed` and looks for `observer` by identity,
// so an equal but different group does not count.
bool observes(OVDisplayGroup& observer, OVDisplayGroup& observed)
{
    return OVObserverCenter::observersForObject(&observed)->indexOfObjectIdenticalTo(&observer) != NotFound;
}

} // namespace

// Opens one group with five sort keys and one with none, then compares the orderings with the
// table by index, as the keys must keep their order. The flag may be a text or a number, and a
// missing one counts as descending.
TEST_F(CarrierFormWindowTest, SortKeysSortAscendingOnlyForAPositiveFlagAndNoKeysGiveNoOrderings)
{
    storePersons();
    auto form = newForm("Persons");
    auto sorted = addGroup(*form, "Test_Person", "Sorted");
    // `expected` is the direction the ordering must end up with. The flags 1 and "1" give
    // ascending; 0, -1 and a missing flag give descending, so the rule is "greater than zero" and
    // not "other than zero".
    struct Case {
        const char* key;
        Ref<Object> ascending;
        bool expected;
    };
    const Case cases[] = {
        {"city", text("1"), true},
        {"age", Number::numberWithInt(0), false},
        {"name", Number::numberWithInt(1), true},
        {"id", Number::numberWithInt(-1), false},
        {"name", nullptr, false},
    };
    // The keys go into the description before the form is opened, because the groups are built
    // from the descriptions during opening.
    for (const Case& c : cases)
        sorted->sortKeys().addObject(sortKey(c.key, c.ascending.get()).get());
    auto unsorted = addGroup(*form, "Test_Person", "Unsorted");
    auto controller = openForm(*form);

    const Array* orderings = groupOf(*controller, sorted.get()).sortOrderings();
    ASSERT_TRUE(orderings);
    ASSERT_EQ(orderings->count(), std::size(cases));
    for (size_t index = 0; index < std::size(cases); ++index) {
        auto* ordering = as<SRSortOrdering>(orderings->objectAtIndex(index));
        SCOPED_TRACE(index);
        EXPECT_EQ(textOfValue(ordering->key().get()), cases[index].key);
        EXPECT_EQ(ordering->ascending(), cases[index].expected);
    }
    // The first key decides unless it ties: Anna and Cleo both live in Berlin and come before
    // Bert's city. Their tie is broken by the second key, age with flag 0, so the older Anna
    // precedes Cleo. The later keys do not matter for these three rows.
    EXPECT_EQ(namesOfPersons(groupOf(*controller, sorted.get()).displayedObjects()), (std::vector<std::string> {"Anna", "Cleo", "Bert"}))
        << "by city ascending, then by age descending";
    // A group without sort keys has null orderings, not an empty array, so callers have to test
    // the pointer before they count.
    EXPECT_EQ(groupOf(*controller, unsorted.get()).sortOrderings(), nullptr);
}

// Three groups form a chain: Persons at the top, Addresses as its detail, Owner as the detail of
// Addresses. Only the top one names an entity; the other two get theirs by following the
// connection keys.
TEST_F(CarrierFormWindowTest, DetailChainsAreBuiltFromTheTopOnceEachDetailObservingItsMaster)
{
    storePersons();
    auto form = newForm("Persons");
    // Added deepest first, so that each detail asks for its master before the master's own carrier.
    auto owner = addGroup(*form, nullptr, "Owner");
    auto addresses = addGroup(*form, nullptr, "Addresses");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    // A connection runs from the detail to its master, and its last argument is the key on the
    // master's objects whose values the detail lists. Here Owner shows the "person" of the
    // selected address.
    connect(*owner, UIMasterDetailConnection::staticClass(), addresses.get(), "parent", "person");
    connect(*addresses, UIMasterDetailConnection::staticClass(), persons.get(), "parent", "addresses");
    auto controller = openForm(*form);

    OVDisplayGroup& top = groupOf(*controller, persons.get());
    OVDisplayGroup& middle = groupOf(*controller, addresses.get());
    OVDisplayGroup& detail = groupOf(*controller, owner.get());
    // Observation follows the chain one step at a time. The last group must not watch the top one
    // directly; it hears of a new person through the addresses in between.
    EXPECT_TRUE(observes(middle, top));
    EXPECT_TRUE(observes(detail, middle));
    EXPECT_FALSE(observes(detail, top));
    // The observers are in place once the form is open, while the selection and the contents that
    // follow from it are read after the event has ended.
    endOfEvent();
    ASSERT_TRUE(top.selectedObject());
    EXPECT_EQ(namesOfPersons(*top.selectedObjects()), (std::vector<std::string> {"Anna"}));
    EXPECT_EQ(middle.allObjects().count(), 2u) << "Anna's two addresses";
    ASSERT_TRUE(middle.selectedObject());
    EXPECT_EQ(namesOfPersons(detail.allObjects()), (std::vector<std::string> {"Anna"})) << "the person of her first address";
    // Worked from the top down: Persons names Test_Person, its "addresses" leads to Test_Address,
    // and that entity's "person" leads back to Test_Person. So Owner ends at the same entity as
    // the top without being part of a cycle.
    EXPECT_EQ(entityWithModel(*owner, model.get()), model->entityNamed(*text("Test_Person")).get());
    EXPECT_EQ(entityWithModel(*addresses, model.get()), model->entityNamed(*text("Test_Address")).get());

    // The detail's own carrier comes later in the form and finds its group made.
    Ref<OVDisplayGroup> built(&middle);
    // Building a carrier's group a second time must keep the one it has; a new group would leave
    // Owner observing the old one. `built` also holds a reference of its own, so the group can
    // still be asked for its observers after the controller has powered down.
    createDisplayGroupWithEditingContext(*addresses, &contextOf(*controller), controller->formContentView());
    EXPECT_EQ(carrierOf(*controller, addresses.get()).displayGroup(), built.get());

    // Powering down has to undo the observation between the groups, otherwise the center would
    // still list Owner as an observer of the middle group.
    controller->powerdownForDesignMode();
    EXPECT_TRUE(OVObserverCenter::observersForObject(built.get())->isEmpty()) << "nobody observes the middle group any more";
}

// A group that names an entity and is connected to a master is still the master's detail: it lists
// the master's objects, and a row inserted into it belongs to the master when saved.
TEST_F(CarrierFormWindowTest, AGroupNamingAnEntityAndConnectedToAMasterIsItsDetail)
{
    storePersons();
    auto form = newForm("Persons");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    auto addresses = addGroup(*form, "Test_Address", "Addresses");
    // The description now holds both an entity name and a master. The connection has to win: as a
    // plain group of Test_Address it would fetch the whole table.
    connect(*addresses, UIMasterDetailConnection::staticClass(), persons.get(), "parent", "addresses");
    auto controller = openForm(*form);
    OVDisplayGroup& top = groupOf(*controller, persons.get());
    OVDisplayGroup& detail = groupOf(*controller, addresses.get());
    EXPECT_TRUE(observes(detail, top));
    endOfEvent();
    ASSERT_EQ(namesOfPersons(*top.selectedObjects()), (std::vector<std::string> {"Anna"}));
    EXPECT_EQ(detail.allObjects().count(), 2u) << "Anna's two addresses, not all three";

    // The inserted row becomes the selected one, so the street set next goes to it and not to one
    // of Anna's existing addresses. The test itself never sets a person on the row.
    ASSERT_TRUE(detail.insert());
    ASSERT_TRUE(detail.setSelectedObjectValue(text("Neuer Weg 4").get(), *text("street")));
    contextOf(*controller).saveChanges();
    // Reads the column straight from the database file, past the objects in memory. The 1 is the
    // id of Anna, the selected person, so the foreign key came from the master alone.
    EXPECT_EQ(rowsInFile(*file, "SELECT PERSONID FROM TEST_ADDRESS WHERE STREET = 'Neuer Weg 4'"), (std::vector<std::vector<std::string>> {{"1"}}));
}

// Covers the shortest cycle, a group that is its own master, and one of two groups, A to B and
// back to A. Walking up such a chain finds no top, so the loading has to notice the return instead
// of going on for ever.
TEST_F(CarrierFormWindowTest, MasterChainsReturningToThemselvesLoadAsPlainGroupsWithALogLine)
{
    storePersons();
    auto form = newForm("Cycles");
    auto self = addGroup(*form, nullptr, "Self");
    auto first = addGroup(*form, nullptr, "A");
    auto second = addGroup(*form, nullptr, "B");
    connect(*self, UIMasterDetailConnection::staticClass(), self.get(), "parent", "addresses");
    connect(*first, UIMasterDetailConnection::staticClass(), second.get(), "parent", "addresses");
    connect(*second, UIMasterDetailConnection::staticClass(), first.get(), "parent", "person");
    // Has to exist before the form is opened, since the line about the cycle is written while the
    // groups are built.
    LogCapture log;
    auto controller = openForm(*form);
    for (UIDisplayGroup* description : {self.get(), first.get(), second.get()}) {
        SCOPED_TRACE(textOfValue(description->title()));
        OVDisplayGroup& group = groupOf(*controller, description);
        // A group in a cycle still gets a display group, but an inert one: no data source and no
        // fetch on load. Its entity stays null too, because no member of the chain names one from
        // which the others could be derived.
        EXPECT_EQ(group.dataSource(), nullptr);
        EXPECT_FALSE(group.fetchOnLoad());
        EXPECT_TRUE(masterChainReturns(*description));
        EXPECT_EQ(entityWithModel(*description, model.get()), nullptr);
    }
    EXPECT_TRUE(log.containsText("return to it"));
}

// Three groups on the same entity carry a good qualifier, one with foreign text behind the
// comparison, and one with an unclosed parenthesis. Their contents show how each text was
// understood, and the captured statements show what was sent to the database.
TEST_F(CarrierFormWindowTest, AQualifierTextReachesTheDatabaseAsParsedConditionsAndAnUnparsableOneLeavesTheGroupUnqualified)
{
    storePersons();
    auto form = newForm("Persons");
    auto berlin = addGroup(*form, "Test_Person", "Berliners");
    berlin->setQualifier(text("city = 'Berlin'").get());
    auto injected = addGroup(*form, "Test_Person", "Injected");
    // This text does parse: what follows the first equals sign is taken as a single constant. It
    // is then compared with the city like any other value, matches no person and gives an empty
    // group.
    injected->setQualifier(text("city = = 'Berlin' ; DROP TABLE TEST_PERSON").get());
    auto broken = addGroup(*form, "Test_Person", "Broken");
    // The missing closing parenthesis makes the text unparsable. The group is then loaded without
    // a qualifier, so it shows all three persons rather than none, and a log line tells of it.
    broken->setQualifier(text("(city = 'Berlin'").get());
    // Must be made before opening, because the groups fetch while the form opens.
    StatementLog statements;
    auto controller = openForm(*form);
    EXPECT_EQ(namesOfPersons(groupOf(*controller, berlin.get()).allObjects()), (std::vector<std::string> {"Anna", "Cleo"}));
    EXPECT_EQ(groupOf(*controller, injected.get()).allObjects().count(), 0u) << "the rest of the text is one constant";
    EXPECT_EQ(groupOf(*controller, broken.get()).allObjects().count(), 3u) << "unqualified";
    EXPECT_TRUE(statements.log.containsText("does not parse"));
    // Counts the lines the loop really examined. Without the check for at least three, one per
    // group, the loop would pass just as well if no statement had been logged.
    size_t selects = 0;
    for (const std::string& line : statements.log.lines) {
        if (line.find("SELECT") == std::string::npos || line.find("TEST_PERSON") == std::string::npos)
            continue;
        ++selects;
        EXPECT_EQ(line.find("Berlin"), std::string::npos) << "the constants are bound, not spliced: " << line;
        EXPECT_EQ(line.find("DROP"), std::string::npos) << line;
    }
    EXPECT_GE(selects, 3u);
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TEST_PERSON"), (std::vector<std::vector<std::string>> {{"3"}}));
}

// The outlets depend on the mask and on an optional key path that says how far the designer has
// opened the tree. They are compared as ordered lists, so a changed order fails as well.
TEST_F(CarrierFormWindowTest, TheDesignerIsOfferedOutletsByMask)
{
    auto form = newForm("Addresses");
    auto addresses = addGroup(*form, "Test_Address", "Addresses");
    // Extra keys with a path appear one level at a time. "note" is listed at the root; the other
    // two add nothing there, as "person." is already offered by the entity. Below "person" they
    // show up with the prefix cut off: "person.name" as "name", and "person.city.label" as
    // "city.", whose trailing dot marks a key that leads further.
    for (const char* key : {"note", "person.name", "person.city.label"})
        addresses->singleValueKeys().addObject(text(key).get());
    addresses->actionKeys().addObject(text("archive:").get());
    session->designing = true;
    auto controller = openForm(*form);
    DisplayGroupCarrier& carrier = carrierOf(*controller, addresses.get());
    EXPECT_EQ(textOfValue(carrier.outletRoot().get()), "Test_Address");

    using Names = std::vector<std::string>;
    struct Case {
        uint32_t mask;
        const char* path;
        Names expected;
    };
    // Neighbouring masks show what a bit changes: 88 is 24 plus 64 and lacks "@selectedObject",
    // and 24 is 8 plus 16 and lacks "@selectedObjects". With 20 the relationship is itself an
    // outlet, so "person" comes without the dot. With 2 the group's own action key precedes the
    // built-in actions.
    const Case cases[] = {
        {88, nullptr, {"id", "street", "personId", "person.", "@count", "@selectedIndex", "@isDeleteEnabled", "note"}},
        {24, nullptr, {"id", "street", "personId", "person.", "@count", "@selectedIndex", "@isDeleteEnabled", "@selectedObject", "note"}},
        {88, "person", {"person.id", "person.name", "person.city", "person.age", "person.born", "name", "city."}},
        {20, nullptr, {"person"}},
        {2, nullptr, {"archive:", "@insert", "@insertObject:", "@insertObjects:", "@delete", "@next", "@previous", "@fetch", "@remove"}},
        {8, nullptr, {"id", "street", "personId", "person.", "@count", "@selectedIndex", "@isDeleteEnabled", "@selectedObject", "note", "@selectedObjects"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mask) + " " + (c.path ? c.path : ""));
        Ref<Array> outlets = carrier.outletsForMask(c.mask, nullptr, c.path ? text(c.path).get() : nullptr);
        ASSERT_TRUE(outlets);
        EXPECT_EQ(textsOf(outlets.get()), c.expected);
    }
    // A mask for which the carrier has nothing to offer gives null, not an empty array.
    EXPECT_EQ(carrier.outletsForMask(0x100, nullptr, nullptr), nullptr);
}

// Both groups get the same connection, so the outcome differs by their titles alone. The new title
// is written to the description, which is what the designer edits, and not just to the carrier.
TEST_F(CarrierFormWindowTest, AnUntitledGroupIsNamedAfterTheLastKeyOfItsNewConnectionAndATitledOneKeepsItsTitle)
{
    auto form = newForm("Persons");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    auto untitled = addGroup(*form, nullptr);
    auto titled = addGroup(*form, nullptr, "Kept");
    session->designing = true;
    auto controller = openForm(*form);
    for (UIDisplayGroup* group : {untitled.get(), titled.get()}) {
        auto connection = connect(*group, UIMasterDetailConnection::staticClass(), persons.get(), "parent", "addresses.person.addresses");
        // The connection is added to the description first and the carrier is told afterwards. For
        // "addresses.person.addresses" the part behind the last dot becomes the title,
        // "addresses".
        carrierOf(*controller, group).addedConnection(connection.get());
    }
    EXPECT_EQ(textOfValue(untitled->title()), "addresses");
    EXPECT_EQ(textOfValue(titled->title()), "Kept");
}

TEST_F(CarrierFormWindowTest, RemovingAsksWithTheCountAndEntityAndDeletesOnlyOnAnExplicitYes)
{
    storePersons();
    auto form = newForm("Persons");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    auto button = make<UIButtonElement>();
    button->setAnchorRect(makeRect(10, 10, 80, 24));
    form->addControl(button.get());
    auto action = connect(*button, UIActionConnection::staticClass(), persons.get(), "action", "@remove");
    auto controller = openForm(*form);
    DisplayGroupCarrier& carrier = carrierOf(*controller, persons.get());
    OVDisplayGroup& group = groupOf(*controller, persons.get());
    // "@remove" does not go to the display group but to the carrier, under the selector
    // "removeObjects". That puts the question in front of the deletion.
    ASSERT_EQ(carrier.receiverForConnection(action.get()).get(), &carrier);
    ASSERT_EQ(textOfValue(carrier.selectorForConnection(action.get()).get()), "removeObjects");

    for (const char* answer : {"No", "Escape"}) {
        SCOPED_TRACE(answer);
        // Selects the first two displayed rows afresh in each round, so that the count in the
        // question is known to be 2.
        group.selectObjects(*Array::withElements({group.displayedObjects().elements()[0], group.displayedObjects().elements()[1]}));
        // The answers have to be ready before the action is performed, as the alert is answered
        // while perform() is still running.
        AlertDriver alerts({answer});
        carrier.perform(Selector("removeObjects"));
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(alerts.alerts[0].back(), "Really delete the 2 selected objects of Test_Person?");
        // Pressing Escape has to count as a refusal just as "No" does: the three rows remain and
        // the context has nothing to save.
        EXPECT_EQ(group.allObjects().count(), 3u);
        EXPECT_FALSE(contextOf(*controller).hasChanges());
    }
    // Uses the selection left by the last refused round. After "Yes" one of the three rows is
    // left, and the deletion is pending in the context until somebody saves.
    AlertDriver alerts({"Yes"});
    carrier.perform(Selector("removeObjects"));
    EXPECT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(group.allObjects().count(), 1u);
    EXPECT_TRUE(contextOf(*controller).hasChanges());
}

// Goes through the life of a data access controller: naming the session on opening, reverting an
// edit, and a save that is refused by the logic of the person.
TEST_F(CarrierFormWindowTest, TheDataAccessControllerNamesTheSessionAfterATitleAndHearsItsContext)
{
    storePersons();
    // Works on a copy of the connection dictionary, so the session name "Desk" stays out of the
    // fixture's own one.
    auto withSessionName = MutableDictionary::withDictionary(*dictionary);
    withSessionName->setObjectForKey(text("Desk").get(), "sessionName");
    session->dictionary = withSessionName;

    auto untitled = newForm("");
    // Without a name the form has no title to pass on. The model must then keep "Desk" from the
    // dictionary; the second form, titled "Persons", replaces it.
    untitled->setName(nullptr);
    auto first = openForm(*untitled);
    ASSERT_TRUE(first->dataAccessController());
    EXPECT_EQ(textOfValue(model->sessionName().get()), "Desk") << "no title leaves the session name";

    auto form = newForm("Persons");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    auto controller = openForm(*form);
    EXPECT_EQ(textOfValue(model->sessionName().get()), "Persons");
    EXPECT_EQ(contextOf(*controller).accesslevel(), 2);

    OVDisplayGroup& group = groupOf(*controller, persons.get());
    ASSERT_TRUE(group.setSelectedObjectValue(text("Anke").get(), *text("name")));
    endOfEvent();
    EXPECT_TRUE(controller->hasChanges());
    // Reverting refetches, and the news travels back through the context to the controller. That
    // is why both are asked: the context could be free of changes while the controller still held
    // its own flag.
    controller->revert(nullptr);
    endOfEvent();
    EXPECT_FALSE(controller->hasChanges()) << "the refetch reached storeDidRevert";
    EXPECT_FALSE(contextOf(*controller).hasChanges());

    // The person's logic refuses this name on saving, so the edit itself succeeds and the failure
    // comes from save().
    ASSERT_TRUE(group.setSelectedObjectValue(text("Refused").get(), *text("name")));
    AlertDriver alerts({"OK"});
    EXPECT_FALSE(controller->dataAccessController()->save(nullptr));
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0], (std::vector<std::string> {"QuarivoTests", Test_PersonLogic::refusal()}));
    // A refused save must not lose the edit. The change is still in the context, where the user
    // can correct it and save again.
    EXPECT_TRUE(contextOf(*controller).hasChanges());
}
