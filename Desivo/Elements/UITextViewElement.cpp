#include "Desivo/Elements/UITextViewElement.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UITextViewElement, UIElement, );

UITextViewElement::UITextViewElement() = default;

UITextViewElement::~UITextViewElement() = default;

bool UITextViewElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    type_ = integerForKey(record, "type");
    text_ = textForKey(record, "text");
    setInstanceOf(textForKey(record, "instanceOf").get());
    horizontallyExpandable_ = positiveFlagForKey(record, "hExpand", true);
    verticallyExpandable_ = positiveFlagForKey(record, "vExpand", true);
    editable_ = positiveFlagForKey(record, "editable", true);
    return true;
}

Ref<MutableDictionary> UITextViewElement::propertyList() const
{
    auto record = UIElement::propertyList();
    record->setObjectForKey(decimalText(type_).get(), "type");
    setEntryIfPresent(*record, text_.get(), "text");
    setEntryIfPresent(*record, instanceOf_.get(), "instanceOf");
    setFlagUnlessDefault(*record, "hExpand", horizontallyExpandable_, true);
    setFlagUnlessDefault(*record, "vExpand", verticallyExpandable_, true);
    record->setObjectForKey(flagText(editable_).get(), "editable");
    return record;
}

void UITextViewElement::setText(const String* text) { text_ = copiedString(text); }
void UITextViewElement::setInstanceOf(const String* name) { instanceOf_ = noneWhenEmpty(name); }

Ref<String> UITextViewElement::markup() const
{
    Ref<String> scrollViewClass;
    Ref<String> textViewClass = instanceOf_;
    if (instanceOf_) {
        Range separator = instanceOf_->rangeOfString(*"#"_s);
        if (separator.found()) {
            scrollViewClass = instanceOf_->substringToIndex(separator.location);
            textViewClass = instanceOf_->substringFromIndex(separator.location + 1);
        }
    }
    auto contents = isNonEmpty(text_.get()) ? String::format(">%@</textView>", escapedForMarkup(text_.get())) : "/>"_s;
    return String::format("<scrollView width=\"%d\" height=\"%d\"%@%@>\n"
                          "<textView halign=\"expand\" valign=\"expand\" id=\"%@\" width=\"%d\" height=\"%d\"%@%@%@</scrollView>\n",
        markupWidth(), markupHeight(), markupAlignments(horizontallyExpandable_, verticallyExpandable_),
        markupAttribute("instanceOf", scrollViewClass.get()), markupIdentifier(), markupWidth(), markupHeight(),
        markupAttribute("instanceOf", textViewClass.get()), markupTextIf(!editable_, " editable=\"NO\""), contents);
}
