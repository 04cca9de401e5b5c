/*
 * Keeps the controls of a graph window, the selected graph record and the plot view in step. At
 * wake-up the record's texts fill the fields; from then on an edit is written back as text and,
 * with automatic drawing on, drawn again. A drawing evaluates the constants first, configures the
 * view from the controls, displays it and then either schedules the next animation frame or stores
 * the picture as PDF. The curves' carriers are cached between drawings, so code that changes
 * curves must drop them. Outlets may be missing, and the helpers treat a missing control as empty
 * or off.
 */
#include "Docuvane/Desktop/SDMFunctionGraph2DViewController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Desktop/SDMFigureWindows.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DKeyValueController.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DView.h"
#include "Docuvane/Documents/SDMFunctionGraph2DCarrier.h"
#include "Docuvane/Documents/SDMFunctionGraphCurves.h"
#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/Control.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"

#include <cmath>

// Gives the keySetter entries below a plain function per outlet: the template arguments fix the
// control's class and the member, so each entry is its own instance and no setter is written by
// hand.
struct SDMFunctionGraph2DViewControllerOutlets {
    using C = SDMFunctionGraph2DViewController;
    template <class Kind, auto Outlet>
    static void set(C& controller, Object* object)
    {
        setPanelOutlet<C, Kind, Outlet>(controller, object);
    }
};

