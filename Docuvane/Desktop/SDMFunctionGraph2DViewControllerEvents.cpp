// The graph window's answers to its controls, its display groups, its window and its plot.
#include "Docuvane/Desktop/SDMFunctionGraph2DKeyValueController.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DView.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DViewController.h"
#include "Facetta/Windows/GSWindow.h"
#include "Docuvane/Desktop/SDMFigureWindows.h"
#include "Docuvane/Documents/SDMFunctionGraphCurves.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"

// Answers the window's controls, display groups, window events and plot, mostly by changing a
// field or record and then redrawing. The stepping actions go through the text fields or the
// selected coefficient row, and changes in the groups derive or encode the coefficients before
// drawing. needsPopulation_ collects changes while the window is in use, and losing key status or
// closing calls populateGraph() if it is set. The first time the window becomes key turns that
// collecting on. Closing also ends the animation and hides the values panel.
void SDMFunctionGraph2DViewController::stepDensity(TextField* field, bool up)
{
    if (!field)
        return;
    const int density = field->intValue();
    // Stepping up adds one without a limit here, so 5 becomes 6. Stepping down may have no result;
    // then the beep sounds and the field keeps its value.
    const std::optional<int> stepped = up ? std::optional<int>(density + 1) : decreasedMarkDensity(density);
    if (!stepped) {
        Application::beep();
        return;
    }
    field->setStringValue(*Number::numberWithInt(*stepped)->description());
    saveGraphPropertiesAndRedraw();
}

void SDMFunctionGraph2DViewController::stepAbscissaRange(int step)
{
    // Both ends must be filled in, since a step is worked out from the pair. With either field
    // empty, neither changes and nothing is drawn.
    if (!fromXField_ || !toXField_ || fromXField_->stringValue()->length() == 0 || toXField_->stringValue()->length() == 0)
        return;
    const SDMAbscissaRange range =
        steppedAbscissaRange({fromXField_->stringValue()->floatValue(), toXField_->stringValue()->floatValue()}, static_cast<SDMAbscissaStep>(step));
    fromXField_->setStringValue(*Number::numberWithFloat(range.from)->description());
    toXField_->setStringValue(*Number::numberWithFloat(range.to)->description());
    drawGraphs();
}

void SDMFunctionGraph2DViewController::zoomXIn() { stepAbscissaRange(static_cast<int>(SDMAbscissaStep::ZoomIn)); }

void SDMFunctionGraph2DViewController::zoomXOut() { stepAbscissaRange(static_cast<int>(SDMAbscissaStep::ZoomOut)); }

void SDMFunctionGraph2DViewController::moveLeft() { stepAbscissaRange(static_cast<int>(SDMAbscissaStep::MoveLeft)); }

void SDMFunctionGraph2DViewController::moveRight() { stepAbscissaRange(static_cast<int>(SDMAbscissaStep::MoveRight)); }

void SDMFunctionGraph2DViewController::saveImage()
{
    // A missing view and a plot that failed to draw both pass null, so savePlotImage() alone deals
    // with having no picture.
    savePlotImage(graphView_ && !graphView_->failure() ? graphView_->dataWithPDFInsideRect(graphView_->bounds()).get() : nullptr);
}

void SDMFunctionGraph2DViewController::showValues()
{
    if (!window_)
        return;
    // Noted before the controller is made, because afterwards the two cases look alike. The
    // observer is added only on the first showing; adding it each time would rebuild the traces
    // several times for one arrival.
    const bool first = !valuesController_;
    if (first) {
        valuesController_ = make<SDMFunctionGraph2DKeyValueController>();
        valuesController_->setGraphDisplayGroup(functionGraphDisplayGroup_.get());
    }
    valuesController_->showBesideWindow(*window_.get());
    // The panel exists to be observed only after it has been shown above. Naming it as the sender
    // keeps out values that arrive in the panel of another graph window.
    if (first && valuesController_->panel())
        NotificationCenter::defaultCenter().addObserver(this, Selector("measuredValuesArrived:"), &SDMFunctionGraph2DKeyValueAddedNotificationName,
            valuesController_->panel());
}

void SDMFunctionGraph2DViewController::measuredValuesArrived(Notification*) { updateTraceArray(); }

void SDMFunctionGraph2DViewController::windowDidMoveOrResize(Notification*)
{
    if (valuesController_ && window_)
        valuesController_->placeBesideWindow(*window_.get());
}

void SDMFunctionGraph2DViewController::stepCoefficient(double step)
{
    OVDisplayGroup* group = coefficientDisplayGroup_.get();
    auto* row = group ? as<MutableDictionary>(group->selectedObject()) : nullptr;
    if (!row)
        return;
    // A row without a number counts as 0, so one step up gives 1 and one step down gives -1.
    auto* value = as<Number>(row->objectForKey("value"));
    row->setObjectForKey(Number::numberWithFloat(static_cast<float>((value ? value->doubleValue() : 0) + step)).get(), "value");
    group->updateDisplayedObjects();
    encodeCoefficientsAndDrawGraph();
}

void SDMFunctionGraph2DViewController::displayGroupDidChangeSelection(Notification* notification)
{
    Object* group = notification ? notification->object().get() : nullptr;
    // The graph group is answered only while a graph is selected; with none, the fields are not
    // loaded anew. A notification without a sender matches neither branch.
    if (group && group == functionGraphDisplayGroup_.get() && graph()) {
        loadGraph();
    } else if (group && group == intermediateDisplayGroup_.get()) {
        setupCoefficientDics();
        populateSelectedFormulaToTextStorageAndRedraw();
        drawGraphsIfAutoIsEnabled();
    }
}

