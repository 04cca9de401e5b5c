#include "Desivo/Elements/UISliderElement.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(UISliderElement, UIElement, );

namespace {

Ref<String> limitAttribute(const char* name, const Number* limit) { return limit ? markupAttribute(name, limit->stringValue().get()) : String::string(); }

} // namespace

UISliderElement::UISliderElement() = default;

UISliderElement::~UISliderElement() = default;

bool UISliderElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    label_ = textForKey(record, "label");
    min_ = floatNumberForKey(record, *"min"_s);
    max_ = floatNumberForKey(record, *"max"_s);
    horizontallyExpandable_ = positiveFlagForKey(record, "hExpand", true);
    return true;
}

Ref<MutableDictionary> UISliderElement::propertyList() const
{
    auto record = UIElement::propertyList();
    setEntryIfPresent(*record, label_.get(), "label");
    setFlagUnlessDefault(*record, "hExpand", horizontallyExpandable_, true);
    setEntryIfPresent(*record, min_.get(), "min");
    setEntryIfPresent(*record, max_.get(), "max");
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
