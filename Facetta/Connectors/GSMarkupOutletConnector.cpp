/*
 * Carries out two markup connectors on the platform objects named by "source" and "target" while
 * the markup loads. The outlet connector calls one key setter and is then finished, so its init
 * answers false even when the setter ran. The drag handler connector enters itself in the carrier
 * and undoes its work in its destructor, so the handler stays on the view as long as the connector
 * lives.
 */
#include "Facetta/Connectors/GSMarkupOutletConnector.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <array>

DEFINE_CLASS(GSMarkupOutletConnector, GSMarkupConnector, );
DEFINE_CLASS(GSMarkupDragHandlerConnector, GSMarkupConnector, );

bool GSMarkupOutletConnector::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    GSMarkupConnector::initWithContents(element, carrier);
    Object* source = platformObjectForAttribute("source", carrier);
    Object* target = platformObjectForAttribute("target", carrier);
    String* key = attribute("key");
    // A missing source, target or key and a key without a registered setter all leave this null
    // and end in the same log line, which prints each part to tell the cases apart.
    const Method* setter = source && target && key ? source->objectClass().keySetter(*key) : nullptr;
    if (!setter) {
        SRLog("Failure: controllerObject %@ target %@ key %@ targetIdent %@ markupCarrier %@", source, target, key,
            attribute("target"), &carrier);
        return false;
    }
    std::array<Ref<Object>, 1> arguments {Ref<Object>(target)};
    setter->invoke(*source, arguments);
    return false;
}

GSMarkupDragHandlerConnector::GSMarkupDragHandlerConnector() = default;

GSMarkupDragHandlerConnector::~GSMarkupDragHandlerConnector()
{
    // Set only once the view has answered the selector, so it needs no second check here; it is
    // empty when init found no such view.
    if (source_)
        source_->perform(Selector("setDragAndDropHandler:"), {nullptr});
}

bool GSMarkupDragHandlerConnector::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    GSMarkupConnector::initWithContents(element, carrier);
    Object* source = platformObjectForAttribute("source", carrier);
    Object* target = platformObjectForAttribute("target", carrier);
    Selector setHandler("setDragAndDropHandler:");
    if (source && source->respondsToSelector(setHandler)) {
        source_ = source;
        source->perform(setHandler, {Ref<Object>(target)});
        // Taking drops is optional: a view that does not answer this selector still keeps its
        // handler.
        if (auto setDropping = Selector::existing("setDroppingEnabled:"); setDropping && source->respondsToSelector(*setDropping))
            source->perform(*setDropping, {Number::numberWithBool(true)});
    } else {
        SRLog("%@ does not respond to selector %@!", source, "setDragAndDropHandler:"_s.get());
    }
    // Reached after the logged failure too; source_ is then empty and the destructor has nothing
    // to undo.
    carrier.addConnector(*this);
    return true;
}
