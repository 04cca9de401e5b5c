// The simulation window's formula editor and formula table: the selected row's formula in the
// window's own text, formula records dropped on the editor or the table, colours dropped on a
// row, factors changed elsewhere, the window's title and the picture saved to a file.
#include "Docuvane/Desktop/SDMDifferentialSimulationController.h"
#include "Docuvane/Desktop/SDMDifferentialSimulationView.h"
#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Docuvane/Desktop/SDMFigureWindows.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Appterra/Desktop/Interface/NSColorExtension.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"

namespace {

// The mask with which the table's validation answers an acceptable drop: 15 has the four lowest
// bits set, while a refusal is 0.
constexpr unsigned EveryOperation = 15;

// Null when the row has no label, holds the database's null or holds something other than a
// string, so callers test the result before comparing it.
String* labelOfRow(OVObject& row) { return as<String>(nilForNull(row.valueForKey(*"label"_s)).get()); }

// Null when the set has no array under the key; callers treat that as a set without rows.
Ref<Array> formulaRowsOfSet(OVObject& set) { return Ref<Array>(as<Array>(nilForNull(set.valueForKey(*"differentialsimulationset_formulas"_s)).get())); }

} // namespace

Ref<Dictionary> SDMDifferentialSimulationController::attributesForFirstCharacter() { return Dictionary::dictionary(); }

void SDMDifferentialSimulationController::populateSelectedFormulaToTextStorageAndRedraw()
{
    // Without a selected row, or once the display group is gone, the editor is handed null instead
    // of a row.
    editor_.showFormulaOfRow(intermediateDisplayGroup_ ? intermediateDisplayGroup_->selectedObject() : nullptr);
}

void SDMDifferentialSimulationController::leftFormula(Notification* notification)
{
    if (editor_.leftHere(notification))
        rowsChanged();
}

// The full update after a formula was edited or a row added: the coefficient and start-value rows
// are derived first, so that the coefficients encoded next are the current ones. Changes of colour
// or factor alone call buildColorAndFactorDic directly and leave the derived rows as they are.
void SDMDifferentialSimulationController::rowsChanged()
{
    setupStartValueAndCoefficientDics();
    encodeCoefficients();
    buildColorAndFactorDic();
}

void SDMDifferentialSimulationController::textStorageWillReplaceCharacters(Notification& notification) { editor_.storageWillReplaceCharacters(notification); }

void SDMDifferentialSimulationController::droppedFormulaWithObjectID(Object* identifier)
{
    OVDisplayGroup* rowGroup = intermediateDisplayGroup_.get();
    OVDataSource* source = rowGroup ? rowGroup->dataSource() : nullptr;
    OVEditingContext* context = source ? source->editingContext() : nullptr;
    Ref<OVObject> formula = SDMEmbeddedFormulaEditor::droppedFormula(identifier, context);
    if (!formula)
        return;
    Ref<OVObject> set(setsDisplayGroup_ ? as<OVObject>(setsDisplayGroup_->selectedObject()) : nullptr);
    // The set is made only after the dropped identifier has led to a formula, so a useless drop
    // leaves no empty set behind.
    if (!set)
        set = createSet();
    if (!set)
        return;
    // The comparison is by record identity, not by text: two formula records with the same wording
    // count as different and both get a row, while a second drop of the same record changes
    // nothing.
    if (Ref<Array> rows = formulaRowsOfSet(*set))
        for (const Ref<Object>& each : *rows)
            if (SDMEmbeddedFormulaEditor::formulaOfRow(each.get()) == formula.get())
                return;
    // The row takes the entity of the table's data source and enters the editing context before it
    // gets values or is linked to the set; if the insertion fails, the set gains no row.
    Ref<OVObject> row = context->createObjectForEntity(source->entity());
    if (!row || !context->insertObject(*row))
        return;
    Ref<SDMFormulaCarrier> carrier = editor_.carrierOfFormula(*formula);
    row->takeValueForKey(formula.get(), "formula"_s.get());
    row->takeValueForKey(Number::numberWithInt(1).get(), "draw"_s.get());
    // The label is what setColorForLabel and factorChanged match rows by. A formula without a
    // carrier leaves it null, and both then pass the row over.
    row->takeValueForKey(carrier ? carrier->assignmentIdentifier().get() : nullptr, "label"_s.get());
    set->addObjectToBothSidesOfRelationshipWithKey(row.get(), *"differentialsimulationset_formulas"_s);
    // This matters when the set was created above or the selection differs from it; a set already
    // selected is not selected again.
    if (setsDisplayGroup_ && setsDisplayGroup_->selectedObject() != set.get())
        setsDisplayGroup_->selectObject(set.get());
    // The rows are fetched anew because the array read for the duplicate test dates from before
    // the link. The group must hold the new row before it can be selected below.
    if (formulaRowsOfSet(*set))
        rowGroup->setObjectArray(formulaRowsOfSet(*set).get());
    rowGroup->selectObject(row.get());
    rowsChanged();
}

// Gathers the rows into a new array, set by set, so callers can change row values while walking it
// without iterating a set's own array.
Ref<MutableArray> SDMDifferentialSimulationController::rowsOfShownSets() const
{
    auto rows = MutableArray::array();
    for (const Ref<Object>& each : sets())
        if (auto* set = as<OVObject>(each.get()))
            if (Ref<Array> setRows = formulaRowsOfSet(*set))
                rows->addObjectsFromArray(*setRows);
    return rows;
}

