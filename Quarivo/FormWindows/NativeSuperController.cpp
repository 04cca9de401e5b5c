/*
 * Opens other forms for a business controller and builds the window of a form for the current
 * user. filesOwnerForIdentifier asks the session first and the form manager second, shows the
 * window it gets and answers that window's files owner.
 * createWindowControllerForIdentifierUserInfo decides from the user's grants whether a form may
 * open and at which level, then reads its row, prepares the description and makes the window in a
 * form context of its own.
 */
#include "Quarivo/FormWindows/NativeSuperController.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/FormRows.h"
#include "Quarivo/FormWindows/FormWindowServices.h"

namespace {

constexpr int superUserAccessLevel = 2;

Object* filesOwnerOfWindow(FBWindowController* controller)
{
    auto* markupController = as<FBMarkupController>(controller);
    return markupController ? markupController->filesOwner() : nullptr;
}

bool isSuperUser(const String* userName) { return userName && userName->uppercaseString()->isEqualToASCII("ROOT"); }

// The grant of the form with the highest access level; nil when the list holds none for it.
Ref<OVObject> highestGrantForForm(const Array& grants, const String& identifier)
{
    auto matching = MutableArray::array();
    for (const auto& element : grants) {
        auto* grant = as<OVObject>(element.get());
        // Elements that are no objects, and grants without a form, give nil here and are skipped.
        Ref<Object> formIdentifier = grant ? nilForNull(grant->valueForKeyPath(*"txform.identifier"_s)) : nullptr;
        if (formIdentifier && formIdentifier->isEqual(&identifier))
            matching->addObject(grant);
    }
    // An empty list ends here, so the last object taken below exists.
    if (matching->count() == 0)
        return nullptr;
    static const Ref<Array> byLevel = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"accesslevel"_s, true)});
    // Sorted from low to high, so the last grant counts: levels 1, 3 and 2 become 1, 2, 3 and the
    // grant with 3 is answered.
    Ref<Array> sorted = sortedArrayUsingSortOrderings(*matching, byLevel.get());
    return Ref<OVObject>(as<OVObject>(sorted->lastObject()));
}

// A missing, null or non-numeric value counts as 0, so a grant without a level opens its form at
// level 0 and not at the super user's level.
int intValueOf(Object* value)
{
    auto* number = as<Number>(nilForNull(value));
    return number ? number->intValue() : 0;
}

Ref<FBWindowController> refused()
{
    Application::beep();
    return nullptr;
}

} // namespace

DEFINE_CLASS(NativeSuperController, Object,
    c.adopts<SRFormManagerClientProtocol>();
    c.adopts<GSMarkupMadeObject>();
    c.adopts<FBFormOwner>();
    c.adopts<GSMarkupPageController>();
    c.keyAccessor("formManager", +[](NativeSuperController& self) { return Ref<Object>(self.formManager()); });
    c.keyAccessor("formController", +[](NativeSuperController& self) { return Ref<Object>(self.formController()); });
    c.method("formWithIdentifierIsOpen:", &NativeSuperController::formWithIdentifierIsOpen);
    c.method("filesOwnerForIdentifier:", +[](NativeSuperController& self, String* identifier) {
        // The method takes a reference, so a nil identifier from the runtime is stopped here. Its
        // default argument is unknown to selectors, which is why both forms are registered.
        return Ref<Object>(identifier ? self.filesOwnerForIdentifier(*identifier) : nullptr);
    });
    c.method("filesOwnerForIdentifier:formContext:", +[](NativeSuperController& self, String* identifier, Object* formContext) {
        return Ref<Object>(identifier ? self.filesOwnerForIdentifier(*identifier, formContext) : nullptr);
    }););

NativeSuperController::NativeSuperController() = default;

NativeSuperController::~NativeSuperController() = default;

FBMarkupController* NativeSuperController::formController() const { return formController_.get(); }

// An object of another kind clears the link.
void NativeSuperController::setFormController(Object* controller) { formController_ = as<FBMarkupController>(controller); }

