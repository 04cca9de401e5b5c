/*
 * Gives pop-up buttons and combo boxes a common item list, label and record, and one routine that
 * renders both. The subclasses supply only tag names and extra attributes to listMarkup, which
 * writes the label prefix, the opening tag, one line per item and the closing tag. A change to
 * that routine therefore shows in both kinds.
 */
#include "Desivo/Elements/UIListElements.h"

#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UIItemListElement, UIElement, );
DEFINE_CLASS(UIPopUpElement, UIItemListElement, );
DEFINE_CLASS(UIComboElement, UIItemListElement, );

// Starts with an empty array, not null, because counting, storing and rendering use it unchecked.
UIItemListElement::UIItemListElement() : items_(MutableArray::array()) {}

UIItemListElement::~UIItemListElement() = default;

std::span<const UIRecordField<UIItemListElement>> UIItemListElement::recordFields()
{
    static const UIRecordField<UIItemListElement> fields[] = {
        {"label", &UIItemListElement::label_, UIFieldForm::Text},
        {"submitAfterChangingSelection", &UIItemListElement::submitAfterChangingSelection_, UIFieldForm::ByteFlag},
        {"hExpand", &UIItemListElement::horizontallyExpandable_, UIFieldForm::FlagTextUnlessDefault, true},
    };
    return fields;
}

bool UIItemListElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    // The list is handled by hand here and in propertyList, as the field table holds only the
    // plain fields. There are no default items as there are for switches and radio groups.
    items_ = textArrayForKey(record, "items");
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UIItemListElement::propertyList() const
{
    auto record = UIElement::propertyList();
    record->setObjectForKey(Array::withElements(items_->elements()).get(), "items");
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

// The count depends on the label because listMarkup puts the label's own markup in front of the
// list tag; the two have to agree for a grid to line up.
int UIItemListElement::numberOfTagColumns() const { return tagColumnsWithLabel(label_.get()); }

size_t UIItemListElement::numberOfItems() const { return items_->count(); }

void UIItemListElement::setLabel(const String* label) { label_ = copiedString(label); }

Ref<String> UIItemListElement::listMarkup(const char* tag, const String& extraAttributes, const char* itemTag) const
{
    auto markup = MutableString::withString(*markupLabelPrefix(label_.get()));
    // The extra attributes follow the alignment text without a gap, so a caller has to begin them
    // with a space, as the combo box does, or pass an empty text. The tag names are plain C
    // strings and use %s; the objects use %@.
    markup->appendFormat("<%s%@%@ id=\"%@\" width=\"%d\"%@>\n", tag, markupTextIf(horizontallyExpandable_, " halign=\"expand\""), &extraAttributes,
        markupIdentifier(), markupWidth(), markupTextIf(submitAfterChangingSelection_, " submit=\"YES\""));
    for (const auto& item : *items_)
        markup->appendFormat("<%s title=\"%@\"/>\n", itemTag, translatedForMarkup(as<String>(item.get())));
    markup->appendFormat("</%s>\n", tag);
    return markup;
}

// The parameter is a reference, so a string object is passed even with no attributes to add.
Ref<String> UIPopUpElement::markup() const { return listMarkup("popUpButton", *String::string(), "popUpButtonItem"); }

Ref<String> UIComboElement::markup() const
{
    // One connection of any sort is enough for YES. The stored items are written in both cases.
    bool usesDataSource = !connections().empty();
    return listMarkup("comboBox", *String::format(" usesDataSource=\"%s\"", usesDataSource ? "YES" : "NO"), "comboBoxItem");
}
