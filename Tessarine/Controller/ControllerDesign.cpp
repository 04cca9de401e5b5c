// Opening the forms of the menu for design: the "Design" submenu of a super user and the design
// session behind it.

#include "Tessarine/Controller/Controller.h"

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Tessarine/Controller/ControllerMessages.h"
#include "Tessarine/Controller/DesignSession.h"

#include <algorithm>

namespace {

Ref<MenuItem> designMenuItem(const String& title, const char* action, Object* target)
{
    auto item = make<MenuItem>(title, Selector(action), *""_s);
    item->setTarget(target);
    return item;
}

} // namespace

void Controller::updateFormMenu(bool groupFormsExist)
{
    // The base goes first because the loop below reads the items of the form menu. The identifiers
    // are cleared before the early return, so a user who is not a super user leaves none from an
    // earlier menu.
    SRApplicationController::updateFormMenu(groupFormsExist);
    designedIdentifiers_.clear();
    Menu* menu = formMenu();
    OVEditingContext* context = isLoggedOn() ? editingContext() : nullptr;
    auto user = context ? context->currentUserName() : nullptr;
    // The name is uppercased for the question: "root" is asked about as "ROOT".
    if (!menu || !user || !context->isSuperUser(*user->uppercaseString()))
        return;
    auto design = make<Menu>(*applicationText("Design"));
    for (const auto& group : menu->itemArray()) {
        for (const auto& form : group->submenu() ? group->submenu()->itemArray() : std::vector<Ref<MenuItem>> {}) {
            auto* identifier = as<String>(form->representedObject());
            // Items without an identifier are skipped, and a form found in two groups is listed
            // once, under its title in the first.
            if (!identifier || std::any_of(designedIdentifiers_.begin(), designedIdentifiers_.end(),
                                   [identifier](const Ref<String>& known) { return known->isEqualToString(identifier); }))
                continue;
            designedIdentifiers_.emplace_back(identifier);
            auto item = designMenuItem(*form->title(), "designForm:", this);
            item->setRepresentedObject(identifier);
            design->addItem(*item);
        }
    }
    design->addItem(*MenuItem::separatorItem());
    design->addItem(*designMenuItem(*applicationText("Data Mode"), "toggleMode:", this));
    // The menu is extended only after the loop over its items has ended.
    menu->addItem(*MenuItem::separatorItem());
    auto designItem = make<MenuItem>(*design->title(), std::nullopt, *""_s);
    designItem->setSubmenu(design.get());
    menu->addItem(*designItem);
}

DesignSession& Controller::designSession()
{
    if (!designSession_) {
        std::vector<DesignSession::DesignedForm> forms;
        for (const Ref<String>& identifier : designedIdentifiers_) {
            DesignSession::DesignedForm form;
            // A form without a row is left out: five identifiers of which two have no row give a
            // session of three forms. The list is fixed when the session is made; a later
            // updateFormMenu does not change it.
            form.row = menuFormRow(*identifier, form.accessLevel);
            if (form.row)
                forms.push_back(std::move(form));
        }
        designSession_ = DesignSession::sessionOverContext(*as<OVApplicationContext>(editingContext()), std::move(forms), boxDic());
    }
    return *designSession_;
}

void Controller::designForm(Object* sender)
{
    auto* item = as<MenuItem>(sender);
    auto* identifier = item ? as<String>(item->representedObject()) : nullptr;
    // The context test is a precondition of designSession(), which dereferences the same cast
    // unchecked.
    if (!identifier || !isLoggedOn() || !as<OVApplicationContext>(editingContext())) {
        Application::beep();
        return;
    }
    designSession().openForm(*identifier);
}

void Controller::toggleMode(Object* sender)
{
    // Does not create a session: until designForm has opened a form, the command only beeps.
    if (!designSession_) {
        Application::beep();
        return;
    }
    designSession_->toggleMode(sender);
}

void Controller::endDesignSession()
{
    // The session is moved out of the member before it shuts down, and the local reference keeps
    // it alive until shutdown returns. Without a session nothing happens.
    if (Ref<DesignSession> session = std::move(designSession_))
        session->shutdown();
}
