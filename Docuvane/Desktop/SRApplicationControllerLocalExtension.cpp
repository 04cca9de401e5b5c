/*
 * Adds the document commands to the application controller and holds the functions behind them. A
 * command fetches the controller's editing context or form manager and hands it to a public
 * function, so a caller with its own context can use the same path. The create functions ask in a
 * panel first, then insert a named record, fill it and open it in a viewer, and they stop at the
 * first step that yields nothing. The show functions look a form up by its identifier and bring
 * its window up.
 */
#include "Docuvane/Desktop/SRApplicationControllerLocalExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Docuvane/Desktop/CreateCodingProjectController.h"
#include "Docuvane/Desktop/SDMBibliographyForms.h"
#include "Docuvane/Desktop/SDMCodingProjectForms.h"
#include "Docuvane/Desktop/SDMDocumentManagerForm.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Projekta/Projects/ProjectMaker.h"
#include "Quarivo/Application/SRApplicationController.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Panels/GetObjectNameController.h"

namespace {

// Logs on only when there is no context yet, then asks the controller again, because the log on
// may leave it without one. The result can therefore be null, and callers have to test it.
OVEditingContext* loggedOnContext(SRApplicationController& application)
{
    if (!application.editingContext())
        application.logOn(nullptr);
    return application.editingContext();
}

// A null context needs no test here, since createTitledRecord returns at once without asking for a
// title.
void createDocument(SRApplicationController& application, Object*)
{
    createTitledRecord(loggedOnContext(application), "SDM_Document", "Create Document");
}

void createBook(SRApplicationController& application, Object*) { createTitledRecord(loggedOnContext(application), "SDM_Book", "Create Book"); }

// The context serves only as a gate: the form manager is not asked for a form until a log on has
// given the controller one.
void openDocument(SRApplicationController& application, Object*)
{
    if (loggedOnContext(application))
        showDocumentManager(application.formManager());
}

void showBibliographyOf(SRApplicationController& application, Object*)
{
    if (loggedOnContext(application))
        showBibliography(application.formManager());
}

void showCodingProjectsOf(SRApplicationController& application, Object*) { showCodingProjects(application.formManager()); }

// Passes the context as it stands, without a log on. When it is null, createCodingProject logs and
// beeps. The name, database and form keep their null defaults, so the project opens through the
// shared desktop.
void createCodingProjectIn(SRApplicationController& application, Object*) { createCodingProject(application.editingContext()); }

// A window controller of the form manager's form, given the manager and shown; NO when there is
// no such form.
bool showForm(SRFormManager& formManager, const char* identifier, const char* title)
{
    FBWindowController* window = formManager.controllerForFormWithIdentifier(String::withUTF8(identifier).get(), nullptr, true,
        SRInfoCenter::infoCenter().translationForKey(String::withUTF8(title).get()).get());
    if (!window)
        return false;
    // Only a markup form takes the form manager; another kind of window is shown without it. It is
    // handed over before the window appears.
    if (auto* form = as<FBMarkupController>(window))
        form->setFormManager(&formManager);
    window->showMainWin();
    return true;
}

// The code project set up from the template by the class SDM_CodingProject, found by name: the
// program's business logic of code projects. Without it the project stays as made (logged once).
void setUpCodingProject(OVObject& project, String& templateName)
{
    static const Selector setup("setupProject:fromTemplate:");
    const Class* logic = Class::named("SDM_CodingProject");
    // A missing class, a class without a factory and an instance that does not answer the selector
    // all end in the same branch below, so the caller needs no check of its own.
    Ref<Object> instance = logic && logic->hasFactory() ? logic->createInstance() : nullptr;
    if (!instance || !instance->respondsToSelector(setup)) {
        // The flag is static, so the message appears once per run of the program however many
        // projects are made.
        static bool logged = false;
        if (!logged)
            SRLog("No class SDM_CodingProject sets code projects up: new projects get no files from their templates");
        logged = true;
        return;
    }
    // The instance lives only for this call: the local reference is released when the function
    // returns.
    instance->perform(setup, {Ref<Object>(&project), Ref<Object>(&templateName)});
}

// A new record of the entity, inserted into the context, with the text under the key; nil, with a
// beep, when the model has no such entity.
Ref<OVObject> insertNamedRecord(OVEditingContext& context, const char* entityName, const char* key, String& text)
{
    Ref<OVEntity> entity = context.entityNamed(*String::withUTF8(entityName), true);
    Ref<OVObject> record = entity ? context.createObjectForEntity(entity.get()) : nullptr;
    // A record that was created but that the context refuses counts as a failure too, so a
    // non-null result is always an inserted record.
    if (!record || !context.insertObject(*record)) {
        SRLog("The model has no %s: no record %@ was made", entityName, &text);
        Application::beep();
        return nullptr;
    }
    record->takeValueForKey(&text, String::withUTF8(key).get());
    return record;
}

// The record's viewer through the shared desktop; a beep when it does not open.
void openThroughDesktop(OVObject& record)
{
    ObjectBrowserController* desktop = ObjectBrowserController::sharedObjectBrowserController();
    if (!desktop || !record.objectID() || !desktop->openViewerForObjectID(*record.objectID()))
        Application::beep();
}

// When there is no template list at all, the name counts as not installed.
bool isInstalledTemplate(const String& templateName)
{
    Ref<Array> installed = ProjectMaker::sprojectTemplates();
    return installed && installed->containsObject(&templateName);
}

} // namespace

