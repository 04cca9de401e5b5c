#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"

void prepareContactsSearchForm(Object& controller, Matrix* radioMatrix, std::initializer_list<TextField*> fields)
{
    if (radioMatrix && !radioMatrix->selectedCell())
        radioMatrix->selectCellWithTag(0);
    for (TextField* field : fields)
        if (field) {
            field->setTarget(&controller);
            field->setAction(Selector("fetch:"));
        }
}

void insertContactWithEmptyLocation(OVDisplayGroup& contacts)
{
    contacts.dataSource()->setAuxiliaryQualifier(nullptr);
    contacts.setObjectArray(Array::array().get());
    contacts.updateDisplayedObjects();
    if (!contacts.insert())
        return;
    auto* contact = as<OVObject>(contacts.selectedObject());
    OVEditingContext* context = contact ? contact->editingContext() : nullptr;
    auto entity = context ? context->entityNamed(*"Contacts_Location"_s, false) : nullptr;
    auto location = entity ? context->createObjectForEntity(entity.get()) : nullptr;
    if (!location)
        return;
    context->insertObject(*location);
    contact->addObjectToBothSidesOfRelationshipWithKey(location.get(), *"location"_s);
}

Ref<Date> dayTypedInField(TextField* field)
{
    auto typed = field ? field->stringValue() : nullptr;
    auto day = typed && typed->length() > 0 ? Date::dateWithStringCalendarFormat(*typed, *"%d.%m.%Y"_s) : nullptr;
    return day ? Date::dateWithYear(day->yearOfCommonEra(), day->monthOfYear(), day->dayOfMonth(), 0, 0, 0, nullptr) : nullptr;
}