bool NativeSuperController::formWithIdentifierIsOpen(const String& identifier) const
{
    return sessionController_ && sessionController_->formWithIdentifierIsOpen(identifier);
}

Object* NativeSuperController::filesOwnerForIdentifier(const String& identifier, Object*)
{
    if (sessionController_)
        if (FBWindowController* controller = sessionController_->controllerForFormWithIdentifier(identifier)) {
            controller->showMainWin();
            // Once the session has a controller the manager is not asked, even when this answers
            // nil because the window is no markup window.
            return filesOwnerOfWindow(controller);
        }
    auto* manager = as<SRFormManager>(formManager_.get());
    if (!manager)
        return nullptr;
    // The const_cast is needed because the manager takes a non-const String pointer.
    Ref<FBWindowController> controller(manager->controllerForFormWithIdentifier(const_cast<String*>(&identifier)));
    if (!controller)
        return nullptr;
    // Set before the window is shown, so the manager is already in place for whatever showing it
    // runs.
    if (auto* markupController = as<FBMarkupController>(controller.get()))
        markupController->setFormManager(manager);
    controller->showMainWin();
    return filesOwnerOfWindow(controller.get());
}

Ref<FBWindowController> NativeSuperController::createWindowControllerForIdentifierUserInfo(String* identifier, Dictionary* userInfo)
{
    assertMainThread();
    FormApplicationServices& services = formApplicationServices();
    OVApplicationContext* applicationContext = services.applicationContext();
    if (!identifier || !applicationContext)
        return refused();
    Ref<String> userName = applicationContext->currentUserName();
    Ref<Array> grants = services.formIntermediates();
    Ref<OVObject> formRow;
    Ref<Object> title;
    // Applies only when the user has no grants at all; a matching grant replaces it with its own
    // level.
    int accessLevel = superUserAccessLevel;
    if (grants && grants->count() > 0) {
        // As soon as the list holds anything, the super user has no exception: a list with grants
        // for other forms only leaves formRow nil, and the form is refused below, for "ROOT" too.
        Ref<OVObject> grant = highestGrantForForm(*grants, *identifier);
        if (grant) {
            formRow = as<OVObject>(nilForNull(grant->valueForKey("txform"_key)).get());
            accessLevel = intValueOf(grant->valueForKey("accesslevel"_key).get());
        }
    } else {
        if (!isSuperUser(userName.get()))
            return refused();
        formRow = applicationContext->objectForEntityName(*"TXForm"_s, *"identifier"_s, identifier);
    }
    if (!formRow)
        return refused();
    title = nilForNull(formRow->valueForKey("menuName"_key));
    Ref<UIForm> form = formFromRow(*formRow);
    if (!form)
        return refused();
    // The same preparation as in menuFormFromRow, done here because the row is still needed for
    // the title and the boxes come from the services.
    form->extractBoxInfo(services.boxDic());
    form->setModulePrefix(as<String>(nilForNull(formRow->valueForKeyPath(*"backTo_TXModule_forms.name"_s)).get()));
    // A "windowTitle" string in the user info wins over the row's "menuName". If neither is a
    // string, setTitle is not called.
    if (auto* windowTitle = userInfo ? as<String>(userInfo->objectForKey("windowTitle")) : nullptr)
        title = windowTitle;
    auto formContext = OVFormContext::formContextWithApplicationContext(*applicationContext);
    Ref<FBMarkupController> window = FBMarkupController::initWithEditingContext(formContext.get(), *form);
    if (!window) {
        // No window has taken over the context at this point, so it is shut down here before the
        // refusal.
        formContext->shutdown();
        return refused();
    }
    window->setAccesslevel(accessLevel);
    if (auto* text = as<String>(title.get()))
        window->setTitle(*text);
    return window;
}

void NativeSuperController::shutdown()
{
    if (!localFormManager_)
        return;
    // The forms close while this object is still the manager's client; the link is cut afterwards,
    // so the manager keeps no pointer to a controller that has ended.
    localFormManager_->closeForms();
    localFormManager_->setFormManagerClient(nullptr);
}
