/*
 * Binds columns of check boxes or radio buttons to values of a selected object. In both classes
 * establishConnection makes the association the matrix's target, a click writes the state of the
 * cells to the bound aspects, and subjectChanged sets the cells from the stored value. The check
 * boxes share one number as bits, while the radio buttons use the tag or the title of the chosen
 * cell.
 */
#include "Appterra/Desktop/Associations/FBMatrixAssociations.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Windows/Window.h"

// The name registered here must stay the same as the Selector given to the matrix in
// establishConnection; the same holds for "selectionChanged" below.
DEFINE_CLASS(FBSwitchMatrixAssociation, FBAssociation,
    c.method("matrixClicked", &FBSwitchMatrixAssociation::matrixClicked););
DEFINE_CLASS(FBRadioMatrixAssociation, FBAssociation,
    c.method("selectionChanged", &FBRadioMatrixAssociation::selectionChanged););

namespace {

// A switch matrix holds at most 31 boxes in its signed 32-bit value.
constexpr long maximumSwitchTag = 30;

void endEditingInWindowOf(Matrix& matrix)
{
    if (Window* window = matrix.window())
        window->makeFirstResponder(nullptr);
}

} // namespace

const Array& FBSwitchMatrixAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"value"});
    return *list;
}

void FBSwitchMatrixAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (auto* matrix = as<Matrix>(displayObject())) {
        matrix->setTarget(this);
        matrix->setAction(Selector("matrixClicked"));
    }
}

void FBSwitchMatrixAssociation::breakConnection()
{
    keepAliveUntilEndOfEvent();
    if (auto* matrix = as<Matrix>(displayObject())) {
        matrix->setTarget(nullptr);
        for (long tag = 0; tag < matrix->numberOfRows(); ++tag) {
            if (Cell* box = matrix->cellWithTag(static_cast<int>(tag))) {
                // Leaves the boxes off and clickable, since subjectChanged may have disabled them
                // for want of a selection.
                box->setState(0);
                box->setEnabled(true);
            }
        }
        matrix->setNeedsDisplay(true);
    }
    FBAssociation::breakConnection();
}

void FBSwitchMatrixAssociation::subjectChanged()
{
    auto* matrix = as<Matrix>(displayObject());
    if (!matrix)
        return;
    Ref<Object> value = valueForAspect("value"_key);
    auto* number = as<Number>(value.get());
    // The value 5 is binary 101 and turns on the boxes with tags 0 and 2. A missing value or one
    // that is no number turns all of them off.
    const uint32_t bits = number ? static_cast<uint32_t>(number->intValue()) : 0;
    const bool selected = selectedObjectForAspect("value"_key) != nullptr;
    for (long tag = 0; tag < matrix->numberOfRows(); ++tag) {
        Cell* box = matrix->cellWithTag(static_cast<int>(tag));
        if (!box)
            continue;
        // The tag is compared with the limit before the shift, because shifting a 32-bit value by
        // 32 or more is undefined. Boxes with higher tags show as off.
        box->setState(tag <= maximumSwitchTag && (bits & (1u << tag)) ? 1 : 0);
        box->setEnabled(selected);
    }
    matrix->setNeedsDisplay(true);
}

void FBSwitchMatrixAssociation::matrixClicked()
{
    auto* matrix = as<Matrix>(displayObject());
    if (!matrix)
        return;
    uint32_t bits = 0;
    for (long tag = 0; tag < matrix->numberOfRows() && tag <= maximumSwitchTag; ++tag) {
        Cell* box = matrix->cellWithTag(static_cast<int>(tag));
        if (box && box->state() > 0)
            bits |= 1u << tag;
    }
    // The highest bit used is 30, so the conversion to int cannot turn negative. Boxes 0 and 2 on
    // store 5.
    setValueForAspect(bits > 0 ? Number::numberWithInt(static_cast<int>(bits)).get() : nullptr, "value"_key);
}

const Array& FBRadioMatrixAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"selectedTag", "selectedTitle"});
    return *list;
}

void FBRadioMatrixAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (auto* matrix = as<Matrix>(displayObject())) {
        matrix->setTarget(this);
        matrix->setAction(Selector("selectionChanged"));
    }
}

void FBRadioMatrixAssociation::breakConnection()
{
    keepAliveUntilEndOfEvent();
    if (auto* matrix = as<Matrix>(displayObject())) {
        matrix->setTarget(nullptr);
        for (long row = 0; row < matrix->numberOfRows(); ++row)
            if (Cell* cell = matrix->cellAtRowColumn(row, 0))
                cell->setEnabled(true);
        matrix->deselectAllCells();
    }
    FBAssociation::breakConnection();
}

void FBRadioMatrixAssociation::subjectChanged()
{
    auto* matrix = as<Matrix>(displayObject());
    if (!matrix)
        return;
    // The group of the tag decides whether the buttons are enabled; the group of the title counts
    // only when no tag is bound.
    OVDisplayGroup* displayGroup = displayGroupForAspect("selectedTag"_key);
    if (!displayGroup)
        displayGroup = displayGroupForAspect("selectedTitle"_key);
    const bool selected = displayGroup && displayGroup->selectedObject();
    matrix->setEnabled(selected);
    for (long row = 0; row < matrix->numberOfRows(); ++row)
        if (Cell* cell = matrix->cellAtRowColumn(row, 0))
            cell->setEnabled(selected);

    // A tag takes precedence: when there is one, the title is not looked at.
    if (auto tag = valueForAspect("selectedTag"_key)) {
        auto* number = as<Number>(tag.get());
        matrix->setMode(RadioModeMatrix);
        matrix->selectCellWithTag(number ? number->intValue() : -1);
        return;
    }
    auto title = valueForAspect("selectedTitle"_key);
    auto* titleText = as<String>(title.get());
    if (!title) {
        // Radio mode stands for one button being on, so it is left before all cells are
        // deselected. It comes back when a tag or a matching title is shown, or when a button is
        // clicked.
        matrix->setMode(TrackModeMatrix);
        matrix->deselectAllCells();
        return;
    }
    // The loop does not stop at a match, so of two rows with equal titles the later one ends up
    // selected.
    for (long row = 0; row < matrix->numberOfRows(); ++row) {
        Cell* cell = matrix->cellAtRowColumn(row, 0);
        if (cell && titleText && cell->title()->isEqualToString(titleText)) {
            matrix->setMode(RadioModeMatrix);
            matrix->selectCellAtRowColumn(row, 0);
        }
    }
}

void FBRadioMatrixAssociation::selectionChanged()
{
    auto* matrix = as<Matrix>(displayObject());
    if (!matrix)
        return;
    // Ending an open edit first lets a bound text field write its value back before the radio
    // values are stored.
    endEditingInWindowOf(*matrix);
    // The clicked cell is held across both writes: storing the tag may refresh the matrix and
    // change its selection, and the title must still come from the same cell.
    Ref<Cell> chosen(matrix->selectedCell());
    setValueForAspect(chosen ? Number::numberWithInt(chosen->tag()).get() : nullptr, "selectedTag"_key);
    setValueForAspect(chosen ? chosen->title().get() : nullptr, "selectedTitle"_key);
    matrix->setMode(RadioModeMatrix);
}
