// The form content on a design-mode window with stand-in carriers: the design layout of the carrier
// rows, the lookups, removing parts, the selection handed to the inspector, power-up order and
// the associations of a component carrier.

#include "Quarivo/tests/CarrierFormsTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/LogCapture.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Controllers/UIFilesOwner.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/CarrierForms/CarrierFormPboardTypes.h"
#include "Quarivo/CarrierForms/NSBezierPathExtension.h"
#include "Quarivo/CarrierForms/NSDictionaryLocalExtension.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The form holds the group from here on, but its carrier comes with the next layout, so tests call
// updateForDesign before they look the carrier up. The returned Ref lets a test still use the
// group after the form has dropped it.
Ref<UIDisplayGroup> addDisplayGroup(UIForm& form)
{
    auto group = make<UIDisplayGroup>();
    form.addControl(group.get());
    return group;
}

Point originOf(const View& view) { return view.frame().origin; }

// An association of the tests: notes its connections, fires and state changes.
class NotingAssociation : public Object, public CarrierAssociation {
    // The counters are plain fields that grow by one per call and are never reset, so a second
    // round of calls shows up as a higher count.
    OBJECT_CLASS(NotingAssociation)
public:
    void fire() override { ++fired; }
    void shutdown() override { ++shutDown; }
    void handleControlCarrierStateDidChange(Notification* notification) override { ++stateChanges; }

    // Size of the connection list handed to the maker. Two connections of the same kind thus show
    // as one association with 2 here, rather than as two associations with 1.
    size_t connections = 0;
    int fired = 0;
    int shutDown = 0;
    int stateChanges = 0;
};

// Holds strong references in the order of making, so the counters can still be read after
// power-down has emptied the carrier's own list. The list is static and outlives a test, which is
// why NotingAssociationKinds clears it at its start.
std::vector<Ref<NotingAssociation>>& madeAssociations()
{
    static std::vector<Ref<NotingAssociation>> made;
    return made;
}

// Has the signature of an association maker. The form content is not needed, since the association
// merely counts, and it is entered in madeAssociations before the carrier gets it.
Ref<Object> makeNotingAssociation(const UIConnection::Connections& connections, FBFormContent*)
{
    auto association = make<NotingAssociation>();
    association->connections = connections.size();
    madeAssociations().push_back(association);
    return association;
}

// Makes noting associations for the value, enabled and action kinds and none for pop-ups while it
// lives.
struct NotingAssociationKinds {
    // Registering returns the maker that was there before, which is kept under the same index for
    // the destructor. Both arrays have initializers in the class, so they are filled before this
    // body runs.
    NotingAssociationKinds()
    {
        madeAssociations().clear();
        for (size_t index = 0; index < 3; ++index)
            previous[index] = registerAssociationMaker(*kinds[index], makeNotingAssociation);
        // A null maker stands for no association of this kind: a component with a pop-up
        // connection powers up without one for it.
        previous[3] = registerAssociationMaker(*kinds[3], nullptr);
    }
    // Puts back all four makers, the pop-up one included, so that tests running later do not get
    // noting associations.
    ~NotingAssociationKinds()
    {
        for (size_t index = 0; index < 4; ++index)
            registerAssociationMaker(*kinds[index], previous[index]);
    }
    // The order counts: indexes 0 to 2 get the noting maker and index 3 gets none. A kind added
    // here needs a slot in previous and new bounds in both loops.
    const Class* kinds[4] = {&UIValueConnection::staticClass(), &UIEnabledConnection::staticClass(), &UIActionConnection::staticClass(),
        &UIPopUpConnection::staticClass()};
    AssociationMaker previous[4] = {};
};

// Makes a connection of the given class from owner to target. The kind must be a connection class,
// as the cast result is used unchecked. Target and aspect are set before the owner gets the
// connection, so the owner never holds a half-filled one.
Ref<UIConnection> connect(UIComponent& owner, const Class& kind, UIControl* target, const char* aspect)
{
    Ref<UIConnection> connection = as<UIConnection>(kind.createInstance());
    connection->setTarget(target);
    connection->setAspect(String::withUTF8(aspect).get());
    owner.addConnection(connection.get());
    return connection;
}

} // namespace

