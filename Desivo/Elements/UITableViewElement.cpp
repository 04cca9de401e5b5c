/*
 * Keeps an ordered list of columns plus table-wide flags, loads and saves both as a property-list
 * record, and writes them as a tableView tag inside a scrollView. Access to a column by index goes
 * through one bounds-checked lookup, and the per-column getters and setters merely forward to the
 * column found there. Column identifiers are derived from position when asked for, so they shift
 * when columns are inserted, removed or moved. The form must be set before markup is requested,
 * since the tag's ident attribute is built from it.
 */
#include "Desivo/Elements/UITableViewElement.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Elements/UITableColumn.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <string>

DEFINE_CLASS(UITableViewElement, UIElement,
    c.keyAccessor("width", &UITableViewElement::templateWidth);
    c.keyAccessor("height", &UITableViewElement::templateHeight);
    c.keyAccessor("owner", &UITableViewElement::templateOwner);
    c.keyAccessor("columns", &UITableViewElement::templateColumns););

UITableViewElement::UITableViewElement() = default;

UITableViewElement::~UITableViewElement() = default;

std::span<const UIRecordField<UITableViewElement>> UITableViewElement::recordFields()
{
    static const UIRecordField<UITableViewElement> fields[] = {
        {"draggingEnabled", &UITableViewElement::draggingEnabled_, UIFieldForm::ByteFlag},
        {"allowsMultipleSelection", &UITableViewElement::allowsMultipleSelection_, UIFieldForm::ByteFlag},
        {"allowsEmptySelection", &UITableViewElement::allowsEmptySelection_, UIFieldForm::ByteFlag},
        {"allowsDeletion", &UITableViewElement::allowsDeletion_, UIFieldForm::ByteFlag},
        {"confirmDeletion", &UITableViewElement::confirmDeletion_, UIFieldForm::ByteFlag},
        {"plainWebTable", &UITableViewElement::plainWebTable_, UIFieldForm::ByteFlag},
        {"submitAfterChangingSelection", &UITableViewElement::submitAfterChangingSelection_, UIFieldForm::ByteFlag},
        {"sortOrderingsModifiable", &UITableViewElement::sortOrderingsModifiable_, UIFieldForm::FlagText, true},
        {"instanceOf", &UITableViewElement::instanceOf_, UIFieldForm::TextOrNone},
        {"hExpand", &UITableViewElement::horizontallyExpandable_, UIFieldForm::FlagTextUnlessDefault, true},
        {"vExpand", &UITableViewElement::verticallyExpandable_, UIFieldForm::FlagTextUnlessDefault, true},
    };
    return fields;
}

// The base class reads its part first; when it refuses the record, the columns and flags here stay
// as they were.
bool UITableViewElement::initWithPropertyList(const Dictionary& record)
{
    if (!UIElement::initWithPropertyList(record))
        return false;
    // Clearing first makes a repeated initialisation replace the columns instead of adding to
    // them. A record whose "columns" is missing or no array therefore leaves the table without
    // columns.
    columns_.clear();
    if (auto* columns = as<Array>(record.objectForKey("columns"))) {
        for (const auto& entry : *columns) {
            // An entry that is no dictionary is logged and skipped, and later ones close the gap:
            // with a bad second entry of three, the third becomes column 1.
            if (auto* columnRecord = as<Dictionary>(entry.get()))
                columns_.push_back(UITableColumn::columnWithPropertyList(*columnRecord));
            else
                SRLog("No column for %@", descriptionOf(entry.get()));
        }
    }
    readRecordFields(record, recordFields(), *this);
    return true;
}

Ref<MutableDictionary> UITableViewElement::propertyList() const
{
    auto record = UIElement::propertyList();
    auto columns = MutableArray::array();
    for (const auto& column : columns_)
        columns->addObject(column->propertyList().get());
    // The array is stored even when it is empty.
    record->setObjectForKey(columns.get(), "columns");
    writeRecordFields(*this, recordFields(), *record);
    return record;
}

void UITableViewElement::setForm(UIForm* form) { form_ = form; }

