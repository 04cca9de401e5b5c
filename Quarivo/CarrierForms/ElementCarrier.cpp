/*
 * Ties a view to the form element it stands for and works on the element's stored anchor
 * rectangle, not on the view's frame. Arrow keys rewrite the anchors of the selection and then ask
 * the form content for a new layout; the comparisons read the same anchors to order carriers. The
 * connection lookups go from an element's connection through the form content view to the carrier
 * of its target, and on to that carrier's entity. Each of these steps can be missing, and the
 * lookups then give nil.
 */
#include "Quarivo/CarrierForms/ElementCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIElement.h"
#include "Desivo/Connections/UIConnection.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Events/Event.h"
#include "Quarivo/CarrierForms/CarrierFormInspector.h"
#include "Quarivo/CarrierForms/CarrierFormWindow.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/CarrierOrderings.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/FBRubberbandView.h"

DEFINE_CLASS(ElementCarrier, ComponentCarrier, );

namespace {

// The y axis grows downward, so the up arrow subtracts: (10, 20) becomes (10, 19). A key that is
// no arrow returns the origin unchanged.
Point nudged(Point origin, char16_t key)
{
    switch (key) {
    case UpArrowFunctionKey: return makePoint(origin.x, origin.y - 1);
    case DownArrowFunctionKey: return makePoint(origin.x, origin.y + 1);
    case LeftArrowFunctionKey: return makePoint(origin.x - 1, origin.y);
    case RightArrowFunctionKey: return makePoint(origin.x + 1, origin.y);
    default: return origin;
    }
}

} // namespace

ElementCarrier::ElementCarrier() = default;

ElementCarrier::~ElementCarrier() = default;

void ElementCarrier::initWithElement(UIElement& element)
{
    // The frame is a copy taken once. A later setAnchorRect changes the element alone and does not
    // move the view by itself.
    setFrame(element.anchorRect());
    setControl(&element);
}

UIElement* ElementCarrier::element() const { return as<UIElement>(control()); }

Rect ElementCarrier::anchorRect() const
{
    UIElement* element = this->element();
    // Without an element the result is the zero rectangle, so the orderings treat such a carrier
    // as standing at the origin.
    return element ? element->anchorRect() : Rect {};
}

void ElementCarrier::setAnchorRect(const Rect& rect)
{
    SRLog("%@ setAnchorRect %@", String::withUTF8(className()).get(), textFromRect(rect).get());
    if (UIElement* element = this->element())
        element->setAnchorRect(rect);
}

void ElementCarrier::keyDown(Event* event)
{
    if (!isInDesignMode(*this))
        return;
    Ref<String> characters = event->characters();
    Ref<FBRubberbandView> surface(rubberbandView());
    if (!characters || characters->length() == 0 || !surface)
        return;
    // Only the first character of the event counts; the selection is moved by one point even if
    // the event carries several.
    const char16_t key = characters->characterAtIndex(0);
    for (const Ref<ElementCarrier>& carrier : surface->selectedElementCarriers()) {
        UIElement* element = carrier->element();
        Rect rect = element->anchorRect();
        rect.origin = nudged(rect.origin, key);
        element->setAnchorRect(rect);
    }
    // The layout runs once after the loop, when every selected anchor has its new place. Nudging
    // five elements thus costs one layout, not five.
    FBFormContentView* contentView = formContentView();
    if (Ref<FBFormContent> content = contentView ? contentView->formContent() : nullptr)
        content->layOutAfterDesignChange();
}

ComparisonResult ElementCarrier::compareHorizontalPosition(const ElementCarrier& other) const
{
    return comparePositions(anchorRect().origin.x, other.anchorRect().origin.x);
}

ComparisonResult ElementCarrier::compareVerticalPosition(const ElementCarrier& other) const
{
    return comparePositions(anchorRect().origin.y, other.anchorRect().origin.y);
}

ComparisonResult ElementCarrier::compareVerticalThenHorizontalPosition(const ElementCarrier& other) const
{
    // The leading :: is needed because the static method of the same name hides the constant
    // inside this class.
    return compareRows(anchorRect(), other.anchorRect(), ::significantVerticalDistance);
}

double ElementCarrier::significantVerticalDistance() { return ::significantVerticalDistance; }

ComparisonResult ElementCarrier::compare(const ElementCarrier& other) const
{
    const Rect mine = anchorRect();
    const Rect others = other.anchorRect();
    // The tolerance depends on which carrier is the receiver. With heights of 24 and 20, the
    // taller one asks with 24 / 6 + 20 = 24, the shorter one with 20 / 6 + 24, about 27.3. A
    // vertical distance of 26 is beyond the first and within the second, so swapping the operands
    // can change more than the sign.
    const float tolerance = static_cast<float>(mine.size.height / 6 + others.size.height);
    return compareRows(mine, others, tolerance);
}

Ref<OVAttribute> ElementCarrier::attributeForConnection(UIConnection* connection) const
{
    FBFormContentView* contentView = formContentView();
    if (!connection || !contentView || !connection->outlet())
        return nullptr;
    // The cast is null both when the target has no carrier and when its carrier is not a display
    // group, so one test on target covers both.
    auto* target = dynamic_cast<DisplayGroupCarrierProtocol*>(contentView->controlCarrierForControl(connection->target()));
    OVEntity* entity = target ? target->entity() : nullptr;
    return entity ? entity->findAttributeNamed(*connection->outlet(), true) : nullptr;
}

OVEntity* ElementCarrier::entityOfConnectionWithAspect(const char* aspect) const
{
    UIElement* element = this->element();
    FBFormContentView* contentView = formContentView();
    UIConnection* connection = element ? UIConnection::lastWithAspect(element->connections(), aspect) : nullptr;
    if (!connection || !contentView)
        return nullptr;
    auto* target = dynamic_cast<DisplayGroupCarrierProtocol*>(contentView->controlCarrierForControl(connection->target()));
    return target ? target->entity() : nullptr;
}

void ElementCarrier::reactivateInspector()
{
    CarrierFormInspector* inspector = carrierFormInspector();
    if (!inspector)
        return;
    // The controller is added only when the content view and its controller exist; otherwise the
    // inspector is still activated, with an empty dictionary.
    auto userInfo = MutableDictionary::dictionary();
    if (FBFormContentView* contentView = formContentView())
        if (Object* controller = formControllerOf(*contentView))
            userInfo->setObjectForKey(controller, "formController");
    inspector->activateClient(this, userInfo.get());
}
