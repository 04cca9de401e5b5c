/*
 * Gives a component its selection, its mouse handling on the design surface and its associations
 * in data mode. Being selected is not stored but read from the view tree: the superview is then a
 * SelectedComponentCarrier. Mouse clicks go through the surface, which changes the selection,
 * moves element carriers or draws connections. powerup turns the component's connections into
 * associations, one per kind, and both power-down methods undo this through shutdownAssociations.
 */
#include "Quarivo/CarrierForms/ComponentCarrier.h"

#include "Desivo/Components/UIComponent.h"
#include "Desivo/Connections/UIConnection.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/CarrierFormDrawing.h"
#include "Quarivo/CarrierForms/CarrierFormWindow.h"
#include "Quarivo/CarrierForms/CarrierRegistry.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/FBRubberbandView.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"
#include "Quarivo/FormViews/FormDesignMode.h"

#include <utility>

DEFINE_CLASS(ComponentCarrier, ControlCarrier, );

namespace {

constexpr uint64_t mouseUpOrDraggedMask = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);

// The connections of one kind, in the order they came.
struct ConnectionGroup {
    const Class* kind;
    UIConnection::Connections connections;
    // Stays null when no connection of the kind asks for observation or no carrier is found for
    // its target.
    ControlCarrier* observedCarrier = nullptr;
};

// Groups by exact class and keeps the order in which kinds first appear, which is also the order
// powerup fires them in. Connections value1, action1, value2 give two groups: value1 with value2,
// then action1. Without a content view the groups are the same but observe nothing.
std::vector<ConnectionGroup> connectionsByKind(const UIComponent& component, FBFormContentView* contentView)
{
    std::vector<ConnectionGroup> groups;
    for (const Ref<UIConnection>& connection : component.connections()) {
        const Class* kind = &connection->objectClass();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const ConnectionGroup& each) { return each.kind == kind; });
        if (group == groups.end())
            group = groups.insert(groups.end(), ConnectionGroup {kind, {}});
        group->connections.push_back(connection);
        if (connection->needsControlDidChangeObservation() && contentView)
            if (ControlCarrier* target = contentView->controlCarrierForControl(connection->target()))
                group->observedCarrier = target;
    }
    return groups;
}

} // namespace

ComponentCarrier::ComponentCarrier() = default;

ComponentCarrier::ComponentCarrier(Rect frame) : ControlCarrier(frame) {}

ComponentCarrier::~ComponentCarrier() = default;

UIComponent* ComponentCarrier::component() const { return as<UIComponent>(control()); }

ComponentCarrier* ComponentCarrier::owningCarrierInRubberbandView(const FBRubberbandView* surface)
{
    // Starts with this carrier and moves outwards: for a carrier inside a box it can answer the
    // box's carrier, when that is the one lying on the surface. Running out of carriers answers
    // nil.
    for (ComponentCarrier* carrier = this; carrier; carrier = componentCarrier(*carrier))
        if (carrier->rubberbandView() == surface)
            return carrier;
    return nullptr;
}

void ComponentCarrier::setHasHighlightedFrame(bool highlighted)
{
    hasHighlightedFrame_ = highlighted;
    setNeedsDisplay(true);
}

void ComponentCarrier::drawRect(const Rect& dirtyRect)
{
    // The inherited drawing comes first so that the highlight frame ends up on top of it.
    ControlCarrier::drawRect(dirtyRect);
    if (!hasHighlightedFrame_)
        return;
    Color::blackColor()->set();
    frameRectInside(bounds());
}

bool ComponentCarrier::isSelected() const { return as<SelectedComponentCarrier>(superview()) != nullptr; }

void ComponentCarrier::setSelected(bool selected)
{
    // Keeps a selected carrier from being wrapped in a second frame, and guarantees that the
    // superview is a selection frame when deselecting, so the cast below cannot fail.
    if (selected == isSelected())
        return;
    if (!selected) {
        as<SelectedComponentCarrier>(superview())->goAway();
        return;
    }
    // Taken before the selection frame is made, since the frame becomes the carrier's superview. A
    // carrier that is in no view cannot be selected.
    Ref<View> surface(superview());
    if (!surface)
        return;
    surface->addSubview(*make<SelectedComponentCarrier>(*this));
    if (CarrierFormWindowProtocol* window = carrierFormWindowOf(*surface))
        if (auto* rubberbandView = as<FBRubberbandView>(surface.get()))
            window->setCurrentRubberbandView(rubberbandView);
}

View* ComponentCarrier::trackingView()
{
    // A selected carrier sits inside its frame, so tracking has to act on the frame for both to
    // move together.
    if (auto* selectionFrame = as<SelectedComponentCarrier>(superview()))
        return selectionFrame;
    return this;
}

