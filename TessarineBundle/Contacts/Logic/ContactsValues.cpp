#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"

Ref<Object> contactsModelValue(OVObject& object, const std::string& keyPath)
{
    Ref<Object> value(&object);
    size_t from = 0;
    while (from <= keyPath.size()) {
        size_t dot = keyPath.find('.', from);
        auto key = String::withUTF8(keyPath.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        auto* step = as<OVObject>(value.get());
        OVEntity* entity = step ? step->entity() : nullptr;
        if (!entity || key->length() == 0 || (!entity->findAttributeNamed(*key) && !entity->findRelationshipNamed(*key)))
            return nullptr;
        value = step->valueForKey(*key);
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    return value && !Null::isNull(value.get()) ? value : nullptr;
}

bool contactsSameRow(Object* a, Object* b)
{
    auto* left = as<OVObject>(a);
    auto* right = as<OVObject>(b);
    return left && right && (left == right || ::isEqual(left->primaryKey(), right->primaryKey()));
}

bool contactsCurrentUserIsRootOrOwner(OVObject& object)
{
    OVEditingContext* context = object.editingContext();
    auto user = context ? context->currentUser() : nullptr;
    Ref<String> userName = user ? as<String>(user->valueForKey(*"username"_s)) : nullptr;
    if (userName && userName->uppercaseString()->isEqualToString(&*"ROOT"_s))
        return true;
    return contactsSameRow(user.get(), object.valueForKey(*"owner"_s).get());
}
