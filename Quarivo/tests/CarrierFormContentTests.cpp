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
#include "Desivo/Elements/UIValueElement.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/CarrierForms/NSBezierPathExtension.h"
#include "Quarivo/CarrierForms/NSDictionaryLocalExtension.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Ref<UIDisplayGroup> addDisplayGroup(UIForm& form)
{
    auto group = make<UIDisplayGroup>();
    form.addControl(group.get());
    return group;
}

Point originOf(const View& view) { return view.frame().origin; }

// An association of the tests: notes its connections, fires and state changes.
class NotingAssociation : public Object, public CarrierAssociation {
    OBJECT_CLASS(NotingAssociation)
public:
    void fire() override { ++fired; }
    void shutdown() override { ++shutDown; }
    void handleControlCarrierStateDidChange(Notification* notification) override { ++stateChanges; }

    size_t connections = 0;
    int fired = 0;
    int shutDown = 0;
    int stateChanges = 0;
};

std::vector<Ref<NotingAssociation>>& madeAssociations()
{
    static std::vector<Ref<NotingAssociation>> made;
    return made;
}

Ref<Object> makeNotingAssociation(const UIConnection::Connections& connections, FBFormContent*)
{
    auto association = make<NotingAssociation>();
    association->connections = connections.size();
    madeAssociations().push_back(association);
    return association;
}

// Makes noting associations for the value, enabled and action kinds while it lives.
struct NotingAssociationKinds {
    NotingAssociationKinds()
    {
        madeAssociations().clear();
        for (const Class* kind : kinds)
            registerAssociationMaker(*kind, makeNotingAssociation);
    }
    ~NotingAssociationKinds()
    {
        for (const Class* kind : kinds)
            registerAssociationMaker(*kind, nullptr);
    }
    const Class* kinds[3] = {&UIValueConnection::staticClass(), &UIEnabledConnection::staticClass(), &UIActionConnection::staticClass()};
};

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
    auto stray = make<View>(makeRect(5, 5, 10, 10));
    surface.view().addSubview(*stray);
    surface.content().updateForDesign();

    const double bottom = 200 - TestDisplayGroupCarrier::Height;
    ControlCarrier* context = surface.content().controlCarrierForControl(UIControl::editingContext().get());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(originOf(*context), makePoint(0, 200 - TestEditingContextCarrier::Height));
    const std::vector<Point> expected {makePoint(90, bottom), makePoint(200, bottom), makePoint(0, bottom - TestDisplayGroupCarrier::Height - 10)};
    for (size_t index = 0; index < groups.size(); ++index)
        EXPECT_EQ(originOf(*surface.content().displayGroupCarrierForDisplayGroup(groups[index].get())), expected[index]) << index;
    EXPECT_EQ(stray->superview(), nullptr) << "a view the layout did not place goes";

    // A selected carrier stays where it is: its frame is offset by half a handle.
    ComponentCarrier* first = surface.content().displayGroupCarrierForDisplayGroup(groups[0].get());
    surface.view().selectObject(first);
    surface.content().updateForDesign();
    EXPECT_EQ(first->controlRect().origin, expected[0]);
    const double h = SelectedComponentCarrier::halfHandle();
    EXPECT_EQ(originOf(*first->trackingView()), makePoint(90 - h, bottom - h));

    // A group the form no longer holds loses its carrier.
    ComponentCarrier* third = surface.content().displayGroupCarrierForDisplayGroup(groups[2].get());
    Ref<View> thirdView(third);
    surface.form->removeControl(groups[2].get());
    surface.content().updateForDesign();
    EXPECT_EQ(thirdView->superview(), nullptr);
    EXPECT_EQ(surface.content().componentCarrierForComponent(groups[2].get()), nullptr);
}

