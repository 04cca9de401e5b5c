/*
 * Holds what switches and radio groups have in common, their item texts and flags, and renders
 * each kind in its own way. The base class reads and writes the record and asks the subclass for
 * the two things that differ: the items used when the record has none and the meaning of its
 * "editable" entry. Markup then walks the resulting item array.
 */
#include "Desivo/Elements/UIChoiceElements.h"

#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UIChoiceElement, UIElement, );
DEFINE_CLASS(UISwitchElement, UIChoiceElement, );
DEFINE_CLASS(UIRadioElement, UIChoiceElement, );

namespace {

// Builds a new array on every call. Items are edited in place through items(), so a shared array
// would carry the edits of one element into others.
Ref<MutableArray> itemsNamed(const char* item, size_t count)
{
    auto items = MutableArray::array();
    for (size_t index = 0; index < count; ++index)
        items->addObject(String::withUTF8(item).get());
    return items;
}

} // namespace

// The base starts with an empty array because defaultItems is pure virtual and cannot be reached
// from this constructor. The subclass constructors put in their own items afterwards.
UIChoiceElement::UIChoiceElement() : items_(MutableArray::array()) {}

UIChoiceElement::~UIChoiceElement() = default;

std::span<const UIRecordField<UIChoiceElement>> UIChoiceElement::recordFields()
{
    static const UIRecordField<UIChoiceElement> fields[] = {
        {"submitOnClick", &UIChoiceElement::submitOnClick_, UIFieldForm::ByteFlag},
    };
    return fields;
}

bool UIChoiceElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    // Only a missing key brings the default items; a list that is present but empty is not
    // replaced by them.
    items_ = record.objectForKey("items") ? textArrayForKey(record, "items") : defaultItems();
    // Kept out of the field table because a missing key means off for a switch and on for a radio
    // group.
    editable_ = editableOfRecord(record);
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UIChoiceElement::propertyList() const
{
    auto record = UIElement::propertyList();
    record->setObjectForKey(Array::withElements(items_->elements()).get(), "items");
    // Written even when true, since a switch record without the key would read back as not
    // editable.
    record->setObjectForKey(flagText(editable_).get(), "editable");
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

size_t UIChoiceElement::numberOfItems() const { return items_->count(); }

// The array must not be null, as items() and numberOfItems() use it unchecked.
void UIChoiceElement::setItems(Ref<MutableArray> items) { items_ = std::move(items); }

UISwitchElement::UISwitchElement() { setItems(defaultItems()); }

Ref<MutableArray> UISwitchElement::defaultItems() const { return itemsNamed("Switch", 1); }

bool UISwitchElement::editableOfRecord(const Dictionary& record) const { return byteFlagForKey(record, "editable"); }

Ref<String> UISwitchElement::markup() const
{
    auto submit = markupTextIf(submitOnClick(), " submit=\"YES\"");
    // Without items nothing is written, not even an empty box.
    if (numberOfItems() == 0)
        return String::string();
    if (numberOfItems() == 1) {
        auto* item = as<String>(items().objectAtIndex(0));
        // A title that is HTML is shown as it stands, not looked up as a translation key.
        auto title = item && looksLikeHTML(*item) ? escapedForMarkup(item) : translatedForMarkup(item);
        return String::format("<button id=\"%@\" title=\"%@\" type=\"switch\" halign=\"left\"%@%@/>", markupIdentifier(), title,
            markupTextIf(!editable(), " editable=\"NO\""), submit);
    }
    // Several items need a box around them: two items give one vbox with two button tags.
    auto markup = MutableString::withUTF8("<vbox>\n");
    for (const auto& item : items())
        markup->appendFormat("<button id=\"%@\" title=\"%@\" type=\"switch\" halign=\"left\"%@/>\n", markupIdentifier(),
            translatedForMarkup(as<String>(item.get())), submit);
    markup->appendUTF8("</vbox>\n");
    return markup;
}

UIRadioElement::UIRadioElement() { setItems(defaultItems()); }

Ref<MutableArray> UIRadioElement::defaultItems() const { return itemsNamed("Radio", 2); }

bool UIRadioElement::editableOfRecord(const Dictionary& record) const { return positiveFlagForKey(record, "editable", true); }

Ref<String> UIRadioElement::markup() const
{
    // The radio tag is written even without items, in contrast to the switch, which then gives an
    // empty text.
    auto markup = MutableString::string();
    markup->appendFormat("<radio id=\"%@\"%@>\n", markupIdentifier(), markupTextIf(!editable(), " editable=\"NO\""));
    for (const auto& item : items())
        markup->appendFormat("<radioItem title=\"%@\"/>\n", translatedForMarkup(as<String>(item.get())));
    markup->appendUTF8("</radio>\n");
    return markup;
}
