/*
 * Represents a link by its target and settles, before the link is deleted, whether a linked file
 * goes with it. The delete check narrows the case step by step and asks the user only when this
 * link is the file's last one. It can therefore open a panel and delete a second object, not just
 * validate.
 */
#include "Entavo/MetaObjects/TXRelation.h"

#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Framework/EntavoResources.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"

DEFINE_CLASS(TXRelation, OVObject);

namespace {

Ref<String> entavoText(const char* key)
{
    auto text = String::withUTF8(key);
    return localizedStringForKey(*entavoResourcesBundle(), *text, text.get());
}

// The user's answer to whether the file goes with its last link; the default is to keep it.
bool userDeletesLinkedFile(OVObject& file)
{
    // The text of error 34 serves as the format, and the file's string representation is filled
    // into it.
    auto message = String::format(SRErrorManager::messageForErrorCode(34, entavoProjectKey())->utf8(),
        file.stringRepresentation().get());
    // "Yes" sits on the alternate button, so any other answer keeps the file.
    return SRAlertPanel::runAlertPanel(*entavoText("Attention"), *message, *entavoText("No"), *entavoText("Yes"))
        == SRAlertPanel::Answer::AlternateButton;
}

} // namespace

Ref<Object> TXRelation::representedObject()
{
    auto target = as<OVObject>(nilForNull(valueForKey("backTo_TXObject_destinations"_key)));
    return target ? target->representedObject() : nullptr;
}

std::shared_ptr<Exception> TXRelation::validateMetaForDelete()
{
    auto* context = editingContext();
    auto target = as<OVObject>(nilForNull(valueForKey("backTo_TXObject_destinations"_key)));
    // A target already being deleted needs no question, and asking would offer to delete it again.
    if (!context || !target || context->isObjectBeingDeleted(*target))
        return nullptr;
    OVEntity* entity = target->entity();
    if (!entity || !entity->isKindOfEntityNamed("Contacts_File"_key))
        return nullptr;
    auto links = as<Array>(nilForNull(target->valueForKey("destinations"_key)));
    // With two links the file remains reachable through the other, so both the count of 1 and the
    // presence of this link are required.
    if (!links || links->count() != 1 || !links->containsObject(this))
        return nullptr;
    // The deletion is tried only after a "Yes"; a "No" returns nil and lets the link go alone.
    if (userDeletesLinkedFile(*target) && !context->deleteObject(*target))
        return std::make_shared<InternalInconsistencyException>("Could not delete target obejct!?");
    return nullptr;
}
