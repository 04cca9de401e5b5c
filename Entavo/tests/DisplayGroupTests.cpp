/*
 * Tests how a display group keeps its objects, its displayed rows and its selection in step, and
 * whom it tells about changes. The tests share a fixture that supplies an editing context and a
 * group already fetched with five invoices, A1, A2, B1, B2 and B3 in that order, so a row index in
 * a test can be read as one of these numbers. Associations get their change masks when
 * runDisplayGroupPass runs, while notifications arrive during the call or at the end of a
 * notification cycle. What may be inserted or deleted depends on the context's access level, which
 * some tests lower.
 */
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/DisplayGroups/OVDatabaseDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroupDelegate.h"
#include "Entavo/tests/DisplayGroupTestSupport.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

#include <gtest/gtest.h>

namespace {

Ref<Array> displayIndexes(std::initializer_list<int> indexes)
{
    Array::Elements numbers;
    for (int index : indexes)
        numbers.emplace_back(Number::numberWithInt(index));
    return Array::withElements(std::move(numbers));
}

std::string indexesText(const Array& indexes) { return indexes.componentsJoinedByString(*text(","))->utf8(); }

// The texts the error manager shows, while the test lives.
struct ShownErrors {
    ShownErrors()
    {
        // The step captures this, so the object must stay where it was built until its destructor
        // has run. The error manager holds one step for the whole process, so a second ShownErrors
        // alive at the same time would take over the first one's texts.
        SRErrorManager::setOutputStep([this](const String& message) { shown.push_back(message.utf8()); });
    }
    // Without this the error manager would go on calling a lambda whose vector is gone.
    ~ShownErrors() { SRErrorManager::setOutputStep(nullptr); }
    std::vector<std::string> shown;
};

// A delegate that displays only the invoices whose number starts with "B".
class DisplayGroupOnlyBetasDelegate : public Object, public OVDisplayGroupDelegate {
    OBJECT_CLASS(DisplayGroupOnlyBetasDelegate)
public:
    // Builds a new array and leaves the proposed one untouched. The order of the proposed objects
    // is kept, so a sort ordering set on the group still shows in the result. The prefix test is
    // case-sensitive.
    Ref<Array> displayGroupWillSetDisplayObjects(OVDisplayGroup*, Array* proposed) override
    {
        auto kept = MutableArray::array();
        for (const auto& object : *proposed)
            if (descriptionOf(object->valueForKey(*text("number")).get())->utf8().starts_with("B"))
                kept->addObject(object.get());
        return kept;
    }
    // Counts the calls only; tests read the counter to see whether the group still talks to this
    // delegate.
    void displayGroupDidChangeSelection(Notification*) override { ++selectionChanges; }

    int selectionChanges = 0;
    // A form's controller owns the group it is the delegate of.
    Ref<OVDisplayGroup> ownedGroup;
};

DEFINE_CLASS(DisplayGroupOnlyBetasDelegate, Object, c.adopts<OVDisplayGroupDelegate>(););

class DisplayGroupTest : public ::testing::Test {
protected:
    // The group is made by the fixture inside the initializer list, so the fixture has to be
    // complete by then.
    DisplayGroupTest() : invoices(fixture.fetchedGroup("Test_Invoice", "number")) {}

    GroupValues displayedNumbers() const { return DisplayGroupFixture::valuesOf(invoices->displayedObjects(), "number"); }

