// The session's forms and boxes, the user's form list, and the windows of forms.

#include "Quarivo/Sessions/FBSessionController.h"

#include "Appterra/Desktop/Windows/FBWindowController.h"
#include "Baserik/Logging/SRLog.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Sessions/QuarivoController.h"
#include "Quarivo/Sessions/QuarivoStoreRows.h"

namespace {

// Null means the entry is not a dictionary or holds no string under "identifier"; both loops that
// call this test for it before using the result.
const String* listedIdentifier(const Object* entry)
{
    auto* dictionary = dynamic_cast<const Dictionary*>(entry);
    return dictionary ? as<String>(dictionary->objectForKey("identifier")) : nullptr;
}

} // namespace

const Array& FBSessionController::sortedForms() const { return *sortedUIForms_; }

const Array& FBSessionController::userForms() const { return *userFormDics_; }

// The filter runs once, against the forms loaded at the time of the call, so the forms must be in
// formDic_ before the list is set. Loading others later does not filter the list again. A null
// argument leaves an empty list.
void FBSessionController::setUserFormDics(const Array* formDics)
{
    auto kept = MutableArray::array();
    for (const auto& entry : formDics ? formDics->elements() : Array::Elements {}) {
        const String* identifier = listedIdentifier(entry.get());
        UIForm* form = identifier ? formWithIdentifier(*identifier) : nullptr;
        // An entry whose form is not loaded, or that has no identifier, is kept: only a loaded
        // form can show that it has an anchor display group.
        if (!form || !form->anchorDisplayGroup())
            kept->addObject(entry.get());
    }
    userFormDics_ = kept;
}

UIForm* FBSessionController::formWithIdentifier(const String& identifier) const { return as<UIForm>(formDic_->objectForKey(identifier)); }

UIForm* FBSessionController::designatedForm() const
{
    // The cast is unchecked, so it relies on formDic_ holding nothing but UIForm values. With 0 or
    // 2 forms the answer is null.
    return formDic_->count() == 1 ? static_cast<UIForm*>(formDic_->entries().front().second.get()) : nullptr;
}

// The sorted list is a snapshot of formDic_, not a view of it. Whoever changes the dictionary has
// to call this afterwards, as setForms does, or sortedForms and openFormsReferencingClassName work
// on the earlier set.
void FBSessionController::updateSortedForms()
{
    auto forms = formDic_->allValues();
    sortedUIForms_ = MutableArray::withArray(*forms->sortedArrayUsingComparator(
        [](Object* left, Object* right) { return static_cast<UIForm*>(left)->compare(*static_cast<UIForm*>(right)); }));
}

void FBSessionController::setForms(const Array& forms)
{
    forgetForms();
    // When two forms share an identifier, the later one in the array replaces the earlier.
    for (const auto& element : forms)
        if (auto* form = as<UIForm>(element.get()); form && form->identifier())
            formDic_->setObjectForKey(form, *form->identifier());
    updateSortedForms();
}

void FBSessionController::setBoxDicFromPropertyList(const Dictionary* descriptions, bool setEdited)
{
    // Emptying comes first, so null descriptions simply leave the session without boxes.
    boxDic_->removeAllObjects();
    for (const auto& [identifier, description] : descriptions ? descriptions->entries() : std::vector<Dictionary::Entry> {}) {
        auto box = formOfDescription(description.get());
        if (!box)
            continue;
        // Without setEdited the box keeps whatever mark it was built with; the flag never clears
        // one.
        if (setEdited)
            box->setFormEdited(true);
        boxDic_->setObjectForKey(box.get(), *identifier);
    }
}

Ref<Dictionary> FBSessionController::propertyListFromBoxDic() const
{
    // Nil instead of an empty dictionary lets the cache file leave out its "boxDic" entry.
    if (boxDic_->isEmpty())
        return nullptr;
    auto descriptions = MutableDictionary::dictionary();
    for (const auto& [identifier, box] : *boxDic_)
        descriptions->setObjectForKey(static_cast<UIForm*>(box.get())->propertyList().get(), *identifier);
    return descriptions;
}

// Two things must hold for a result: the identifier is listed and its form is loaded. A listed
// form that is not loaded gives null without the log line. The lookup goes through the virtual
// formWithIdentifier, so a subclass's answer counts here too.
UIForm* FBSessionController::listedFormWithIdentifier(const String& identifier) const
{
    for (const auto& entry : *userFormDics_) {
        const String* listed = listedIdentifier(entry.get());
        if (listed && listed->isEqualToString(&identifier))
            return formWithIdentifier(identifier);
    }
    SRLog("The form %@ is not among the user's forms", &identifier);
    return nullptr;
}

