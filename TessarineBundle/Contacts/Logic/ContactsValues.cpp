/*
 * Reads values of model objects by key: a guarded walk along a key path, the joined names of a
 * to-many relationship, and two tests of identity. The owner test rests on the row comparison, so
 * a user and an owner held as two instances of one row still match.
 */
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Runtime/Key.h"

Ref<Object> contactsModelValue(OVObject& object, const std::string& keyPath)
{
    Ref<Object> value(&object);
    size_t from = 0;
    // For "employee.person.name" the steps start at 0, 9 and 16. An empty path or a trailing dot
    // gives an empty step, which answers nil.
    while (from <= keyPath.size()) {
        size_t dot = keyPath.find('.', from);
        auto text = String::withUTF8(keyPath.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        // A step that reached anything but a model object, such as a date or nothing, has no
        // entity, so the rest of the path answers nil.
        auto* step = as<OVObject>(value.get());
        OVEntity* entity = step ? step->entity() : nullptr;
        if (!entity || text->length() == 0)
            return nullptr;
        // The entity's remembered resolution of the name; the name of a property is a key, read
        // as such without resolving it again.
        const OVKeyResolution& resolution = entity->resolutionForKey(*text);
        const Key* key = resolution.attribute || resolution.relationship ? Key::existing(*text) : nullptr;
        if (!key)
            return nullptr;
        value = step->valueForKey(*key);
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    return value && !Null::isNull(value.get()) ? value : nullptr;
}

Ref<String> contactsNamesJoined(Object& object, const char* key)
{
    auto names = MutableArray::array();
    auto named = contactsArrayForKey(object, key);
    // Elements that answer no name are left out, so they add no separator to the text.
    for (const auto& element : named->elements())
        if (auto name = element->valueForKey(*"name"_s))
            names->addObject(name.get());
    return names->componentsJoinedByString(*", "_s);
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
    // Without a context or a current user the left side is nil and the answer is NO, even for an
    // object that has no owner.
    return contactsSameRow(user.get(), object.valueForKey(*"owner"_s).get());
}