// Changes the records only; the caller rebuilds the colour dictionary and redraws. Labels must
// match exactly, so with a row labelled "k" in each of three sets, a colour for "k" reaches all
// three, and rows without a label none.
void SDMDifferentialSimulationController::setColorForLabel(Color* color, String* label)
{
    if (!color || !label)
        return;
    Ref<String> text = stringRepresentation(*color);
    const Ref<MutableArray> rows = rowsOfShownSets();
    for (const Ref<Object>& each : *rows) {
        auto* row = as<OVObject>(each.get());
        String* rowLabel = row ? labelOfRow(*row) : nullptr;
        if (!rowLabel || !rowLabel->isEqualToString(label))
            continue;
        row->takeValueForKey(text.get(), "colorString"_s.get());
        if (OVObject* formula = SDMEmbeddedFormulaEditor::formulaOfRow(row))
            formula->setIVarObject(color, *"color"_s);
    }
}

void SDMDifferentialSimulationController::factorChanged(Notification* notification)
{
    Dictionary* info = notification ? notification->userInfo().get() : nullptr;
    auto* label = info ? as<String>(info->objectForKey("label")) : nullptr;
    Object* factor = info ? info->objectForKey("factor") : nullptr;
    if (!label)
        return;
    // For example, with factor 2 and two rows of the label holding 2 and 3, only the second is
    // written.
    const Ref<MutableArray> rows = rowsOfShownSets();
    for (const Ref<Object>& each : *rows) {
        auto* row = as<OVObject>(each.get());
        String* rowLabel = row ? labelOfRow(*row) : nullptr;
        // Rows holding the factor already are left alone: the notification would come round again.
        if (rowLabel && rowLabel->isEqualToString(label) && !(factor && factor->isEqual(nilForNull(row->valueForKey(*"factor"_s)).get())))
            row->takeValueForKey(factor, "factor"_s.get());
    }
    // Runs once after the loop rather than per row, and also when no row needed the new factor.
    buildColorAndFactorDic();
}

void SDMDifferentialSimulationController::tableViewWillDisplayCellForTableColumnObject(TableView*, Cell* cell, TableColumn*, Object* object)
{
    auto* row = as<OVObject>(object);
    auto* textCell = as<TextFieldCell>(cell);
    if (!row || !textCell)
        return;
    Ref<Color> color = SDMFormulaCarrier::colorForFormulaIntermediate(*row);
    // Black is set explicitly because a table column reuses one cell for its rows: without it, a
    // row lacking a colour would show in that of the row drawn before.
    textCell->setTextColor(color ? color.get() : Color::blackColor().get());
}

Ref<Array> SDMDifferentialSimulationController::acceptedPboardTypesInTableView(FormTableView* tableView)
{
    if (!tableView || tableView != tableView_.get())
        return nullptr;
    return Array::withObjects({String::withUTF8(PasteboardType::Color), String::withUTF8(SDMFormulaPboardType)});
}

unsigned SDMDifferentialSimulationController::tableViewValidateDropProposedRowProposedDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation)
{
    // Validation asks the acceptance test itself, so the feedback during the drag cannot differ
    // from the decision at the drop. It thereby also updates the remembered row and drag source.
    return tableViewAcceptDropRowDropOperation(tableView, info, row, operation) ? EveryOperation : 0u;
}

bool SDMDifferentialSimulationController::tableViewAcceptDropRowDropOperation(TableView* tableView, DraggingInfo* info, long row, int)
{
    // Both values are kept before any test because the concluding call receives neither the row
    // nor the dragging info. A drag from another process has no dragging source here.
    dropTargetIndex_ = row;
    dropFromThisProcess_ = info && info->draggingSource() != nullptr;
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    if (!tableView || tableView != tableView_.get() || !pasteboard)
        return false;
    // A formula is taken anywhere on the table, a colour only on a row.
    if (dropFromThisProcess_ && pasteboard->availableTypeFromArray(*Array::withObjects({String::withUTF8(SDMFormulaPboardType)})))
        return true;
    // With three rows shown, 0 to 2 pass, while -1 and 3, the place below the last row, are
    // refused.
    return row >= 0 && static_cast<size_t>(row) < shownRows().count();
}

void SDMDifferentialSimulationController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type)
{
    if (!pasteboard || !type || !tableView || tableView != tableView_.get() || !pasteboard->availableTypeFromArray(*Array::withObjects({Ref<String>(type)})))
        return;
    if (type->isEqualToASCII(SDMFormulaPboardType)) {
        // Object identities name records of this process's database only.
        if (dropFromThisProcess_)
            droppedFormulaWithObjectID(pasteboard->stringForType(*type).get());
        return;
    }
    const size_t index = static_cast<size_t>(dropTargetIndex_);
    // The row is checked again, as the index was stored by an earlier call and the shown rows may
    // have changed since. The sign is tested before the converted index is used, since -1 would
    // become a huge unsigned number.
    auto* row = dropTargetIndex_ >= 0 && index < shownRows().count() ? as<OVObject>(shownRows().objectAtIndex(index)) : nullptr;
    Ref<Color> color = pasteboard->colorForColorType();
    if (!row || !color)
        return;
    // The dropped-on row only supplies the label; if it has none, no row is coloured.
    setColorForLabel(color.get(), labelOfRow(*row));
    buildColorAndFactorDic();
    drawGraph();
    // Repainting sends the rows through the cell display method again, which is where their text
    // takes its colour.
    tableView->setNeedsDisplay(true);
}

void SDMDifferentialSimulationController::saveImage()
{
    SDMDifferentialSimulationView* view = simulationView_.get();
    // A missing view is treated like a run without records: null goes to the saving function.
    // Otherwise the picture covers the view's whole bounds, not just the part scrolled into sight.
    savePlotImage(view && runState_->resultCount() > 0 ? view->dataWithPDFInsideRect(view->bounds()).get() : nullptr);
}

void SDMDifferentialSimulationController::retitleWindow()
{
    titleFigureWindow(window_.get(), simulation(), "Simulation");
}
