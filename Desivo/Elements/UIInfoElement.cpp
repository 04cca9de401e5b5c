#include "Desivo/Elements/UIInfoElement.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UIInfoElement, UIElement, );

UIInfoElement::UIInfoElement() = default;

UIInfoElement::~UIInfoElement() = default;

uint64_t UIInfoElement::alignmentFromString(const String* name) { return UIValueElement::alignmentFromString(name); }

bool UIInfoElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    alignment_ = alignmentForKey(record);
    text_ = textForKey(record, "text");
    url_ = textForKey(record, "url");
    htmlTag_ = textForKey(record, "htmlTag");
    horizontallyExpandable_ = positiveFlagForKey(record, "hExpand", false);
    verticallyExpandable_ = positiveFlagForKey(record, "vExpand", false);
    return true;
}

Ref<MutableDictionary> UIInfoElement::propertyList() const
{
    auto record = UIElement::propertyList();
    record->setObjectForKey(alignmentText(alignment_).get(), "alignment");
    setEntryIfPresent(*record, text_.get(), "text");
    setEntryIfPresent(*record, url_.get(), "url");
    setEntryIfPresent(*record, htmlTag_.get(), "htmlTag");
    setFlagUnlessDefault(*record, "hExpand", horizontallyExpandable_, false);
    setFlagUnlessDefault(*record, "vExpand", verticallyExpandable_, false);
    return record;
}

void UIInfoElement::setText(const String* text) { text_ = copiedString(text); }
void UIInfoElement::setURL(const String* url) { url_ = copiedString(url); }
void UIInfoElement::setHTMLTag(const String* tag) { htmlTag_ = copiedString(tag); }

Ref<String> UIInfoElement::markup() const
{
    return String::format("<label id=\"%@\"%@%@>%@</label>", markupIdentifier(), markupAlignments(horizontallyExpandable_, verticallyExpandable_),
        markupAttributeIfNotEmpty("htmlTag", htmlTag_.get()), translatedForMarkup(text_.get()));
}
