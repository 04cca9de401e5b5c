/*
 * Holds the steps that the search forms share, from wiring the Return key to fetching, inserting
 * and opening a viewer. The functions keep no state: they work on the controls and display groups
 * passed in, and their results show up in those lists. Many of these arguments may be null, which
 * lets forms with fewer controls use the same code.
 */
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "TessarineBundle/Contacts/Logic/ContactsFileSearch.h"

void prepareContactsSearchForm(Object& controller, Matrix* radioMatrix, std::initializer_list<TextField*> fields)
{
    // A button already selected is left as it is.
    if (radioMatrix && !radioMatrix->selectedCell())
        radioMatrix->selectCellWithTag(0);
    sendActionOnReturn(controller, "fetch:", fields);
}

void sendActionOnReturn(Object& controller, const char* action, std::initializer_list<TextField*> fields)
{
    for (TextField* field : fields)
        if (field) {
            field->setTarget(&controller);
            field->setAction(Selector(action));
        }
}

void insertContactWithEmptyLocation(OVDisplayGroup& contacts)
{
    // The old condition and the old objects go before the insert, so that the new contact ends up
    // alone in the list. If the insert fails, the list stays empty.
    contacts.dataSource()->setAuxiliaryQualifier(nullptr);
    contacts.setObjectArray(Array::array().get());
    contacts.updateDisplayedObjects();
    if (!contacts.insert())
        return;
    // Relies on insert() having selected the new contact.
    auto* contact = as<OVObject>(contacts.selectedObject());
    OVEditingContext* context = contact ? contact->editingContext() : nullptr;
    auto entity = context ? context->entityNamed(*"Contacts_Location"_s, false) : nullptr;
    auto location = entity ? context->createObjectForEntity(entity.get()) : nullptr;
    if (!location)
        return;
    // The location joins the contact's own editing context before it is linked. If it could not be
    // created, the contact remains without one.
    context->insertObject(*location);
    contact->addObjectToBothSidesOfRelationshipWithKey(location.get(), *"location"_s);
}

void fetchStoredFiles(OVDisplayGroup& files, OVDisplayGroup* categories, TextField* nameField, Button* myOnlySwitch, bool onlyInFolders,
    OVDisplayGroup* employees, OVDisplayGroup* companies)
{
    OVEditingContext* context = files.dataSource()->editingContext();
    auto text = nameField ? nameField->stringValue() : nullptr;
    // A selected employee's user takes precedence over the switch. An employee without a user
    // counts as none, so the switch can still limit the search to the current user.
    auto* employee = employees ? as<OVObject>(employees->selectedObject()) : nullptr;
    Ref<OVObject> user = employee ? as<OVObject>(nilForNull(employee->valueForKey(*"user"_s).get())) : nullptr;
    if (!user && myOnlySwitch && myOnlySwitch->state() == OnState && context)
        user = context->currentUser();
    auto* category = categories ? as<OVObject>(categories->selectedObject()) : nullptr;
    // The search receives bare pointers to the text and the keys, so these locals must live until
    // matching() has run.
    Ref<Object> userKey = user ? user->primaryKey() : nullptr;
    Ref<Object> categoryKey = category ? category->primaryKey() : nullptr;

    ContactsFileSearch search;
    search.text = text.get();
    search.ownerKey = userKey.get();
    search.categoryKey = categoryKey.get();
    search.onlyInFolders = onlyInFolders;
    search.linkedFrom = companies ? as<OVObject>(companies->selectedObject()) : nullptr;
    // The search works in two steps: its qualifier limits the fetch, then matching() filters the
    // fetched objects, and its result replaces the list.
    files.dataSource()->setAuxiliaryQualifier(search.qualifier().get());
    files.fetch();
    auto found = search.matching(files.allObjects());
    files.setObjectArray(found.get());
}

void openSelectedObjectsViewer(NativeSuperController& controller, OVDisplayGroup* list, const char* key)
{
    FBMarkupController* form = controller.formController();
    Ref<Object> selected = list ? Ref<Object>(list->selectedObject()) : nullptr;
    // With a key, an empty value there clears the selection, which ends in the beep below.
    if (selected && key)
        selected = nilForNull(selected->valueForKey(*String::withUTF8(key)));
    if (form && selected)
        form->openViewerForObject(selected.get());
    else
        Application::beep();
}

Ref<Date> dayTypedInField(TextField* field)
{
    auto typed = field ? field->stringValue() : nullptr;
    // "05.03.2024" gives 5 March 2024. An empty field and a text the format cannot read both give
    // nil.
    auto day = typed && typed->length() > 0 ? Date::dateWithStringCalendarFormat(*typed, *"%d.%m.%Y"_s) : nullptr;
    // Built anew from year, month and day so that the time is 0:00:00, which makes the result
    // usable as a day boundary.
    return day ? Date::dateWithYear(day->yearOfCommonEra(), day->monthOfYear(), day->dayOfMonth(), 0, 0, 0, nullptr) : nullptr;
}