    // Must stay declared before invoices: members are built in declaration order, and the
    // constructor asks the fixture for the group. In reverse, the group reference is dropped
    // before the fixture goes.
    DisplayGroupFixture fixture;
    Ref<OVDisplayGroup> invoices;
};

// What the window layer relies on: however many changes one pass brings, each association is
// told once, with the OR of the masks.
TEST_F(DisplayGroupTest, OneDeliveryPerObserverPerChangeBatch)
{
    auto first = fixture.associate(*invoices);
    auto second = fixture.associate(*invoices);
    auto extra = fixture.insert("Test_Invoice", {{"number", text("C1")}});
    invoices->insertObjects(*Array::withObjects({extra}), false);
    // From here on the new object C1 is the selected one, so the value set next goes to it and not
    // to A1.
    invoices->selectObject(extra.get());
    invoices->setSelectedObjectValue(text("C9").get(), *text("note"));
    invoices->selectNext();
    // The four changes above are only collected so far; delivery waits for the pass.
    EXPECT_TRUE(first->masks.empty()) << "nothing before the pass";
    runDisplayGroupPass();
    for (const auto& association : {first, second})
        EXPECT_EQ(association->masks, (std::vector<uint32_t> {OVDisplayGroup::selectionMask | OVDisplayGroup::valuesMask | OVDisplayGroup::displayedListMask}));

    // A pure value change, so the second delivery must carry valuesMask alone. That also shows
    // that the bits of the first batch were cleared after their delivery.
    invoices->setSelectedObjectValue(text("again").get(), *text("note"));
    runDisplayGroupPass();
    // 7 is the OR of the three masks compared in the loop above, written as a number.
    EXPECT_EQ(first->masks, (std::vector<uint32_t> {7, OVDisplayGroup::valuesMask}));
    runDisplayGroupPass();
    EXPECT_EQ(first->masks.size(), 2u) << "a pass without changes delivers nothing";
}

TEST_F(DisplayGroupTest, AutoSelectPicksTheFirstFetchedObject)
{
    EXPECT_EQ(invoices->selectedObject(), fixture.invoices["A1"].get());
    auto plain = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Invoice"), fixture.context.get());
    // Has to come before the fetch, since the fetch is what selects the first object.
    plain->setAutoSelect(false);
    plain->fetch();
    EXPECT_EQ(plain->numberOfDisplayedObjects(), 5u);
    // -1 is the index for "nothing selected"; the rows themselves are there, as the count of 5
    // shows.
    EXPECT_EQ(plain->selectedIndex(), -1);
    // An entity name the model does not know gives an empty reference and no exception.
    EXPECT_FALSE(OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Nothing"), fixture.context.get()));
}

TEST_F(DisplayGroupTest, SelectionIndexesAreCleanedAgainstTheDisplayedList)
{
    // Narrows the rows to B1, B2 and B3, so the valid indexes are 0 to 2. The new qualifier is
    // applied to the rows by updateDisplayedObjects.
    invoices->setQualifier(OVInQualifier::qualifierWithKey(*text("number"), Array::withObjects({text("B1"), text("B2"), text("B3")})).get());
    invoices->updateDisplayedObjects();
    ASSERT_EQ(invoices->numberOfDisplayedObjects(), 3u);
    struct Case {
        std::initializer_list<int> given;
        bool answer;
        const char* selected;
    };
    // An index outside 0 to 2 is dropped and turns the answer to false, while the valid ones are
    // still selected: {1, 7} selects 1. The order given is kept, as {2, 0} shows. A -1 anywhere
    // asks for no selection at all, so {1, -1, 2} empties it and still counts as success, whereas
    // -2 is just an invalid index.
    const Case cases[] = {
        {{5}, false, ""},
        {{1, 7}, false, "1"},
        {{2, 0}, true, "2,0"},
        {{1, -1, 2}, true, ""},
        {{-2}, false, ""},
    };
    for (const auto& each : cases) {
        // Starts each case from a known selection. Otherwise an empty result could be left over
        // from the case before.
        invoices->selectObjectAtIndex(0);
        EXPECT_EQ(invoices->setSelectionIndexes(*displayIndexes(each.given)), each.answer) << each.selected;
        EXPECT_EQ(indexesText(*invoices->selectionIndexes()), each.selected);
    }
    // With several rows selected, selectedIndex gives the last index of the list, here 0, and
    // selectedObjects follows the order given, so B3 comes before B1.
    invoices->setSelectionIndexes(*displayIndexes({2, 0}));
    EXPECT_EQ(invoices->selectedIndex(), 0) << "the index selected last";
    EXPECT_EQ(DisplayGroupFixture::valuesOf(*invoices->selectedObjects(), "number"), (GroupValues {"B3", "B1"}));
}

TEST_F(DisplayGroupTest, SelectNextAndPrevious)
{
    // With nothing selected, selectNext starts at row 0. At either end of the list a further step
    // answers false and leaves the selection where it is, shown here for row 0 and for row 4, the
    // last of five.
    invoices->clearSelection();
    EXPECT_TRUE(invoices->selectNext());
    EXPECT_EQ(invoices->selectedIndex(), 0);
    EXPECT_FALSE(invoices->selectPrevious());
    EXPECT_EQ(invoices->selectedIndex(), 0);
    invoices->selectObjectAtIndex(4);
    EXPECT_FALSE(invoices->selectNext());
    EXPECT_TRUE(invoices->selectPrevious());
    EXPECT_EQ(invoices->selectedIndex(), 3);
    invoices->clearSelection();
    // Unlike selectNext, selectPrevious has no starting row when nothing is selected; the index
    // stays -1.
    invoices->selectPrevious();
    EXPECT_EQ(invoices->selectedIndex(), -1);
    // Index 9 lies past the five rows. The check accepts a false answer as well as a true one that
    // leaves nothing selected.
    EXPECT_FALSE(invoices->selectObjectAtIndex(9) && invoices->selectedIndex() != -1);
    // Rows run from 0 to 4, so 5 is the first index past the end. Both ends answer null and do not
    // throw.
    EXPECT_EQ(invoices->displayedObjectAtIndex(5), nullptr);
    EXPECT_EQ(invoices->displayedObjectAtIndex(-1), nullptr);
}

TEST_F(DisplayGroupTest, AnObserverMayRefuseSelectionChanges)
{
    auto association = fixture.associate(*invoices);
    association->allowsSelectionChange = false;
    EXPECT_FALSE(invoices->selectObjectAtIndex(2));
    EXPECT_EQ(invoices->selectedIndex(), 0);
    // Inserting and deleting would move the selection, so an association that refuses selection
    // changes blocks them too, before any object is added or removed.
    EXPECT_FALSE(invoices->insert());
    invoices->deleteSelection();
    EXPECT_EQ(invoices->numberOfObjects(), 5u);
    association->allowsSelectionChange = true;
    // Once the association agrees again, selecting B2 also asks it to scroll to the selected row.
    invoices->selectObjects(*Array::withObjects({fixture.invoices["B2"]}));
    EXPECT_EQ(association->scrolls, 1);
}

TEST_F(DisplayGroupTest, SettingTheSelectedObjectsValue)
{
    auto association = fixture.associate(*invoices);
    GroupNotificationRecorder notifications(*invoices);
    EXPECT_TRUE(invoices->setSelectedObjectValue(text("A1").get(), *text("number")));
    // Masks arrive with a pass, so the check for "no notices" would prove nothing without running
    // one first.
    runDisplayGroupPass();
    EXPECT_TRUE(association->masks.empty()) << "the value it holds already: no notices";
    EXPECT_TRUE(notifications.posted.empty());

    // Three changes inside one cycle lead to a single notification when it ends. Its userInfo
    // names "number", the key of both the first and the last change; the change of "note" in
    // between gets no notification of its own.
    invoices->beginNotificationCycle();
    for (auto [key, value] : {std::pair {"number", "X"}, {"note", "Y"}, {"number", "Z"}})
        EXPECT_TRUE(invoices->setSelectedObjectValue(text(value).get(), *text(key)));
    EXPECT_TRUE(notifications.posted.empty()) << "held back until the outer cycle ends";
    invoices->endNotificationCycle();
    ASSERT_EQ(notifications.posted, GroupValues {OVDisplayGroupSubjectChangedNotification.utf8()});
    EXPECT_EQ(descriptionOf(notifications.userInfos[0]->objectForKey("propertyName"))->utf8(), "number");

    // Makes the object's logic reject the key, so the false answer comes from validation and not
    // from a missing selection, which is the case tested after it.
    fixture.invoiceLogic->refusedValueKeys.insert("note");
    EXPECT_FALSE(invoices->setSelectedObjectValue(text("refused").get(), *text("note")));
    invoices->clearSelection();
    EXPECT_FALSE(invoices->setSelectedObjectValue(text("Y").get(), *text("note")));
}

TEST_F(DisplayGroupTest, NotificationsNeedACycle)
{
    GroupNotificationRecorder notifications(*invoices);
    // Registered and ended with no cycle open: nothing is posted. The stray end must not count
    // either. If it took the nesting to -1, the two begins below would only reach 1, and the inner
    // end would already post.
    invoices->registerNotification(OVDisplayGroupSubjectChangedNotification);
    invoices->endNotificationCycle();
    EXPECT_TRUE(notifications.posted.empty());
    invoices->beginNotificationCycle();
    invoices->beginNotificationCycle();
    invoices->registerNotification(OVDisplayGroupSubjectChangedNotification);
    // The same name registered twice in a cycle is posted once, and the inner end leaves it
    // waiting for the outer one.
    invoices->registerNotification(OVDisplayGroupSubjectChangedNotification);
    invoices->endNotificationCycle();
    EXPECT_TRUE(notifications.posted.empty());
    invoices->endNotificationCycle();
    EXPECT_EQ(notifications.posted, GroupValues {OVDisplayGroupSubjectChangedNotification.utf8()});
}

TEST_F(DisplayGroupTest, TheDelegateFiltersTheDisplayedObjects)
{
    // The test holds the delegate itself, because the group keeps only a weak link to it.
    auto delegate = make<DisplayGroupOnlyBetasDelegate>();
    invoices->setDelegate(delegate.get());
    // Descending order. The delegate then keeps the three B invoices in that order, which gives
    // B3, B2, B1. Filtering touches the displayed rows only, so numberOfObjects stays 5.
    invoices->setSortOrderings(sortedBy("number", false).get());
    invoices->updateDisplayedObjects();
    EXPECT_EQ(displayedNumbers(), (GroupValues {"B3", "B2", "B1"}));
    EXPECT_EQ(invoices->numberOfObjects(), 5u);
    EXPECT_EQ(delegate->selectionChanges, 1) << "A1 went out of sight: B3 is selected";
    EXPECT_EQ(invoices->selectedObject(), fixture.invoices["B3"].get());

    invoices->setDelegate(nullptr);
    invoices->selectObjectAtIndex(1);
    EXPECT_EQ(delegate->selectionChanges, 1) << "a former delegate hears nothing";
}

// A delegate is told and asked in C++, so an object that does not adopt the protocol could never
// hear anything: it is refused, with a log line, instead of failing silently.
TEST_F(DisplayGroupTest, AnObjectThatIsNoDelegateIsRefused)
{
    // A valid delegate is set first. So the null below shows that a refused object also removes
    // the former delegate, not merely that none was ever set.
    auto delegate = make<DisplayGroupOnlyBetasDelegate>();
    invoices->setDelegate(delegate.get());
    LogCapture log;
    invoices->setDelegate(text("no delegate").get());
    EXPECT_EQ(invoices->delegate(), nullptr);
    EXPECT_TRUE(log.containsText("is no display group delegate"));
    invoices->updateDisplayedObjects();
    EXPECT_EQ(invoices->numberOfDisplayedObjects(), 5u) << "the former delegate filters no more";
}

// The delegate is a back link: a controller owning the group it is the delegate of would otherwise
// keep itself and the group alive, and a delegate that died is asked nothing.
TEST_F(DisplayGroupTest, TheGroupDoesNotKeepItsDelegateAlive)
{
    auto controller = make<DisplayGroupOnlyBetasDelegate>();
    controller->ownedGroup = fixture.fetchedGroup("Test_Invoice", "number");
    controller->ownedGroup->setDelegate(controller.get());
    // Weak links are taken while both objects live; they turn empty when the objects die and so
    // show whether the cycle of controller and group was broken.
    WeakRef<Object> controllerLink(controller.get());
    WeakRef<Object> groupLink(controller->ownedGroup.get());
    controller = nullptr;
    EXPECT_FALSE(controllerLink) << "the group keeps no delegate alive";
    EXPECT_FALSE(groupLink) << "nor does the context keep the group";

    auto delegate = make<DisplayGroupOnlyBetasDelegate>();
    invoices->setDelegate(delegate.get());
    invoices->updateDisplayedObjects();
    ASSERT_EQ(invoices->numberOfDisplayedObjects(), 3u);
    delegate = nullptr;
    EXPECT_EQ(invoices->delegate(), nullptr);
    // The rows still are the filtered B1, B2, B3, as they are rebuilt by updateDisplayedObjects
    // only, so index 2 means B3. After the update B3 sits at index 4 and is still selected: the
    // selection follows the object, not the index.
    invoices->selectObjectAtIndex(2);
    invoices->updateDisplayedObjects();
    EXPECT_EQ(invoices->numberOfDisplayedObjects(), 5u) << "a dead delegate filters nothing";
    EXPECT_EQ(invoices->selectedObject(), fixture.invoices["B3"].get());
}

TEST_F(DisplayGroupTest, InsertingAnObjectAlreadyListedSelectsIt)
{
    // False means "not inserted", yet the object becomes the selected one, so a caller can't read
    // false as "nothing happened".
    EXPECT_FALSE(invoices->insertObject(fixture.invoices["B2"].get()));
    EXPECT_EQ(invoices->selectedObject(), fixture.invoices["B2"].get());
    EXPECT_EQ(invoices->numberOfObjects(), 5u);
    // A string is no object of an entity and is turned away without an exception.
    EXPECT_FALSE(invoices->insertObject(text("no object").get()));
}

TEST_F(DisplayGroupTest, InsertingNeedsTheInsertPrivilege)
{
    ShownErrors errors;
    fixture.context->setAccesslevel(0);
    // Asking whether inserting is enabled shows no error; the one text counted below comes from
    // insert itself.
    EXPECT_FALSE(invoices->isInsertEnabled());
    EXPECT_FALSE(invoices->insert());
    EXPECT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown[0], SRErrorManager::messageForErrorCode(19, *text("Entavo"))->utf8());
    EXPECT_EQ(invoices->numberOfObjects(), 5u);

    fixture.context->setAccesslevel(2);
    EXPECT_TRUE(invoices->insert());
    EXPECT_EQ(invoices->numberOfObjects(), 6u);
    // The insert also selects the new object, and the context lists it as inserted, that is, not
    // yet saved.
    EXPECT_TRUE(fixture.context->isInsertedObject(*static_cast<OVObject*>(invoices->selectedObject())));
}

TEST_F(DisplayGroupTest, DeletingTheSelection)
{
    struct Case {
        std::initializer_list<int> selected;
        GroupValues left;
        const char* selectedAfter;
    };
    // Removing rows 2 and 3 (B1, B2) selects A2, the row just before the first one removed.
    // Removing row 0 leaves no row before it, so the new first row, again A2, is selected.
    const Case cases[] = {
        {{2, 3}, {"A1", "A2", "B3"}, "A2"},
        {{0}, {"A2", "B1", "B2", "B3"}, "A2"},
    };
    for (const auto& each : cases) {
        // Deleting changes the context, so a case needs a fixture of its own for its row numbers
        // to hold.
        DisplayGroupFixture own;
        auto group = own.fetchedGroup("Test_Invoice", "number");
        GroupNotificationRecorder notifications(*group);
        group->setSelectionIndexes(*displayIndexes(each.selected));
        group->deleteSelection();
        EXPECT_EQ(DisplayGroupFixture::valuesOf(group->displayedObjects(), "number"), each.left);
        EXPECT_EQ(DisplayGroupFixture::valuesOf(*group->selectedObjects(), "number"), GroupValues {each.selectedAfter});
        // One notification for the whole selection, also in the first case, where two objects go.
        EXPECT_EQ(notifications.count(OVDisplayGroupObjectDeletedNotification), 1);
        // The context registers three objects besides the invoices, so 3 + 3 = 6 remain in the
        // first case and 3 + 4 = 7 in the second.
        EXPECT_EQ(own.context->registeredObjects().count(), 3u + each.left.size()) << "deleted in the context";
    }
}

TEST_F(DisplayGroupTest, DeletingNeedsTheDeletePrivilege)
{
    ShownErrors errors;
    // Level 1 still allows inserting but not deleting.
    fixture.context->setAccesslevel(1);
    EXPECT_FALSE(invoices->isDeleteEnabled());
    invoices->deleteSelection();
    EXPECT_EQ(invoices->numberOfObjects(), 5u);
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown[0], SRErrorManager::messageForErrorCode(17, *text("Entavo"))->utf8());
    // Deleting by index checks the same privilege as deleting the selection.
    invoices->deleteDisplayedObjectAtIndex(4);
    EXPECT_EQ(invoices->numberOfObjects(), 5u);

