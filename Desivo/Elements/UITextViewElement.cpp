/*
 * Stores a text area's settings, reads and writes them as a property-list record, and renders them
 * as a textView tag nested in a scrollView. A single instanceOf text can name classes for both
 * tags; it is stored whole and split only when markup is built.
 */
#include "Desivo/Elements/UITextViewElement.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UITextViewElement, UIElement, );

UITextViewElement::UITextViewElement() = default;

UITextViewElement::~UITextViewElement() = default;

std::span<const UIRecordField<UITextViewElement>> UITextViewElement::recordFields()
{
    static const UIRecordField<UITextViewElement> fields[] = {
        {"type", &UITextViewElement::type_, UIFieldForm::DecimalText},
        {"text", &UITextViewElement::text_, UIFieldForm::Text},
        {"instanceOf", &UITextViewElement::instanceOf_, UIFieldForm::TextOrNone},
        {"hExpand", &UITextViewElement::horizontallyExpandable_, UIFieldForm::FlagTextUnlessDefault, true},
        {"vExpand", &UITextViewElement::verticallyExpandable_, UIFieldForm::FlagTextUnlessDefault, true},
        {"editable", &UITextViewElement::editable_, UIFieldForm::FlagText, true},
    };
    return fields;
}

bool UITextViewElement::initWithPropertyList(const Dictionary& record)
{
    // On refusal by the base class, none of the fields here are touched.
    if (!UIElement::initWithPropertyList(record))
        return false;
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UITextViewElement::propertyList() const
{
    auto record = UIElement::propertyList();
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

void UITextViewElement::setText(const String* text) { text_ = copiedString(text); }
void UITextViewElement::setInstanceOf(const String* name) { instanceOf_ = noneWhenEmpty(name); }

Ref<String> UITextViewElement::markup() const
{
    // Stays nil unless the name contains "#", so a plain name applies to the text view alone.
    Ref<String> scrollViewClass;
    Ref<String> textViewClass = instanceOf_;
    if (instanceOf_) {
        Range separator = instanceOf_->rangeOfString(*"#"_s);
        // The part before "#" goes to the scroll view and the part after it to the text view:
        // "Outer#Inner" has its separator at 5 and gives "Outer" and "Inner".
        if (separator.found()) {
            scrollViewClass = instanceOf_->substringToIndex(separator.location);
            textViewClass = instanceOf_->substringFromIndex(separator.location + 1);
        }
    }
    // This piece also ends the textView tag, so it must come last in it: the text Hi gives
    // ">Hi</textView>", while no text gives the self-closing "/>".
    auto contents = isNonEmpty(text_.get()) ? String::format(">%@</textView>", escapedForMarkup(text_.get())) : "/>"_s;
    // Both tags get the same size. The expand flags affect only the scroll view; the text view
    // inside is written to expand both ways.
    return String::format("<scrollView width=\"%d\" height=\"%d\"%@%@>\n"
                          "<textView halign=\"expand\" valign=\"expand\" id=\"%@\" width=\"%d\" height=\"%d\"%@%@%@</scrollView>\n",
        markupWidth(), markupHeight(), markupAlignments(horizontallyExpandable_, verticallyExpandable_),
        markupAttribute("instanceOf", scrollViewClass.get()), markupIdentifier(), markupWidth(), markupHeight(),
        markupAttribute("instanceOf", textViewClass.get()), markupTextIf(!editable_, " editable=\"NO\""), contents);
}
