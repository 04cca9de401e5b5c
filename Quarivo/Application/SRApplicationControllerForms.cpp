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
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/FormRows.h"

namespace {

Ref<Object> formKeyValue(Object* object, const char* keyPath)
{
    return object ? nilForNull(object->valueForKeyPath(*String::withUTF8(keyPath))) : nullptr;
}

bool formKeyEquals(Object* object, const char* keyPath, const String& text)
{
    auto* value = as<String>(formKeyValue(object, keyPath).get());
    return value && value->isEqualToString(&text);
}

int accessLevelOf(Object* intermediate)
{
    auto* level = as<Number>(formKeyValue(intermediate, "accesslevel").get());
    return level ? level->intValue() : 0;
}

Ref<FBWindowController> refuseForm()
{
    Application::beep();
    return nullptr;
}

} // namespace

Ref<FBWindowController> SRApplicationController::createWindowControllerForIdentifierUserInfo(String* identifier, Dictionary* userInfo)
{
    OVApplicationContext* context = applicationContext();
    if (!identifier || !context)
        return refuseForm();
    auto userName = as<String>(formKeyValue(context->currentUser().get(), "username").get());
    const bool isRoot = userName && userName->uppercaseString()->isEqualToString("ROOT"_s.get());

    Ref<OVObject> form;
    Ref<Object> title;
    int accessLevel = 0;
    auto intermediates = formIntermediates();
    if (intermediates->count() > 0) {
        Object* best = nullptr;
        for (const auto& intermediate : intermediates->elements())
            if (formKeyEquals(intermediate.get(), "txform.identifier", *identifier) && (!best || accessLevelOf(intermediate.get()) >= accessLevelOf(best)))
                best = intermediate.get();
        if (best) {
            form = Ref<OVObject>(as<OVObject>(formKeyValue(best, "txform").get()));
            accessLevel = accessLevelOf(best);
        }
    } else if (isRoot) {
        form = context->objectForEntityName(*"TXForm"_s, *"identifier"_s, identifier);
        accessLevel = 2;
    }
    if (!form)
        return refuseForm();
    title = formKeyValue(form.get(), "menuName");

    auto description = formFromRow(*form);
    if (!description)
        return refuseForm();
    description->extractBoxInfo(boxDic());
    description->setModulePrefix(as<String>(formKeyValue(form.get(), "backTo_TXModule_forms.name").get()));
    if (auto windowTitle = userInfo ? nilForNull(userInfo->objectForKey("windowTitle")) : nullptr)
        title = windowTitle;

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
    if (!identifier)
        return;
    Menu* group = item->menu();
    auto windowTitle = String::format("%@ %@", group ? group->title().get() : nullptr, item->title().get());
    if (FBWindowController* controller = formManager_->controllerForFormWithIdentifier(identifier, nullptr, true, windowTitle.get()))
        showFormController(*controller);
}

void SRApplicationController::showFormController(FBWindowController& controller)
{
    if (auto* markupController = as<FBMarkupController>(&controller))
        markupController->setFormManager(formManager_.get());
    controller.showMainWin();
}