DEFINE_CATEGORY(SRApplicationController, SRApplicationControllerLocalExtension, c.method("createDocument:", &createDocument);
                c.method("createBook:", &createBook); c.method("openDocument:", &openDocument);
                c.method("showBibliography:", &showBibliographyOf); c.method("showCodingProjects:", &showCodingProjectsOf); c.method("createCodingProject:", &createCodingProjectIn););

void createTitledRecord(OVEditingContext* context, const char* entityName, const char* panelTitle)
{
    if (!context)
        return;
    SRInfoCenter& translations = SRInfoCenter::infoCenter();
    Ref<Object> answer = GetObjectNameController::controller().runWithTitle(translations.translationForKey(String::withUTF8(panelTitle).get()).get(),
        "<title>"_s.get(), translations.translationForKey("Title"_s.get()).get());
    // A null object in the answer becomes nil and anything but a string fails the cast, so both
    // end like Cancel. The answer stays referenced until the end, which keeps the title valid
    // while it is used below.
    auto* title = as<String>(nilForNull(answer).get());
    if (!title || title->length() == 0)
        return;
    Ref<OVObject> record = insertNamedRecord(*context, entityName, "title", *title);
    if (!record)
        return;
    // The save comes before the viewer, which the desktop opens by the record's object ID rather
    // than by the record itself.
    context->saveChanges();
    openThroughDesktop(*record);
}

void showDocumentManager(SRFormManager& formManager) { showForm(formManager, SDMDocumentManagerIdentifier, "Document Manager"); }

void showBibliography(SRFormManager& formManager)
{
    if (!showForm(formManager, SDMBibliographiesIdentifier, "Bibliography"))
        Application::beep();
}

void showCodingProjects(SRFormManager& formManager)
{
    if (!showForm(formManager, SDMCodingProjectsIdentifier, "Code Projects"))
        Application::beep();
}

// Works in a fixed order: ask, insert, set the type, join the database, set up from the template,
// open. Cancel returns silently, while an answer without a template or with an empty name beeps
// before anything is inserted.
void createCodingProject(OVEditingContext* context, const String* proposedName, OVObject* database, FBMarkupController* form)
{
    if (!context) {
        SRLog("No database is open: no code project can be made");
        Application::beep();
        return;
    }
    Ref<Dictionary> answer = CreateCodingProjectController::controller().runWithName(proposedName);
    if (!answer)
        return;
    auto* name = as<String>(answer->objectForKey(*"name"_s));
    auto* templateName = as<String>(answer->objectForKey(*"template"_s));
    if (!templateName || !name || name->length() == 0) {
        Application::beep();
        return;
    }
    Ref<OVObject> project = insertNamedRecord(*context, "SDM_CodingProject", "name", *name);
    if (!project)
        return;
    // A template name that is not in the installed list leaves projectType unset, but it is still
    // passed to the set-up step below.
    if (isInstalledTemplate(*templateName))
        project->takeValueForKey(templateName, "projectType"_s.get());
    if (database)
        database->addObjectToBothSidesOfRelationshipWithKey(project.get(), *"codingProjects"_s);
    // Runs after the name, type and database are in place, so the set-up logic can read them from
    // the project.
    setUpCodingProject(*project, *templateName);
    // A given form receives the project object itself and so does not depend on the desktop
    // finding it by ID.
    if (!form)
        openThroughDesktop(*project);
    else if (!form->openViewerForObject(project.get(), nullptr, false))
        Application::beep();
}
