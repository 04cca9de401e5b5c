/*
 * Finds the viewer and the window title for an object and passes objects to editor applications.
 * The viewer search nests two walks: up the superclasses of one object, then on to the object that
 * cares for it. An editor that is not yet running takes two calls, one to start it and a later one
 * that finds the object again from its identity text.
 */
#include "Quarivo/FormWindows/FormViewers.h"

#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/Null.h"
#include "Quarivo/FormWindows/FormWindowServices.h"

namespace {

// Care chains are short; the bound only stops a chain that leads back to where it started.
constexpr int maximumCareSteps = 64;

Ref<OVObject> viewerRowAlongClassChain(OVObject& object, const String* viewerIdent)
{
    // A class description that is no TXClass fails the cast, so the object itself has no viewer
    // and the search moves on to its owner.
    for (auto* row = dynamic_cast<TXClass*>(object.txclass()); row; row = row->parentClass())
        if (Ref<OVObject> viewer = row->viewerWithIdentification(viewerIdent))
            return viewer;
    return nullptr;
}

void handToRunningEditor(EnterpriseObjectServiceProtocol& provider, OVObject& object, OVEditingContext* context)
{
    OVEntity* entity = object.entity();
    OVObjectID* objectID = object.objectID();
    if (!entity || !entity->name() || !objectID)
        return;
    // Looked up here even though handObjectToEditorApplication has just checked, because the call
    // for a waiting object comes without a check.
    if (FormEditorApplication* editor = provider.editorApplicationConnectionForEntityName(*entity->name()))
        editor->editObjectWithObjectIDRepresentation(*objectID->externalRepresentationWithEditingContext(context));
}

} // namespace

FoundViewer viewerRowFor(OVObject& object, const String* viewerIdent)
{
    Ref<OVObject> reached(&object);
    // The whole class chain is tried before the next owner, so a superclass's viewer wins over one
    // of the owner. With 64 steps, the object and at most 63 owners are looked at.
    for (int step = 0; reached && step < maximumCareSteps; ++step) {
        if (Ref<OVObject> viewer = viewerRowAlongClassChain(*reached, viewerIdent))
            return {viewer, reached};
        OVEntity* entity = reached->entity();
        // The conditional yields a temporary, which the reference keeps alive to the end of this
        // pass.
        const Ref<String>& careName = entity ? entity->inverseCareRelationshipName() : Ref<String>();
        if (!careName)
            break;
        reached = as<OVObject>(nilForNull(reached->valueForKey(*careName)).get());
    }
    return {nullptr, nullptr};
}

Ref<String> viewerWindowTitle(OVObject& object)
{
    TXClassDescription* description = object.txclass();
    if (!description)
        return nullptr;
    if (description->hasStringRepresentationProperty())
        return object.stringRepresentation();
    return SRInfoCenter::infoCenter().translationForKey(description->name().get());
}

bool handObjectToEditorApplication(EnterpriseObjectServiceProtocol& provider, OVObject& object, OVEditingContext* context)
{
    OVEntity* entity = object.entity();
    if (!entity || !entity->name())
        return false;
    if (provider.editorApplicationConnectionForEntityName(*entity->name())) {
        handToRunningEditor(provider, object, context);
        // NO also stands for an entity without a name and for a failed start; only YES leaves the
        // caller something to wait for.
        return false;
    }
    return provider.startApplicationForEntityName(*entity->name());
}

void handWaitingObjectToEditorApplication(EnterpriseObjectServiceProtocol& provider, const String* objectIDString, OVEditingContext* context)
{
    Ref<OVObjectID> objectID = OVObjectID::objectIDWithStringRepresentation(objectIDString);
    Ref<OVObject> object = objectID && context ? context->objectForObjectID(*objectID) : nullptr;
    if (object)
        handToRunningEditor(provider, *object, context);
}
