// The base of the connection associations and the kinds that push values or hand something over
// (action, value, enabled, drag handler, outlet, sub-form, upload); the kinds that bind lists and
// choices are in UIAssociationBindings.cpp.

#include "Quarivo/CarrierForms/UIAssociation.h"

#include "Appterra/Desktop/Associations/FBControlAssociation.h"
#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIComponent.h"
#include "Facetta/Markup/GSMarkupMessaging.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/CarrierForms/ControllerCarrier.h"
#include "Quarivo/CarrierForms/DisplayGroupCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"

#include <array>

// The second name repeats the C++ base. UIValueAssociation stands under UIBindingAssociation
// because it can hold a binding, while UIEnabledAssociation only pushes a state and comes straight
// from UIAssociation.
DEFINE_CLASS(UIAssociation, Object, );
DEFINE_CLASS(UIBindingAssociation, UIAssociation, );
DEFINE_CLASS(UIActionAssociation, UIAssociation, );
DEFINE_CLASS(UIValueAssociation, UIBindingAssociation, );
DEFINE_CLASS(UIEnabledAssociation, UIAssociation, );
DEFINE_CLASS(UIDragHandlerAssociation, UIAssociation, );
DEFINE_CLASS(UIMasterDetailAssociation, UIAssociation, );
DEFINE_CLASS(UISubFormAssociation, UIAssociation, );
DEFINE_CLASS(UITabViewAssociation, UIAssociation, );
DEFINE_CLASS(UIOutletAssociation, UIAssociation, );
DEFINE_CLASS(UIUploadAssociation, UIAssociation, );

namespace {

// A null or empty outlet answers false, and the length is tested before the first character is
// read. "@count" gives true, "count" gives false.
bool beginsWithAt(const String* outlet) { return outlet && outlet->length() && outlet->characterAtIndex(0) == u'@'; }

} // namespace

UIAssociation::UIAssociation() = default;

UIAssociation::~UIAssociation() = default;

// A null connection or content gives null, so the initializers can pass on the result of an empty
// connection list without a test of their own.
ComponentCarrier* UIAssociation::ownerCarrier(const UIConnection* connection, const FBFormContent* content)
{
    return connection && content ? content->componentCarrierForComponent(connection->owner()) : nullptr;
}

ControlCarrier* UIAssociation::targetCarrier(const UIConnection* connection, const FBFormContent* content)
{
    return connection && content ? content->controlCarrierForControl(connection->target()) : nullptr;
}

OVDisplayGroup* UIAssociation::displayGroupOfCarrier(ControlCarrier* carrier)
{
    auto* displayGroupCarrier = as<DisplayGroupCarrier>(carrier);
    return displayGroupCarrier ? displayGroupCarrier->displayGroup() : nullptr;
}

// The owner's order decides when several connections share the aspect. The pointer is borrowed
// from the list, so a caller that needs it longer must hold it.
UIConnection* UIAssociation::firstWithAspect(const UIConnection::Connections& connections, std::string_view aspect)
{
    for (const Ref<UIConnection>& connection : connections)
        if (connection->hasAspect(aspect))
            return connection.get();
    return nullptr;
}

UIBindingAssociation::UIBindingAssociation() = default;

UIBindingAssociation::~UIBindingAssociation() = default;

void UIBindingAssociation::setOwner(ComponentCarrier* owner) { owner_ = owner; }

// The binding is stored and established before the refresh, so subjectChanged works on a live
// connection. A subclass must call setOwner as well, since shutdown finds the window through the
// owner.
void UIBindingAssociation::establish(Ref<FBAssociation> binding, bool refresh)
{
    binding_ = std::move(binding);
    binding_->establishConnection();
    if (refresh)
        binding_->subjectChanged();
}

void UIBindingAssociation::endEditing() const
{
    if (Window* window = owner_ ? owner_->window() : nullptr)
        window->makeFirstResponder(nullptr);
}

void UIBindingAssociation::shutdown()
{
    // Moving the binding out first makes a second shutdown return at once, and binding() already
    // answers null while the editing ends.
    Ref<FBAssociation> binding = std::move(binding_);
    if (!binding)
        return;
    // Must come before the break: a pending edit is taken when the first responder resigns, and it
    // can reach the group only while the binding is still connected.
    endEditing();
    binding->breakConnection();
    didBreakBinding();
}

bool UIActionAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    // Only the connection with the aspect "action" supplies the owner. Without one the owner is
    // null, nothing is set, and the association is still made.
    owner_ = ownerCarrier(firstWithAspect(connections, "action"), content);
    if (auto* owner = dynamic_cast<UIActionConnectionOwnerProtocol*>(owner_.get())) {
        owner->setAction(Selector("performActions:"));
        owner->setTarget(owner_.get());
    }
    return true;
}

void UIActionAssociation::shutdown()
{
    // Only the target is cleared; the action selector stays on the control until the next power-up
    // sets both again.
    if (auto* owner = dynamic_cast<UIActionConnectionOwnerProtocol*>(owner_.get()))
        owner->setTarget(nullptr);
}

