#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"

void prepareContactsSearchForm(Object& controller, Matrix* radioMatrix, std::initializer_list<TextField*> fields)
{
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
