#include "Docuvane/Desktop/SRApplicationControllerLocalExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Docuvane/Desktop/SDMDocumentManagerForm.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/Application/SRApplicationController.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Panels/GetObjectNameController.h"

namespace {

OVEditingContext* loggedOnContext(SRApplicationController& application)
{
    if (!application.editingContext())
        application.logOn(nullptr);
    return application.editingContext();
}

void createDocument(SRApplicationController& application, Object*)
{
    createTitledRecord(loggedOnContext(application), "SDM_Document", "Create Document");
}

void createBook(SRApplicationController& application, Object*) { createTitledRecord(loggedOnContext(application), "SDM_Book", "Create Book"); }

void openDocument(SRApplicationController& application, Object*)
{
    if (loggedOnContext(application))
        showDocumentManager(application.formManager());
}

} // namespace

DEFINE_CATEGORY(SRApplicationController, SRApplicationControllerLocalExtension, c.method("createDocument:", &createDocument);
                c.method("createBook:", &createBook); c.method("openDocument:", &openDocument););

void createTitledRecord(OVEditingContext* context, const char* entityName, const char* panelTitle)
{
    if (!context)
        return;
    SRInfoCenter& translations = SRInfoCenter::infoCenter();
    Ref<Object> answer = GetObjectNameController::controller().runWithTitle(translations.translationForKey(String::withUTF8(panelTitle).get()).get(),
        "<title>"_s.get(), translations.translationForKey("Title"_s.get()).get());
    auto* title = as<String>(nilForNull(answer).get());
    if (!title || title->length() == 0)
        return;
    Ref<OVEntity> entity = context->entityNamed(*String::withUTF8(entityName), true);
    Ref<OVObject> record = entity ? context->createObjectForEntity(entity.get()) : nullptr;
    if (!record || !context->insertObject(*record)) {
        SRLog("The model has no %s: no record %@ was made", entityName, title);
        Application::beep();
        return;
    }
    record->takeValueForKey(title, "title"_s.get());
    context->saveChanges();
    ObjectBrowserController* desktop = ObjectBrowserController::sharedObjectBrowserController();
    if (!desktop || !record->objectID() || !desktop->openViewerForObjectID(*record->objectID()))
        Application::beep();
}

void showDocumentManager(SRFormManager& formManager)
{
    FBWindowController* window = formManager.controllerForFormWithIdentifier(String::withUTF8(SDMDocumentManagerIdentifier).get(), nullptr, true,
        SRInfoCenter::infoCenter().translationForKey("Document Manager"_s.get()).get());
    if (!window)
        return;
    if (auto* form = as<FBMarkupController>(window))
        form->setFormManager(&formManager);
    window->showMainWin();
}