DEFINE_CLASS(NotingAssociation, Object, );

// The carrier rows of a 300-point-wide form: the editing context's carrier (80 wide) at the bottom
// left, groups (100 wide) 10 apart; the third wraps to x 0, one carrier height plus 10 higher.
TEST(CarrierFormContent, DesignLayoutPutsTheCarriersInRowsAlongTheBottom)
{
    DesignSurface surface;
    auto groups = std::vector {addDisplayGroup(*surface.form), addDisplayGroup(*surface.form), addDisplayGroup(*surface.form)};
    // A plain view that belongs to no control of the form, to show that a layout clears away what
    // it did not place itself.
    auto stray = make<View>(makeRect(5, 5, 10, 10));
    surface.view().addSubview(*stray);
    surface.content().updateForDesign();

    // The surface is 200 points high with y growing downwards, so a carrier on the bottom row has
    // its origin at 200 minus its own height.
    const double bottom = 200 - TestDisplayGroupCarrier::Height;
    ControlCarrier* context = surface.content().controlCarrierForControl(UIControl::editingContext().get());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(originOf(*context), makePoint(0, 200 - TestEditingContextCarrier::Height));
    // The context ends at 80, plus the gap of 10 gives 90. The first group ends at 190, so the
    // second starts at 200 and ends at exactly 300, which still fits. A third on that row would
    // start at 310, so it wraps to x 0 of the row above.
    const std::vector<Point> expected {makePoint(90, bottom), makePoint(200, bottom), makePoint(0, bottom - TestDisplayGroupCarrier::Height - 10)};
    for (size_t index = 0; index < groups.size(); ++index)
        EXPECT_EQ(originOf(*surface.content().displayGroupCarrierForDisplayGroup(groups[index].get())), expected[index]) << index;
    EXPECT_EQ(stray->superview(), nullptr) << "a view the layout did not place goes";

    // A selected carrier stays where it is: its frame is offset by half a handle.
    ComponentCarrier* first = surface.content().displayGroupCarrierForDisplayGroup(groups[0].get());
    // Selecting puts a tracking view with handles around the carrier. A layout that took the
    // tracking view's frame for the carrier's own place would shift the carrier by half a handle
    // each time.
    surface.view().selectObject(first);
    surface.content().updateForDesign();
    // controlRect is the carrier's place without the handles and must equal the place before the
    // selection, while the tracking view starts half a handle further left and up.
    EXPECT_EQ(first->controlRect().origin, expected[0]);
    const double h = SelectedComponentCarrier::halfHandle();
    EXPECT_EQ(originOf(*first->trackingView()), makePoint(90 - h, bottom - h));

    // A group the form no longer holds loses its carrier.
    ComponentCarrier* third = surface.content().displayGroupCarrierForDisplayGroup(groups[2].get());
    // Keeps the carrier alive after the layout has taken it off the surface, so that its superview
    // can still be asked for below.
    Ref<View> thirdView(third);
    surface.form->removeControl(groups[2].get());
    surface.content().updateForDesign();
    EXPECT_EQ(thirdView->superview(), nullptr);
    EXPECT_EQ(surface.content().componentCarrierForComponent(groups[2].get()), nullptr);
}

TEST(CarrierFormContent, ALoneEditingContextCarrierSitsAtTheBottomLeftAndPoweredUpNothingIsLaidOut)
{
    DesignSurface surface;
    // No layout is asked for in this test, so the context's carrier must already be in place once
    // the surface has been set up.
    ControlCarrier* context = surface.content().controlCarrierForControl(UIControl::editingContext().get());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(originOf(*context), makePoint(0, 200 - TestEditingContextCarrier::Height));

    surface.content().powerupWithEditingContext(nullptr);
    // Added after power-up on purpose: the refused layout must leave this group without a carrier,
    // which shows that it stopped before making any and did not just log.
    auto group = addDisplayGroup(*surface.form);
    LogCapture log;
    surface.content().updateForDesign();
    EXPECT_EQ(log.lines, std::vector<std::string> {"updateForDesign should not be called when powered up"});
    EXPECT_EQ(surface.content().componentCarrierForComponent(group.get()), nullptr);
}