FBWindowController* FBSessionController::controllerForFormWithIdentifier(const String& identifier)
{
    UIForm* form = listedFormWithIdentifier(identifier);
    if (!form)
        return nullptr;
    if (form->isResizable())
        return markupControllerForFormWithIdentifier(identifier);
    // The designer's class is known only by name, so whether its instance is an FBWindowController
    // can be checked only at run time.
    return dynamic_cast<FBWindowController*>(controllerForForm(*form));
}

Object* FBSessionController::controllerForForm(UIForm& form)
{
    auto className = formControllerClassName();
    // Looking the class up at run time keeps this code independent of its header, which is why the
    // instance is driven by selectors below.
    const Class* formControllerClass = Class::named(className->utf8());
    if (!formControllerClass) {
        SRLog("The form %@ cannot be opened: there are no form windows of the class %@", form.identifier(), className.get());
        return nullptr;
    }
    // An open window matches by the address of its form object, not by identifier, so a form that
    // was loaded anew as another object gets a new window. The class test comes first because
    // other kinds of window need not answer "form".
    for (const auto& window : windowControllers()) {
        if (window->isKindOf(*formControllerClass) && window->perform(Selector("form")).get() == &form)
            return window.get();
    }
    auto controller = formControllerClass->createInstance();
    controller->perform(Selector("initWithSessionController:"), {Ref<Object>(this)});
    QuarivoController* store = queryController();
    auto user = store ? store->currentUser() : nullptr;
    // Level 0, read only, applies when there is no store, no current user or no identifier to look
    // up.
    int32_t level = store && user && form.identifier() ? store->levelForFormWithIdentifier(*form.identifier(), *user) : 0;
    controller->perform(Selector("setAccesslevel:"), {Number::numberWithInt(level)});
    // A controller that answers YES here is left without its form; no answer counts as NO. The
    // access level is set before, so it is already in place when setForm: runs.
    auto postponed = as<Number>(controller->perform(Selector("postponeSettingOfForm")));
    if (!postponed || !postponed->boolValue())
        controller->perform(Selector("setForm:"), {Ref<Object>(&form)});
    // The base keeps the controller from here on, which lets the plain pointer returned below
    // outlive the local reference.
    addWindowController(controller.get());
    if (auto* window = dynamic_cast<FBWindowController*>(controller.get()))
        window->positionWindow();
    return controller.get();
}

FBMarkupController* FBSessionController::markupControllerForFormWithIdentifier(const String& identifier)
{
    UIForm* form = listedFormWithIdentifier(identifier);
    if (!form)
        return nullptr;
    // Markup windows are matched by identifier, so one is found again even if the form object has
    // been replaced since it opened.
    for (const auto& window : windowControllers()) {
        auto* markup = as<FBMarkupController>(window.get());
        if (markup && markup->identifier() && markup->identifier()->isEqualToString(&identifier))
            return markup;
    }
    auto controller = FBMarkupController::initWithSessionController(*this, *form);
    if (!controller)
        return nullptr;
    // The search above depends on this: without the identifier a second call would not recognise
    // the window and would open another.
    controller->setIdentifier(&identifier);
    QuarivoController* store = queryController();
    auto user = store ? store->currentUser() : nullptr;
    controller->setAccesslevel(store && user ? store->levelForFormWithIdentifier(identifier, *user) : 0);
    addWindowController(controller.get());
    controller->positionWindow();
    return controller.get();
}

// The user's list is not consulted. A markup window counts even when its form is not loaded, while
// a designer's window counts only if the form is loaded and the designer class exists.
bool FBSessionController::formWithIdentifierIsOpen(const String& identifier)
{
    const Class* formControllerClass = Class::named(formControllerClassName()->utf8());
    UIForm* form = formWithIdentifier(identifier);
    for (const auto& window : windowControllers()) {
        if (auto* markup = as<FBMarkupController>(window.get()); markup && markup->identifier() && markup->identifier()->isEqualToString(&identifier))
            return true;
        if (form && formControllerClass && window->isKindOf(*formControllerClass) && window->perform(Selector("form")).get() == form)
            return true;
    }
    return false;
}

void FBSessionController::openFormsReferencingClassName(const String& className)
{
    // Looping over a copy keeps the iteration valid should opening a window lead to
    // updateSortedForms, which replaces the list.
    const Array::Elements forms = sortedUIForms_->elements();
    for (const auto& element : forms) {
        auto* form = static_cast<UIForm*>(element.get());
        if (!form->referencesControllerWithClassName(className))
            continue;
        if (auto* window = dynamic_cast<FBManagedWindowController*>(controllerForForm(*form)))
            window->showMainWin();
    }
}
