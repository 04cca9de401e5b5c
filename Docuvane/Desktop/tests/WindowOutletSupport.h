#pragma once

// Real text fields and switches in a window, handed to a window controller through its outlet
// setters ("setNameField:" for the outlet "nameField"), as a form connects them.

#include "Platform/Core/Collections/Array.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"

#include <cctype>
#include <initializer_list>
#include <map>
#include <string>

inline std::string outletSetter(const std::string& outlet)
{
    return "set" + std::string(1, static_cast<char>(std::toupper(outlet[0]))) + outlet.substr(1) + ":";
}

inline void connectOutlet(Object& controller, const char* outlet, Object* object)
{
    controller.perform(Selector(outletSetter(outlet)), {Ref<Object>(object)});
}

// One field per name in a column at x 470 and one switch per name at x 580, each connected.
template <size_t FieldCount, size_t SwitchCount>
void connectFieldsAndSwitches(Object& controller, Window& window, const char* const (&fieldNames)[FieldCount],
    const char* const (&switchNames)[SwitchCount], std::map<std::string, Ref<TextField>>& fields, std::map<std::string, Ref<Button>>& switches)
{
    double y = 0;
    for (const char* name : fieldNames) {
        auto field = make<TextField>(makeRect(470, y, 100, 20));
        window.contentView()->addSubview(*field);
        fields[name] = field;
        connectOutlet(controller, name, field.get());
        y += 22;
    }
    for (const char* name : switchNames) {
        auto button = make<Button>(makeRect(580, y, 100, 20));
        button->setButtonType(SwitchButton);
        window.contentView()->addSubview(*button);
        switches[name] = button;
        connectOutlet(controller, name, button.get());
        y -= 22;
    }
}