// The anchor display group's carrier is in no table, yet found; files owner before anchor.
TEST(CarrierFormContent, TheAnchorGroupsCarrierIsFoundAndPlacedAfterTheFilesOwner)
{
    DesignSurface surface;
    // Set before the layout, which then gives the files owner a carrier between the context and
    // the anchor group.
    surface.controller->filesOwner = true;
    bool created = false;
    // The flag reports whether the call made the group. It must be true here, as the form had no
    // anchor group before.
    UIDisplayGroup* anchor = surface.form->anchorDisplayGroupForEntityNamed(String::withUTF8("Person").get(), &created);
    ASSERT_TRUE(created);
    surface.content().updateForDesign();

    // A strong reference, since the carrier's superview is checked after the form has dropped the
    // group.
    Ref<ComponentCarrier> carrier(surface.content().componentCarrierForComponent(anchor));
    ASSERT_NE(carrier, nullptr);
    // Both lookups must lead to the same carrier: the general one by component and the one for
    // display groups.
    EXPECT_EQ(surface.content().displayGroupCarrierForDisplayGroup(anchor), carrier.get());
    ControlCarrier* filesOwner = surface.content().controlCarrierForControl(surface.form->filesOwner());
    ASSERT_NE(filesOwner, nullptr);
    EXPECT_EQ(as<TestControllerCarrier>(filesOwner)->sessionController, nullptr) << "only the form's controllers get the session";
    // The context's 80 points plus the gap of 10 give 90 for the files owner. It is 100 wide, so
    // after another gap the anchor group's carrier starts at 200.
    EXPECT_EQ(originOf(*filesOwner).x, 90);
    EXPECT_EQ(originOf(*carrier).x, 200);

    surface.form->removeAnchorDisplayGroup();
    surface.content().updateForDesign();
    EXPECT_EQ(carrier->superview(), nullptr) << "the carrier of a group the form dropped goes";
    EXPECT_EQ(surface.content().componentCarrierForComponent(anchor), nullptr);
}

// Without cascade a box's elements stay in the form; with it they go last first: the last one,
// which has no carrier, refuses, and the first therefore stays.
TEST(CarrierFormContent, RemovingABoxKeepsItsElementsOrRemovesThemLastFirst)
{
    DesignSurface surface;
    auto box = surface.addBox(makeRect(10, 10, 200, 100), UIBoxElement::column);
    auto first = surface.addElement(makeRect(5, 5, 50, 20), box.get());
    auto second = surface.addElement(makeRect(5, 40, 50, 20), box.get());
    surface.content().updateForDesign();

    // The form held three elements, the box and the two inside it. Without cascade just the box
    // goes, which leaves 2, and its identifier no longer finds anything.
    EXPECT_TRUE(surface.content().removeControl(box.get()));
    EXPECT_EQ(surface.form->numberOfElements(), 2u) << "the elements stay";
    EXPECT_EQ(surface.form->elementForIdentifier(box->identifierValue()), nullptr);

    auto cascaded = surface.addBox(makeRect(10, 10, 200, 100), UIBoxElement::column);
    // The two elements left over go into a new box, and the layout then places their carriers in
    // it. The cascade below can therefore remove them once nothing stands in its way.
    cascaded->addElements({first, second});
    surface.content().updateForDesign();
    // Joins the box and the form after the layout, so it has no carrier. It is the last element of
    // the box and the first one the cascade tries.
    auto late = make<UIValueElement>();
    cascaded->addElement(late.get());
    surface.form->addControl(late.get());
    // Removing late fails for want of a carrier, and that failure ends the cascade and becomes the
    // result. Going first to last instead would have removed the first element before the failure.
    EXPECT_FALSE(surface.content().removeControl(cascaded.get(), true));
    EXPECT_NE(surface.form->elementForIdentifier(first->identifierValue()), nullptr) << "the first element was not reached";

    // Late has to leave both the box and the form, since each holds it separately. What remains
    // has carriers throughout, so the cascade now gets through and the form ends up empty.
    cascaded->removeElement(late.get());
    surface.form->removeControl(late.get());
    EXPECT_TRUE(surface.content().removeControl(cascaded.get(), true));
    EXPECT_EQ(surface.form->numberOfElements(), 0u);
    EXPECT_FALSE(surface.content().removeControl(late.get())) << "a part without carrier";
}

