/*
 * Turns a form description from a property list into a window of controls and wires it to an owner
 * object. loadFormWithIdentifier works in a fixed order: description, window, elements, then
 * connections, which refer to controls by identifier and so need the finished dictionary of
 * controls. One table of element kinds picks the maker of each control and also answers
 * classNameForKind. A faulty element or connection is passed over without stopping the rest, so
 * the owner gets whatever could be built.
 */
#include "Appterra/Desktop/ElementForms/NSBundleGUIExtension.h"

#include "Appterra/Desktop/ElementForms/NSControlGUIExtension.h"
#include "Appterra/Desktop/ElementForms/NSFlippedView.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Windows/Window.h"

#include <string>
#include <string_view>

namespace {

// What an element kind shows: its control class, the maker of the control, and whether a label
// stands in front of it.
struct ElementKind {
    std::string_view kind;
    std::string_view className;
    // Gives nil for an element whose rectangle has no positive width; the loader then skips the
    // element.
    Ref<Control> (*makeControl)(const Dictionary& element);
    bool labelled;
};

// The makers return references to different control classes, and a function pointer needs one
// exact type, so each lambda converts to Ref<Control>. A button carries its title inside and takes
// no label. A new kind needs only a row here.
const ElementKind elementKinds[] = {
    {"Button", "NSButton", [](const Dictionary& element) -> Ref<Control> { return buttonWithElementDic(element); }, false},
    {"Value", "NSTextField", [](const Dictionary& element) -> Ref<Control> { return textFieldWithElementDic(element); }, true},
    {"Combo", "NSComboBox", [](const Dictionary& element) -> Ref<Control> { return comboBoxWithElementDic(element); }, true},
    {"PopUp", "NSPopUpButton", [](const Dictionary& element) -> Ref<Control> { return popUpButtonWithElementDic(element); }, true},
};

// The match is exact, case included: "value" finds nothing. The result points into the static
// table, so it stays valid and is not owned by the caller.
const ElementKind* elementKindNamed(const String* kind)
{
    if (!kind)
        return nullptr;
    const std::string name = kind->utf8();
    for (const auto& candidate : elementKinds) {
        if (candidate.kind == name)
            return &candidate;
    }
    return nullptr;
}

// The form's "size" when it has exactly two parts, else 100 by 100.
Size contentSizeOfForm(const Dictionary& description)
{
    // "400,300" gives 400 by 300, while a missing size or a lone "400" gives the default.
    auto numbers = commaJoinedNumbers(textForKey(description, "size").get(), 2);
    return numbers ? makeSize((*numbers)[0], (*numbers)[1]) : makeSize(100, 100);
}

Ref<Dictionary> formDescriptionWithIdentifier(const String& identifier)
{
    auto path = pathForResource(*"Forms"_s, "orvanta"_s.get());
    if (!path) {
        SRLog("no resource Forms.orvanta holds the form %@", &identifier);
        return nullptr;
    }
    Ref<Object> forms;
    try {
        // A file that cannot be read leaves forms nil and ends in the "holds no form" message
        // below; only data that fails to parse raises.
        if (auto data = Data::withContentsOfFile(*path))
            forms = PropertyList::propertyListFromData(*data);
    } catch (const Exception& exception) {
        SRLog("%@ is no property list: %@", path, &exception.reason());
        return nullptr;
    }
    // The file may hold any type at any level, so each step is cast and a wrong type counts as
    // missing.
    auto* formsDictionary = as<Dictionary>(forms.get());
    auto* formDic = formsDictionary ? as<Dictionary>(formsDictionary->objectForKey("formDic")) : nullptr;
    auto* description = formDic ? as<Dictionary>(formDic->objectForKey(identifier)) : nullptr;
    if (!description) {
        SRLog("%@ holds no form %@ under \"formDic\"", path, &identifier);
        return nullptr;
    }
    // The description belongs to the forms tree, which is released on return; the new reference
    // keeps it alive.
    return Ref<Dictionary>(description);
}

// Outlets reach the owner only through the key setters its class registers: names come from a
// file and must not reach any other method.
void setOutletOfOwner(Object& owner, const String& name, Object* value)
{
    if (!owner.objectClass().keySetter(name)) {
        SRLog("%s has no key setter for the outlet %@; it is not set", owner.className(), &name);
        return;
    }
    // A setter may raise. Catching it here lets the remaining outlets and actions still be
    // connected.
    try {
        owner.takeValueForKey(value, name);
    } catch (const Exception& exception) {
        SRLog("the outlet %@ of %s is not set: %@", &name, owner.className(), &exception.reason());
    }
}

void connectAction(Object& owner, const Dictionary& connection, const Dictionary& controls)
{
    auto controlName = textForKey(connection, "owner");
    auto* control = controlName ? as<Control>(controls.objectForKey(*controlName)) : nullptr;
    if (!control)
        return;
    auto action = textForKey(connection, "outlet");
    // This finds out whether some class registers the operation, not whether this owner responds
    // to it.
    auto selector = action ? Selector::existing(action->utf8()) : std::nullopt;
    if (!selector) {
        SRLog("no class has an operation %@; the control %@ gets no action", action, controlName);
        return;
    }
    // Target and action are set together, after both lookups succeeded, so a control never gets
    // one without the other here.
    control->setTarget(&owner);
    control->setAction(selector);
}

void connectOutlet(Object& owner, const Dictionary& connection, const Dictionary& controls)
{
    auto aspect = textForKey(connection, "aspect");
    if (!aspect) {
        SRLog("an outlet connection of %s names no aspect; it is skipped", owner.className());
        return;
    }
    auto controlName = textForKey(connection, "target");
    // A target that is missing or names no control hands nil to the setter, so the outlet is
    // cleared rather than left as it was.
    setOutletOfOwner(owner, *aspect, controlName ? controls.objectForKey(*controlName) : nullptr);
}

} // namespace

