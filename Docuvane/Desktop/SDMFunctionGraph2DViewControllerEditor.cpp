// The graph window's formula editor: the selected curve's formula in the window's own text, the
// formulas left there, and formula records dropped on it.
#include "Docuvane/Desktop/SDMFunctionGraph2DViewController.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

// Links the window's formula editor to the curve rows, leaving the text handling to editor_.
// Selecting a curve shows its formula, leaving that formula derives the coefficients again and
// redraws, and dropping a formula record appends a curve row for it. The first character gets an
// empty attribute dictionary.
Ref<Dictionary> SDMFunctionGraph2DViewController::attributesForFirstCharacter() { return Dictionary::dictionary(); }

void SDMFunctionGraph2DViewController::populateSelectedFormulaToTextStorageAndRedraw()
{
    // Without a display group the editor is handed null, the same as for a group with nothing
    // selected.
    editor_.showFormulaOfRow(intermediateDisplayGroup_ ? intermediateDisplayGroup_->selectedObject() : nullptr);
}

void SDMFunctionGraph2DViewController::leftFormula(Notification* notification)
{
    // Formulas left somewhere other than in this editor are ignored, so they cause no redraw here.
    if (!editor_.leftHere(notification))
        return;
    // The coefficients must be derived from the edited formula before they are encoded and drawn,
    // or the plot would use the former set.
    setupCoefficientDics();
    encodeCoefficientsAndDrawGraph();
}

void SDMFunctionGraph2DViewController::textStorageWillReplaceCharacters(Notification& notification) { editor_.storageWillReplaceCharacters(notification); }

void SDMFunctionGraph2DViewController::textViewDoubleClickedOnCellAtIndex(SDMDocumentTextView&, SDMTextAttachment&, size_t) { setupCoefficientDics(); }

void SDMFunctionGraph2DViewController::droppedFormulaWithObjectID(Object* identifier)
{
    OVDisplayGroup* group = intermediateDisplayGroup_.get();
    OVDataSource* source = group ? group->dataSource() : nullptr;
    OVEditingContext* context = source ? source->editingContext() : nullptr;
    Ref<OVObject> formula = SDMEmbeddedFormulaEditor::droppedFormula(identifier, context);
    if (!formula)
        return;
    // Rows are compared by the identity of their formula record, so dropping the same record twice
    // leaves one row, while two records with equal text each get their own.
    for (const Ref<Object>& each : curveRows())
        if (SDMEmbeddedFormulaEditor::formulaOfRow(each.get()) == formula.get())
            return;
    Ref<OVObject> row = source->createObject();
    if (!row || !context->insertObject(*row))
        return;
    Ref<SDMFormulaCarrier> carrier = editor_.carrierOfFormula(*formula);
    row->takeValueForKey(formula.get(), "formula"_s.get());
    row->takeValueForKey(carrier ? carrier->assignmentIdentifier().get() : nullptr, "label"_s.get());
    // A formula with a mapping part is marked for drawing at once; any other gets its row with
    // "draw" left null.
    row->takeValueForKey(carrier && carrier->hasMappingPart() ? Number::numberWithInt(1).get() : nullptr, "draw"_s.get());
    // The row joins the group last, when its formula, label and draw mark are already set.
    group->insertObject(row.get());
}