    invoices->deleteForced();
    EXPECT_EQ(invoices->numberOfObjects(), 4u) << "forced: no privilege check";
    // After the forced deletion rows 0 to 3 remain, so 4 is past the end and raises, even with
    // true as the second argument.
    EXPECT_THROW(invoices->deleteDisplayedObjectAtIndex(4, true), InvalidArgumentException);
}

TEST_F(DisplayGroupTest, DeletingTheSelectedLastDisplayedObjectSelectsTheNewLast)
{
    // Row 4 is B3. With it gone no row takes its place, so the selection moves back to B2.
    invoices->selectObjectAtIndex(4);
    invoices->deleteDisplayedObjectAtIndex(4);
    EXPECT_EQ(invoices->selectedObject(), fixture.invoices["B2"].get());
}

TEST_F(DisplayGroupTest, SavesReachTheAssociations)
{
    auto association = fixture.associate(*invoices);
    // No pass is run here: the save notices reach the association during saveChanges, unlike the
    // change masks.
    fixture.context->saveChanges();
    EXPECT_EQ(association->saves, (GroupValues {"will", "did"}));
}

TEST_F(DisplayGroupTest, ObservedObjectsReportTheirChanges)
{
    invoices->setObserveObjects(true);
    auto association = fixture.associate(*invoices);
    std::vector<Ref<Dictionary>> reposted;
    // Observes with the group as sender, so what is recorded are the changes the group passes on.
    auto token = NotificationCenter::defaultCenter().observe(&OVObjectDidChangeNotification, invoices.get(),
        [&reposted](Notification& notification) { reposted.push_back(notification.userInfo()); });
    fixture.invoices["B1"]->takeValueForKey(text("changed").get(), text("note").get());
    ASSERT_EQ(reposted.size(), 1u);
    EXPECT_EQ(reposted[0]->objectForKey("object"), fixture.invoices["B1"].get());
    EXPECT_EQ(descriptionOf(reposted[0]->objectForKey("propertyName"))->utf8(), "note");
    runDisplayGroupPass();
    // The change came from the object and not through the group, yet it reaches the association as
    // a value change, without the bits for selection or list.
    EXPECT_EQ(association->masks, std::vector<uint32_t> {OVDisplayGroup::valuesMask});

    invoices->setObserveObjects(false);
    fixture.invoices["B1"]->takeValueForKey(text("again").get(), text("note").get());
    EXPECT_EQ(reposted.size(), 1u);
}