namespace {

using Outlets = SDMFunctionGraph2DViewControllerOutlets;
using Controller = SDMFunctionGraph2DViewController;

// Used twice: as the delay between two frames, and as the time step when the step fields do not
// form a number. It equals what the default step texts "1" and "-1" give, 1E-1.
constexpr double AnimationPeriod = 0.1;
// Fills the density fields at wake-up and stands in for a missing field when drawing. The view
// starts with the same value.
constexpr int DefaultMarkDensity = 4;

// One shared array that lives as long as the program, so curveRows() and traces() can return a
// reference even without a display group.
const Array& emptyArray()
{
    static const Ref<Array> empty = Array::array();
    return *empty;
}

bool isEmpty(const TextField* field) { return !field || field->stringValue()->length() == 0; }

// A missing button counts as off, and so does a state other than 1.
bool isOn(const Button* button) { return button && button->state() == 1; }

// Keeps "nothing entered" apart from 0: a missing or empty field and a value that is not finite
// all give nullopt, so callers choose their own default or pass on that there is no bound.
std::optional<float> fieldFloat(const TextField* field)
{
    if (isEmpty(field))
        return std::nullopt;
    const float value = field->stringValue()->floatValue();
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

void setFieldNumber(TextField* field, double value)
{
    if (field)
        field->setStringValue(*Number::numberWithDouble(value)->description());
}

void setSwitch(Button* button, bool on)
{
    if (button)
        button->setState(on ? 1 : 0);
}

// An empty label is handed on as nil, both to the record and to the view, instead of as an empty
// string.
Ref<String> textOrNil(const TextField* field) { return isEmpty(field) ? nullptr : field->stringValue(); }

// The decimal value of "%@E%@", or nil.
std::optional<double> decimalOf(const String& mantissa, const String& exponent)
{
    // Joining the two texts leaves the power of ten to the decimal parser: "5" and "-2" become
    // "5E-2", which is 0.05. Text that does not parse yields not-a-number and so nullopt.
    auto number = DecimalNumber::decimalNumberWithString(*String::format("%@E%@", &mantissa, &exponent));
    return number->isNotANumber() ? std::nullopt : std::optional<double>(number->doubleValue());
}

} // namespace

// The names registered here are what the Selector texts further down and the form's outlets are
// matched with at run time. A renamed method needs its text changed here and at each Selector use,
// since the compiler does not compare them.
DEFINE_CLASS(SDMFunctionGraph2DViewController, Object, c.adopts<GSMarkupMadeObject>(); c.adopts<FBFormOwner>(); c.adopts<TextViewDelegate>();
             c.adopts<TableCellManagerProtocol>(); c.adopts<FormTableViewDragAndDropHandler>();
             c.method("populateSelectedFormulaToTextStorageAndRedraw", &Controller::populateSelectedFormulaToTextStorageAndRedraw);
             c.method("leftFormula:", &Controller::leftFormula);
             c.method("droppedFormulaWithObjectID:", &Controller::droppedFormulaWithObjectID);
             c.method("setIdentifierClassesWithIdentifierDic:", &Controller::setIdentifierClassesWithIdentifierDic);
             c.method("saveGraphPropertiesAndRedraw", &Controller::saveGraphPropertiesAndRedraw);
             c.method("controlTextDidEndEditing:", &Controller::controlTextDidEndEditing);
             c.method("autoSwitchClicked", &Controller::autoSwitchClicked);
             c.method("decreaseXDensity", &Controller::decreaseXDensity);
             c.method("increaseXDensity", &Controller::increaseXDensity);
             c.method("decreaseYDensity", &Controller::decreaseYDensity);
             c.method("increaseYDensity", &Controller::increaseYDensity);
             c.method("animate", &Controller::animate);
             c.method("increaseCoefficient", &Controller::increaseCoefficient);
             c.method("decreaseCoefficient", &Controller::decreaseCoefficient);
             c.method("drawGraphs", &Controller::drawGraphs);
             c.method("zoomXIn", &Controller::zoomXIn);
             c.method("zoomXOut", &Controller::zoomXOut);
             c.method("moveLeft", &Controller::moveLeft);
             c.method("moveRight", &Controller::moveRight);
             c.method("saveImage", &Controller::saveImage);
             c.method("showValues", &Controller::showValues);
             c.method("drawGraphsWithImprintedCoefficient:", &Controller::drawGraphsWithImprintedCoefficient);
             c.method("displayGroupDidChangeSelection:", &Controller::displayGroupDidChangeSelection);
             c.method("subjectChanged:", &Controller::subjectChanged);
             c.method("objectDeleted:", &Controller::objectDeleted);
             c.method("windowDidBecomeKey:", &Controller::windowDidBecomeKey);
             c.method("windowDidResignKey:", &Controller::windowDidResignKey);
             c.method("windowWillClose:", &Controller::windowWillClose);
             c.method("windowDidMoveOrResize:", &Controller::windowDidMoveOrResize);
             c.method("measuredValuesArrived:", &Controller::measuredValuesArrived);
             c.method("graphViewDoubleClicked:", &Controller::graphViewDoubleClicked);
             c.method("graphViewChangedFromXToX:", &Controller::graphViewChangedFromXToX);
             c.keySetter("setGraphView:", &Outlets::set<SDMFunctionGraph2DView, &Controller::graphView_>);
             c.keySetter("setDocumentView:", &Outlets::set<SDMDocumentScrollView, &Controller::documentView_>);
             c.keySetter("setIntermediateDisplayGroup:", &Outlets::set<OVDisplayGroup, &Controller::intermediateDisplayGroup_>);
             c.keySetter("setCoefficientDisplayGroup:", &Outlets::set<OVDisplayGroup, &Controller::coefficientDisplayGroup_>);
             c.keySetter("setFunctionGraphDisplayGroup:", &Outlets::set<OVDisplayGroup, &Controller::functionGraphDisplayGroup_>);
             c.keySetter("setPointTracesDisplayGroup:", &Outlets::set<OVDisplayGroup, &Controller::pointTracesDisplayGroup_>);
             c.keySetter("setAbzisseIdentField:", &Outlets::set<TextField, &Controller::abzisseIdentField_>);
             c.keySetter("setFromXField:", &Outlets::set<TextField, &Controller::fromXField_>);
             c.keySetter("setToXField:", &Outlets::set<TextField, &Controller::toXField_>);
             c.keySetter("setOrdinateIdentField:", &Outlets::set<TextField, &Controller::ordinateIdentField_>);
             c.keySetter("setFromYField:", &Outlets::set<TextField, &Controller::fromYField_>);
             c.keySetter("setToYField:", &Outlets::set<TextField, &Controller::toYField_>);
             c.keySetter("setExponentField:", &Outlets::set<TextField, &Controller::exponentField_>);
             c.keySetter("setXmarkDensityField:", &Outlets::set<TextField, &Controller::xmarkDensityField_>);
             c.keySetter("setYmarkDensityField:", &Outlets::set<TextField, &Controller::ymarkDensityField_>);
             c.keySetter("setTimestepField:", &Outlets::set<TextField, &Controller::timestepField_>);
             c.keySetter("setTimestepExponentField:", &Outlets::set<TextField, &Controller::timestepExponentField_>);
             c.keySetter("setTimeField:", &Outlets::set<TextField, &Controller::timeField_>);
             c.keySetter("setOrdinateAutoSwitch:", &Outlets::set<Button, &Controller::ordinateAutoSwitch_>);
             c.keySetter("setXScaleSwitch:", &Outlets::set<Button, &Controller::xScaleSwitch_>);
             c.keySetter("setYScaleSwitch:", &Outlets::set<Button, &Controller::yScaleSwitch_>);
             c.keySetter("setPiSwitch:", &Outlets::set<Button, &Controller::piSwitch_>);
             c.keySetter("setFineSwitch:", &Outlets::set<Button, &Controller::fineSwitch_>);
             c.keySetter("setConnectDotsSwitch:", &Outlets::set<Button, &Controller::connectDotsSwitch_>);
             c.keySetter("setAutoDrawSwitch:", &Outlets::set<Button, &Controller::autoDrawSwitch_>);
             c.keySetter("setAnimateButton:", &Outlets::set<Button, &Controller::animateButton_>);
             c.keySetter("setTableView:", &Outlets::set<TableView, &Controller::tableView_>);
             c.keySetter("setTracesTableView:", &Outlets::set<TableView, &Controller::tracesTableView_>););

// The row array exists from the start and is refilled in place later, so it can be dereferenced
// without a test.
SDMFunctionGraph2DViewController::SDMFunctionGraph2DViewController()
    : editor_(*this)
    , coefficientRows_(MutableArray::array())
{
}

// A delayed frame or a notification must not arrive at a destroyed object. Both steps repeat those
// of shutdown(), for a controller that goes away without it.
SDMFunctionGraph2DViewController::~SDMFunctionGraph2DViewController()
{
    cancelPreviousPerformRequestsWithTarget(*this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Listens to this one group. The test matters because a null sender would subscribe to the
// notification from every sender, as is done for leftFormula: below.
void SDMFunctionGraph2DViewController::observe(OVDisplayGroup* group, const char* selector, const String& name)
{
    if (group)
        NotificationCenter::defaultCenter().addObserver(this, Selector(selector), &name, group);
}

// Needs the outlets to be set. Observers come first, then default values for the controls, and
// loading the record last, so that stored settings replace the defaults and the first drawing sees
// them.
void SDMFunctionGraph2DViewController::awakeFromSleep()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (OVDisplayGroup* group : {functionGraphDisplayGroup_.get(), pointTracesDisplayGroup_.get(), intermediateDisplayGroup_.get()})
        observe(group, "displayGroupDidChangeSelection:", OVDisplayGroupSelectionDidChangeNotification);
    // The coefficient group is heard for changed values and deletions but not for selection; the
    // graph group is heard for selection alone.
    for (OVDisplayGroup* group : {intermediateDisplayGroup_.get(), pointTracesDisplayGroup_.get(), coefficientDisplayGroup_.get()})
        observe(group, "subjectChanged:", OVDisplayGroupSubjectChangedNotification);
    observe(coefficientDisplayGroup_.get(), "objectDeleted:", OVDisplayGroupObjectDeletedNotification);
    if (graphView_) {
        center.addObserver(this, Selector("graphViewDoubleClicked:"), &SDMFunctionGraph2DMapViewDoubleClickedNotificationName, graphView_.get());
        center.addObserver(this, Selector("graphViewChangedFromXToX:"), &SDMFunctionGraph2DMapViewChangedFromXToXNotificationName, graphView_.get());
        // The window is reached through the plot view, so this has to come before the window
        // notifications are registered.
        window_ = graphView_->window();
    }
    center.addObserver(this, Selector("leftFormula:"), &SDMLeftFormulaNotification, nullptr);
    if (window_) {
        center.addObserver(this, Selector("windowDidBecomeKey:"), &WindowDidBecomeKeyNotification, window_.get());
        center.addObserver(this, Selector("windowDidResignKey:"), &WindowDidResignKeyNotification, window_.get());
        center.addObserver(this, Selector("windowWillClose:"), &WindowWillCloseNotification, window_.get());
        center.addObserver(this, Selector("windowDidMoveOrResize:"), &WindowDidMoveNotification, window_.get());
        center.addObserver(this, Selector("windowDidMoveOrResize:"), &WindowDidResizeNotification, window_.get());
    }
    // Dragging needs the form's own table class, while cells are managed through the association
    // that acts as the table's delegate. A table that lacks either goes without that part.
    for (TableView* table : {tableView_.get(), tracesTableView_.get()}) {
        if (auto* formTable = as<FormTableView>(table))
            formTable->setDragAndDropHandler(this);
        if (auto* association = table ? as<FBTableViewAssociation>(table->delegate()) : nullptr)
            association->setTableCellManager(this);
    }
    if (animateButton_)
        animateButton_->setButtonType(PushOnPushOffButton);
    // Automatic drawing is not among the settings loadGraph reads, so it starts switched on. The
    // scale and pi switches are starting values that a stored graph may replace.
    setSwitch(autoDrawSwitch_.get(), true);
    setSwitch(xScaleSwitch_.get(), true);
    setSwitch(yScaleSwitch_.get(), true);
    setSwitch(piSwitch_.get(), false);
    for (TextField* field : {fromXField_.get(), toXField_.get(), exponentField_.get(), fromYField_.get(), toYField_.get(), abzisseIdentField_.get(),
             ordinateIdentField_.get()}) {
        if (!field)
            continue;
        field->setTarget(this);
        field->setAction(Selector("saveGraphPropertiesAndRedraw"));
    }
    // Blank is a meaningful state here: a drawing replaces a blank abscissa end by -1 or 1, and a
    // blank ordinate end means that there is no fixed bound.
    for (TextField* field : {fromXField_.get(), toXField_.get(), fromYField_.get(), toYField_.get()})
        if (field)
            field->setStringValue(*""_s);
    // Heard through the notification: each field keeps the delegate its form gave it.
    for (TextField* field : {fromYField_.get(), toYField_.get(), abzisseIdentField_.get(), ordinateIdentField_.get()})
        if (field)
            center.addObserver(this, Selector("controlTextDidEndEditing:"), &ControlTextDidEndEditingNotification, field);
    // The formula editor works in the editing context of the curve rows; without a group or data
    // source it is attached with none.
    OVDataSource* curveSource = intermediateDisplayGroup_ ? intermediateDisplayGroup_->dataSource() : nullptr;
    editor_.attach(documentView_.get(), curveSource ? curveSource->editingContext() : nullptr);
    // The switch is set before it is applied, because applying reads its state. Being on, it
    // disables the ordinate fields and leaves them blank.
    setSwitch(ordinateAutoSwitch_.get(), true);
    applyOrdinateAutoSwitch();
    setFieldNumber(xmarkDensityField_.get(), DefaultMarkDensity);
    setFieldNumber(ymarkDensityField_.get(), DefaultMarkDensity);
    if (graph())
        loadGraph();
}

// The flag falls before the pending frame is cancelled, and the observers go before the formula is
// left, so notifications caused by leaving it no longer arrive here. The values window is shut
// down before its reference is dropped.
void SDMFunctionGraph2DViewController::shutdown()
{
    keepAnimationRunning_ = false;
    cancelPreviousPerformRequestsWithTarget(*this);
    NotificationCenter::defaultCenter().removeObserver(this);
    editor_.leaveFormula();
    formulaCarriers_ = nullptr;
    if (valuesController_)
        valuesController_->shutdown();
    valuesController_ = nullptr;
}

// The editor takes the dictionary first, since the coefficient rows are then built from the
// dictionary the editor returns.
void SDMFunctionGraph2DViewController::setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic)
{
    editor_.setIdentifierClassesWithIdentifierDic(identifierDic);
    setupCoefficientDics();
}

// Null without a display group, without a selection or when the selected object is of another
// class; callers test for it before using the record.
OVObject* SDMFunctionGraph2DViewController::graph() const
{
    return functionGraphDisplayGroup_ ? as<OVObject>(functionGraphDisplayGroup_->selectedObject()) : nullptr;
}

const Array& SDMFunctionGraph2DViewController::curveRows() const
{
    return intermediateDisplayGroup_ ? intermediateDisplayGroup_->displayedObjects() : emptyArray();
}

const Array& SDMFunctionGraph2DViewController::traces() const
{
    return pointTracesDisplayGroup_ ? pointTracesDisplayGroup_->displayedObjects() : emptyArray();
}

const Array& SDMFunctionGraph2DViewController::coefficientRows() const { return *coefficientRows_; }

// Requires a selected graph: the record is used without a test. A missing label blanks its field,
// whereas without coefficient, interval or property text the controls concerned keep what they
// show.
void SDMFunctionGraph2DViewController::loadGraph()
{
    OVObject* record = graph();
    // The null object and values that are no string both come out as nullptr, so one test covers
    // them.
    auto textOf = [&](const char* key) { return as<String>(nilForNull(record->valueForKey(*String::withUTF8(key))).get()); };
    if (abzisseIdentField_)
        abzisseIdentField_->setStringValue(textOf("abzisseLabel") ? *textOf("abzisseLabel") : *""_s);
    if (ordinateIdentField_)
        ordinateIdentField_->setStringValue(textOf("ordinateLabel") ? *textOf("ordinateLabel") : *""_s);
    // The cached carriers belong to the curves shown before; the next drawing builds new ones.
    formulaCarriers_ = nullptr;
    if (String* list = textOf("coefficientList")) {
        readCoefficientList(*list, *coefficientRows_);
        if (coefficientDisplayGroup_)
            coefficientDisplayGroup_->setObjectArray(coefficientRows_.get());
    }
    if (String* interval = textOf("intervalString")) {
        SDMGraphInterval settings;
        readIntervalString(*interval, settings);
        // A bound missing from the stored text blanks its field, which fieldFloat later reads as
        // no bound again.
        auto show = [](TextField* field, const std::optional<float>& value) {
            if (field)
                field->setStringValue(value ? *Number::numberWithFloat(*value)->description() : *""_s);
        };
        show(fromXField_.get(), settings.fromX);
        show(toXField_.get(), settings.toX);
        show(fromYField_.get(), settings.fromY);
        show(toYField_.get(), settings.toY);
        if (exponentField_)
            exponentField_->setStringValue(*Number::numberWithInt(settings.exponent.value_or(0))->description());
        setSwitch(piSwitch_.get(), settings.pi);
        setSwitch(fineSwitch_.get(), settings.fine);
        setSwitch(connectDotsSwitch_.get(), settings.connect);
    }
    if (String* properties = textOf("propString")) {
        const SDMGraphProperties read = readPropString(*properties);
        setSwitch(ordinateAutoSwitch_.get(), read.ordinateAuto);
        setSwitch(xScaleSwitch_.get(), read.xScale);
        setSwitch(yScaleSwitch_.get(), read.yScale);
        // Has to follow both the switch and the ordinate fields. Applied earlier, it could find
        // the fields still blank and put -1 and 1 into them.
        applyOrdinateAutoSwitch();
        // A density missing from the text shows as 0, which the drawing raises to 1.
        setFieldNumber(xmarkDensityField_.get(), read.xmarkDensity.value_or(0));
        setFieldNumber(ymarkDensityField_.get(), read.ymarkDensity.value_or(0));
    }
    // Comes after the fields are filled because it ends in a drawing that reads them.
    updateTraceArray();
    retitleWindow();
}

void SDMFunctionGraph2DViewController::retitleWindow()
{
    titleFigureWindow(window_.get(), graph(), "Function Graph");
}

// Automatic mode disables the ordinate fields but keeps their contents, so switching it off brings
// the old range back. The defaults -1 and 1 are entered when both fields are blank; with a blank
// start and an end of 5 nothing is filled in, and the start follows the values.
void SDMFunctionGraph2DViewController::applyOrdinateAutoSwitch()
{
    const bool automatic = isOn(ordinateAutoSwitch_.get());
    for (TextField* field : {fromYField_.get(), toYField_.get()})
        if (field)
            field->setEnabled(!automatic);
    if (!automatic && isEmpty(fromYField_.get()) && isEmpty(toYField_.get())) {
        setFieldNumber(fromYField_.get(), -1);
        setFieldNumber(toYField_.get(), 1);
    }
}

void SDMFunctionGraph2DViewController::autoSwitchClicked()
{
    // Applied before saving because it may enter -1 and 1, which then belong to the stored
    // interval.
    applyOrdinateAutoSwitch();
    saveGraphPropertiesAndRedraw();
}

// Turns the controls into the record's two setting texts and two labels, then redraws. Without a
// selected graph nothing is stored or drawn.
void SDMFunctionGraph2DViewController::saveGraphPropertiesAndRedraw()
{
    if (!functionGraphDisplayGroup_ || !graph())
        return;
    SDMGraphInterval interval;
    interval.fromX = fieldFloat(fromXField_.get());
    interval.toX = fieldFloat(toXField_.get());
    interval.fromY = fieldFloat(fromYField_.get());
    interval.toY = fieldFloat(toYField_.get());
    interval.exponent = exponentField_ ? exponentField_->intValue() : 0;
    interval.pi = isOn(piSwitch_.get());
    interval.fine = isOn(fineSwitch_.get());
    interval.connect = isOn(connectDotsSwitch_.get());
    SDMGraphProperties properties;
    properties.xScale = isOn(xScaleSwitch_.get());
    properties.yScale = isOn(yScaleSwitch_.get());
    properties.ordinateAuto = isOn(ordinateAutoSwitch_.get());
    // An empty density field stays unset instead of being stored as a number.
    if (!isEmpty(xmarkDensityField_.get()))
        properties.xmarkDensity = xmarkDensityField_->intValue();
    if (!isEmpty(ymarkDensityField_.get()))
        properties.ymarkDensity = ymarkDensityField_->intValue();
    OVDisplayGroup& group = *functionGraphDisplayGroup_.get();
    group.setSelectedObjectValue(intervalStringWithSettings(interval).get(), *"intervalString"_s);
    group.setSelectedObjectValue(propStringWithProperties(properties).get(), *"propString"_s);
    group.setSelectedObjectValue(textOrNil(abzisseIdentField_.get()).get(), *"abzisseLabel"_s);
    group.setSelectedObjectValue(textOrNil(ordinateIdentField_.get()).get(), *"ordinateLabel"_s);
    drawGraphsIfAutoIsEnabled();
    // Raised after the drawing above, so that drawing does not make a picture on account of this
    // change. A later one that ends outside an animation does.
    needsPopulation_ = true;
}

void SDMFunctionGraph2DViewController::controlTextDidEndEditing(Notification*) { saveGraphPropertiesAndRedraw(); }

// Brings the coefficient rows in line with the present curves and drops the carriers made from the
// earlier ones. The last argument, false, asks for the same carriers that a drawing evaluates as
// constants.
void SDMFunctionGraph2DViewController::setupCoefficientDics()
{
    formulaCarriers_ = nullptr;
    updateCoefficientRows(*coefficientRows_, *formulaCarriersOfCurveRows(curveRows(), editor_.identifierDic(), false));
    if (coefficientDisplayGroup_)
        coefficientDisplayGroup_->setObjectArray(coefficientRows_.get());
}

// Stores coefficients, curves and traces in the record before the title and the drawing are
// renewed; without a record the last two still happen.
void SDMFunctionGraph2DViewController::encodeCoefficientsAndDrawGraph()
{
    if (OVObject* record = graph())
        encodeCoefficients(*record, *coefficientRows_, curveRows(), traces());
    retitleWindow();
    drawGraphsIfAutoIsEnabled();
}

// The switch holds back redraws that follow an edit. updateTraceArray calls drawGraphs directly
// and so draws regardless of it.
void SDMFunctionGraph2DViewController::drawGraphsIfAutoIsEnabled()
{
    if (isOn(autoDrawSwitch_.get()))
        drawGraphs();
}

// Draws one frame. A null name means a plain drawing; otherwise the coefficient of that name takes
// animationArgument_ as its value, and the method schedules itself again while the animation runs.
void SDMFunctionGraph2DViewController::drawGraphsWithImprintedCoefficient(String* animatedName)
{
    SDMFunctionGraph2DView* view = graphView_.get();
    if (!view)
        return;
    const bool animating = animatedName != nullptr;
    Ref<MutableDictionary> values = coefficientValues(*coefficientRows_, animatedName, animationArgument_);
    Ref<MutableArray> constants = formulaCarriersOfCurveRows(curveRows(), editor_.identifierDic(), false);
    // The constants are worked out with the coefficients before the view receives the values. If
    // that fails, the view keeps its present plot and no further frame is scheduled.
    if (!evaluateConstants(*constants, *values, animating))
        return;
    // Built once and reused, so the frames of an animation do not build the carriers anew. Whoever
    // changes the curves sets the member to null.
    if (!formulaCarriers_)
        formulaCarriers_ = formulaCarriersOfCurveRows(curveRows(), editor_.identifierDic(), true);
    // The lower limit is applied while the number is still signed: -3 becomes 1, whereas
    // converting it directly to a 32-bit unsigned would give 4294967293.
    view->setXDensity(static_cast<unsigned>(std::max(1, xmarkDensityField_ ? xmarkDensityField_->intValue() : DefaultMarkDensity)),
        static_cast<unsigned>(std::max(1, ymarkDensityField_ ? ymarkDensityField_->intValue() : DefaultMarkDensity)));
    view->setFormulaCarriers(formulaCarriers_.get(), values.get());
    view->setFactorDic(displayFactors(curveRows(), traces()).get());

    // Blank ends are filled in visibly, so the user sees the range that is drawn. The fallbacks in
    // the setFromX call cover a missing field or a number that is not finite.
    const bool fromEmpty = isEmpty(fromXField_.get());
    const bool toEmpty = isEmpty(toXField_.get());
    if (fromEmpty)
        setFieldNumber(fromXField_.get(), -1);
    if (toEmpty)
        setFieldNumber(toXField_.get(), 1);
    view->setFromX(fieldFloat(fromXField_.get()).value_or(-1), fieldFloat(toXField_.get()).value_or(1), exponentField_ ? exponentField_->intValue() : 0);
    const bool automatic = isOn(ordinateAutoSwitch_.get());
    // In automatic mode the bounds are nil even if the disabled fields still hold numbers, so the
    // view takes the range from the values.
    auto bound = [&](TextField* field) { return automatic || !fieldFloat(field) ? nullptr : Number::numberWithFloat(*fieldFloat(field)); };
    view->setFromY(bound(fromYField_.get()).get(), bound(toYField_.get()).get());
    view->setAbsizzeIdent(textOrNil(abzisseIdentField_.get()).get(), textOrNil(ordinateIdentField_.get()).get());
    view->setXScale(isOn(xScaleSwitch_.get()), isOn(yScaleSwitch_.get()), isOn(piSwitch_.get()));
    view->setFine(isOn(fineSwitch_.get()));
    view->setConnectDots(isOn(connectDotsSwitch_.get()));

    // Draws at once instead of marking the view for later, so the failure flag read next belongs
    // to this very drawing.
    view->display();
    if (view->failure())
        keepAnimationRunning_ = false;
    if (animating && keepAnimationRunning_) {
        // The first frame has computed axes, marks and numbers; the following frames keep them and
        // redraw the curves. With a time step of 0.1 the frames use 0, 0.1, 0.2 and so on.
        view->setSuppressCoordinateSystemCalculation(true);
        animationArgument_ += timeStep_;
        setFieldNumber(timeField_.get(), animationArgument_);
        // Each frame schedules just the next one and returns to the run loop, which lets a click
        // on the button be handled in between. A loop here would block the window.
        performSelector(*this, Selector("drawGraphsWithImprintedCoefficient:"), animatedName, AnimationPeriod);
        return;
    }
    // Reached by plain drawings and by the last frame of an animation: the axes are computed again
    // from the next drawing on.
    view->setSuppressCoordinateSystemCalculation(false);
    // Lies behind the animation's return, so running frames do not each render and store a PDF.
    if (needsPopulation_)
        populateGraph();
}

void SDMFunctionGraph2DViewController::animate()
{
    // Stopping does not cancel the frame already scheduled. That frame finds the flag down, draws
    // once more, lifts the suppression of the axes and, because a picture is now wanted, stores
    // it.
    if (!isOn(animateButton_.get())) {
        keepAnimationRunning_ = false;
        needsPopulation_ = true;
        return;
    }
    if (isEmpty(timestepField_.get()))
        setFieldNumber(timestepField_.get(), 1);
    if (isEmpty(timestepExponentField_.get()))
        setFieldNumber(timestepExponentField_.get(), -1);
    const Ref<String> step = timestepField_ ? timestepField_->stringValue() : "1"_s;
    const Ref<String> exponent = timestepExponentField_ ? timestepExponentField_->stringValue() : "-1"_s;
    // The default fields give "1E-1", a step of 0.1; fields that do not form a number give the
    // same.
    timeStep_ = decimalOf(*step, *exponent).value_or(AnimationPeriod);
    keepAnimationRunning_ = true;
    needsPopulation_ = false;
    animationArgument_ = 0;
    // The first frame must compute the coordinate system for the present range, since later frames
    // reuse it.
    if (graphView_)
        graphView_->setSuppressCoordinateSystemCalculation(false);
    // The animated coefficient is the one named t. Its first frame is drawn right here with 0, the
    // later ones by the run loop.
    drawGraphsWithImprintedCoefficient("t"_s.get());
}

// Combines the abscissa data kept in the graph record with the rows of the trace group, hands the
// result to the view and draws. Without a record or view neither happens.
void SDMFunctionGraph2DViewController::updateTraceArray()
{
    OVObject* record = graph();
    if (!record || !graphView_)
        return;
    auto* abscissas = as<Data>(nilForNull(record->valueForKey(*"absciassaValues"_s)).get());
    graphView_->setTraceArray(traceDictionaries(abscissas, traces()).get());
    drawGraphs();
}

// Renders the view as PDF into the record and announces it. The early returns leave
// needsPopulation_ as it is, so a picture still wanted is tried again by a later drawing.
void SDMFunctionGraph2DViewController::populateGraph()
{
    OVObject* record = graph();
    if (!wasVisibleOnce_ || !record || !graphView_)
        return;
    // Rendering runs the view's drawing once more, so the failure flag tested next describes this
    // PDF.
    Ref<Data> pdf = graphView_->dataWithPDFInsideRect(graphView_->bounds());
    // A plot that drew nothing is no picture: the attachment keeps showing that the graph has none.
    if (graphView_->failure())
        return;
    auto* stored = as<Data>(nilForNull(record->valueForKey(*"imageData"_s)).get());
    // The graphics layer writes a drawing the same bytes each time: an unchanged graph leaves the record as it is.
    if (pdf && !(stored && stored->isEqualToData(*pdf)))
        record->takeValueForKey(pdf.get(), "imageData"_s.get());
    // Posted even if the bytes are unchanged and the record was left alone; without a PDF it goes
    // out with no dictionary.
    NotificationCenter::defaultCenter().postNotificationName(SDMFunctionGraphPDFModifiedNotification, record,
        pdf ? Dictionary::withEntries({{"data"_s, Ref<Object>(pdf)}}).get() : nullptr);
    // Lowered last, once the picture has been handled, so the next plain drawing does not render
    // it again.
    needsPopulation_ = false;
}
