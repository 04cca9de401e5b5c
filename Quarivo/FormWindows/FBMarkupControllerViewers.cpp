// Viewer windows opened from a markup window: the viewer form found along the object's class
// chain and then its care owners, a stored file opened through its desktop item, or the entity's
// editor application.

#include "Quarivo/FormWindows/FBMarkupController.h"

#include "Baserik/Translations/SRInfoCenter.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/FormWindows/FormRows.h"

namespace {

// Care chains are short; the bound only stops a chain that leads back to where it started.
constexpr int maximumCareSteps = 64;

Ref<OVObject> viewerRowAlongClassChain(OVObject& object, const String* viewerIdent)
{
    for (auto* row = dynamic_cast<TXClass*>(object.txclass()); row; row = row->parentClass())
        if (Ref<OVObject> viewer = row->viewerWithIdentification(viewerIdent))
            return viewer;
    return nullptr;
}

// The viewer row and the object it shows: the object's own, else the nearest care owner's.
std::pair<Ref<OVObject>, Ref<OVObject>> viewerRowFor(OVObject& object, const String* viewerIdent)
{
    Ref<OVObject> reached(&object);
    for (int step = 0; reached && step < maximumCareSteps; ++step) {
        if (Ref<OVObject> viewer = viewerRowAlongClassChain(*reached, viewerIdent))
            return {viewer, reached};
        OVEntity* entity = reached->entity();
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

} // namespace

FBWindowController* FBMarkupController::openViewerForObject(Object* argument, String* viewerIdent, bool objectBrowserBased)
{
    auto* object = as<OVObject>(argument);
    if (!object)
        return nullptr;
    Ref<OVObject> keep(object);
    OVObjectID* objectID = object->objectID();
    if (objectBrowserBased)
        return objectID ? formApplicationServices().openViewerForObjectID(*objectID, viewerIdent) : nullptr;
    if (FBWindowController* viewer = openViewerLocally(*object, viewerIdent))
        return viewer;
    return objectID ? formApplicationServices().openViewerForObjectIDThroughDesktop(*objectID, viewerIdent) : nullptr;
}

FBWindowController* FBMarkupController::openViewerLocally(OVObject& object, String* viewerIdent)
{
    OVObjectID* objectID = object.objectID();
    if (!objectID)
        return nullptr;
    if (!localFormManager_) {
        localFormManager_ = make<SRFormManager>();
        localFormManager_->setFormManagerClient(this);
    }
    Ref<String> identifier = objectID->stringRepresentation();
    Ref<String> title = viewerWindowTitle(object);
    FBWindowController* viewer = localFormManager_->controllerForFormWithIdentifier(identifier.get(), viewerIdent, true, title.get());
    if (!viewer)
        return nullptr;
    if (auto* markupViewer = as<FBMarkupController>(viewer))
        markupViewer->setFormManager(formManager());
    viewer->showMainWin();
    return viewer;
}

void FBMarkupController::openViewersForObjects(const Array& objects)
{
    for (const auto& object : objects)
        openViewerForObject(object.get());
}

void FBMarkupController::closeViewerForObject(Object* argument)
{
    auto* object = as<OVObject>(argument);
    OVObjectID* objectID = object ? object->objectID() : nullptr;
    if (objectID && localFormManager_)
        localFormManager_->closeWindowControllerForIdentifier(*objectID->stringRepresentation());
}

Ref<FBWindowController> FBMarkupController::createWindowControllerForIdentifierUserInfo(String* identifier, Dictionary* userInfo)
{
    auto* viewerIdent = userInfo ? as<String>(userInfo->objectForKey("viewerIdent")) : nullptr;
    auto* windowTitle = userInfo ? as<String>(userInfo->objectForKey("windowTitle")) : nullptr;
    Ref<OVObjectID> objectID = OVObjectID::objectIDWithStringRepresentation(identifier);
    OVEditingContext* context = editingContext();
    Ref<OVObject> object = objectID && context ? context->objectForObjectID(*objectID) : nullptr;
    if (!object)
        return nullptr;
    auto [viewerRow, shown] = viewerRowFor(*object, viewerIdent);
    if (!viewerRow) {
        openFileOrEditor(*object, *identifier);
        return nullptr;
    }
    Ref<UIForm> form = formFromRow(*viewerRow);
    OVEntity* entity = shown->entity();
    Ref<OVDisplayGroup> group = entity && entity->name() ? OVDisplayGroup::createDisplayGroupForEntityNamed(*entity->name(), context) : nullptr;
    if (!form || !group)
        return nullptr;
    group->setSuppressUDPInserts(true);
    form->extractBoxInfo(formApplicationServices().boxDic());
    form->setModulePrefix(as<String>(nilForNull(viewerRow->valueForKeyPath(*"backTo_TXModule_boxes.name"_s)).get()));
    Ref<FBMarkupController> viewer = initWithEditingContext(context, true, *form, true, group.get());
    if (!viewer)
        return nullptr;
    if (windowTitle)
        viewer->setTitle(*windowTitle);
    group->setAuxiliaryQualifierForObject(shown.get());
    return viewer;
}

void FBMarkupController::openFileOrEditor(OVObject& object, const String& identifier)
{
    OVEntity* entity = object.entity();
    Ref<String> entityName = entity ? entity->name() : nullptr;
    OVObjectID* objectID = object.objectID();
    if (!entityName || !objectID)
        return;
    if (entityName->isEqualToASCII("Contacts_File")) {
        if (!enterpriseObjectDic_)
            enterpriseObjectDic_ = MutableDictionary::dictionary();
        Ref<Object> item(enterpriseObjectDic_->objectForKey(*objectID));
        if (!item) {
            item = formApplicationServices().fileItemWithObjectID(*objectID);
            if (!dynamic_cast<FormDesktopItem*>(item.get())) {
                Application::beep();
                return;
            }
            enterpriseObjectDic_->setObjectForKey(item.get(), *objectID);
        }
        auto* desktopItem = dynamic_cast<FormDesktopItem*>(item.get());
        desktopItem->setServiceProvider(this);
        desktopItem->doubleClicked();
        return;
    }
    if (FormEditorApplication* editor = editorApplicationConnectionForEntityName(*entityName)) {
        editor->editObjectWithObjectIDRepresentation(*objectID->externalRepresentationWithEditingContext(editingContext()));
        return;
    }
    if (!startApplicationForEntityName(*entityName))
        return;
    NotificationCenter::defaultCenter().addObserver(this, Selector("editorApplicationDidRegisterPort:"), &EditorApplicationDidRegisterPortNotification, nullptr);
    lastObjectIDString_ = String::withCharacters(identifier.characters());
}

void FBMarkupController::editorApplicationDidRegisterPort(Notification*)
{
    NotificationCenter::defaultCenter().removeObserver(this, &EditorApplicationDidRegisterPortNotification, nullptr);
    Ref<OVObjectID> objectID = OVObjectID::objectIDWithStringRepresentation(lastObjectIDString_.get());
    OVEditingContext* context = editingContext();
    Ref<OVObject> object = objectID && context ? context->objectForObjectID(*objectID) : nullptr;
    OVEntity* entity = object ? object->entity() : nullptr;
    if (!entity || !entity->name())
        return;
    if (FormEditorApplication* editor = editorApplicationConnectionForEntityName(*entity->name()))
        editor->editObjectWithObjectIDRepresentation(*objectID->externalRepresentationWithEditingContext(context));
}
