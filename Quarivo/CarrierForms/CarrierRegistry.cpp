/*
 * Holds the process-wide tables that turn parts of a form into carriers and connection kinds into
 * associations. Each table is a static inside its accessor, built on first use, so registration
 * does not depend on the initialization order of other globals. Element classes are looked up
 * through the superclass chain and a miss throws, while association makers are found only for the
 * exact class and a miss answers nil, as does a carrier maker that was not installed.
 */
#include "Quarivo/CarrierForms/CarrierRegistry.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIElement.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"

#include <map>

namespace {

std::map<const Class*, const Class*>& elementCarrierClasses()
{
    static std::map<const Class*, const Class*> classes;
    return classes;
}

std::map<const Class*, AssociationMaker>& associationMakers()
{
    static std::map<const Class*, AssociationMaker> makers;
    return makers;
}

CarrierMakers& installedCarrierMakers()
{
    static CarrierMakers makers;
    return makers;
}

// Maps a maker that was not installed to nil, so the create functions need no test of their own.
template <class Carrier, class Part>
Ref<Carrier> madeBy(Ref<Carrier> (*maker)(Part&), Part& part)
{
    return maker ? maker(part) : nullptr;
}

} // namespace

const Class* registerElementCarrierClass(const Class& elementClass, const Class* carrierClass)
{
    // Checked before the table is touched, so a refused class leaves the earlier registration in
    // place. The factory is required because createElementCarrier makes the instance from the
    // class alone, without arguments.
    if (carrierClass && (!carrierClass->isSubclassOf(ElementCarrier::staticClass()) || !carrierClass->hasFactory()))
        throw InvalidArgumentException(carrierClass->name() + " is no element carrier class with a default constructor");
    auto& classes = elementCarrierClasses();
    auto found = classes.find(&elementClass);
    // Copied out now because the assignment below overwrites the very entry that found points to.
    const Class* previous = found == classes.end() ? nullptr : found->second;
    if (carrierClass)
        classes[&elementClass] = carrierClass;
    else if (found != classes.end())
        classes.erase(found);
    return previous;
}

const Class& elementCarrierClass(const UIElement& element)
{
    const auto& classes = elementCarrierClasses();
    // The nearest registration wins: with classes registered for A and for its subclass B, an
    // element of B gets B's and an element of an unregistered subclass of B gets B's too.
    for (const Class* kind = &element.objectClass(); kind; kind = kind->superclass()) {
        auto found = classes.find(kind);
        if (found != classes.end())
            return *found->second;
    }
    throw InternalInconsistencyException(descriptionOf(&element));
}

Ref<ElementCarrier> createElementCarrier(UIElement& element)
{
    // The instance comes from the default constructor and holds no element until initWithElement,
    // so it is not handed out before that call.
    Ref<ElementCarrier> carrier = as<ElementCarrier>(elementCarrierClass(element).createInstance());
    carrier->initWithElement(element);
    return carrier;
}

// Replaces the whole set: a maker left null in the new set is switched off, even if one was
// installed before.
void setCarrierMakers(const CarrierMakers& makers) { installedCarrierMakers() = makers; }

const CarrierMakers& carrierMakers() { return installedCarrierMakers(); }

Ref<ComponentCarrier> createDisplayGroupCarrier(UIDisplayGroup& displayGroup)
{
    return madeBy(installedCarrierMakers().displayGroupCarrier, displayGroup);
}

Ref<ComponentCarrier> createAnchorDisplayGroupCarrier(UIDisplayGroup& displayGroup)
{
    return madeBy(installedCarrierMakers().anchorDisplayGroupCarrier, displayGroup);
}

Ref<ComponentCarrier> createControllerCarrier(UIController& controller)
{
    return madeBy(installedCarrierMakers().controllerCarrier, controller);
}

Ref<ComponentCarrier> createSubFormCarrier(UISubForm& subForm) { return madeBy(installedCarrierMakers().subFormCarrier, subForm); }

Ref<ControlCarrier> createEditingContextCarrier()
{
    // There is no part to pass along, so madeBy does not fit and the null test is repeated here.
    auto maker = installedCarrierMakers().editingContextCarrier;
    return maker ? maker() : nullptr;
}

AssociationMaker registerAssociationMaker(const Class& connectionClass, AssociationMaker maker)
{
    auto& makers = associationMakers();
    auto found = makers.find(&connectionClass);
    // Saved before the entry is overwritten or erased, so that a caller can put the earlier maker
    // back.
    AssociationMaker previous = found == makers.end() ? nullptr : found->second;
    if (maker)
        makers[&connectionClass] = maker;
    else if (found != makers.end())
        makers.erase(found);
    return previous;
}

Ref<Object> createAssociationWithConnections(const Class& connectionClass, const UIConnection::Connections& connections, FBFormContent* content)
{
    // No climb to superclasses here: a subclass of a registered connection kind needs a maker of
    // its own.
    auto found = associationMakers().find(&connectionClass);
    if (found == associationMakers().end())
        return nullptr;
    Ref<Object> association = found->second(connections, content);
    // ComponentCarrier calls the association through this interface without testing its own cast,
    // so an object that lacks it must be dropped here.
    if (association && !dynamic_cast<CarrierAssociation*>(association.get())) {
        SRLog("%@ does not adopt CarrierAssociation and is not used", association.get());
        return nullptr;
    }
    return association;
}
