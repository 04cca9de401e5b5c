#include "Desivo/Elements/UIUploadElement.h"

#include "Desivo/Components/UIRecordValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UIUploadElement, UIElement, );

UIUploadElement::UIUploadElement() = default;

UIUploadElement::~UIUploadElement() = default;

bool UIUploadElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    label_ = textForKey(record, "label");
    editable_ = positiveFlagForKey(record, "editable", true);
    emphasized_ = positiveFlagForKey(record, "emphasized", false);
    return true;
}

Ref<MutableDictionary> UIUploadElement::propertyList() const
{
    auto record = UIElement::propertyList();
    setEntryIfPresent(*record, label_.get(), "label");
    record->setObjectForKey(flagText(editable_).get(), "editable");
    record->setObjectForKey(flagText(emphasized_).get(), "emphasized");
    return record;
}

int UIUploadElement::numberOfTagColumns() const { return tagColumnsWithLabel(label_.get()); }

void UIUploadElement::setLabel(const String* label) { label_ = copiedString(label); }
