/*
 * Holds one table column's settings, carries them to and from property-list records, and turns
 * them into a tableColumn tag and a formatter. Reading and writing go through the same field list,
 * so both directions agree on keys and value forms. Markup is built afresh on each call and
 * follows later changes, whereas the formatter is built once, so kind and format must be set
 * before it is first requested.
 */
#include "Desivo/Elements/UITableColumn.h"

#include "Baserik/Formatters/FBFormatter.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UITableColumn, Object,
    c.keyAccessor("key", &UITableColumn::key);
    c.keyAccessor("label", &UITableColumn::label);
    c.keyAccessor("format", &UITableColumn::format);
    c.keyAccessor("comboAspect", &UITableColumn::comboAspect);
    c.keyAccessor("widthString", &UITableColumn::widthString););

UITableColumn::UITableColumn() = default;

UITableColumn::~UITableColumn() = default;

Ref<UITableColumn> UITableColumn::column() { return make<UITableColumn>(); }

Ref<UITableColumn> UITableColumn::columnWithPropertyList(const Dictionary& record)
{
    auto column = make<UITableColumn>();
    column->initWithPropertyList(record);
    return column;
}

std::span<const UIRecordField<UITableColumn>> UITableColumn::recordFields()
{
    // Two keys differ from their members: "type" fills formatterKind_ and "cell" fills cellKind_.
    // Renaming a key here changes reading and writing together, so records stored earlier would no
    // longer match.
    static const UIRecordField<UITableColumn> fields[] = {
        {"key", &UITableColumn::key_, UIFieldForm::Text},
        {"label", &UITableColumn::label_, UIFieldForm::Text},
        {"format", &UITableColumn::format_, UIFieldForm::Text},
        {"comboAspect", &UITableColumn::comboAspect_, UIFieldForm::Text},
        {"alignment", &UITableColumn::alignment_, UIFieldForm::DecimalText},
        {"type", &UITableColumn::formatterKind_, UIFieldForm::DecimalText},
        {"cell", &UITableColumn::cellKind_, UIFieldForm::DecimalText},
        {"width", &UITableColumn::width_, UIFieldForm::Real},
        {"editable", &UITableColumn::editable_, UIFieldForm::FlagText},
    };
    return fields;
}

void UITableColumn::initWithPropertyList(const Dictionary& record)
{
    readRecordFields(record, recordFields(), *this);
}

Ref<MutableDictionary> UITableColumn::propertyList() const
{
    auto record = MutableDictionary::dictionary();
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

void UITableColumn::setKey(const String* key) { key_ = copiedString(key); }
void UITableColumn::setLabel(const String* label) { label_ = copiedString(label); }
void UITableColumn::setFormat(const String* format) { format_ = copiedString(format); }
void UITableColumn::setComboAspect(const String* aspect) { comboAspect_ = copiedString(aspect); }

FBFormatter* UITableColumn::formatter()
{
    // An existing formatter wins over the kind test: a column switched from kind 1 to 0 after
    // first use still answers its number formatter.
    if (formatter_ || (formatterKind_ != 1 && formatterKind_ != 2))
        return formatter_.get();
    auto formatter = make<FBFormatter>();
    // The format setters are given a dereferenced string, so an unset format becomes the empty
    // string first.
    Ref<String> format = format_ ? format_ : String::string();
    if (formatterKind_ == 2)
        formatter->setDateFormat(*format);
    else
        formatter->setNumberFormat(*format);
    formatter_ = formatter;
    return formatter_.get();
}

Ref<String> UITableColumn::formatAttribute() const { return formatAttributeForType(formatterKind_, format_.get()); }

Ref<String> UITableColumn::markup(const String& identifier) const
{
    // Zero values leave their attribute out. Each piece starts with its own blank because the
    // tag's format joins the pieces without one.
    auto cellKind = cellKind_ != textCell ? String::format(" cellKind=\"%d\"", cellKind_) : String::string();
    auto alignment = alignment_ != 0 ? String::format(" alignment=\"%d\"", static_cast<int>(alignment_)) : String::string();
    // The tag's "identifier" is the column's key; its "id" is the identifier passed in.
    return String::format("<tableColumn identifier=\"%@\" title=\"%@\" id=\"%@\"%@ editable=\"%s\" width=\"%d\"%@%@/>\n", escapedForMarkup(key_.get()),
        translatedForMarkup(label_.get()), escapedForMarkup(&identifier), cellKind, editable_ ? "YES" : "NO", wholeNumberForMarkup(width_), alignment,
        formatAttribute());
}
