// Tab pages and sub-forms: forms shown inside a form (a page) or opened from it (a sub-form's
// window), designed in place and run on the objects of the form around them.

#include "Baserik/Errors/SRErrorManager.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Quarivo/CarrierForms/DataAccessController.h"
#include "Quarivo/CarrierForms/FBSubFormController.h"
#include "Quarivo/CarrierForms/SubFormCarrier.h"
#include "Quarivo/CarrierForms/TabViewElementCarrier.h"
#include "Quarivo/tests/ElementCarrierTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A tab view element whose pages are new forms with the labels.
Ref<UITabViewElement> addTabView(UIForm& form, std::initializer_list<const char*> labels, Rect anchor = makeRect(10, 10, 360, 220))
{
    // Pages go in at ascending indexes, so the order of the labels is the order of the pages:
    // {"Person", "Addresses"} gives page 0 and page 1. The form gets the element after its pages
    // are complete, and callers update or open the form only after that.
    auto tabs = make<UITabViewElement>();
    tabs->setAnchorRect(anchor);
    size_t index = 0;
    for (const char* label : labels) {
        // The page has to exist before it can take its label.
        tabs->insertPageAtIndex(index);
        tabs->setLabelForPageAtIndex(String::withUTF8(label).get(), index);
        ++index;
    }
    form.addControl(tabs.get());
    return tabs;
}

// One text per tab, identifier and label joined by a space ("anchor1 Person"), so a single
// comparison checks number, order, numbering and labels of the tabs.
std::vector<std::string> pageIdentifiers(const TabViewElementCarrier& carrier)
{
    std::vector<std::string> identifiers;
    for (const Ref<TabViewItem>& item : carrier.tabView()->tabViewItems())
        identifiers.push_back(item->identifier()->description()->utf8() + " " + item->label()->utf8());
    return identifiers;
}

// The index must be that of an existing page, since the view and its content are dereferenced
// unchecked.
FBFormContent& pageContent(const TabViewElementCarrier& carrier, size_t page) { return *carrier.formContentViewForPageAtIndex(page)->formContent(); }

} // namespace

// For tests on a bare design surface. Those that need an opened form with data use
// ElementCarriersInWindow.
class NestedForms : public ::testing::Test {
protected:
    void SetUp() override { ensureQuarivo(); }
};

TEST_F(NestedForms, TabsFollowThePagesOfTheElement)
{
    RealCarrierSurface surface(makeSize(400, 300));
    Ref<UITabViewElement> tabs = addTabView(*surface.form, {"Person", "Addresses", "Notes"});
    // The carriers are looked up only after this update. It is repeated after each change of the
    // element, before the tabs are read again.
    surface.content().updateForDesign();
    auto& carrier = surface.carrier<TabViewElementCarrier>(tabs.get());
    // Identifiers count from 1 while page indexes count from 0, so page 0 is "anchor1".
    EXPECT_EQ(pageIdentifiers(carrier), (std::vector<std::string> {"anchor1 Person", "anchor2 Addresses", "anchor3 Notes"}));
    // The view pointers are kept to be compared after a page is removed: equal addresses show that
    // the remaining pages' views were reused and not built anew.
    FBFormContentView* first = carrier.formContentViewForPageAtIndex(0);
    FBFormContentView* second = carrier.formContentViewForPageAtIndex(1);
    EXPECT_EQ(first->formContent()->form(), tabs->uiformForPageAtIndex(0));
    ASSERT_TRUE(carrier.pageIdentifierForFormContentView(*second));
    EXPECT_EQ(carrier.pageIdentifierForFormContentView(*second)->utf8(), "anchor2");

    // Three pages to two: the last tab goes, the others keep their views.
    tabs->removePageAtIndex(2);
    surface.content().updateForDesign();
    EXPECT_EQ(pageIdentifiers(carrier), (std::vector<std::string> {"anchor1 Person", "anchor2 Addresses"}));
    EXPECT_EQ(carrier.formContentViewForPageAtIndex(0), first);
    EXPECT_EQ(carrier.formContentViewForPageAtIndex(1), second);
    // The first page removed: the items are numbered from 1 again.
    tabs->removePageAtIndex(0);
    surface.content().updateForDesign();
    // "Addresses" was "anchor2" and is now "anchor1": the identifier follows the position of a
    // page and does not stay with it.
    EXPECT_EQ(pageIdentifiers(carrier), (std::vector<std::string> {"anchor1 Addresses"}));

    // Editing inside a page is an edit of the outer form; deselecting the tab view clears the
    // page's selection.
    UIForm* page = tabs->uiformForPageAtIndex(0);
    auto inner = make<UIValueElement>();
    inner->setAnchorRect(makeRect(20, 20, 100, 22));
    page->addControl(inner.get());
    // The page's content has its own update. It runs before the carrier of the new element is
    // looked up for the selection below.
    pageContent(carrier, 0).updateForDesign();
    int outerChanges = 0;
    // Observes the outer form as the sender, so the count rises only if the page's change is
    // passed on in the outer form's name. The counter is declared before the token and so outlives
    // the observation that refers to it.
    ObserverToken observed = NotificationCenter::defaultCenter().observe(&FBFormDidChangeNotification, surface.form.get(), [&](Notification&) { ++outerChanges; });
    pageContent(carrier, 0).postFormDidChangeNotification();
    EXPECT_EQ(outerChanges, 1);
    FBFormContentView* pageView = carrier.formContentViewForPageAtIndex(0);
    // Selects on both levels, the element inside the page and then the tab view outside, and
    // deselects only on the outer one. The page's selection must go with it.
    pageView->selectObject(pageContent(carrier, 0).elementCarrierForElement(inner.get()));
    surface.view().selectObject(&carrier);
    surface.view().deselectAllObjects();
    EXPECT_TRUE(pageView->selectedObjects().empty());
}