// With nothing selected the form goes to the inspector; a selection inside a box is handed on.
TEST(CarrierFormContent, TheInnermostSelectionGoesToTheInspector)
{
    DesignSurface surface;
    auto box = surface.addBox(makeRect(10, 10, 200, 100), UIBoxElement::column);
    auto inner = surface.addElement(makeRect(5, 5, 50, 20), box.get());
    surface.content().updateForDesign();
    auto& inspector = *surface.standIns.inspector;

    surface.content().populateSelectedObjectToInspector();
    ASSERT_FALSE(inspector.clients.empty());
    EXPECT_EQ(inspector.clients.back().get(), surface.form.get());
    // The inspector gets the form's controller along with the client, under the key
    // formController.
    EXPECT_EQ(inspector.lastUserInfo->objectForKey("formController"), surface.controller.get());

    ElementCarrier& boxCarrier = surface.carrierOf(box.get());
    surface.view().selectObject(&boxCarrier);
    surface.content().populateSelectedObjectToInspector();
    EXPECT_EQ(inspector.clients.back().get(), &boxCarrier) << "a box without inner selection";
    // This selects on the box's own surface, not on the form's. The form's selection stays the
    // box's carrier, so the innermost selection is found by going from the selected box into its
    // surface.
    as<TestBoxCarrier>(&boxCarrier)->contentView()->selectObject(&surface.carrierOf(inner.get()));
    EXPECT_EQ(surface.view().selectedObject(), &boxCarrier) << "selecting inside the box selects the box around it";
    surface.content().populateSelectedObjectToInspector();
    EXPECT_EQ(inspector.clients.back().get(), &surface.carrierOf(inner.get()));
}

// First phase, then second, then the non-visual carriers leave the surface and wake; power-down
// in the listed order and back.
TEST(CarrierFormContent, PowerUpRunsInTwoPhasesAndHidesTheNonVisualCarriers)
{
    DesignSurface surface;
    auto group = addDisplayGroup(*surface.form);
    surface.content().updateForDesign();
    ComponentCarrier* groupCarrier = surface.content().displayGroupCarrierForDisplayGroup(group.get());
    const std::string name = "group " + std::to_string(group->identifierValue());

    surface.content().powerupWithEditingContext(nullptr);
    // The whole first phase, context and then group, comes before any second-phase call, so a
    // carrier's powerup can count on the others having been through the first phase.
    EXPECT_EQ(carrierCalls(), (std::vector<std::string> {"context powerupWithEditingContext", name + " powerupWithEditingContext",
                                  name + " powerup", name + " awakeFromSleep"}));
    EXPECT_TRUE(surface.content().isPoweredUp());
    EXPECT_EQ(groupCarrier->superview(), nullptr);

    carrierCalls().clear();
    // The group goes down before the context, the reverse of power-up, so the context is still up
    // while the group shuts down.
    surface.content().powerdownForDesignMode();
    EXPECT_EQ(carrierCalls(), (std::vector<std::string> {name + " powerdownForDesignMode", "context powerdownForDesignMode"}));
    EXPECT_FALSE(surface.content().isPoweredUp());
    EXPECT_EQ(groupCarrier->superview(), &surface.view()) << "the layout puts them back";
}

