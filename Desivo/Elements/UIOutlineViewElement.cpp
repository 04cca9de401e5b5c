/*
 * Keeps an ordered list of per-level dictionaries for an outline view and reads and writes it as
 * the record's "bindings". The accessors for keys, formats, types and flags of a level go through
 * one range-checked lookup, so a wrong index fails in the same way whichever setting is touched.
 * Texts share a getter and setter pair, while numbers and flags are stored as texts and converted
 * on reading. Two further flags for the whole view pass through the field table.
 */
#include "Desivo/Elements/UIOutlineViewElement.h"

#include "Desivo/Components/UIRecordValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <string>

DEFINE_CLASS(UIOutlineViewElement, UIElement, );

// The array exists from the start because the other methods dereference it without a null test.
UIOutlineViewElement::UIOutlineViewElement() : bindArray_(MutableArray::array()) {}

UIOutlineViewElement::~UIOutlineViewElement() = default;

std::span<const UIRecordField<UIOutlineViewElement>> UIOutlineViewElement::recordFields()
{
    static const UIRecordField<UIOutlineViewElement> fields[] = {
        {"draggingEnabled", &UIOutlineViewElement::draggingEnabled_, UIFieldForm::ByteFlag},
        {"allowsMultipleSelection", &UIOutlineViewElement::allowsMultipleSelection_, UIFieldForm::ByteFlag},
    };
    return fields;
}

bool UIOutlineViewElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    // A new array makes a repeated read replace the levels rather than add to them. Entries that
    // are not dictionaries are skipped and leave no gap: if the second of three is unusable, the
    // third becomes level 1.
    bindArray_ = MutableArray::array();
    if (auto* levels = as<Array>(record.objectForKey("bindings")))
        for (const auto& entry : *levels)
            if (auto* level = as<Dictionary>(entry.get()))
                bindArray_->addObject(MutableDictionary::withDictionary(*level).get());
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UIOutlineViewElement::propertyList() const
{
    auto record = UIElement::propertyList();
    record->setObjectForKey(Array::withElements(bindArray_->elements()).get(), "bindings");
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

size_t UIOutlineViewElement::numberOfBindings() const { return bindArray_->count(); }

void UIOutlineViewElement::addBinding() { bindArray_->addObject(MutableDictionary::dictionary().get()); }

void UIOutlineViewElement::removeBinding()
{
    if (!bindArray_->isEmpty())
        bindArray_->removeLastObject();
}

// With two levels, 0 and 1 pass and 2 throws. The cast relies on the array holding nothing but
// mutable dictionaries; reading and addBinding keep to that, and code that edits the array through
// binding() must too.
MutableDictionary& UIOutlineViewElement::level(size_t index) const
{
    if (index >= bindArray_->count())
        throw RangeException("The outline view " + std::to_string(identifierValue()) + " has no level " + std::to_string(index));
    return *static_cast<MutableDictionary*>(bindArray_->objectAtIndex(index));
}

// Null means that the level has no such entry or that the entry is not a text.
String* UIOutlineViewElement::textForLevel(size_t index, std::string_view key) const { return as<String>(level(index).objectForKey(key)); }

void UIOutlineViewElement::setTextForLevel(const String* text, size_t index, std::string_view key)
{
    if (text)
        level(index).setObjectForKey(copiedString(text).get(), key);
    else
        level(index).removeObjectForKey(*String::withUTF8(key));
}

String* UIOutlineViewElement::sortKeyForLevel(size_t index) const { return textForLevel(index, "sortKey"); }
void UIOutlineViewElement::setSortKeyForLevel(const String* key, size_t index) { setTextForLevel(key, index, "sortKey"); }
String* UIOutlineViewElement::valueKeyForLevel(size_t index) const { return textForLevel(index, "valueKey"); }
void UIOutlineViewElement::setValueKeyForLevel(const String* key, size_t index) { setTextForLevel(key, index, "valueKey"); }
String* UIOutlineViewElement::formatForLevel(size_t index) const { return textForLevel(index, "format"); }
void UIOutlineViewElement::setFormatForLevel(const String* format, size_t index) { setTextForLevel(format, index, "format"); }
int UIOutlineViewElement::typeForLevel(size_t index) const { return integerForKey(level(index), "type"); }
void UIOutlineViewElement::setTypeForLevel(int type, size_t index) { level(index).setObjectForKey(decimalText(type).get(), "type"); }
int UIOutlineViewElement::alignmentForLevel(size_t index) const { return integerForKey(level(index), "alignment"); }
void UIOutlineViewElement::setAlignmentForLevel(int alignment, size_t index) { level(index).setObjectForKey(decimalText(alignment).get(), "alignment"); }
// The stored keys for the two flags carry a "target" prefix that the method names lack.
bool UIOutlineViewElement::editableForLevel(size_t index) const { return byteFlagForKey(level(index), "targetEditable"); }
void UIOutlineViewElement::setEditableForLevel(bool flag, size_t index) { level(index).setObjectForKey(flagText(flag).get(), "targetEditable"); }
bool UIOutlineViewElement::receptiveForLevel(size_t index) const { return byteFlagForKey(level(index), "targetReceptive"); }
void UIOutlineViewElement::setReceptiveForLevel(bool flag, size_t index) { level(index).setObjectForKey(flagText(flag).get(), "targetReceptive"); }
