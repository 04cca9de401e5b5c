#include "Facetta/Desktop/GSMarkupTagControl.h"

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Control.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(GSMarkupTagControl, GSMarkupTagView,
    c.method("performActions", &GSMarkupTagControl::performActions););

const Class* GSMarkupTagControl::defaultPlatformObjectClass() const { return &Control::staticClass(); }

void GSMarkupTagControl::platformObjectInit()
{
    GSMarkupTagView::platformObjectInit();
    auto* control = as<Control>(existingPlatformObject());
    if (!control)
        return;
    control->setAction(Selector("performActions"));
    control->setTarget(this);
    if (auto enabled = setFlagValueForAttribute("enabled"))
        control->setEnabled(*enabled);
    if (valueForAttribute("tag"))
        control->setTag(intValueForAttribute("tag"));
}

void GSMarkupTagControl::addActionConnector(GSMarkupConnector& connector)
{
    actionConnectors_.emplace_back(&connector);
}

void GSMarkupTagControl::performActions()
{
    // Double actions wait for the double click; a single click of a table must not run them.
    for (const auto& connector : std::vector(actionConnectors_)) {
        if (auto* performing = dynamic_cast<GSMarkupPerformingConnector*>(connector.get()); performing && !performing->isDoubleAction())
            performing->performAction();
    }
}

bool GSMarkupTagControl::performDoubleActionConnectors()
{
    std::vector<GSMarkupPerformingConnector*> doubleActions;
    for (const auto& connector : actionConnectors_) {
        if (auto* performing = dynamic_cast<GSMarkupPerformingConnector*>(connector.get()); performing && performing->isDoubleAction())
            doubleActions.push_back(performing);
    }
    if (doubleActions.empty())
        return false;
    // Keep the tag and its connectors while they act: an action may end the window.
    Ref<GSMarkupTagControl> keep(this);
    const std::vector<Ref<GSMarkupConnector>> kept = actionConnectors_;
    for (auto* performing : doubleActions)
        performing->performAction();
    return true;
}

Ref<Object> GSMarkupTagControl::selectedSourceObject(Object* viewDelegate)
{
    auto* association = as<FBAssociation>(viewDelegate);
    OVDisplayGroup* group = association ? association->displayGroupForAspect("source"_key) : nullptr;
    Ref<Object> object(group ? group->selectedObject() : nullptr);
    auto* relation = as<OVObject>(object.get());
    if (relation && relation->entity() && relation->entity()->name()->isEqualToString("TXRelation"_s.get()))
        return relation->valueForKey("backTo_TXObject_destinations"_key);
    return object;
}

void GSMarkupTagControl::openViewerThroughWindowOf(const View* view, Object* object)
{
    Window* window = view ? view->window() : nullptr;
    if (auto* opener = window ? dynamic_cast<GSTableViewViewerOpening*>(window->delegate()) : nullptr)
        opener->openViewerForObject(object);
}

void GSMarkupTagControl::shutdown()
{
    if (auto* control = as<Control>(existingPlatformObject()))
        control->setTarget(nullptr);
    actionConnectors_.clear();
    GSMarkupTagObject::shutdown();
}