// Calls willRemoveConnection() directly and tells from the pages' anchor groups which page the
// carrier took the connection to mean. Cases that must change nothing come first, so that the one
// real removal cannot hide a wrong one.
TEST_F(NestedForms, RemovingAPagesAnchorConnectionRemovesOnlyThatPagesAnchorGroup)
{
    RealCarrierSurface surface(makeSize(400, 300));
    Ref<UITabViewElement> tabs = addTabView(*surface.form, {"One", "Two", "Three"});
    auto group = make<UIDisplayGroup>();
    surface.form->addControl(group.get());
    surface.content().updateForDesign();
    auto& carrier = surface.carrier<TabViewElementCarrier>(tabs.get());
    for (size_t page = 0; page < 3; ++page) {
        bool created = false;
        // Each page gets an anchor group, so that a loss on any of the three shows.
        tabs->uiformForPageAtIndex(page)->anchorDisplayGroupForEntityNamed(text("Test_Person").get(), &created);
    }
    // The aspect names the page by its tab identifier. The connection is also added to the
    // element, which tells it from the stranger below.
    auto connectPage = [&](const char* aspect) {
        auto made = make<UITabViewConnection>();
        made->setAspect(text(aspect).get());
        made->setOutlet(text("displayedObjects").get());
        made->setTarget(group.get());
        tabs->addConnection(made.get());
        return made;
    };
    // "anchor2" means page index 1. "anchor9" lies beyond the three pages, and "anchor2x" has text
    // after its number and must not be taken for page 2.
    Ref<UITabViewConnection> second = connectPage("anchor2");
    Ref<UITabViewConnection> beyond = connectPage("anchor9");
    Ref<UITabViewConnection> noNumber = connectPage("anchor2x");
    carrier.willRemoveConnection(beyond.get());
    carrier.willRemoveConnection(noNumber.get());
    for (size_t page = 0; page < 3; ++page)
        EXPECT_TRUE(tabs->uiformForPageAtIndex(page)->anchorDisplayGroup()) << page;
    // Its aspect would fit the first page, but it is never added to the element, and that alone
    // must keep the group.
    auto stranger = make<UITabViewConnection>();
    stranger->setAspect(text("anchor1").get());
    carrier.willRemoveConnection(stranger.get());
    EXPECT_TRUE(tabs->uiformForPageAtIndex(0)->anchorDisplayGroup()) << "not a connection of the element";
    carrier.willRemoveConnection(second.get());
    EXPECT_TRUE(tabs->uiformForPageAtIndex(0)->anchorDisplayGroup());
    EXPECT_FALSE(tabs->uiformForPageAtIndex(1)->anchorDisplayGroup());
    EXPECT_TRUE(tabs->uiformForPageAtIndex(2)->anchorDisplayGroup());
}

