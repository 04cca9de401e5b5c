#include "Facetta/Desktop/GSMarkupTagControl.h"

#include "Facetta/Markup/GSMarkupConnector.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Control.h"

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

void GSMarkupTagControl::shutdown()
{
    if (auto* control = as<Control>(existingPlatformObject()))
        control->setTarget(nullptr);
    actionConnectors_.clear();
    GSMarkupTagObject::shutdown();
}
