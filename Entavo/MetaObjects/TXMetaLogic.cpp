/*
 * Passes the change, save and delete checks of an object on to the hooks of its TXMetaRow side. An
 * object without that side is let through: changes are allowed, validation gives nil and nothing
 * follows a change. No state is kept, so one instance can serve many entities.
 */
#include "Entavo/MetaObjects/TXMetaLogic.h"

#include "Entavo/MetaObjects/TXMetaRow.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"

DEFINE_CLASS(TXMetaLogic, OVCustomClassProtocol);

bool TXMetaLogic::shouldChangeProperty(const String& key, OVObject& object)
{
    // TXMetaRow is no OVObject but a second base beside it, so the row side has to be found by a
    // dynamic cast.
    auto* row = dynamic_cast<TXMetaRow*>(&object);
    return !row || row->shouldChangeMetaProperty(key);
}

bool TXMetaLogic::shouldChangePropertyToValue(const String& key, Object* value, OVObject& object)
{
    auto* row = dynamic_cast<TXMetaRow*>(&object);
    return !row || row->shouldChangeMetaPropertyToValue(key, value);
}

void TXMetaLogic::didChangeProperty(const String& key, OVObject& object)
{
    if (auto* row = dynamic_cast<TXMetaRow*>(&object))
        row->didChangeMetaProperty(key);
}

std::shared_ptr<Exception> TXMetaLogic::validateForSave(OVObject& object)
{
    auto* row = dynamic_cast<TXMetaRow*>(&object);
    return row ? row->validateMetaForSave() : nullptr;
}

std::shared_ptr<Exception> TXMetaLogic::validateForDelete(OVObject& object)
{
    auto* row = dynamic_cast<TXMetaRow*>(&object);
    return row ? row->validateMetaForDelete() : nullptr;
}