// One association per connection kind of a component, fired at once; those whose aspect depends
// on the target carrier's state (value and enabled, not action) hear its changes; power-down
// shuts each down once and ends the hearing.
TEST(CarrierFormContent, AComponentCarrierMakesOneAssociationPerConnectionKind)
{
    DesignSurface surface;
    // Must be there before power-up, which is when carriers ask for associations. Declared after
    // the surface, it is destroyed first and puts the makers back while the surface still exists.
    NotingAssociationKinds kinds;
    auto group = addDisplayGroup(*surface.form);
    auto element = surface.addElement(makeRect(10, 10, 80, 20));
    // Two connections of the same kind to the same target, to show that the grouping goes by kind:
    // the carrier makes one association and hands it both.
    connect(*element, UIValueConnection::staticClass(), group.get(), "value");
    connect(*element, UIValueConnection::staticClass(), group.get(), "value");
    connect(*element, UIEnabledConnection::staticClass(), group.get(), "enabled");
    connect(*element, UIActionConnection::staticClass(), group.get(), "action");
    connect(*element, UIPopUpConnection::staticClass(), group.get(), "titles");
    surface.content().updateForDesign();
    ComponentCarrier* groupCarrier = surface.content().displayGroupCarrierForDisplayGroup(group.get());

    surface.content().powerupWithEditingContext(nullptr);
    ElementCarrier& carrier = surface.carrierOf(element.get());
    ASSERT_EQ(carrier.associations().size(), 3u) << "value, enabled and action; no maker for pop-ups";
    // Reads one counter from each association in the order of making, here value, enabled, action.
    // The expected lists below follow that order.
    auto noted = [](int NotingAssociation::*field) {
        std::vector<size_t> values;
        for (const auto& association : madeAssociations())
            values.push_back(static_cast<size_t>((*association).*field));
        return values;
    };
    std::vector<size_t> sizes;
    for (const auto& association : madeAssociations())
        sizes.push_back(association->connections);
    EXPECT_EQ(sizes, (std::vector<size_t> {2, 1, 1})) << "both value connections make one association";
    EXPECT_EQ(noted(&NotingAssociation::fired), (std::vector<size_t> {1, 1, 1}));

    // The target's carrier announces a state change. The value and enabled associations hear it,
    // the action one does not, hence 1, 1, 0.
    groupCarrier->notifyObservers();
    EXPECT_EQ(noted(&NotingAssociation::stateChanges), (std::vector<size_t> {1, 1, 0}));

    surface.content().powerdown();
    EXPECT_TRUE(carrier.associations().empty());
    EXPECT_EQ(noted(&NotingAssociation::shutDown), (std::vector<size_t> {1, 1, 1}));
    // A second announcement after power-down. Had the observation stayed, the counts would now
    // read 2, 2, 0.
    groupCarrier->notifyObservers();
    EXPECT_EQ(noted(&NotingAssociation::stateChanges), (std::vector<size_t> {1, 1, 0})) << "nothing heard after power-down";
}

