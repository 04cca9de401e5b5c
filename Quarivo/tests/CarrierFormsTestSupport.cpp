#include "Quarivo/tests/CarrierFormsTestSupport.h"

#include "Desivo/Controllers/UIController.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIInfoElement.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/CarrierForms/CarrierFormDrawing.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include <QWidget>
#include <QWindow>

DEFINE_CLASS(CarrierFormTestWindow, Window, c.adopts<FormDesignModeWindow>(););
DEFINE_CLASS(TestFormController, Object, );
DEFINE_CLASS(TestEditingContextCarrier, ControlCarrier, );
DEFINE_CLASS(TestDisplayGroupCarrier, ComponentCarrier, );
DEFINE_CLASS(TestControllerCarrier, ComponentCarrier, );
DEFINE_CLASS(TestElementCarrier, ElementCarrier, );
DEFINE_CLASS(WidthOnlyTestCarrier, TestElementCarrier, );
DEFINE_CLASS(TestBoxCarrier, TestElementCarrier, );
DEFINE_CLASS(RecordingInspector, Object, );

CarrierFormTestWindow::CarrierFormTestWindow(Rect contentRect) : Window(contentRect, TitledWindowMask | ClosableWindowMask)
{
    // The content view starts at (0, 0) and takes only the size of contentRect, whose origin
    // places the window on the screen.
    setContentView(make<FBFormContentView>(makeRect(0, 0, contentRect.size.width, contentRect.size.height)).get());
}

FBFormContentView& CarrierFormTestWindow::formContentView() const { return *as<FBFormContentView>(contentView()); }

// Keys reach a carrier only while the window designs, has a current surface and that surface's
// selected object is an element carrier. In every other case, such as a selected display group
// carrier, they take the ordinary window path.
void CarrierFormTestWindow::keyDown(Event* event)
{
    ElementCarrier* selected = designing && current ? as<ElementCarrier>(current->selectedObject()) : nullptr;
    if (selected)
        selected->keyDown(event);
    else
        Window::keyDown(event);
}

// The list is built on first use and outlives every carrier, so a test can still read it after its
// form is gone.
std::vector<std::string>& carrierCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

namespace {

// A control with identifier 7 gives "group 7"; without a control or an identifier the name is
// plain "group", so tests that tell groups apart need identifiers set.
std::string carrierName(const ComponentCarrier& carrier)
{
    UIControl* control = carrier.control();
    return control && control->identifier() ? "group " + std::to_string(control->identifierValue()) : "group";
}

} // namespace

UIDisplayGroup* TestDisplayGroupCarrier::uidisplayGroup() const { return as<UIDisplayGroup>(control()); }

void TestDisplayGroupCarrier::powerupWithEditingContext(OVEditingContext*) { carrierCalls().push_back(carrierName(*this) + " powerupWithEditingContext"); }

// The entry is written before the base call, so anything logged during that call comes after it.
// powerdown and powerdownForDesignMode keep the same order.
void TestDisplayGroupCarrier::powerup()
{
    carrierCalls().push_back(carrierName(*this) + " powerup");
    ComponentCarrier::powerup();
}

void TestDisplayGroupCarrier::awakeFromSleep() { carrierCalls().push_back(carrierName(*this) + " awakeFromSleep"); }

void TestDisplayGroupCarrier::powerdown()
{
    carrierCalls().push_back(carrierName(*this) + " powerdown");
    ComponentCarrier::powerdown();
}

void TestDisplayGroupCarrier::powerdownForDesignMode()
{
    carrierCalls().push_back(carrierName(*this) + " powerdownForDesignMode");
    ComponentCarrier::powerdownForDesignMode();
}

void TestElementCarrier::updateForDesign()
{
    ++designUpdates;
    setControlRect(anchorRect());
}

// The surface starts with an empty rectangle because no element, and so no anchor, is known yet;
// updateForDesign gives it its real frame.
TestBoxCarrier::TestBoxCarrier() : surface_(make<FBBoxContentView>(Rect {})) { addSubview(*surface_); }

// An anchor of 100 by 60 gives a surface at (2, 2) of 96 by 56, which leaves the outline uncovered
// on all four sides.
void TestBoxCarrier::updateForDesign()
{
    TestElementCarrier::updateForDesign();
    const Rect rect = anchorRect();
    surface_->setFrame(makeRect(2, 2, rect.size.width - 4, rect.size.height - 4));
}

void TestBoxCarrier::drawRect(const Rect& dirtyRect)
{
    TestElementCarrier::drawRect(dirtyRect);
    auto* box = as<UIBoxElement>(element());
    // A carrier without a box element counts as a titled box, which has no case of its own and
    // returns from default before any outline is drawn.
    switch (box ? box->boxType() : UIBoxElement::titledBox) {
    case UIBoxElement::row:
    case UIBoxElement::horizontalSplit: Color::redColor()->set(); break;
    case UIBoxElement::column:
    case UIBoxElement::verticalSplit: Color::blueColor()->set(); break;
    case UIBoxElement::grid: Color::brownColor()->set(); break;
    default: return;
    }
    frameRectInside(makeRect(0, 0, frame().size.width, frame().size.height));
}

// The selection inside the box is dropped on selecting and on deselecting alike, so objects within
// never stay selected across a change of the box itself.
void TestBoxCarrier::setSelected(bool selected)
{
    surface_->deselectAllObjects();
    TestElementCarrier::setSelected(selected);
}

void RecordingInspector::activateClient(Object* client, Dictionary* userInfo)
{
    clients.emplace_back(client);
    lastUserInfo = userInfo;
}