TEST_F(DisplayGroupTest, AuxiliaryQualifierForObjects)
{
    auto* dataSource = static_cast<OVDatabaseDataSource*>(invoices->dataSource());
    // The displayed rows are narrowed at once. The fetch that follows must give the same two, now
    // because the data source itself limits what it reads.
    invoices->setAuxiliaryQualifierForObjects(*Array::withObjects({fixture.invoices["A2"], fixture.invoices["B3"]}));
    EXPECT_EQ(displayedNumbers(), (GroupValues {"A2", "B3"}));
    invoices->fetch();
    EXPECT_EQ(displayedNumbers(), (GroupValues {"A2", "B3"})) << "the data source fetches just those";
    EXPECT_TRUE(dataSource->isQualifyingDatabaseDataSource());

    // Null does not lift the restriction: it matches no object, so the fetch leaves the list
    // empty.
    invoices->setAuxiliaryQualifierForObject(nullptr);
    invoices->fetch();
    EXPECT_EQ(displayedNumbers(), GroupValues {});
    invoices->setAuxiliaryQualifierForObject(fixture.invoices["B1"].get());
    invoices->fetch();
    EXPECT_EQ(displayedNumbers(), GroupValues {"B1"});
}

TEST_F(DisplayGroupTest, AFetchErrorKeepsTheObjects)
{
    struct RaisingSource : OVDataSource {
        using OVDataSource::OVDataSource;
        // Stands for a store that fails during a fetch. The group must catch the exception, show
        // its reason and keep the five objects it already has.
        Ref<Array> fetchObjectsWithSortOrderings(const Array*) override { throw InternalInconsistencyException("store gone"); }
    };
    ShownErrors errors;
    auto group = fixture.fetchedGroup("Test_Invoice", "number");
    // The reference made here ends with this statement, so the group has to hold the source itself
    // for the fetch below to reach it.
    group->setDataSource(make<RaisingSource>(fixture.context.get()).get());
    group->fetch();
    EXPECT_EQ(group->numberOfObjects(), 5u);
    EXPECT_EQ(errors.shown, GroupValues {"store gone"});
}

TEST_F(DisplayGroupTest, AShutDownContextReleasesItsGroups)
{
    // Held by the test, so the group outlives the shutdown and can be asked for the data source it
    // has let go.
    Ref<OVDisplayGroup> group = fixture.fetchedGroup("Test_Invoice", "number");
    fixture.context->shutdown();
    EXPECT_EQ(group->dataSource(), nullptr);
}

} // namespace
