// Opening forms of the menu: the window of a form at the user's access level.

#include "Quarivo/Application/SRApplicationController.h"

#include "Desivo/Forms/UIForm.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Application/SRApplicationControllerSupport.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/FormRows.h"

namespace {

// Finds the form behind a menu identifier and opens its window at the user's access level.
// openForm takes the identifier from the clicked item, asks the form manager for a controller and
// shows it. createWindowControllerForIdentifierUserInfo builds such a controller from the form
// row, the boxes and a new form context. The row and level come from menuFormRow, which reads the
// display groups filled by prepareMenuForUser, so the menu has to be prepared first.
bool formKeyEquals(Object* object, const char* keyPath, const String& text)
{
    auto value = applicationValue(object, keyPath);
    return as<String>(value.get()) && as<String>(value.get())->isEqualToString(&text);
}

int accessLevelOf(Object* intermediate)
{
    auto level = applicationValue(intermediate, "accesslevel");
    // A level that is missing or not a number counts as 0, the lowest value menuFormRow starts
    // from.
    return as<Number>(level.get()) ? as<Number>(level.get())->intValue() : 0;
}

Ref<FBWindowController> refuseForm()
{
    Application::beep();
    return nullptr;
}

} // namespace

Ref<OVObject> SRApplicationController::menuFormRow(const String& identifier, int& accessLevel)
{
    // Set before the first return, so the caller finds 0 and no leftover value when no row is
    // found.
    accessLevel = 0;
    auto* context = as<OVApplicationContext>(menuContext());
    if (!context)
        return nullptr;
    auto intermediates = formIntermediates();
    if (intermediates->count() > 0) {
        Object* best = nullptr;
        // The highest level wins, and at equal levels the later row. Levels 1, 2, 2 select the
        // third row; 2, 1 select the first.
        for (const auto& intermediate : intermediates->elements())
            if (formKeyEquals(intermediate.get(), "txform.identifier", identifier) && (!best || accessLevelOf(intermediate.get()) >= accessLevelOf(best)))
                best = intermediate.get();
        // Once linking rows exist they alone decide. A form not among them is refused, and the
        // ROOT path below is not tried.
        if (!best)
            return nullptr;
        accessLevel = accessLevelOf(best);
        return Ref<OVObject>(as<OVObject>(applicationValue(best, "txform").get()));
    }
    auto userName = applicationValue(context->currentUser().get(), "username");
    // With no linking rows at all, just ROOT gets a form, in any letter case, straight from TXForm
    // and at level 2.
    if (!as<String>(userName.get()) || !as<String>(userName.get())->uppercaseString()->isEqualToString("ROOT"_s.get()))
        return nullptr;
    accessLevel = 2;
    return context->objectForEntityName(*"TXForm"_s, *"identifier"_s, const_cast<String*>(&identifier));
}

Ref<FBWindowController> SRApplicationController::createWindowControllerForIdentifierUserInfo(String* identifier, Dictionary* userInfo)
{
    auto* context = as<OVApplicationContext>(menuContext());
    int accessLevel = 0;
    Ref<OVObject> form = identifier && context ? menuFormRow(*identifier, accessLevel) : nullptr;
    if (!form)
        return refuseForm();
    Ref<Object> title = applicationValue(form.get(), "menuName");

    auto description = menuFormFromRow(*form, boxDic());
    if (!description)
        return refuseForm();
    // A window title passed by the caller replaces the menu name; a null placeholder object in
    // userInfo counts as no title.
    if (auto windowTitle = userInfo ? nilForNull(userInfo->objectForKey("windowTitle")) : nullptr)
        title = windowTitle;

    // Each window gets a form context of its own on top of the shared application context.
    auto formContext = make<OVFormContext>();
    if (!formContext->initWithApplicationContext(context))
        return refuseForm();
    formContext->setSessionIdent(as<String>(title.get()));
    auto controller = FBMarkupController::initWithEditingContext(formContext.get(), *description);
    if (!controller)
        return nullptr;
    controller->setAccesslevel(accessLevel);
    if (auto* window = controller->mainWin(); window && as<String>(title.get()))
        window->setTitle(*as<String>(title.get()));
    return controller;
}

void SRApplicationController::openForm(Object* sender)
{
    auto* item = as<MenuItem>(sender);
    auto* identifier = item ? as<String>(item->representedObject()) : nullptr;
    // Senders that are no menu item, or carry no text identifier, are ignored without a beep.
    // Submenu headers added by addFormGroupsToMenu have the same action but no identifier.
    if (!identifier)
        return;
    Menu* group = item->menu();
    // The submenu title is the group name, so "Orders" in the group "Sales" gives the window title
    // "Sales Orders".
    auto windowTitle = String::format("%@ %@", group ? group->title().get() : nullptr, item->title().get());
    if (FBWindowController* controller = formManager_->controllerForFormWithIdentifier(identifier, nullptr, true, windowTitle.get()))
        showFormController(*controller);
}

void SRApplicationController::showFormController(FBWindowController& controller)
{
    // The form manager is handed over before the window appears, so the form has it from its first
    // display on.
    if (auto* markupController = as<FBMarkupController>(&controller))
        markupController->setFormManager(formManager_.get());
    controller.showMainWin();
}
