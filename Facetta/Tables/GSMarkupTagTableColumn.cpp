/*
 * Builds a table column from the attributes of its tag. The base class makes the column object,
 * then platformObjectInit sets title, widths, formatter and alignment on it, and last swaps in a
 * combo or switch cell if "cellKind" asks for one. The cell kind is recorded during that step, so
 * it is meaningful only after the column was made. One process-wide flag decides whether the
 * computed minimum width also binds the column later.
 */
#include "Facetta/Tables/GSMarkupTagTableColumn.h"

#include "Appterra/Desktop/Interface/NSCellExtension.h"
#include "Facetta/Controls/GSChoiceControls.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"

#include <algorithm>

DEFINE_CLASS(GSMarkupTagTableColumn, GSMarkupTagObject, );

namespace {

// No column is narrower than this, whatever its title.
constexpr double smallestColumnWidth = 12;
// The combo cell lets the person choose, type and complete.
constexpr int comboCellMode = 1;

// Read while a column is being made, so a change affects only columns made after it.
bool constrainColumnWidthFlag = false;

// Measures by sizing a throwaway text field to the title; the field is dropped on return.
double headerTitleWidth(const String& title)
{
    auto field = make<TextField>();
    field->setStringValue(title);
    field->sizeToFit();
    return field->frame().size.width;
}

Ref<Cell> comboDataCell()
{
    auto cell = make<GSComboBoxCell>();
    cell->setStringValue(*String::string());
    cell->setBordered(false);
    cell->setBezeled(false);
    cell->setMode(comboCellMode);
    cell->setDrawsBackground(false);
    return cell;
}

// The title is empty and only the image is shown, so the cell is a bare, centred switch.
Ref<Cell> switchDataCell()
{
    auto cell = make<ButtonCell>();
    cell->setTitle(*String::string());
    cell->setButtonType(SwitchButton);
    cell->setImagePosition(ImageOnly);
    cell->setSelectable(false);
    cell->setAlignment(CenterTextAlignment);
    return cell;
}

} // namespace

GSMarkupTagTableColumn::~GSMarkupTagTableColumn() = default;

const Class* GSMarkupTagTableColumn::defaultPlatformObjectClass() const { return &TableColumn::staticClass(); }

void GSMarkupTagTableColumn::setConstrainColumnWidth(bool constrain) { constrainColumnWidthFlag = constrain; }

bool GSMarkupTagTableColumn::constrainColumnWidth() { return constrainColumnWidthFlag; }

void GSMarkupTagTableColumn::platformObjectInit()
{
    // Must come first: it makes the object that existingPlatformObject() returns. If no class
    // could be made, or the object is no TableColumn, the settings are skipped.
    GSMarkupTagObject::platformObjectInit();
    auto* column = as<TableColumn>(existingPlatformObject());
    if (!column)
        return;
    if (Ref<String> identifier = valueForAttribute("identifier"))
        column->setIdentifier(identifier.get());
    if (valueForAttribute("maxWidth"))
        column->setMaxWidth(intValueForAttribute("maxWidth"));
    // The header cell and applyWidths take the title by reference, so a missing one becomes the
    // empty string.
    Ref<String> title = localizedStringValueForAttribute("title");
    if (!title)
        title = String::string();
    column->headerCell()->setStringValue(*title);
    applyWidths(*column, *title);
    column->setResizable(true);

    Cell& dataCell = *column->dataCell();
    // If both formats are given, "dateFormat" wins and "numberFormat" is ignored.
    if (Ref<String> dateFormat = valueForAttribute("dateFormat"))
        setFormatterForKind(dataCell, 2, dateFormat.get());
    else if (Ref<String> numberFormat = valueForAttribute("numberFormat"))
        setFormatterForKind(dataCell, 1, numberFormat.get());
    // Presence is tested apart from the value, because a missing attribute would also read as 0.
    // Without it the data cell keeps its own alignment, while the header is set to left.
    const bool aligned = valueForAttribute("alignment") != nullptr;
    if (aligned)
        dataCell.setAlignment(intValueForAttribute("alignment"));
    column->headerCell()->setAlignment(aligned ? intValueForAttribute("alignment") : LeftTextAlignment);

    applyDataCell(*column);
    column->setEditable(boolValueForAttribute("editable") == GSMarkupFlag::Yes);
}

// Without "width", "minWidth" and the constrain flag have no effect. With a title 80 wide,
// minWidth 50 and width 60, the minimum stays 80 and the column becomes 80 wide; with minWidth 100
// it becomes 100.
void GSMarkupTagTableColumn::applyWidths(TableColumn& column, const String& title)
{
    if (!valueForAttribute("width"))
        return;
    double minimum = std::max(headerTitleWidth(title), smallestColumnWidth);
    if (valueForAttribute("minWidth"))
        minimum = std::max(minimum, doubleValueForAttribute("minWidth"));
    if (constrainColumnWidthFlag)
        column.setMinWidth(minimum);
    column.setWidth(std::max(minimum, doubleValueForAttribute("width")));
}

void GSMarkupTagTableColumn::applyDataCell(TableColumn& column)
{
    const int kind = intValueForAttribute("cellKind");
    Ref<Cell> cell;
    if (kind == static_cast<int>(GSTableColumnCellKind::Combo))
        cell = comboDataCell();
    else if (kind == static_cast<int>(GSTableColumnCellKind::Switch))
        cell = switchDataCell();
    // Kind 0, a missing attribute and unknown numbers all end here, leaving the column's own cell
    // and the Text kind in place.
    if (!cell)
        return;
    // GSMarkupTagTableColumnConnector picks its association by this value, so it changes only
    // together with the cell.
    cellKind_ = static_cast<GSTableColumnCellKind>(kind);
    column.setDataCell(cell.get());
    displayObjects_.push_back(std::move(cell));
}