void loadFormWithIdentifier(const String& identifier, Object& owner)
{
    assertMainThread();
    auto description = formDescriptionWithIdentifier(identifier);
    if (!description)
        return;
    const Size size = contentSizeOfForm(*description);
    auto window = make<Window>(makeRect(100, 100, size.width, size.height), TitledWindowMask | MiniaturizableWindowMask);
    auto content = make<NSFlippedView>(window->contentView()->frame());
    window->setContentView(content.get());
    // The window goes to the owner before the other outlets, so their setters can already rely on
    // it. The local reference ends with this function, which leaves it to the owner to hold the
    // window, and the window is not brought to the screen here.
    setOutletOfOwner(owner, "mainWin"_key, window.get());

    // Controls by element identifier, the names that the connections use.
    auto controls = MutableDictionary::dictionary();
    if (auto* elements = as<Array>(description->objectForKey("elements"))) {
        for (const auto& entry : *elements) {
            auto* element = as<Dictionary>(entry.get());
            if (!element)
                continue;
            auto kindName = textForKey(*element, "kind");
            const ElementKind* kind = elementKindNamed(kindName.get());
            auto control = kind ? kind->makeControl(*element) : nullptr;
            // Either the kind is unknown or the rectangle has no positive width.
            if (!control) {
                SRLog("the form %@ shows nothing for the element %@ of kind %@ at %@", &identifier, textForKey(*element, "identifier"), kindName,
                    textForKey(*element, "rect"));
                continue;
            }
            content->addSubview(*control);
            if (kind->labelled) {
                if (auto label = labelForElementDic(*element))
                    content->addSubview(*label);
            }
            // A control without an identifier still shows but cannot be connected. When two
            // elements share one, both show and the connections reach the later.
            if (auto name = textForKey(*element, "identifier"))
                controls->setObjectForKey(control.get(), *name);
        }
    }
    if (auto* connections = as<Array>(description->objectForKey("connections"))) {
        for (const auto& entry : *connections) {
            auto* connection = as<Dictionary>(entry.get());
            if (!connection)
                continue;
            auto kind = textForKey(*connection, "kind");
            // A connection that names no kind counts as an outlet too.
            if (kind && kind->utf8() == "Action")
                connectAction(owner, *connection, *controls);
            else
                connectOutlet(owner, *connection, *controls);
        }
    }
}

Ref<String> classNameForKind(const String& kind)
{
    const ElementKind* found = elementKindNamed(&kind);
    return found ? String::withUTF8(found->className) : nullptr;
}