// An element kind without carrier class raises with the element's description. Where the user's
// action began it ends in a report: a change notification (announced still), an opened form (laid
// out as far as it goes), a drop (the form as it was, nothing selected later).
TEST(CarrierFormContent, AnElementKindWithoutCarrierClassRaisesAndTheUsersActionReportsIt)
{
    DesignSurface surface;
    // Laid out while the carrier classes are still registered, so this element has a carrier and
    // is observed. Its change notification later starts the layout that runs into the unknown
    // part.
    auto element = surface.addElement(makeRect(10, 10, 80, 20));
    surface.content().updateForDesign();
    // Both registrations are taken away, so that a value element finds no carrier class at all.
    // The box's registration is left alone, as the later steps need a box that can be shown.
    const Class* previous = registerElementCarrierClass(UIElement::staticClass(), nullptr);
    const Class* previousValue = registerElementCarrierClass(UIValueElement::staticClass(), nullptr);
    // Runs however the test ends, also on an exception. The output step is reset as well, because
    // the one set below writes into a local vector that is gone after the test.
    ScopeGuard restore([previous, previousValue] {
        registerElementCarrierClass(UIElement::staticClass(), previous);
        registerElementCarrierClass(UIValueElement::staticClass(), previousValue);
        SRErrorManager::setOutputStep(nullptr);
    });
    auto unknown = make<UIValueElement>();
    try {
        elementCarrierClass(*unknown);
        ADD_FAILURE() << "no exception";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(exception.reason().utf8(), descriptionOf(unknown.get())->utf8());
    }
    // A plain View is no element carrier, so the registration itself must refuse it; otherwise the
    // mistake would surface only when a carrier is made.
    EXPECT_THROW(registerElementCarrierClass(UIValueElement::staticClass(), &View::staticClass()), InvalidArgumentException);

    std::vector<std::string> reported;
    SRErrorManager::setOutputStep([&](const String& message) { reported.push_back(message.utf8()); });
    // Adding the part to the form raises nothing yet. The next layout fails on it, and the
    // notification below brings that layout about.
    surface.form->addControl(unknown.get());
    PostedNotifications formChanges(FBFormDidChangeNotification);
    NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, element.get());
    EXPECT_EQ(reported, std::vector<std::string> {descriptionOf(unknown.get())->utf8()});
    EXPECT_EQ(formChanges.count(), 1u) << "the change is still announced";
    EXPECT_EQ(surface.carrierOf(element.get()).superview(), &surface.view());

    // Holds one part that can be shown and one that cannot. Opening it must report the second and
    // still give the box its carrier.
    auto opened = make<UIForm>();
    auto box = make<UIBoxElement>();
    opened->addControl(box.get());
    opened->addControl(make<UIValueElement>().get());
    reported.clear();
    surface.content().setForm(opened.get());
    EXPECT_EQ(reported.size(), 1u) << "opening the form";
    EXPECT_NE(surface.content().componentCarrierForComponent(box.get()), nullptr) << "a box has its carrier class";

    // A fresh form with nothing but a box, so that the one report counted below can come from the
    // drop alone.
    auto dropTarget = make<UIForm>();
    box = make<UIBoxElement>();
    dropTarget->addControl(box.get());
    surface.content().setForm(dropTarget.get());
    reported.clear();
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*"CarrierFormContentDrop"_s);
    pasteboard->declareTypes(*Array::withObjects({String::withUTF8(CarrierFormPboardType::ValueElement)}), nullptr);
    // The target is the box, so a failed drop has two places to undo: the form must be back to its
    // one element and the box must be empty.
    EXPECT_FALSE(surface.view().addElementFromPasteboard(*pasteboard, makeRect(5, 5, 40, 20), box.get()));
    // A dropped part is selected one run-loop pass later. Without this pass, the check for an
    // empty selection would hold even if a selection were still waiting.
    RunLoop::main().runOnce(0);
    EXPECT_EQ(reported.size(), 1u) << "the drop";
    EXPECT_EQ(dropTarget->numberOfElements(), 1u);
    EXPECT_TRUE(box->elements().empty());
    EXPECT_TRUE(surface.view().selectedObjects().empty());
}

// The content stops observing a part when its carrier goes: removed, or replaced by another form.
TEST(CarrierFormContent, ObservationOfAPartEndsWithItsCarrier)
{
    DesignSurface surface;
    auto removed = surface.addElement(makeRect(10, 10, 80, 20));
    auto replaced = surface.addElement(makeRect(10, 40, 80, 20));
    surface.content().updateForDesign();
    // Counts from here on, after the layout, so the total starts at 0 and the first change brings
    // it to 1.
    PostedNotifications formChanges(FBFormDidChangeNotification);
    NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, removed.get());
    EXPECT_EQ(formChanges.count(), 1u);

    EXPECT_TRUE(surface.content().removeControl(removed.get()));
    // Posted for an element that is still alive but no longer has a carrier. The count must stay
    // at 1, or the content would announce changes for parts it does not show.
    NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, removed.get());
    EXPECT_EQ(formChanges.count(), 1u) << "a removed part";
    surface.content().setForm(make<UIForm>().get());
    NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, replaced.get());
    EXPECT_EQ(formChanges.count(), 1u) << "a part of the form shown before";
}