bool UIValueAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    connection_ = connections.empty() ? nullptr : connections.front().get();
    setOwner(ownerCarrier(connection_.get(), content));
    target_ = targetCarrier(connection_.get(), content);
    OVDisplayGroup* group = displayGroupOfCarrier(target_.get());
    auto* owner = dynamic_cast<UIValueConnectionOwnerProtocol*>(this->owner());
    TextField* field = owner ? owner->valueField() : nullptr;
    String* outlet = connection_ ? connection_->outlet() : nullptr;
    // Binding needs a group, a field and a plain key. With a group target, outlet "name" is bound
    // to the field, while "@count" makes no binding and leaves the value to fire(). A null outlet
    // is also left to fire().
    if (group && field && outlet && !beginsWithAt(outlet)) {
        auto binding = make<FBControlAssociation>(*field);
        binding->bindAspect(&"value"_key, group, outlet);
        establish(binding);
    }
    return true;
}

void UIValueAssociation::fire()
{
    // A bound field gets its value through the binding, so a push here would write over it from a
    // second source.
    if (isControlAssociation())
        return;
    auto* owner = dynamic_cast<UIValueConnectionOwnerProtocol*>(this->owner());
    auto* target = dynamic_cast<UIValueConnectionTargetProtocol*>(target_.get());
    // A missing target, or one that does not supply values, clears the owner's value. The returned
    // Ref lives to the end of the full expression, so the raw pointer is good for the whole
    // setValue call.
    if (owner)
        owner->setValue(target ? target->valueForConnection(connection_.get()).get() : nullptr);
}

bool UIEnabledAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    connection_ = connections.empty() ? nullptr : connections.front().get();
    owner_ = ownerCarrier(connection_.get(), content);
    target_ = targetCarrier(connection_.get(), content);
    return true;
}

void UIEnabledAssociation::fire()
{
    auto* owner = dynamic_cast<UIEnabledConnectionOwnerProtocol*>(owner_.get());
    auto* target = dynamic_cast<UIEnabledConnectionTargetProtocol*>(target_.get());
    // A missing target, or one without the enabled protocol, disables the owner, and the
    // connection is then never asked about.
    if (owner)
        owner->setEnabled(target && target->enabledForConnection(connection_.get()));
}

bool UIDragHandlerAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    // The last connection wins here, whereas the value and enabled kinds take the first. With
    // connections A and B, only B's target becomes the handler.
    connection_ = connections.empty() ? nullptr : connections.back().get();
    owner_ = ownerCarrier(connection_.get(), content);
    target_ = targetCarrier(connection_.get(), content);
    auto* owner = dynamic_cast<UIDragHandlerConnectionOwnerProtocol*>(owner_.get());
    auto* target = dynamic_cast<UIDragHandlerConnectionTargetProtocol*>(target_.get());
    // The handler is sent as a message, so a view that does not answer the selector is simply
    // passed over. Without a suitable target the view receives null, which replaces an earlier
    // handler.
    if (owner && connection_)
        sendIfAnswered(owner->displayView(), Selector::existing("setDragAndDropHandler:"), {Ref<Object>(target ? target->controllerObject() : nullptr)});
    return true;
}

void UIDragHandlerAssociation::shutdown()
{
    // Takes the handler away from the view, so that later drags do not reach a controller whose
    // form has powered down.
    if (auto* owner = dynamic_cast<UIDragHandlerConnectionOwnerProtocol*>(owner_.get()))
        sendIfAnswered(owner->displayView(), Selector::existing("setDragAndDropHandler:"), {nullptr});
}

bool UISubFormAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    owner_ = ownerCarrier(connections.empty() ? nullptr : connections.back().get(), content);
    return true;
}

bool UIOutletAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    auto* owner = dynamic_cast<ControllerCarrierProtocol*>(ownerCarrier(connections.empty() ? nullptr : connections.front().get(), content));
    Ref<Object> instance = owner ? owner->controllerObject() : nullptr;
    // Without a controller object there are no outlets to fill. The association is still made, and
    // does nothing more.
    if (!instance)
        return true;
    for (const Ref<UIConnection>& connection : connections) {
        // The aspect names the outlet and the connection's target fills it: aspect "list" looks up
        // the key setter for "list". A connection without an aspect, or with one that has no
        // setter, is skipped.
        const Method* setter = connection->aspect() ? instance->objectClass().keySetter(*connection->aspect()) : nullptr;
        if (!setter)
            continue;
        // When the content has no carrier for the target, the setter is still called, with null.
        std::array<Ref<Object>, 1> arguments {Ref<Object>(targetCarrier(connection.get(), content))};
        // A controller written for markup windows may take a display group where a carrier form
        // gives its carrier: such an outlet stays empty, as an undeclared one does.
        try {
            // The try block covers one connection, so a refused outlet does not keep the later
            // ones from being filled. Exceptions of other kinds pass on to the caller.
            setter->invoke(*instance, arguments);
        } catch (const InvalidArgumentException& exception) {
            SRLog("The outlet %@ of %@ takes no carrier: %@", connection->aspect(), instance.get(), &exception.reason());
        }
    }
    return true;
}

bool UIUploadAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    connection_ = connections.empty() ? nullptr : connections.front().get();
    owner_ = ownerCarrier(connection_.get(), content);
    target_ = targetCarrier(connection_.get(), content);
    // Only the kind of target is recorded and no binding is made. A display group target with
    // outlet "picture" gives true; with "@picture", or with another carrier as target, it gives
    // false.
    isControlAssociation_ = as<DisplayGroupCarrier>(target_.get()) && connection_ && !beginsWithAt(connection_->outlet());
    return true;
}

void UIUploadAssociation::shutdown()
{
    if (!isControlAssociation_)
        return;
    // The owner may be null or stand in no window, and then there is no editing to end.
    if (Window* window = owner_ ? owner_->window() : nullptr)
        window->makeFirstResponder(nullptr);
}
