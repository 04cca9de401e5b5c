/*
 * Stores a fixed label text in its record and writes it as a label tag. Reading and writing share
 * one field table, after the base class has handled its own part. The alignment and the link are
 * kept in the record only.
 */
#include "Desivo/Elements/UIInfoElement.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UIInfoElement, UIElement, );

UIInfoElement::UIInfoElement() = default;

UIInfoElement::~UIInfoElement() = default;

// Forwards to the value element, so both kinds read alignment names in the same way.
uint64_t UIInfoElement::alignmentFromString(const String* name) { return UIValueElement::alignmentFromString(name); }

std::span<const UIRecordField<UIInfoElement>> UIInfoElement::recordFields()
{
    static const UIRecordField<UIInfoElement> fields[] = {
        {"alignment", &UIInfoElement::alignment_, UIFieldForm::DecimalText},
        {"text", &UIInfoElement::text_, UIFieldForm::Text},
        {"url", &UIInfoElement::url_, UIFieldForm::Text},
        {"htmlTag", &UIInfoElement::htmlTag_, UIFieldForm::Text},
        {"hExpand", &UIInfoElement::horizontallyExpandable_, UIFieldForm::FlagTextUnlessDefault},
        {"vExpand", &UIInfoElement::verticallyExpandable_, UIFieldForm::FlagTextUnlessDefault},
    };
    return fields;
}

bool UIInfoElement::initWithPropertyList(const Dictionary& record)
{
    // When the base class refuses the record, the method stops before any member here is changed.
    if (!UIElement::initWithPropertyList(record))
        return false;
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UIInfoElement::propertyList() const
{
    auto record = UIElement::propertyList();
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

void UIInfoElement::setText(const String* text) { text_ = copiedString(text); }
void UIInfoElement::setURL(const String* url) { url_ = copiedString(url); }
void UIInfoElement::setHTMLTag(const String* tag) { htmlTag_ = copiedString(tag); }

Ref<String> UIInfoElement::markup() const
{
    // The text is the content between the tags, not an attribute, and goes through translation.
    // The expand flags and the HTML tag are placed right after the id's closing quote, so their
    // texts must bring their own leading space; an empty HTML tag adds nothing.
    return String::format("<label id=\"%@\"%@%@>%@</label>", markupIdentifier(), markupAlignments(horizontallyExpandable_, verticallyExpandable_),
        markupAttributeIfNotEmpty("htmlTag", htmlTag_.get()), translatedForMarkup(text_.get()));
}