TEST_F(ElementCarriersInWindow, APageComesUpTheFirstTimeItIsShown)
{
    storePersons();
    Ref<UIForm> form = newForm("Persons", makeSize(420, 300));
    Ref<UIDisplayGroup> persons = addGroup(*form, "Test_Person", "persons");
    // Off here, so that finding it on after the form has opened can only come from the page's
    // anchor group.
    persons->setFetchOnLoad(false);
    Ref<UITabViewElement> tabs = addTabView(*form, {"Person", "Addresses"});
    // The first page shows the persons' group (flags it switches on stay on in the shared group);
    // the second page fetches addresses of its own.
    UIForm* first = tabs->uiformForPageAtIndex(0);
    bool created = false;
    UIDisplayGroup* firstAnchor = first->anchorDisplayGroupForEntityNamed(text("Test_Person").get(), &created);
    firstAnchor->setFetchOnLoad(true);
    firstAnchor->setObserveObjects(true);
    // The opposite case: a flag that is off in the page must not switch off the shared group's.
    firstAnchor->setAutoSelect(false);
    // Puts the persons' group in the place of the first page's anchor group. The carrier of that
    // anchor then answers with the outer form's group, as checked below.
    connect(*tabs, UITabViewConnection::staticClass(), persons.get(), "anchor1", "displayedObjects");
    Ref<UIDisplayGroup> addresses = addGroup(*tabs->uiformForPageAtIndex(1), "Test_Address", "addresses");

    Ref<FBFormController> controller = openForm(*form);
    ASSERT_TRUE(controller->dataMode());
    auto& carrier = elementCarrierOf<TabViewElementCarrier>(*controller, tabs.get());
    FBFormContent& firstContent = pageContent(carrier, 0);
    FBFormContent& secondContent = pageContent(carrier, 1);
    // Opening the form brings up the page that is showing, while the other waits until its tab is
    // selected.
    EXPECT_TRUE(firstContent.isPoweredUp());
    EXPECT_FALSE(secondContent.isPoweredUp()) << "a page never shown";

    OVDisplayGroup& shared = groupOf(*controller, persons.get());
    auto* anchorCarrier = dynamic_cast<DisplayGroupCarrierProtocol*>(firstContent.componentCarrierForComponent(firstAnchor));
    ASSERT_TRUE(anchorCarrier);
    EXPECT_EQ(anchorCarrier->displayGroup(), &shared) << "the page works on the persons' group";
    EXPECT_TRUE(shared.fetchOnLoad()) << "switched on by the page";
    EXPECT_TRUE(shared.observeObjects());
    EXPECT_TRUE(shared.autoSelect()) << "never switched off";

    ASSERT_TRUE(carrier.tabView()->selectTabViewItemAtIndex(1));
    // Ends the event before the state of the newly shown page is read.
    endOfEvent();
    EXPECT_TRUE(secondContent.isPoweredUp());
    auto* addressCarrier = dynamic_cast<DisplayGroupCarrierProtocol*>(secondContent.componentCarrierForComponent(addresses.get()));
    ASSERT_TRUE(addressCarrier && addressCarrier->displayGroup());
    EXPECT_EQ(addressCarrier->displayGroup()->allObjects().count(), 3u) << "fetched at its first showing";
    EXPECT_EQ(secondContent.editingContext(), controller->dataAccessController()->editingContext());

    // Written straight to the file, past the editing context. A second fetch would find four
    // addresses, so a count still at 3 proves that showing the page again does not fetch.
    runSQL(*file, "INSERT INTO TEST_ADDRESS (ID, STREET, PERSONID) VALUES (31, 'Neuer Weg 4', 3);");
    ASSERT_TRUE(carrier.tabView()->selectTabViewItemAtIndex(0));
    ASSERT_TRUE(carrier.tabView()->selectTabViewItemAtIndex(1));
    endOfEvent();
    EXPECT_EQ(addressCarrier->displayGroup()->allObjects().count(), 3u) << "shown again: not fetched again";

    // Powering down the form takes its pages along, including the one that came up later through
    // its tab.
    controller->powerdownForDesignMode();
    EXPECT_FALSE(firstContent.isPoweredUp());
    EXPECT_FALSE(secondContent.isPoweredUp());
}

