/*
 * Builds live objects from a markup text and answers the carrier that holds them. The owner, the
 * anchor and the editing context are put into the carrier before decoding, which is handed that
 * carrier. The platform objects are then made, the connectors join them, and the carrier wakes the
 * result. An Exception during these steps shuts the carrier down and turns the answer into null.
 */
#include "Facetta/Markup/GSMarkupLoading.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Platform/Core/Runtime/Exception.h"

namespace {

// Asks by selector, so owners need no common base class. Without an owner, a registered selector
// or a method for it, the load simply goes on without an editing context.
Ref<OVEditingContext> editingContextOfOwner(Object* owner)
{
    auto selector = Selector::existing("editingContext");
    if (!owner || !selector || !owner->respondsToSelector(*selector))
        return nullptr;
    return as<OVEditingContext>(owner->perform(*selector));
}

} // namespace

std::vector<Ref<GSMarkupTagObject>> decodeObjectsWithMarkupCarrier(const GSMarkupDocument& document, GSMarkupCarrier& carrier)
{
    std::vector<Ref<GSMarkupTagObject>> objects;
    for (const auto* section : document.sections(u"objects")) {
        auto sectionObjects = GSMarkupTagObject::objectsForElements(section->children, carrier);
        objects.insert(objects.end(), sectionObjects.begin(), sectionObjects.end());
    }
    return objects;
}

std::vector<Ref<GSMarkupConnector>> decodeConnectorsWithMarkupCarrier(const GSMarkupDocument& document, GSMarkupCarrier& carrier)
{
    std::vector<Ref<GSMarkupConnector>> connectors;
    for (const auto* section : document.sections(u"connectors")) {
        auto sectionConnectors = GSMarkupConnector::connectorsForElements(section->children, carrier);
        connectors.insert(connectors.end(), sectionConnectors.begin(), sectionConnectors.end());
    }
    return connectors;
}

Ref<GSMarkupCarrier> loadGSMarkupFromStringTableAnchorObject(const String& text, Object* owner, const Dictionary* table,
    Object* anchorObject)
{
    Ref<GSMarkupCarrier> carrier = GSMarkupCarrier::carrierWithDictionary(table);
    Ref<OVEditingContext> editingContext = editingContextOfOwner(owner);
    carrier->setOwner(owner);
    if (anchorObject)
        carrier->setObjectForKey(anchorObject, *"0"_s);
    else if (editingContext)
        editingContext->setCouldUseUnreliableReadChannel(true);
    if (editingContext)
        carrier->setObjectForKey(editingContext.get(), *"editingContext"_s);

    try {
        // The element tree lives only inside this block, so whatever outlasts the load must take
        // its own copy of what it needs, as connectors do with their attribute dictionary.
        GSMarkupDocument document(Ref<String>(const_cast<String*>(&text)));
        // Called for its effect: the platform objects of the top-level tags exist before the first
        // connector looks for one.
        for (const auto& topLevel : decodeObjectsWithMarkupCarrier(document, *carrier))
            topLevel->platformObject();
        // The vector answered is dropped at once, so a connector nobody has registered ends here,
        // its work already done.
        decodeConnectorsWithMarkupCarrier(document, *carrier);
        carrier->awakeFromSleep();
    } catch (const Exception& exception) {
        // Whoever loads markup opens a form for the user, who is told why it does not open.
        SRLog("Markup could not be loaded: %s: %@", exception.name().c_str(), &exception.reason());
        SRErrorManager::reportException(exception);
        carrier->shutdown();
        return nullptr;
    }
    return carrier;
}

Ref<GSMarkupCarrier> loadGSMarkupFromStringTable(const String& text, Object* owner, const Dictionary* table)
{
    return loadGSMarkupFromStringTableAnchorObject(text, owner, table, nullptr);
}
