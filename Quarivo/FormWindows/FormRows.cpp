/*
 * Turns the property list stored in a row into a form description. menuFormFromRow starts with
 * formFromRow and adds the box information and the module name to its result.
 */
#include "Quarivo/FormWindows/FormRows.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"

Ref<UIForm> formFromRow(OVObject& row)
{
    Ref<Object> stored = nilForNull(row.valueForKey("propertyList"_key));
    try {
        Ref<Object> propertyList;
        // Text and data are both parsed; any other value, nil included, leaves propertyList nil
        // and ends at the log line below.
        if (auto* text = as<String>(stored.get()))
            propertyList = PropertyList::propertyListFromString(*text);
        else if (auto* data = as<Data>(stored.get()))
            propertyList = PropertyList::propertyListFromData(*data);
        // The top level must be a dictionary: a stored list parses too, but is logged and gives
        // nil. An Exception thrown while the form is built is also caught below.
        if (auto* description = as<Dictionary>(propertyList.get()))
            return UIForm::formWithPropertyList(*description);
        SRLog("%@ holds no form description", &row);
    } catch (const Exception& exception) {
        // Whoever asks opens the form for the user, who is told why it does not open.
        SRLog("The form description of %@ could not be read", &row);
        SRErrorManager::reportException(exception);
    }
    return nullptr;
}

Ref<UIForm> menuFormFromRow(OVObject& row, Object* boxes)
{
    auto description = formFromRow(row);
    if (!description)
        return nullptr;
    description->extractBoxInfo(boxes);
    // Nil for a form without a module, and then the prefix is set to nil.
    Ref<Object> module = nilForNull(row.valueForKeyPath(*"backTo_TXModule_forms.name"_s));
    description->setModulePrefix(as<String>(module.get()));
    return description;
}