// Although the method is const, the column it returns can be changed, because the element holds
// references to its columns. The setters below rely on the range check here and do none
// themselves.
UITableColumn& UITableViewElement::columnAtIndex(size_t index) const
{
    if (index >= columns_.size())
        throw RangeException("The table view " + std::to_string(identifierValue()) + " has no column " + std::to_string(index));
    return *columns_[index];
}

void UITableViewElement::insertColumnAtIndex(size_t index)
{
    // An index equal to the number of columns is allowed and appends: with 3 columns, 3 is valid
    // and 4 throws.
    if (index > columns_.size())
        throw RangeException("A column cannot be inserted at " + std::to_string(index));
    columns_.insert(columns_.begin() + static_cast<long>(index), UITableColumn::column());
    // Inserting at 0 leaves the flag alone, even when other columns exist, and removing columns
    // does not turn it off again.
    if (index > 0)
        plainWebTable_ = true;
}

void UITableViewElement::removeColumnAtIndex(size_t index)
{
    // Called only for its range check; erasing at an index past the end would be undefined
    // behaviour.
    columnAtIndex(index);
    columns_.erase(columns_.begin() + static_cast<long>(index));
}

void UITableViewElement::moveColumnAtIndex(size_t from, size_t to)
{
    if (from >= columns_.size() || to >= columns_.size())
        return;
    // This reference keeps the column alive between the erase and the insert.
    Ref<UITableColumn> moved = columns_[from];
    columns_.erase(columns_.begin() + static_cast<long>(from));
    // The target counts positions in the shortened list: moving 0 to 2 in A B C D leaves B C D,
    // then gives B C A D. The largest permitted target equals the shortened list's size, so the
    // insert then appends.
    columns_.insert(columns_.begin() + static_cast<long>(to), moved);
}

// The text depends on position alone, so column 2 moved to 0 takes the suffix "_0" and its
// neighbours are renumbered.
Ref<String> UITableViewElement::identifierForColumnAtIndex(size_t index) const
{
    return String::format("%@_%d", prefixedIdentifierString(), static_cast<int>(index));
}

String* UITableViewElement::labelForColumnAtIndex(size_t index) const { return columnAtIndex(index).label(); }
void UITableViewElement::setLabelForColumnAtIndex(const String* label, size_t index) { columnAtIndex(index).setLabel(label); }
String* UITableViewElement::keyForColumnAtIndex(size_t index) const { return columnAtIndex(index).key(); }
void UITableViewElement::setKeyForColumnAtIndex(const String* key, size_t index) { columnAtIndex(index).setKey(key); }
// Goes through the column's filtered getter, so the answer is nil unless the cell kind is combo,
// even if an aspect is stored.
Ref<String> UITableViewElement::comboAspectForColumnAtIndex(size_t index) const { return Ref<String>(columnAtIndex(index).comboAspect()); }
void UITableViewElement::setComboAspectForColumnAtIndex(const String* aspect, size_t index) { columnAtIndex(index).setComboAspect(aspect); }
int UITableViewElement::typeForColumnAtIndex(size_t index) const { return columnAtIndex(index).formatterKind(); }
void UITableViewElement::setTypeForColumnAtIndex(int type, size_t index) { columnAtIndex(index).setFormatterKind(type); }
int UITableViewElement::cellForColumnAtIndex(size_t index) const { return columnAtIndex(index).cellKind(); }
void UITableViewElement::setCellForColumnAtIndex(int cell, size_t index) { columnAtIndex(index).setCellKind(cell); }
String* UITableViewElement::formatForColumnAtIndex(size_t index) const { return columnAtIndex(index).format(); }
void UITableViewElement::setFormatForColumnAtIndex(const String* format, size_t index) { columnAtIndex(index).setFormat(format); }
// May create the column's formatter and keep it, despite being const; later format or type changes
// then have no effect on it.
FBFormatter* UITableViewElement::formatterForColumnAtIndex(size_t index) const { return columnAtIndex(index).formatter(); }
bool UITableViewElement::editableForColumnAtIndex(size_t index) const { return columnAtIndex(index).editable(); }
void UITableViewElement::setEditableForColumnAtIndex(bool editable, size_t index) { columnAtIndex(index).setEditable(editable); }
float UITableViewElement::widthForColumnAtIndex(size_t index) const { return static_cast<float>(columnAtIndex(index).width()); }

