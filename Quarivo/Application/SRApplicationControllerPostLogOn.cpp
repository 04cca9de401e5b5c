// What follows a log-on: the desktop, the start-up forms, the resubmission check, and releasing
// the check-outs of stored files left over from earlier runs.

#include "Quarivo/Application/SRApplicationController.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/ObjectTools/SRSubmissionsController.h"

#include <cstdlib>

namespace {

constexpr double submissionCheckInterval = 300;

Ref<String> startupText(const Dictionary& entry, const char* key) { return Ref<String>(as<String>(nilForNull(entry.objectForKey(key)))); }

// Accepts a number or a text, and only values above zero count as active. The text "1" is active;
// "0", "yes" and an absent entry are not, since atoi gives 0 for text without leading digits.
bool startupEntryIsActive(const Dictionary& entry)
{
    auto* active = nilForNull(entry.objectForKey("active"));
    if (auto* number = as<Number>(active))
        return number->intValue() > 0;
    auto* text = as<String>(active);
    return text && std::atoi(text->utf8().c_str()) > 0;
}

} // namespace

// Brings up the desktop, then the start-up forms, then the reminders, and commits at the end. When
// no desktop controller is created, the other steps still run.
void SRApplicationController::performLogOnExtensionsWithEditingContext(OVEditingContext& context)
{
    if (ObjectBrowserController* desktop = ObjectBrowserController::createSharedObjectBrowserControllerWithEditingContext(context)) {
        desktop->showMainWin();
        if (UserDefaults::standardUserDefaults().boolForKey(*"minimizeObjectBrowser"_s))
            desktop->miniaturizeMainWin();
    }
    openStartupForms();
    // The window of an earlier submissions controller is closed before that controller is
    // replaced, as it belongs to the earlier context.
    if (submissionsController_ && submissionsController_->mainWin())
        submissionsController_->mainWin()->close();
    submissionsController_ = SRSubmissionsController::initWithEditingContext(context);
    checkSubmissions();
    // A repeating timer left from before is stopped first; otherwise two would run side by side.
    if (timer_)
        timer_->invalidate();
    timer_ = nullptr;
    // The callback holds a plain this pointer, so the timer must be invalidated before the
    // controller goes; logOff does so. The setting is read here and again at each tick: turning
    // suppression on silences a running timer, but turning it off later starts none until the next
    // log-on.
    if (!UserDefaults::standardUserDefaults().boolForKey(*"suppressSubmissions"_s))
        timer_ = Timer::scheduledTimer(submissionCheckInterval, true, [this](Timer&) { checkSubmissions(); });
    context.commit();
}

// Finds each form by its titles: menuGroup names an item of the form menu, menuName an item in
// that item's submenu, whose represented object is the form's identifier. An entry that is
// inactive, incomplete or not found in the menu is skipped, and the rest still open.
void SRApplicationController::openStartupForms()
{
    auto startupArray = UserDefaults::standardUserDefaults().objectForKey(*"startupArray"_s);
    auto* entries = as<Array>(startupArray.get());
    if (!entries || !formMenu_)
        return;
    for (const auto& element : entries->elements()) {
        auto* entry = as<Dictionary>(element.get());
        if (!entry || !startupEntryIsActive(*entry))
            continue;
        auto menuGroup = startupText(*entry, "menuGroup");
        auto menuName = startupText(*entry, "menuName");
        if (!menuGroup || !menuName)
            continue;
        MenuItem* groupItem = formMenu_->itemWithTitle(*menuGroup);
        MenuItem* formItem = groupItem && groupItem->submenu() ? groupItem->submenu()->itemWithTitle(*menuName) : nullptr;
        auto* identifier = formItem ? as<String>(formItem->representedObject()) : nullptr;
        if (!identifier)
            continue;
        if (FBWindowController* controller = formManager_->controllerForFormWithIdentifier(identifier))
            showFormController(*controller);
    }
}

// Called once at log-on and then by the timer. It shows the window only when something is due, so
// a quiet check does not disturb the person.
void SRApplicationController::checkSubmissions()
{
    if (UserDefaults::standardUserDefaults().boolForKey(*"suppressSubmissions"_s))
        return;
    if (!submissionsController_)
        return;
    // Each due reminder is announced at most once an hour.
    if (submissionsController_->submissionsToAnnounceAt(*Date::date())->count() == 0)
        return;
    Application::beep();
    submissionsController_->showMainWin();
}

// Runs both during log-on and before quitting, so it has to cope with no context, no user, or a
// model without the entity; in those cases it does nothing.
void SRApplicationController::deleteFileAccesses()
{
    OVEditingContext* context = menuContext();
    if (!context || !context->model() || !context->model()->entityNamed(*"Contacts_FileAccess"_s))
        return;
    auto user = context->currentUser();
    auto userName = user ? Ref<String>(as<String>(nilForNull(user->valueForKey(*"username"_s)).get())) : nullptr;
    if (!user || !userName)
        return;
    // Both conditions must hold: for user id 7 the fetch finds records whose closed is null and
    // whose userId is 7. Other people's check-outs stay untouched.
    auto qualifiers = MutableArray::array();
    qualifiers->addObject(OVKeyValueQualifier::qualifierWithKey(*"closed"_s, Selector("isEqualTo:"), nullptr).get());
    qualifiers->addObject(OVKeyValueQualifier::qualifierWithKey(*"userId"_s, Selector("isEqualTo:"), nilForNull(user->valueForKey(*"userId"_s))).get());
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8("Contacts_FileAccess").get(),
        OVAndQualifier::qualifierWithQualifierArray(*qualifiers), nullptr);
    auto fileAccesses = context->objectsWithFetchSpecification(*specification);
    for (const auto& element : fileAccesses->elements()) {
        auto fileIdValue = element->valueForKey(*"fileId"_s);
        auto* fileId = as<Number>(fileIdValue.get());
        // A record without a numeric fileId is passed over. A failed release is only logged, so
        // the remaining files still get their turn.
        if (fileId && !SRBlobServiceClient::defaultManager().releasePathWithFileId(*fileId, *userName))
            SRLog("The check-out of file %@ could not be released", fileId);
    }
}