void ComponentCarrier::mouseDown(Event* event)
{
    if (!isInDesignMode(*this))
        return;
    Ref<FBRubberbandView> surface(rubberbandView());
    if (!surface)
        return;
    // Selecting and dragging re-parent the carrier and run code that may release it; this
    // reference keeps it alive until the method returns.
    Ref<ComponentCarrier> keep(this);
    const uint64_t flags = event->modifierFlags();
    // Shift is tested first, so Shift with Control toggles the selection and starts no connection.
    if (flags & ShiftKeyMask) {
        if (surface->isObjectSelected(this))
            surface->deselectObject(this);
        else
            surface->selectObject(this, true);
        surface->setNeedsDisplay(true);
    } else if (!(flags & (ControlKeyMask | AlternateKeyMask))) {
        // Only element carriers can be dragged from here; a plain click on another kind just
        // selects it.
        if (auto* elementCarrier = as<ElementCarrier>(this))
            surface->startTrackingElementCarrier(*elementCarrier, event);
        else
            surface->selectObject(this, false);
    } else {
        surface->selectObject(this, false);
        trackConnectionDrag(event);
    }
}

void ComponentCarrier::trackConnectionDrag(Event* event)
{
    Ref<Window> window(this->window());
    if (!window)
        return;
    // Takes the mouse events itself until the button is released or the pointer leaves the
    // carrier. A Control-click that stays inside therefore only selects.
    while (Ref<Event> next = window->nextEventMatchingMask(mouseUpOrDraggedMask)) {
        if (next->type() == EventType::LeftMouseUp)
            return;
        // The event's location is in window coordinates, which a null view stands for. With bounds
        // 88 by 64 at 0, 0, a drag to 90, 10 is outside and starts the connection, one to 80, 10
        // is not.
        if (!mouseInRect(convertPointFromView(next->locationInWindow(), nullptr), bounds())) {
            if (Ref<FBRubberbandView> surface = rubberbandView())
                surface->rubberbandWithEvent(next.get(), this);
            // The surface has taken over the drag, so this loop must not wait for further events
            // of it.
            return;
        }
    }
}

// Adds to associations_ without clearing it, so a power-down belongs between two power-ups.
void ComponentCarrier::powerup()
{
    UIComponent* component = this->component();
    if (!component)
        return;
    Ref<FBFormContentView> contentView(formContentView());
    FBFormContent* content = contentView ? contentView->formContent() : nullptr;
    for (ConnectionGroup& group : connectionsByKind(*component, contentView.get())) {
        Ref<Object> association = createAssociationWithConnections(*group.kind, group.connections, content);
        if (!association)
            continue;
        // Stored before it fires, so shutdownAssociations reaches it even if firing throws.
        associations_.push_back(association);
        // Never null: createAssociationWithConnections answers only objects that adopt
        // CarrierAssociation.
        auto* adopter = dynamic_cast<CarrierAssociation*>(association.get());
        adopter->fire();
        // Observation starts after the association's own first fire, but associations made earlier
        // already hear changes that this one causes. The block holds a plain pointer, which stays
        // valid because associations_ owns the object.
        if (group.observedCarrier)
            associationObservations_.push_back(NotificationCenter::defaultCenter().observe(&ControlCarrierDidChangeStateNotification,
                group.observedCarrier, [adopter](Notification& notification) { adopter->handleControlCarrierStateDidChange(&notification); }));
    }
}

void ComponentCarrier::powerdown() { shutdownAssociations(); }

void ComponentCarrier::powerdownForDesignMode() { shutdownAssociations(); }

void ComponentCarrier::shutdownAssociations()
{
    // The observers go first, since their blocks point into the associations released below.
    associationObservations_.clear();
    // The member is emptied before any shutdown runs, so a nested or repeated call finds nothing
    // to shut down twice and cannot disturb the loop.
    std::vector<Ref<Object>> associations = std::exchange(associations_, {});
    for (const Ref<Object>& association : associations) {
        dynamic_cast<CarrierAssociation*>(association.get())->shutdown();
        // Drops registrations in which the association itself is the observer; the tokens cleared
        // above do not cover those.
        NotificationCenter::defaultCenter().removeObserver(association.get());
    }
}

ComponentCarrier* componentCarrier(const View& view)
{
    // The holding carrier is asked first, so the walk can pass from a nested form to the carrier
    // around it. A content view without one is searched like any other view.
    if (auto* contentView = dynamic_cast<const FBFormContentView*>(&view); contentView && contentView->holdingCarrier())
        return contentView->holdingCarrier();
    for (View* superview = view.superview(); superview; superview = superview->superview())
        if (auto* carrier = as<ComponentCarrier>(superview))
            return carrier;
    return nullptr;
}
