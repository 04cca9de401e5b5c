/*
 * Lets a display group or an editing context decide whether a control is enabled. For a group the
 * work goes to a control association; for a context the connector listens itself and works out the
 * state again at each notice. On each path initWithContents answers true and the carrier gets the
 * connector, even when nothing could be bound.
 */
#include "Facetta/Connectors/GSMarkupEnabledConnector.h"

#include "Appterra/Desktop/Associations/FBControlAssociation.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Facetta/Connectors/GSMarkupEnabledExtension.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Control.h"

DEFINE_CLASS(GSMarkupEnabledConnector, GSMarkupAssociationConnector, );

GSMarkupEnabledConnector::GSMarkupEnabledConnector() = default;
GSMarkupEnabledConnector::~GSMarkupEnabledConnector() = default;

bool GSMarkupEnabledConnector::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    GSMarkupConnector::initWithContents(element, carrier);
    auto* control = as<Control>(platformObjectForAttribute("source", carrier));
    Object* target = platformObjectForAttribute("target", carrier);
    String* key = attribute("key");
    // Asks for the source again because control is null both for a missing source and for one that
    // is no Control. The first ends here silently, the second reaches the log below.
    if (!platformObjectForAttribute("source", carrier) || !target || !key) {
        carrier.addConnector(*this);
        return true;
    }
    if (auto* displayGroup = as<OVDisplayGroup>(target); control && displayGroup) {
        auto association = FBAssociation::associationWithObject<FBControlAssociation>(control);
        association->bindAspect(String::withUTF8("enabled").get(), displayGroup, key);
        return establish(std::move(association), carrier);
    }
    if (auto* editingContext = as<OVEditingContext>(target); control && editingContext) {
        control_ = control;
        editingContext_ = editingContext;
        // Has to be set before storeStateChanged runs, which dereferences it.
        key_ = as<String>(key->copy());
        // The callbacks hold a bare pointer to the connector, so the observations must not outlive
        // it; they are kept in its own observations_.
        auto& center = NotificationCenter::defaultCenter();
        for (const Key* name : {&OVObjectsChangedInStoreNotification, &OVEditingContextDidSaveChangesNotification,
                 &OVInvalidatedAllObjectsInStoreNotification})
            observations_.push_back(center.observe(name, editingContext, [this](Notification&) { storeStateChanged(); }));
        // The control shows the context's state from the start, not only after the first change.
        storeStateChanged();
    } else {
        SRLog("target of enabled connector must be of kind OVDisplayGroup");
    }
    carrier.addConnector(*this);
    return true;
}

void GSMarkupEnabledConnector::storeStateChanged()
{
    // Both are held weakly, so a notice that comes after either has gone changes nothing.
    Ref<Control> control = control_.strong();
    Ref<OVEditingContext> editingContext = editingContext_.strong();
    if (control && editingContext)
        control->setEnabled(enabledForKey(*editingContext, *key_));
}
