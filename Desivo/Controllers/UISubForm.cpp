/*
 * Reads, holds and writes a form nested in another form, in one of two shapes: a reference to a
 * stored form by its identifier, or an embedded form built from the record. Reading decides the
 * shape and writing follows the same test, so a record that was read keeps its shape. Changes of
 * title, module prefix and box information are passed on only while an embedded form exists.
 */
#include "Desivo/Controllers/UISubForm.h"

#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UISubForm, UIComponent,
    c.keyAccessor("title", &UISubForm::title);
    c.keyAccessor("classname", &UISubForm::classname);
    c.keyAccessor("subFormIdent", &UISubForm::subFormIdent);
    c.keyAccessor("markup", &UISubForm::markup);
    c.keyAccessor("masterBoxMarkup", &UISubForm::masterBoxMarkup);
    c.keyAccessor("modalString", &UISubForm::modalString);
    c.keyAccessor("suppressMarginString", &UISubForm::suppressMarginString);
    c.keyAccessor("instanceString", &UISubForm::instanceString););

UISubForm::UISubForm() : form_(make<UIForm>()) {}

UISubForm::~UISubForm() = default;

Ref<UISubForm> UISubForm::subFormForPropertyList(const Dictionary& record)
{
    auto subForm = make<UISubForm>();
    return subForm->initWithPropertyList(record) ? subForm : nullptr;
}

bool UISubForm::initWithPropertyList(const Dictionary& record)
{
    if (!UIComponent::initWithPropertyList(record))
        return false;
    classname_ = textForKey(record, "classname");
    title_ = textForKey(record, "title");
    formIdentifier_ = textForKey(record, "formIdentifier");
    suppressMargin_ = flagForKey(record, "suppressMargin");
    modal_ = flagForKey(record, "modal");
    // Drops the empty form made by the constructor, so a sub-form that names a stored form ends
    // with a null form. The methods below test for that before they use it.
    form_ = nullptr;
    if (formIdentifier_)
        return true;
    // A sub-form without its form record reads as one with an empty record, as a tab page does,
    // so that its form is written as it reads back.
    form_ = make<UIForm>();
    auto* embedded = as<Dictionary>(record.objectForKey("form"));
    form_->initWithPropertyList(embedded ? *embedded : *MutableDictionary::dictionary());
    // Runs after the form has read its own record, so the sub-form's title is the name that stays,
    // even when it is null.
    form_->setName(title_.get());
    // The embedded form's flag wins over the one read above: "suppressMargin" set in the
    // sub-form's record but not in its form ends as off.
    suppressMargin_ = form_->suppressMargin();
    instanceOf_ = form_->instanceOf();
    return true;
}

Ref<MutableDictionary> UISubForm::propertyList() const
{
    auto record = UIComponent::propertyList();
    setEntryIfPresent(*record, classname_.get(), "classname");
    setEntryIfPresent(*record, title_.get(), "title");
    setEntryIfPresent(*record, formIdentifier_.get(), "formIdentifier");
    if (suppressMargin_)
        record->setObjectForKey("1"_s.get(), "suppressMargin");
    if (modal_)
        record->setObjectForKey("1"_s.get(), "modal");
    setEntryIfPresent(*record, instanceOf_.get(), "instanceOf");
    // Both members are tested because setFormIdentifier leaves an existing form in place. With an
    // identifier and a form present, only the reference is written.
    if (!formIdentifier_ && form_)
        record->setObjectForKey(form_->propertyList().get(), "form");
    return record;
}

void UISubForm::setClassname(const String* name) { classname_ = copiedString(name); }

void UISubForm::setTitle(const String* title)
{
    title_ = copiedString(title);
    if (form_)
        form_->setName(title_.get());
}

void UISubForm::setFormIdentifier(const String* identifier) { formIdentifier_ = copiedString(identifier); }

void UISubForm::setInstanceOf(const String* name) { instanceOf_ = noneWhenEmpty(name); }

void UISubForm::setModulePrefix(String* prefix)
{
    if (form_)
        form_->setModulePrefix(prefix);
}

void UISubForm::extractBoxInfo(Object* boxes)
{
    if (form_)
        form_->extractBoxInfo(boxes);
}
