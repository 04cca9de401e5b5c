#include "Desivo/Elements/UITableColumn.h"

#include "Baserik/Formatters/FBFormatter.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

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

void UITableColumn::initWithPropertyList(const Dictionary& record)
{
    key_ = textForKey(record, "key");
    label_ = textForKey(record, "label");
    format_ = textForKey(record, "format");
    comboAspect_ = textForKey(record, "comboAspect");
    alignment_ = alignmentForKey(record);
    formatterKind_ = integerForKey(record, "type");
    cellKind_ = integerForKey(record, "cell");
    width_ = doubleForKey(record, "width");
    editable_ = positiveFlagForKey(record, "editable", false);
}

Ref<MutableDictionary> UITableColumn::propertyList() const
{
    auto record = MutableDictionary::dictionary();
    setEntryIfPresent(*record, key_.get(), "key");
    setEntryIfPresent(*record, label_.get(), "label");
    setEntryIfPresent(*record, format_.get(), "format");
    setEntryIfPresent(*record, comboAspect_.get(), "comboAspect");
    record->setObjectForKey(alignmentText(alignment_).get(), "alignment");
    record->setObjectForKey(decimalText(formatterKind_).get(), "type");
    record->setObjectForKey(decimalText(cellKind_).get(), "cell");
    record->setObjectForKey(Number::numberWithDouble(width_)->stringValue().get(), "width");
    record->setObjectForKey(flagText(editable_).get(), "editable");
    return record;
}

void UITableColumn::setKey(const String* key) { key_ = copiedString(key); }
void UITableColumn::setLabel(const String* label) { label_ = copiedString(label); }
void UITableColumn::setFormat(const String* format) { format_ = copiedString(format); }
void UITableColumn::setComboAspect(const String* aspect) { comboAspect_ = copiedString(aspect); }

FBFormatter* UITableColumn::formatter()
{
    if (formatter_ || (formatterKind_ != 1 && formatterKind_ != 2))
        return formatter_.get();
    auto formatter = make<FBFormatter>();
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
    auto cellKind = cellKind_ != textCell ? String::format(" cellKind=\"%d\"", cellKind_) : String::string();
    auto alignment = alignment_ != 0 ? String::format(" alignment=\"%d\"", static_cast<int>(alignment_)) : String::string();
    return String::format("<tableColumn identifier=\"%@\" title=\"%@\" id=\"%@\"%@ editable=\"%s\" width=\"%d\"%@%@/>\n", escapedForMarkup(key_.get()),
        translatedForMarkup(label_.get()), escapedForMarkup(&identifier), cellKind, editable_ ? "YES" : "NO", wholeNumberForMarkup(width_), alignment,
        formatAttribute());
}