// A carrier whose element went into a box moves onto the box's surface where it showed.
TEST(CarrierFormContent, ACarrierGoesOntoTheSurfaceOfItsElementsBox)
{
    DesignSurface surface;
    auto box = surface.addBox(makeRect(100, 50, 150, 100), UIBoxElement::row);
    auto element = surface.addElement(makeRect(120, 80, 40, 20));
    surface.content().updateForDesign();
    ElementCarrier& carrier = surface.carrierOf(element.get());
    // A null result means that nothing had to move; after a move the result is the new superview.
    EXPECT_EQ(surface.content().placeElementCarrierOnCorrectSuperView(carrier), nullptr) << "already where it belongs";

    // This changes the element's owner but not the views: the carrier stays on the form's surface
    // until the next call moves it.
    box->addElement(element.get());
    FBRubberbandView* boxSurface = as<TestBoxCarrier>(&surface.carrierOf(box.get()))->contentView();
    EXPECT_EQ(surface.content().placeElementCarrierOnCorrectSuperView(carrier), boxSurface);
    EXPECT_EQ(carrier.superview(), boxSurface);
    // The box starts at 100, 50 and its surface 2 points further in, at 102, 52. The element
    // showed at 120, 80, so its place there is 120 - 102 = 18 and 80 - 52 = 28, with its size
    // unchanged.
    EXPECT_EQ(element->anchorRect(), makeRect(18, 28, 40, 20)) << "in the box's surface, 2 points inside the box";
    EXPECT_EQ(surface.frameOnForm(element.get()), makeRect(120, 80, 40, 20));
}

// Two separate helpers: the bounds of a stroked path, grown by the line width, and the smallest
// number from 1 up that a dictionary does not use as a key.
TEST(CarrierFormContent, CorrectedBoundsAndTheFirstFreeNumberKey)
{
    Ref<BezierPath> path = FBFormContent::pathFromOrigin(makePoint(10, 20), makePoint(50, 80), nullptr);
    EXPECT_EQ(path->lineWidth(), 2);
    EXPECT_EQ(path->bounds(), makeRect(10, 20, 40, 60)) << "across to x 50, then down to y 80";
    // The bounds grow by the full line width of 2 on each side: 10 - 2 = 8 and 20 - 2 = 18 for the
    // origin, 40 + 4 = 44 and 60 + 4 = 64 for the size.
    EXPECT_EQ(correctedBounds(*path), makeRect(8, 18, 44, 64));
    path->setLineWidth(0.1);
    EXPECT_EQ(correctedBounds(*path), makeRect(10 - 0.1f, 20 - 0.1f, 40 + 0.2f, 60 + 0.2f)) << "single precision";

    struct Case {
        std::vector<long long> keys;
        long long expected;
    };
    // The search starts at 1 and takes the first gap, not the highest key plus one: keys 1 and 3
    // give 2, and keys 2 and 3 give 1. A key of 0 is ignored, and an empty dictionary gives 1.
    for (const Case& c : {Case {{}, 1}, Case {{1, 2}, 3}, Case {{0}, 1}, Case {{2, 3}, 1}, Case {{1, 3}, 2}}) {
        auto dictionary = MutableDictionary::dictionary();
        for (long long key : c.keys)
            dictionary->setObjectForKey("x"_s.get(), *Number::numberWithLongLong(key));
        EXPECT_EQ(freeNumberKeyFromOne(*dictionary)->longLongValue(), c.expected);
    }
}

