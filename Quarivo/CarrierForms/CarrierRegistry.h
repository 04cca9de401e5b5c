#pragma once

// Where the carrier form finds the carrier classes and the run-time associations of the parts of a
// form description. The classes that build them register here, in Quarivo::initialize_Quarivo; a
// part nobody registered for gets no carrier (an element raises, below), a connection kind nobody
// registered for makes no association.

#include "Desivo/Connections/UIConnection.h"
#include "Platform/Core/Runtime/Class.h"

class ComponentCarrier;
class ControlCarrier;
class ElementCarrier;
class FBFormContent;
class UIController;
class UIDisplayGroup;
class UIElement;
class UISubForm;

// The carrier class of an element kind: a subclass of ElementCarrier with a default constructor,
// made with initWithElement (another class raises InvalidArgumentException). A kind without a class
// of its own takes the one of its nearest superclass that has one. nil removes the kind's class;
// the answer is the class registered before.
const Class* registerElementCarrierClass(const Class& elementClass, const Class* carrierClass);
// Raises InternalInconsistencyException, whose reason is the element's description, for a kind
// without carrier class.
const Class& elementCarrierClass(const UIElement& element);
// A new carrier of elementCarrierClass holding the element; raises as elementCarrierClass does.
Ref<ElementCarrier> createElementCarrier(UIElement& element);

// The makers of the carriers that stand for the form's other parts; a maker not installed makes
// none. The controller maker also makes the carrier of the files owner (a UIFilesOwner).
struct CarrierMakers {
    Ref<ComponentCarrier> (*displayGroupCarrier)(UIDisplayGroup& displayGroup) = nullptr;
    Ref<ComponentCarrier> (*anchorDisplayGroupCarrier)(UIDisplayGroup& displayGroup) = nullptr;
    Ref<ComponentCarrier> (*controllerCarrier)(UIController& controller) = nullptr;
    Ref<ComponentCarrier> (*subFormCarrier)(UISubForm& subForm) = nullptr;
    Ref<ControlCarrier> (*editingContextCarrier)() = nullptr;
};
void setCarrierMakers(const CarrierMakers& makers);
const CarrierMakers& carrierMakers();

Ref<ComponentCarrier> createDisplayGroupCarrier(UIDisplayGroup& displayGroup);
Ref<ComponentCarrier> createAnchorDisplayGroupCarrier(UIDisplayGroup& displayGroup);
Ref<ComponentCarrier> createControllerCarrier(UIController& controller);
Ref<ComponentCarrier> createSubFormCarrier(UISubForm& subForm);
Ref<ControlCarrier> createEditingContextCarrier();

// The run-time association of the connections of one kind that one component owns, made at
// power-up. The object made must adopt CarrierAssociation; nil makes none.
using AssociationMaker = Ref<Object> (*)(const UIConnection::Connections& connections, FBFormContent* content);
// nullptr removes the kind's maker; the answer is the maker registered before.
AssociationMaker registerAssociationMaker(const Class& connectionClass, AssociationMaker maker);
// nil for a kind without maker.
Ref<Object> createAssociationWithConnections(const Class& connectionClass, const UIConnection::Connections& connections, FBFormContent* content);

class Notification;

// What a component carrier asks of the associations it holds in data mode.
class CarrierAssociation {
public:
    virtual ~CarrierAssociation() = default;

    // Pushes the current values once.
    virtual void fire() {}
    // Breaks what the association bound; it is not used afterwards.
    virtual void shutdown() {}
    // The carrier the association depends on changed its state.
    virtual void handleControlCarrierStateDidChange(Notification* notification) {}
};