void SDMFunctionGraph2DViewController::subjectChanged(Notification* notification)
{
    Object* group = notification ? notification->object().get() : nullptr;
    // Until the window has been key once, changes are not recorded here, so those reported while
    // the form is being set up do not set the flag.
    if (acceptsSubjectChanged_)
        needsPopulation_ = true;
    // Dropped whichever group reported the change, and before the branches below recompute, so
    // that no carrier made for the former rows is kept.
    formulaCarriers_ = nullptr;
    if (group == intermediateDisplayGroup_.get()) {
        // The coefficient rows have to be renewed first, because the encoding that follows writes
        // them to the record. Drawing happens even when there is no record to encode into.
        setupCoefficientDics();
        if (OVObject* record = graph())
            encodeCoefficients(*record, *coefficientRows_, curveRows(), traces());
        drawGraphs();
    } else if (group == coefficientDisplayGroup_.get()) {
        encodeCoefficientsAndDrawGraph();
    } else if (group == pointTracesDisplayGroup_.get()) {
        encodeCoefficientsAndDrawGraph();
        updateTraceArray();
    }
}

void SDMFunctionGraph2DViewController::objectDeleted(Notification*) { encodeCoefficientsAndDrawGraph(); }

void SDMFunctionGraph2DViewController::windowDidBecomeKey(Notification*)
{
    // The viewer's opener titles the window with the record once it is made.
    retitleWindow();
    populateSelectedFormulaToTextStorageAndRedraw();
    drawGraphsIfAutoIsEnabled();
    // Set after the first drawing and before populateGraph(), so changes reported by the two calls
    // above on the first activation do not count, while those from populateGraph() onwards do.
    acceptsSubjectChanged_ = true;
    populateGraph();
    wasVisibleOnce_ = true;
}

void SDMFunctionGraph2DViewController::windowDidResignKey(Notification*)
{
    if (needsPopulation_)
        populateGraph();
}

void SDMFunctionGraph2DViewController::windowWillClose(Notification*)
{
    // Clearing the flag ends the chain of frames, and cancelling removes the one already queued.
    // Both come before populateGraph(), so no later frame runs for the closed window.
    keepAnimationRunning_ = false;
    cancelPreviousPerformRequestsWithTarget(*this);
    if (needsPopulation_)
        populateGraph();
    GSPanel* values = valuesController_ ? valuesController_->panel() : nullptr;
    // The panel is only taken off the screen. Its controller stays, so showValues() can bring the
    // same panel back.
    if (values)
        values->orderOut(nullptr);
}

void SDMFunctionGraph2DViewController::graphViewDoubleClicked(Notification* notification)
{
    OVObject* record = graph();
    Dictionary* info = notification ? notification->userInfo().get() : nullptr;
    auto* location = info ? as<String>(info->objectForKey("mouseDownLoc")) : nullptr;
    OVEditingContext* context = record ? record->editingContext() : nullptr;
    // Only a plot that was drawn maps its pixels to graph points.
    if (!location || !context || !graphView_ || graphView_->failure())
        return;
    // The click arrives as text in pixels and is converted to graph coordinates. A click at the
    // graph point (2, 0.5) is stored with the key 2 and the value 0.5.
    const Point point = graphView_->pointForPixelPoint(pointFromText(*location));
    auto pair = context->createObjectForEntity(context->entityNamed(*"SDM_FunctionGraph2DKeyValuePair"_s, false).get());
    // The pair enters the editing context before it is linked to the graph, and a refused
    // insertion leaves the graph without a half-made pair.
    if (!pair || !context->insertObject(*pair))
        return;
    record->addObjectToBothSidesOfRelationshipWithKey(pair.get(), *"keyValuePairs"_s);
    pair->takeValueForKey(Number::numberWithFloat(static_cast<float>(point.x)).get(), "key"_s.get());
    pair->takeValueForKey(Number::numberWithFloat(static_cast<float>(point.y)).get(), "value"_s.get());
    pair->takeValueForKey(Number::numberWithInt(1).get(), "manual"_s.get());
    drawGraphs();
}

void SDMFunctionGraph2DViewController::graphViewChangedFromXToX(Notification* notification)
{
    Dictionary* info = notification ? notification->userInfo().get() : nullptr;
    // Each end is handled by itself, so a notification with only "toX" leaves the from-x field
    // alone. Only the fields follow the plot; no drawing is started from here.
    for (auto [key, field] : {std::pair {"fromX", fromXField_.get()}, {"toX", toXField_.get()}}) {
        Object* value = info ? info->objectForKey(key) : nullptr;
        if (value && field)
            field->setStringValue(*value->description());
    }
}

void SDMFunctionGraph2DViewController::tableViewWillDisplayCellForTableColumnObject(TableView* tableView, Cell* cell, TableColumn*, Object* object)
{
    auto* row = as<OVObject>(object);
    auto* textCell = as<TextFieldCell>(cell);
    if (!row || !textCell)
        return;
    Ref<Color> color;
    if (tableView && tableView == tableView_.get()) {
        // Curves take the colour from their formula, whereas traces read it from their own text
        // below.
        color = SDMFormulaCarrier::colorForFormulaIntermediate(*row);
    } else if (tableView && tableView == tracesTableView_.get()) {
        auto* text = as<String>(nilForNull(row->valueForKey(*"colorString"_s)).get());
        color = text && text->length() > 0 ? Color::colorWithString(*text) : nullptr;
        // Stored even when null, so a trace whose colour text was emptied does not keep its
        // earlier colour object.
        row->setIVarObject(color.get(), *"color"_s);
    }
    // Black is set explicitly because one cell can serve many rows and would otherwise carry over
    // the colour of the row drawn before.
    textCell->setTextColor(color ? color.get() : Color::blackColor().get());
}
