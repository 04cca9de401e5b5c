/*
 * Reads, writes and renders a slider with an optional label and optional lower and upper limits.
 * One field table serves both record directions, and the markup joins the label prefix, the slider
 * tag and whichever limits are set.
 */
#include "Desivo/Elements/UISliderElement.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(UISliderElement, UIElement, );

namespace {

// The test is on the pointer, so a limit of 0 is still written and an unset limit adds nothing.
Ref<String> limitAttribute(const char* name, const Number* limit) { return limit ? markupAttribute(name, limit->stringValue().get()) : String::string(); }

} // namespace

UISliderElement::UISliderElement() = default;

UISliderElement::~UISliderElement() = default;

std::span<const UIRecordField<UISliderElement>> UISliderElement::recordFields()
{
    // The trailing true is the default of hExpand and has to agree with the member's initial
    // value: a slider that expands leaves the entry out, and one that does not stores it.
    static const UIRecordField<UISliderElement> fields[] = {
        {"label", &UISliderElement::label_, UIFieldForm::Text},
        {"hExpand", &UISliderElement::horizontallyExpandable_, UIFieldForm::FlagTextUnlessDefault, true},
        {"min", &UISliderElement::min_, UIFieldForm::Real},
        {"max", &UISliderElement::max_, UIFieldForm::Real},
    };
    return fields;
}

bool UISliderElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UISliderElement::propertyList() const
{
    auto record = UIElement::propertyList();
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

int UISliderElement::numberOfTagColumns() const { return tagColumnsWithLabel(label_.get()); }

void UISliderElement::setLabel(const String* label) { label_ = copiedString(label); }
void UISliderElement::setMinValue(Number* value) { min_ = value; }
void UISliderElement::setMaxValue(Number* value) { max_ = value; }

Ref<String> UISliderElement::markup() const
{
    return String::format("%@<slider%@ id=\"%@\" width=\"%d\"%@%@>\n</slider>\n", markupLabelPrefix(label_.get()),
        markupTextIf(horizontallyExpandable_, " halign=\"expand\""), markupIdentifier(), markupWidth(), limitAttribute("min", min_.get()),
        limitAttribute("max", max_.get()));
}
