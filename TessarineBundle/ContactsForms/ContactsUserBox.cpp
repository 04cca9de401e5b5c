/*
 * Fills a combo box with user names and later finds the user again by the text in the box. The box
 * holds plain strings, so the same list of displayed users must be passed to both functions.
 */
#include "TessarineBundle/ContactsForms/ContactsUserBox.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Controls/ComboBox.h"

#include <vector>

namespace {

Ref<String> userNameOf(Object* user)
{
    auto* object = as<OVObject>(user);
    return object ? as<String>(nilForNull(object->valueForKey(*"username"_s).get())) : nullptr;
}

} // namespace

void fillContactsUserBox(ComboBox* box, OVDisplayGroup* users)
{
    if (!box)
        return;
    // The items are set directly, so the data source is switched off, and the old ones are removed
    // so that refilling does not double them.
    box->setUsesDataSource(false);
    box->removeAllItems();
    std::vector<Ref<Object>> names {String::string()};
    if (users)
        for (const Ref<Object>& user : users->displayedObjects())
            if (auto name = userNameOf(user.get()))
                names.push_back(name);
    box->addItemsWithObjectValues(names);
}

OVObject* contactsUserChosenInBox(ComboBox* box, OVDisplayGroup* users)
{
    Ref<String> typed = box ? box->stringValue() : nullptr;
    if (!typed || typed->length() == 0 || !users)
        return nullptr;
    // The text is compared, not the item's index, so a name typed by hand works too: "MILLER"
    // finds "miller". The first match in display order wins.
    for (const Ref<Object>& user : users->displayedObjects())
        if (auto name = userNameOf(user.get()); name && name->caseInsensitiveCompare(*typed) == ComparisonResult::Same)
            return as<OVObject>(user.get());
    return nullptr;
}