namespace {

Ref<ComponentCarrier> makeDisplayGroupStandIn(UIDisplayGroup& displayGroup)
{
    auto carrier = make<TestDisplayGroupCarrier>();
    carrier->setControl(&displayGroup);
    return carrier;
}

Ref<ComponentCarrier> makeControllerStandIn(UIController& controller)
{
    auto carrier = make<TestControllerCarrier>();
    carrier->setControl(&controller);
    return carrier;
}

Ref<ControlCarrier> makeEditingContextStandIn()
{
    auto carrier = make<TestEditingContextCarrier>();
    carrier->setControl(UIControl::editingContext().get());
    return carrier;
}

} // namespace

CarrierFormStandIns::CarrierFormStandIns()
{
    // This comes before anything is saved, so whatever it registers belongs to the state that the
    // destructor restores.
    ensureQuarivo();
    previousMakers_ = carrierMakers();
    // Each registration returns the class that stood there before; it is kept beside its element
    // class for the destructor to register again.
    for (auto [element, carrier] : {std::pair {&UIElement::staticClass(), &TestElementCarrier::staticClass()},
             std::pair {&UIValueElement::staticClass(), &TestElementCarrier::staticClass()},
             std::pair {&UIButtonElement::staticClass(), &TestElementCarrier::staticClass()},
             std::pair {&UIComboElement::staticClass(), &TestElementCarrier::staticClass()},
             std::pair {&UIBoxElement::staticClass(), &TestBoxCarrier::staticClass()},
             std::pair {&UIInfoElement::staticClass(), &WidthOnlyTestCarrier::staticClass()}})
        previousClasses_.emplace_back(element, registerElementCarrierClass(*element, carrier));
    CarrierMakers makers;
    makers.displayGroupCarrier = makeDisplayGroupStandIn;
    makers.anchorDisplayGroupCarrier = makeDisplayGroupStandIn;
    makers.controllerCarrier = makeControllerStandIn;
    makers.editingContextCarrier = makeEditingContextStandIn;
    setCarrierMakers(makers);
    setCarrierFormInspector(inspector.get());
    carrierCalls().clear();
}

CarrierFormStandIns::~CarrierFormStandIns()
{
    for (auto [element, carrier] : previousClasses_)
        registerElementCarrierClass(*element, carrier);
    setCarrierMakers(previousMakers_);
    setCarrierFormInspector(nullptr);
}

// The observer captures this and appends to objects. That member is declared ahead of token_, so
// the list exists before the first notification can arrive and is destroyed after the token.
PostedNotifications::PostedNotifications(const Key& name)
    : token_(NotificationCenter::defaultCenter().observe(&name, nullptr, [this](Notification& notification) { objects.emplace_back(notification.object()); }))
{
}

// The controller is handed over before the window is shown, and the form is set only once the
// platform window is exposed. The native handle can be null until then, hence the check ahead of
// isExposed().
DesignSurface::DesignSurface(Size size)
{
    window = make<CarrierFormTestWindow>(makeRect(100, 100, size.width, size.height));
    window->controller = controller;
    window->makeKeyAndOrderFront(nullptr);
    QWidget* top = topLevelWidgetOfWindow(*window);
    runUntil([&] { return top->windowHandle() && top->windowHandle()->isExposed(); });
    content().setForm(form.get());
}

DesignSurface::~DesignSurface()
{
    // A test may have closed the window itself already.
    if (window->isVisible())
        window->close();
}

// The anchor is set before the element joins the form, so whatever reacts to the adding finds the
// final place. An element in a box belongs to both the form's controls and the box.
Ref<UIElement> DesignSurface::addElement(const Rect& anchor, UIBoxElement* box)
{
    auto element = make<UIValueElement>();
    element->setAnchorRect(anchor);
    form->addControl(element.get());
    if (box)
        box->addElement(element.get());
    return element;
}

Ref<UIBoxElement> DesignSurface::addBox(const Rect& anchor, int32_t boxType)
{
    auto box = make<UIBoxElement>();
    box->setBoxType(boxType);
    box->setAnchorRect(anchor);
    form->addControl(box.get());
    return box;
}

// The element must be on the form that the content shows, since the result of the lookup is
// dereferenced unchecked.
ElementCarrier& DesignSurface::carrierOf(UIElement* element) const { return *content().elementCarrierForElement(element); }

// Converting the carrier's own bounds takes in every view between it and the form. A carrier at x
// 10 on the surface of a box carrier at x 50 comes out at x 62, as the surface lies 2 points
// inside the box.
Rect DesignSurface::frameOnForm(UIElement* element) const
{
    ElementCarrier& carrier = carrierOf(element);
    return view().convertRectFromView(carrier.bounds(), &carrier);
}

// Press and release are both queued before delivery, so a press handler that waits for further
// mouse events finds the release already there. The click has been handled when this returns.
void DesignSurface::click(Point point, Qt::KeyboardModifiers modifiers)
{
    postMousePress(*window, point.x, point.y, Qt::LeftButton, modifiers);
    postMouseRelease(*window, point.x, point.y, Qt::LeftButton, modifiers);
    deliverPostedInput();
}

// The path needs at least one point; with exactly one this is a click. The last point gets a move
// as well as the release, so the drag has reached its end before the button goes up.
void DesignSurface::drag(const std::vector<Point>& path, Qt::KeyboardModifiers modifiers)
{
    postMousePress(*window, path.front().x, path.front().y, Qt::LeftButton, modifiers);
    for (size_t index = 1; index < path.size(); ++index)
        postMouseMove(*window, path[index].x, path[index].y, Qt::LeftButton);
    postMouseRelease(*window, path.back().x, path.back().y, Qt::LeftButton, modifiers);
    deliverPostedInput();
}
