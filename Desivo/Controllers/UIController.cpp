/*
 * Reads and writes the description of a controller and builds its instance markup. The title,
 * class name, outlets and actions come from the record and go back into it. The module prefix is
 * set separately and is not stored, so it must be set again after reading and before the markup is
 * requested if the class name is to carry it.
 */
#include "Desivo/Controllers/UIController.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

// The key "className" answers the prefixed name from controllerClassName, whereas the record entry
// of the same name holds the bare one.
DEFINE_CLASS(UIController, UIComponent,
    c.keyAccessor("className", &UIController::controllerClassName);
    c.keyAccessor("title", &UIController::title);
    c.keyAccessor("markup", &UIController::markup););

// Both arrays exist from the start because propertyList dereferences them without a check.
UIController::UIController() : outlets_(MutableArray::array()), actions_(MutableArray::array()) {}

UIController::~UIController() = default;

Ref<UIController> UIController::controllerForPropertyList(const Dictionary& record)
{
    auto controller = make<UIController>();
    return controller->initWithPropertyList(record) ? controller : nullptr;
}

bool UIController::initWithPropertyList(const Dictionary& record)
{
    // The base reads first; if it refuses the record, the fields below stay untouched and
    // controllerForPropertyList answers nil.
    if (!UIComponent::initWithPropertyList(record))
        return false;
    title_ = textForKey(record, "title");
    className_ = textForKey(record, "className");
    outlets_ = textArrayForKey(record, "outlets");
    actions_ = textArrayForKey(record, "actions");
    return true;
}

Ref<MutableDictionary> UIController::propertyList() const
{
    auto record = UIComponent::propertyList();
    setEntryIfPresent(*record, title_.get(), "title");
    setEntryIfPresent(*record, className_.get(), "className");
    setEntriesIfAny(*record, *outlets_, "outlets");
    setEntriesIfAny(*record, *actions_, "actions");
    return record;
}

void UIController::setTitle(const String* title) { title_ = copiedString(title); }

void UIController::setClassName(const String* name) { className_ = copiedString(name); }

void UIController::setModulePrefix(const String* prefix) { modulePrefix_ = copiedString(prefix); }

Ref<String> UIController::controllerClassName() const
{
    // Prefix "Shop" and class name "Cart" give "Shop_Cart".
    if (modulePrefix_)
        return String::format("%@_%@", modulePrefix_, className_);
    SRLog("No modulePrefix for %@", className_);
    return className_;
}

Ref<String> UIController::markup() const
{
    return String::format("<instance instanceOf=\"%@\" id=\"%@\"></instance>", escapedForMarkup(controllerClassName().get()),
        escapedForMarkup(prefixedIdentifierString().get()));
}