TEST(CarrierFormContent, ALoneEditingContextCarrierSitsAtTheBottomLeftAndPoweredUpNothingIsLaidOut)
{
    DesignSurface surface;
    ControlCarrier* context = surface.content().controlCarrierForControl(UIControl::editingContext().get());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(originOf(*context), makePoint(0, 200 - TestEditingContextCarrier::Height));

    surface.content().powerupWithEditingContext(nullptr);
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
    surface.controller->filesOwner = true;
    bool created = false;
    UIDisplayGroup* anchor = surface.form->anchorDisplayGroupForEntityNamed(String::withUTF8("Person").get(), &created);
    ASSERT_TRUE(created);
    surface.content().updateForDesign();

    ComponentCarrier* carrier = surface.content().componentCarrierForComponent(anchor);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(surface.content().displayGroupCarrierForDisplayGroup(anchor), carrier);
    ControlCarrier* filesOwner = surface.content().controlCarrierForControl(surface.form->filesOwner());
    ASSERT_NE(filesOwner, nullptr);
    EXPECT_EQ(as<TestControllerCarrier>(filesOwner)->sessionController, nullptr) << "only the form's controllers get the session";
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

    EXPECT_TRUE(surface.content().removeControl(box.get()));
    EXPECT_EQ(surface.form->numberOfElements(), 2u) << "the elements stay";
    EXPECT_EQ(surface.form->elementForIdentifier(box->identifierValue()), nullptr);

    auto cascaded = surface.addBox(makeRect(10, 10, 200, 100), UIBoxElement::column);
    cascaded->addElements({first, second});
    surface.content().updateForDesign();
    auto late = make<UIValueElement>();
    cascaded->addElement(late.get());
    surface.form->addControl(late.get());
    EXPECT_FALSE(surface.content().removeControl(cascaded.get(), true));
    EXPECT_NE(surface.form->elementForIdentifier(first->identifierValue()), nullptr) << "the first element was not reached";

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
    EXPECT_EQ(inspector.lastUserInfo->objectForKey("formController"), surface.controller.get());

    ElementCarrier& boxCarrier = surface.carrierOf(box.get());
    surface.view().selectObject(&boxCarrier);
    surface.content().populateSelectedObjectToInspector();
    EXPECT_EQ(inspector.clients.back().get(), &boxCarrier) << "a box without inner selection";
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
    EXPECT_EQ(carrierCalls(), (std::vector<std::string> {"context powerupWithEditingContext", name + " powerupWithEditingContext",
                                  name + " powerup", name + " awakeFromSleep"}));
    EXPECT_TRUE(surface.content().isPoweredUp());
    EXPECT_EQ(groupCarrier->superview(), nullptr);

    carrierCalls().clear();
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
    NotingAssociationKinds kinds;
    auto group = addDisplayGroup(*surface.form);
    auto element = surface.addElement(makeRect(10, 10, 80, 20));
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

    groupCarrier->notifyObservers();
    EXPECT_EQ(noted(&NotingAssociation::stateChanges), (std::vector<size_t> {1, 1, 0}));

    surface.content().powerdown();
    EXPECT_TRUE(carrier.associations().empty());
    EXPECT_EQ(noted(&NotingAssociation::shutDown), (std::vector<size_t> {1, 1, 1}));
    groupCarrier->notifyObservers();
    EXPECT_EQ(noted(&NotingAssociation::stateChanges), (std::vector<size_t> {1, 1, 0})) << "nothing heard after power-down";
}

// An element kind without carrier class raises with the element's description; the form content
// lets the user's change end in a report and leaves the layout as it was.
TEST(CarrierFormContent, AnElementKindWithoutCarrierClassRaisesAndAChangeReportsIt)
{
    DesignSurface surface;
    auto element = surface.addElement(makeRect(10, 10, 80, 20));
    surface.content().updateForDesign();
    const Class* previous = registerElementCarrierClass(UIElement::staticClass(), nullptr);
    auto unknown = make<UIValueElement>();
    try {
        elementCarrierClass(*unknown);
        ADD_FAILURE() << "no exception";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(exception.reason(), descriptionOf(unknown.get())->utf8());
    }
    EXPECT_THROW(registerElementCarrierClass(UIValueElement::staticClass(), &View::staticClass()), InvalidArgumentException);

    std::vector<std::string> reported;
    SRErrorManager::setOutputStep([&](const String& message) { reported.push_back(message.utf8()); });
    surface.form->addControl(unknown.get());
    PostedNotifications formChanges(FBFormDidChangeNotification);
    NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, element.get());
    SRErrorManager::setOutputStep(nullptr);
    registerElementCarrierClass(UIElement::staticClass(), previous);
    EXPECT_EQ(reported, std::vector<std::string> {descriptionOf(unknown.get())->utf8()});
    EXPECT_EQ(formChanges.count(), 1u) << "the change is still announced";
    EXPECT_EQ(surface.carrierOf(element.get()).superview(), &surface.view());
}

TEST(CarrierFormContent, CorrectedBoundsAndTheFirstFreeNumberKey)
{
    Ref<BezierPath> path = FBFormContent::pathFromOrigin(makePoint(10, 20), makePoint(50, 80), nullptr);
    EXPECT_EQ(path->lineWidth(), 2);
    EXPECT_EQ(path->bounds(), makeRect(10, 20, 40, 60)) << "across to x 50, then down to y 80";
    EXPECT_EQ(correctedBounds(*path), makeRect(8, 18, 44, 64));
    path->setLineWidth(0.1);
    EXPECT_EQ(correctedBounds(*path), makeRect(10 - 0.1f, 20 - 0.1f, 40 + 0.2f, 60 + 0.2f)) << "single precision";

    struct Case {
        std::vector<long long> keys;
        long long expected;
    };
    for (const Case& c : {Case {{}, 1}, Case {{1, 2}, 3}, Case {{0}, 1}, Case {{2, 3}, 1}, Case {{1, 3}, 2}}) {
        auto dictionary = MutableDictionary::dictionary();
        for (long long key : c.keys)
            dictionary->setObjectForKey("x"_s.get(), *Number::numberWithLongLong(key));
        EXPECT_EQ(freeNumberKeyFromOne(*dictionary)->longLongValue(), c.expected);
    }
}