namespace {

// A tab view carrier with one page: a form content view held by the carrier, showing its own form,
// whose tab view item is "anchor1".
class OnePageTabCarrier : public TestElementCarrier, public TabViewCarrierProtocol {
    // Stands between two form contents: the outer one reaches the page through the page methods,
    // and the page reaches the outer form through its holder, which is this carrier.
    OBJECT_CLASS(OnePageTabCarrier)
public:
    // The page view gets its holder while the holder is still being constructed, so it may keep
    // the pointer but must not rely on members declared after page, such as fetches.
    OnePageTabCarrier() : page(make<FBFormContentView>(makeRect(0, 0, 200, 100), this)) { addSubview(*page); }
    UITabViewElement* tabViewElement() const override { return as<UITabViewElement>(element()); }
    size_t numberOfPages() const override { return 1; }
    FBFormContentView* formContentViewForPageAtIndex(size_t) const override { return page.get(); }
    // Compares by identity, so a view that is not this carrier's page gets null. The name must
    // equal the aspect of the tab view connection, as that is how the page finds its group.
    Ref<String> pageIdentifierForFormContentView(const FBFormContentView& view) const override { return &view == page.get() ? "anchor1"_s : nullptr; }
    void fetch() override { ++fetches; }

    Ref<FBFormContentView> page;
    int fetches = 0;
};

} // namespace

DEFINE_CLASS(OnePageTabCarrier, TestElementCarrier, );

// A tab page's anchor group is the group of the entity its page connection aims at in the form
// around it; the page's carriers are found from there; the page is fetched with the form.
TEST(CarrierFormContent, ATabPageTakesItsAnchorGroupFromThePageConnection)
{
    DesignSurface surface;
    // Registered before the layout, since that is when the tab view's carrier is made and its
    // class is chosen.
    const Class* previous = registerElementCarrierClass(UITabViewElement::staticClass(), &OnePageTabCarrier::staticClass());
    ScopeGuard restore([previous] { registerElementCarrierClass(UITabViewElement::staticClass(), previous); });
    auto tabView = make<UITabViewElement>();
    tabView->setAnchorRect(makeRect(10, 10, 200, 100));
    surface.form->addControl(tabView.get());
    auto persons = addDisplayGroup(*surface.form);
    // The aspect names the page and the target is the group in the outer form whose entity the
    // page is to take over.
    connect(*tabView, UITabViewConnection::staticClass(), persons.get(), "anchor1");
    surface.content().updateForDesign();
    auto entity = make<OVEntity>();
    entity->setName(String::withUTF8("Person").get());
    // The entity is read from the group's carrier, so it has to be set before the page gets its
    // form below.
    as<TestDisplayGroupCarrier>(surface.content().displayGroupCarrierForDisplayGroup(persons.get()))->shownEntity = entity;
    auto* tabCarrier = as<OnePageTabCarrier>(&surface.carrierOf(tabView.get()));
    ASSERT_NE(tabCarrier, nullptr);

    auto pageForm = make<UIForm>();
    FBFormContent& page = *tabCarrier->page->formContent();
    // Setting the form sets off the search: the page's identifier anchor1 picks the connection
    // with that aspect, its target is the persons group, that group's carrier shows the entity
    // Person, and the page's form gets an anchor group for it.
    page.setForm(pageForm.get());
    UIDisplayGroup* anchor = pageForm->anchorDisplayGroup();
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->entityName()->utf8(), "Person");
    ComponentCarrier* anchorCarrier = page.componentCarrierForComponent(anchor);
    ASSERT_NE(anchorCarrier, nullptr);
    // The plain lookup stays within its own form and finds nothing, while the find method also
    // goes down into the pages of tab views.
    EXPECT_EQ(surface.content().componentCarrierForComponent(anchor), nullptr);
    EXPECT_EQ(surface.content().findComponentCarrierForComponent(anchor), anchorCarrier) << "found through the page";
    // The opposite direction: the persons group is not part of the page's form, so the page's view
    // passes the question outwards and must return the very same carrier.
    EXPECT_EQ(tabCarrier->page->controlCarrierForControl(persons.get()), surface.content().displayGroupCarrierForDisplayGroup(persons.get()))
        << "the page asks the form around it";

    // Fetching the outer content must reach the tab view's carrier exactly once, which is how its
    // pages get their data.
    surface.content().fetch();
    EXPECT_EQ(tabCarrier->fetches, 1);
}
