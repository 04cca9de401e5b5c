/*
 * Answers, for the module's pages, which display group an outlet stands for and who is visiting,
 * and clears away new objects left unsaved. The employee lookup builds on the database user
 * lookup, so a website visitor never gets as far as the search for an employee.
 */
#include "TessarineBundle/Contacts/Logic/ContactsWebPages.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Sessions/SRWebSession.h"

OVDisplayGroup* displayGroupOfOutlet(const WOPage& page, const char* outlet)
{
    auto ident = page.identForOutlet(*String::withUTF8(outlet));
    return page.markupCarrier() && ident ? page.markupCarrier()->displayGroupForIdent(ident.get()) : nullptr;
}

OVObject* databaseUserOfPage(const WOPage& page)
{
    auto* webSession = as<SRWebSession>(page.session());
    return webSession && webSession->logOnKind() == SRWebSession::LogOnKind::databaseUser ? webSession->databaseUser() : nullptr;
}

Ref<OVObject> employeeOfPage(const WOPage& page)
{
    auto* webSession = as<SRWebSession>(page.session());
    if (!databaseUserOfPage(page) || !page.editingContext() || !webSession->username())
        return nullptr;
    // The employee is looked up by the session's user name in the page's own editing context.
    return Contacts_Employee::employeeWithEditingContext(*page.editingContext(), *webSession->username());
}

void forgetUnsavedNewObject(WeakRef<OVObject>& made, OVDisplayGroup* group)
{
    Ref<OVObject> object = made.get();
    // Cleared before the checks, so an object already saved is forgotten too; the strong reference
    // above keeps the object alive through the deletion.
    made = nullptr;
    OVEditingContext* context = object ? object->editingContext() : nullptr;
    if (object && group && context && context->isInsertedObject(*object))
        group->deleteObject(object.get(), true);
}
