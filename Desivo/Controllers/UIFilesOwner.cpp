/*
 * Gives the form's owner a fixed identifier, both at construction and after reading a record that
 * names none, and answers a special name for it as long as no form prefix is set.
 */
#include "Desivo/Controllers/UIFilesOwner.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UIFilesOwner, UIController, );

UIFilesOwner::UIFilesOwner() { setNewIdentifier(filesOwnerIdentifier); }

Ref<UIFilesOwner> UIFilesOwner::controllerForPropertyList(const Dictionary& record)
{
    auto owner = make<UIFilesOwner>();
    return owner->initWithPropertyList(record) ? owner : nullptr;
}

bool UIFilesOwner::initWithPropertyList(const Dictionary& record)
{
    if (!UIController::initWithPropertyList(record))
        return false;
    // Set again after the base class has read the record, so the result does not depend on what
    // that read does with the constructor's identifier.
    if (!record.objectForKey("identifier"))
        setNewIdentifier(filesOwnerIdentifier);
    return true;
}

Ref<String> UIFilesOwner::identifierString() const
{
    if (!formPrefix())
        return "NSOwner"_s;
    return UIController::identifierString();
}