// Only the answer is mapped: a stored 2 answers 2 and a stored 3 answers 0, but the column keeps
// the 3 and writes that value into its own tag.
uint64_t UITableViewElement::alignmentForColumnAtIndex(size_t index) const
{
    uint64_t alignment = columnAtIndex(index).alignment();
    return alignment < 3 ? alignment : 0;
}

void UITableViewElement::setAlignmentForColumnAtIndex(uint64_t alignment, size_t index) { columnAtIndex(index).setAlignment(alignment); }

void UITableViewElement::setWidthForColumnAtIndex(float width, size_t index)
{
    // The lookup comes before the log call, so a bad index throws without logging a width change.
    auto& column = columnAtIndex(index);
    SRLog("%@ setWidth %f forColumnAtIndex %d", &column, width, static_cast<int>(index));
    column.setWidth(width);
}

void UITableViewElement::setInstanceOf(const String* name) { instanceOf_ = noneWhenEmpty(name); }

Ref<Number> UITableViewElement::templateWidth() const { return Number::numberWithFloat(static_cast<float>(anchorRect().size.width)); }
Ref<Number> UITableViewElement::templateHeight() const { return Number::numberWithFloat(static_cast<float>(anchorRect().size.height)); }

// The array is new on each call but holds the element's own column objects, not copies.
Ref<Array> UITableViewElement::templateColumns() const
{
    auto columns = MutableArray::array();
    for (const auto& column : columns_)
        columns->addObject(column.get());
    return columns;
}

// Leaves the scrollView tag open, so whoever uses this line must also append the closing tag.
Ref<String> UITableViewElement::scrollViewOpening() const
{
    return String::format("<scrollView width=\"%d\" height=\"%d\"%@>\n", markupWidth(), markupHeight(),
        markupAlignments(horizontallyExpandable_, verticallyExpandable_));
}

Ref<String> UITableViewElement::markup() const
{
    auto markup = MutableString::withString(*scrollViewOpening());
    auto* form = form_.get();
    // The ident names the stored column layout; a table outside any form has none to restore.
    auto ident = form ? markupAttribute("ident", String::format("%@_%d", form->identifier(), identifierValue()).get()) : String::string();
    // The optional attributes follow each other with no blank in the format, so each brings its
    // own. Without an instanceOf name the tag names FormTableView. The plainWebTable and
    // submitAfterChangingSelection flags are not written here.
    markup->appendString(*String::format("<tableView%@%@ id=\"%@\"%@%@%@%@%@%@>\n",
        instanceOf_ ? markupAttribute("instanceOf", instanceOf_.get()) : " instanceOf=\"FormTableView\""_s, ident, markupIdentifier(),
        markupTextIf(allowsMultipleSelection_, " allowsMultipleSelection=\"YES\""), markupTextIf(allowsEmptySelection_, " allowsEmptySelection=\"YES\""),
        markupTextIf(allowsDeletion_, " allowsDeletion=\"YES\""), markupTextIf(confirmDeletion_, " confirmDeletion=\"YES\""),
        markupTextIf(sortOrderingsModifiable_, " sortOrderingsModifiable=\"YES\""), markupTextIf(draggingEnabled_, " draggingEnabled=\"YES\"")));
    // Passing the loop index keeps the ids in the tags equal to what identifierForColumnAtIndex
    // answers for the same columns.
    for (size_t index = 0; index < columns_.size(); ++index)
        markup->appendString(*columns_[index]->markup(*identifierForColumnAtIndex(index)));
    // Closes both the tableView and the scrollView opened at the start.
    markup->appendString(*"</tableView>\n</scrollView>\n"_s);
    return markup;
}
