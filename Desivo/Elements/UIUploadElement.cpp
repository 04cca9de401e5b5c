/*
 * Stores an upload field and moves it in and out of property lists: the base class handles its
 * share of the record first, then one field table drives both reading and writing.
 */
#include "Desivo/Elements/UIUploadElement.h"

#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UIUploadElement, UIElement, );

UIUploadElement::UIUploadElement() = default;

UIUploadElement::~UIUploadElement() = default;

std::span<const UIRecordField<UIUploadElement>> UIUploadElement::recordFields()
{
    // A field listed here is both read and written, so the two directions cannot drift apart; a
    // member left out of the table is not carried by this class's part of the record.
    static const UIRecordField<UIUploadElement> fields[] = {
        {"label", &UIUploadElement::label_, UIFieldForm::Text},
        {"editable", &UIUploadElement::editable_, UIFieldForm::FlagText, true},
        {"emphasized", &UIUploadElement::emphasized_, UIFieldForm::FlagText},
    };
    return fields;
}

bool UIUploadElement::initWithPropertyList(const Dictionary& record)
{
    // When the base class refuses the record, the read ends here and the members of this class
    // keep the values they had.
    if (!UIElement::initWithPropertyList(record))
        return false;
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UIUploadElement::propertyList() const
{
    auto record = UIElement::propertyList();
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

int UIUploadElement::numberOfTagColumns() const { return tagColumnsWithLabel(label_.get()); }

void UIUploadElement::setLabel(const String* label) { label_ = copiedString(label); }