TEST_F(ElementCarriersInWindow, ASubFormOpensOnceAndWorksOnItsParentsObjects)
{
    storePersons();
    Ref<UIForm> form = newForm("Persons", makeSize(420, 300));
    Ref<UIDisplayGroup> persons = addGroup(*form, "Test_Person", "persons");
    auto details = make<UISubForm>();
    details->setTitle(text("Details").get());
    form->addControl(details.get());
    // Ties the sub-form's anchor to the persons' group, which is why both windows work on one
    // display group and one selected person.
    connect(*details, UISubFormConnection::staticClass(), persons.get(), "anchor", "selectedObject");
    Ref<FBFormController> controller = openForm(*form);
    ASSERT_TRUE(controller->dataMode());
    auto* carrier = as<SubFormCarrier>(controller->formContent()->subFormCarrierForSubForm(details.get()));
    ASSERT_TRUE(carrier);
    EXPECT_FALSE(carrier->subFormController()) << "nothing opened yet";
    // The connection is not added to anything. It only asks the carrier how an "open" action would
    // be wired: to the carrier itself, with showSubForm.
    Ref<UIConnection> open = connection(UIActionConnection::staticClass(), "action", "open");
    EXPECT_EQ(carrier->receiverForConnection(open.get()).get(), carrier);
    EXPECT_EQ(carrier->selectorForConnection(open.get())->utf8(), "showSubForm");

    carrier->showSubForm();
    // Holding the controller keeps its address from being reused, so the equal pointer after the
    // second showSubForm() really means the same controller.
    Ref<FBSubFormController> opened(carrier->openedController());
    ASSERT_TRUE(opened);
    carrier->showSubForm();
    EXPECT_EQ(carrier->openedController(), opened.get()) << "one window however often it is opened";
    ASSERT_TRUE(opened->dataMode());
    OVEditingContext* parentContext = controller->dataAccessController()->editingContext();
    EXPECT_EQ(opened->formContent()->editingContext(), parentContext);

    // An edit in the sub-form is an edit of the parent's objects; the sub-form's save saves them.
    UIDisplayGroup* anchor = opened->form()->anchorDisplayGroup();
    ASSERT_TRUE(anchor);
    auto* anchorCarrier = dynamic_cast<DisplayGroupCarrierProtocol*>(opened->formContent()->componentCarrierForComponent(anchor));
    ASSERT_TRUE(anchorCarrier && anchorCarrier->displayGroup());
    EXPECT_EQ(anchorCarrier->displayGroup(), &groupOf(*controller, persons.get()));
    auto* person = as<OVObject>(anchorCarrier->displayGroup()->selectedObject());
    ASSERT_TRUE(person);
    // Changes the person through the sub-form's group. The parent's context has the change at
    // once, and save() on the sub-form leaves that context without changes.
    person->takeValueForKey(text("Anneliese").get(), *text("name"));
    EXPECT_TRUE(parentContext->hasChanges());
    EXPECT_TRUE(opened->save());
    EXPECT_FALSE(parentContext->hasChanges()) << "saved through the parent";
    EXPECT_FALSE(opened->isDocumentEdited());

    // The carrier gives up its controller here, while the test's own reference still holds it
    // until the end.
    carrier->shutdown();
    EXPECT_FALSE(carrier->subFormController()) << "its shutdown lets the controller go";
}

TEST_F(ElementCarriersInWindow, ASubFormOfAnUnknownOrItsOwnFormOpensOneWindow)
{
    session->designing = true;
    Ref<UIForm> form = newForm("Persons", makeSize(420, 300));
    auto unknown = make<UISubForm>();
    unknown->setFormIdentifier(text("Nope").get());
    form->addControl(unknown.get());
    auto itself = make<UISubForm>();
    itself->setFormIdentifier(form->identifier());
    form->addControl(itself.get());
    // Lets the form be found by its identifier when the sub-form that names it opens. No form here
    // is called "Nope".
    session->forms.push_back(form);
    Ref<FBFormController> controller = openForm(*form);
    auto* unknownCarrier = as<SubFormCarrier>(controller->formContent()->subFormCarrierForSubForm(unknown.get()));
    auto* itselfCarrier = as<SubFormCarrier>(controller->formContent()->subFormCarrierForSubForm(itself.get()));
    ASSERT_TRUE(unknownCarrier && itselfCarrier);
    std::vector<std::string> messages;
    // The step writes into a local vector, so it is taken out again right after the call and
    // cannot outlive the vector.
    SRErrorManager::setOutputStep([&messages](const String& message) { messages.push_back(message.utf8()); });
    unknownCarrier->showSubForm();
    SRErrorManager::setOutputStep(nullptr);
    EXPECT_EQ(messages, std::vector<std::string> {"No access to form with identifier Nope"});
    ASSERT_TRUE(unknownCarrier->openedController());
    // The unknown identifier is reported once, and the window opens all the same, without a form.
    EXPECT_FALSE(unknownCarrier->openedController()->form()) << "an empty window";

    itselfCarrier->showSubForm();
    ASSERT_TRUE(itselfCarrier->openedController());
    EXPECT_EQ(itselfCarrier->openedController()->form(), form.get());
    FBFormContent* inner = itselfCarrier->openedController()->formContent();
    // The same element has a second carrier in the inner window's content. If that one opened by
    // itself, each window would open another without end.
    auto* nested = as<SubFormCarrier>(inner->subFormCarrierForSubForm(itself.get()));
    ASSERT_TRUE(nested);
    EXPECT_FALSE(nested->subFormController()) << "the sub-form inside opens nothing by itself";
    // Both carriers let their controllers go before the test ends.
    unknownCarrier->shutdown();
    itselfCarrier->shutdown();
}
