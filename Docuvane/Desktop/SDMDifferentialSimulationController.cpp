/*
 * Runs a differential simulation from its window and shows, pages through and stores the result.
 * The selected simulation record fills the fields; the formulas of the displayed sets yield
 * coefficient and start value rows, which are written back to the record as text. simulate() packs
 * fields, rows and sets into a job and starts it on a new run state, whose reports come back here
 * and redraw the current time window. Drawing, paging and storing share runState_ and
 * windowStart_. The outlets must be connected before awakeFromSleep(), and a run state must be
 * detached before it is given up.
 */
#include "Docuvane/Desktop/SDMDifferentialSimulationController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Docuvane/Desktop/SDMDifferentialSimulationView.h"
#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Documents/SDMDifferentialSimulationCarrier.h"
#include "Docuvane/Documents/SDMDifferentialSimulationSettings.h"
#include "Docuvane/Documents/SDMFunctionGraphCurves.h"
#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/NumberText.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"

#include <cmath>

// Key setters through which a form connects the outlets of both controllers. The member to set and
// the kind expected are template arguments of set, so a further outlet needs a line in the class
// definition but no function of its own.
struct SDMDifferentialSimulationControllerOutlets {
    using C = SDMDifferentialSimulationController;
    template <class Kind, auto Outlet>
    static void set(C& controller, Object* object)
    {
        setPanelOutlet<C, Kind, Outlet>(controller, object);
    }
    static void setSetDisplayGroup(SDMDifferentialSimulationSetsController& controller, Object* object)
    {
        // An object of another kind is stored as null, and createSet() then finds no group to
        // insert into.
        controller.setDisplayGroup_ = as<OVDisplayGroup>(object);
    }
};

namespace {

using SimulationOutlets = SDMDifferentialSimulationControllerOutlets;
using SimulationController = SDMDifferentialSimulationController;

// The least mark density that loadSimulation() puts into the density fields.
constexpr int LeastMarkDensity = 4;
// Filled in by simulate() when the steps field is empty.
constexpr const char* DefaultNumberOfSteps = "500";

const Array& noRows()
{
    // One lasting instance, because sets() and shownRows() return references that must stay valid
    // after the call.
    static const Ref<Array> empty = Array::array();
    return *empty;
}

// A missing field counts as empty, so a false result also promises that the pointer can be used.
// drawGraph() and saveGraphPropertiesAndRedraw() rely on this when they read the text.
bool fieldIsEmpty(const TextField* field) { return !field || field->stringValue()->length() == 0; }

bool switchIsOn(const Button* button) { return button && button->state() == 1; }

void turnSwitch(Button* button, bool on)
{
    if (button)
        button->setState(on ? 1 : 0);
}

// A null text clears the field, so a label absent from a record does not leave that of the record
// shown before.
void showText(TextField* field, const String* text)
{
    if (field)
        field->setStringValue(text ? *text : *String::string());
}

// Gives nothing for a missing or empty field and for a value that is infinite or not a number.
// Zero and negative numbers pass.
std::optional<float> floatOfField(const TextField* field)
{
    if (fieldIsEmpty(field))
        return std::nullopt;
    const float value = field->stringValue()->floatValue();
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

// A missing field reads as 0; where the number becomes a density for the view, the callers raise
// it to 1.
int integerOfField(const TextField* field) { return field ? field->intValue() : 0; }

// A stored Null and a value that is not a String both come back as null, so callers have one case
// to test.
String* storedText(OVObject& record, const char* key) { return as<String>(nilForNull(record.valueForKey(*String::withUTF8(key))).get()); }

// Null when the set has no array of formula rows, which differs from an empty array; both callers
// test for it.
Ref<Array> rowsOfSet(OVObject& set)
{
    return Ref<Array>(as<Array>(nilForNull(set.valueForKey(*"differentialsimulationset_formulas"_s)).get()));
}

// A new set of the group's data source named after the sets shown, inserted into the group.
Ref<OVObject> newSetInGroup(OVDisplayGroup* group, const Number* duration)
{
    OVDataSource* source = group ? group->dataSource() : nullptr;
    Ref<OVObject> set = source ? source->createObject() : nullptr;
    if (!set)
        return nullptr;
    // The number is the count of displayed sets plus one: with two sets shown the new one is
    // called Set3. The values are set before the insertion, so those who hear of the new record
    // find it already named.
    set->takeValueForKey(String::format("Set%d", static_cast<int>(group->displayedObjects().count()) + 1).get(), "name"_s.get());
    if (duration)
        set->takeValueForKey(const_cast<Number*>(duration), "duration"_s.get());
    // A set that the group refuses is reported as null, like one that could not be created.
    return group->insertObject(set.get()) ? set : nullptr;
}

} // namespace

// The method names registered here are the strings that awakeFromSleep() passes as selectors to
// the notification center and the fields, so renaming one means changing both places. createSet
// goes through a lambda that drops the returned record, because an action has no use for it.
DEFINE_CLASS(SDMDifferentialSimulationController, Object, c.adopts<GSMarkupMadeObject>(); c.adopts<FBFormOwner>(); c.adopts<TextViewDelegate>();
             c.adopts<TableCellManagerProtocol>(); c.adopts<FormTableViewDragAndDropHandler>();
             c.method("populateSelectedFormulaToTextStorageAndRedraw", &SimulationController::populateSelectedFormulaToTextStorageAndRedraw);
             c.method("leftFormula:", &SimulationController::leftFormula);
             c.method("droppedFormulaWithObjectID:", &SimulationController::droppedFormulaWithObjectID);
             c.method("factorChanged:", &SimulationController::factorChanged);
             c.method("saveImage", &SimulationController::saveImage);
             c.method("setIdentifierClassesWithIdentifierDic:", &SimulationController::setIdentifierClassesWithIdentifierDic);
             c.method("simulate", &SimulationController::simulate);
             c.method("createSet", +[](SimulationController& controller) { controller.createSet(); });
             c.method("increaseCoefficient", &SimulationController::increaseCoefficient);
             c.method("decreaseCoefficient", &SimulationController::decreaseCoefficient);
             c.method("increaseXDensity", &SimulationController::increaseXDensity);
             c.method("decreaseXDensity", &SimulationController::decreaseXDensity);
             c.method("increaseYDensity", &SimulationController::increaseYDensity);
             c.method("decreaseYDensity", &SimulationController::decreaseYDensity);
             c.method("moveLeft", &SimulationController::moveLeft);
             c.method("moveRight", &SimulationController::moveRight);
             c.method("saveGraphPropertiesAndRedraw", &SimulationController::saveGraphPropertiesAndRedraw);
             c.method("drawGraph", &SimulationController::drawGraph);
             c.method("redrawWithRedeterminedSmallestAndGreatest", &SimulationController::redrawWithRedeterminedSmallestAndGreatest);
             c.method("displayGroupDidChangeSelection:", &SimulationController::displayGroupDidChangeSelection);
             c.method("subjectChanged:", &SimulationController::subjectChanged);
             c.method("objectDeleted:", &SimulationController::objectDeleted);
             c.method("windowDidBecomeKey:", &SimulationController::windowDidBecomeKey);
             c.method("windowDidResignKey:", &SimulationController::windowDidResignKey);
             c.method("windowWillClose:", &SimulationController::windowWillClose);
             c.keySetter("setSimulationView:", &SimulationOutlets::set<SDMDifferentialSimulationView, &SimulationController::simulationView_>);
             c.keySetter("setDocumentView:", &SimulationOutlets::set<SDMDocumentScrollView, &SimulationController::documentView_>);
             c.keySetter("setTableView:", &SimulationOutlets::set<TableView, &SimulationController::tableView_>);
             c.keySetter("setSimulationDisplayGroup:", &SimulationOutlets::set<OVDisplayGroup, &SimulationController::simulationDisplayGroup_>);
             c.keySetter("setSetsDisplayGroup:", &SimulationOutlets::set<OVDisplayGroup, &SimulationController::setsDisplayGroup_>);
             c.keySetter("setIntermediateDisplayGroup:", &SimulationOutlets::set<OVDisplayGroup, &SimulationController::intermediateDisplayGroup_>);
             c.keySetter("setCoefficientDisplayGroup:", &SimulationOutlets::set<OVDisplayGroup, &SimulationController::coefficientDisplayGroup_>);
             c.keySetter("setStartValueDisplayGroup:", &SimulationOutlets::set<OVDisplayGroup, &SimulationController::startValueDisplayGroup_>);
             c.keySetter("setSimulateButton:", &SimulationOutlets::set<Button, &SimulationController::simulateButton_>);
             c.keySetter("setAbzisseIdentField:", &SimulationOutlets::set<TextField, &SimulationController::abzisseIdentField_>);
             c.keySetter("setOrdinateIdentField:", &SimulationOutlets::set<TextField, &SimulationController::ordinateIdentField_>);
             c.keySetter("setTimeField:", &SimulationOutlets::set<TextField, &SimulationController::timeField_>);
             c.keySetter("setWidthField:", &SimulationOutlets::set<TextField, &SimulationController::widthField_>);
             c.keySetter("setNumberOfStepsField:", &SimulationOutlets::set<TextField, &SimulationController::numberOfStepsField_>);
             c.keySetter("setCountField:", &SimulationOutlets::set<TextField, &SimulationController::countField_>);
             c.keySetter("setExponentField:", &SimulationOutlets::set<TextField, &SimulationController::exponentField_>);
             c.keySetter("setExcerptField:", &SimulationOutlets::set<TextField, &SimulationController::excerptField_>);
             c.keySetter("setXmarkDensityField:", &SimulationOutlets::set<TextField, &SimulationController::xmarkDensityField_>);
             c.keySetter("setYmarkDensityField:", &SimulationOutlets::set<TextField, &SimulationController::ymarkDensityField_>);
             c.keySetter("setOrdinateAutoSwitch:", &SimulationOutlets::set<Button, &SimulationController::ordinateAutoSwitch_>);
             c.keySetter("setXScaleSwitch:", &SimulationOutlets::set<Button, &SimulationController::xScaleSwitch_>);
             c.keySetter("setYScaleSwitch:", &SimulationOutlets::set<Button, &SimulationController::yScaleSwitch_>);
             c.keySetter("setContinuousSwitch:", &SimulationOutlets::set<Button, &SimulationController::continuousSwitch_>););

DEFINE_CLASS(SDMDifferentialSimulationSetsController, Object, c.adopts<GSMarkupMadeObject>();
             c.method("createSet", +[](SDMDifferentialSimulationSetsController& controller) { controller.createSet(); });
             c.keySetter("setSetDisplayGroup:", &SimulationOutlets::setSetDisplayGroup););

// No duration is passed, unlike in the simulation window, so the new set keeps what its data
// source gave it.
Ref<OVObject> SDMDifferentialSimulationSetsController::createSet() { return newSetInGroup(setDisplayGroup_.get(), nullptr); }

// An idle run state is made at once, so that drawing and change handling can ask runState_ for
// results before the first simulation without testing for null.
SDMDifferentialSimulationController::SDMDifferentialSimulationController()
    : editor_(*this)
    , coefficientRows_(MutableArray::array())
    , startValueRows_(MutableArray::array())
    , runState_(make<SDMDifferentialSimulationRunState>())
{
    runState_->setObserver(this);
}

// The computation is handed the run state too and may hold it longer than this object lives, so
// the state has to let go of its observer first. The notification center likewise must not keep a
// destroyed one.
SDMDifferentialSimulationController::~SDMDifferentialSimulationController()
{
    detachRun();
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SDMDifferentialSimulationController::observe(OVDisplayGroup* group, const char* selector, const String& name)
{
    // A missing group is skipped: with null as the object the registration would hear the
    // notification from whichever group posts it.
    if (group)
        NotificationCenter::defaultCenter().addObserver(this, Selector(selector), &name, group);
}

// Registers observers and targets first and loads the current record last, so a selection made
// before this call, for which no notification will arrive, is still shown.
void SDMDifferentialSimulationController::awakeFromSleep()
{
    for (OVDisplayGroup* group : {simulationDisplayGroup_.get(), setsDisplayGroup_.get(), intermediateDisplayGroup_.get()})
        observe(group, "displayGroupDidChangeSelection:", OVDisplayGroupSelectionDidChangeNotification);
    for (OVDisplayGroup* group : {intermediateDisplayGroup_.get(), coefficientDisplayGroup_.get(), startValueDisplayGroup_.get()})
        observe(group, "subjectChanged:", OVDisplayGroupSubjectChangedNotification);
    for (OVDisplayGroup* group : {coefficientDisplayGroup_.get(), startValueDisplayGroup_.get()})
        observe(group, "objectDeleted:", OVDisplayGroupObjectDeletedNotification);
    // The window has to be known before the observers below are added; without it neither losing
    // key status nor closing would store the picture.
    if (simulationView_)
        window_ = simulationView_->window();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // With a null object this is heard whoever posts it, unlike the group notifications above.
    center.addObserver(this, Selector("leftFormula:"), &SDMLeftFormulaNotification, nullptr);
    if (window_) {
        center.addObserver(this, Selector("windowDidBecomeKey:"), &WindowDidBecomeKeyNotification, window_.get());
        center.addObserver(this, Selector("windowDidResignKey:"), &WindowDidResignKeyNotification, window_.get());
        center.addObserver(this, Selector("windowWillClose:"), &WindowWillCloseNotification, window_.get());
    }
    // The button keeps its state between clicks, and simulate() reads that state to tell a start
    // from a stop.
    if (simulateButton_)
        simulateButton_->setButtonType(PushOnPushOffButton);
    turnSwitch(xScaleSwitch_.get(), true);
    turnSwitch(yScaleSwitch_.get(), true);
    showText(widthField_.get(), nullptr);
    // Committing one of these fields stores the graph properties together. The density fields are
    // not in the list; stepDensity() saves after changing them.
    for (TextField* field : {widthField_.get(), numberOfStepsField_.get(), countField_.get(), exponentField_.get(), abzisseIdentField_.get(),
             ordinateIdentField_.get()}) {
        if (!field)
            continue;
        field->setTarget(this);
        field->setAction(Selector("saveGraphPropertiesAndRedraw"));
    }
    if (auto* formTable = as<FormTableView>(tableView_.get()))
        formTable->setDragAndDropHandler(this);
    if (auto* association = tableView_ ? as<FBTableViewAssociation>(tableView_->delegate()) : nullptr)
        association->setTableCellManager(this);
    // The editor gets the editing context of the formula rows' data source, so that it works on
    // the same records as the table.
    OVDataSource* rowSource = intermediateDisplayGroup_ ? intermediateDisplayGroup_->dataSource() : nullptr;
    editor_.attach(documentView_.get(), rowSource ? rowSource->editingContext() : nullptr);
    turnSwitch(ordinateAutoSwitch_.get(), true);
    if (simulation())
        loadSimulation();
}

// Stops listening before the edited formula is left, so notifications posted while the editor
// leaves it no longer reach this controller.
void SDMDifferentialSimulationController::shutdown()
{
    detachRun();
    NotificationCenter::defaultCenter().removeObserver(this);
    editor_.leaveFormula();
}

// Cuts the link from the run state back to this controller, so that a run still going sends its
// reports nowhere. The state itself stays in runState_ and its results can still be read.
void SDMDifferentialSimulationController::detachRun()
{
    if (runState_)
        runState_->detach();
}

// The editor must have the dictionary before the rows are rebuilt, because formulaCarriers() reads
// it back from the editor.
void SDMDifferentialSimulationController::setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic)
{
    editor_.setIdentifierClassesWithIdentifierDic(identifierDic);
    setupStartValueAndCoefficientDics();
    buildColorAndFactorDic();
}

// Null when the group is missing or has no record selected; the methods that store into the record
// then do nothing.
OVObject* SDMDifferentialSimulationController::simulation() const
{
    return simulationDisplayGroup_ ? as<OVObject>(simulationDisplayGroup_->selectedObject()) : nullptr;
}

const Array& SDMDifferentialSimulationController::sets() const { return setsDisplayGroup_ ? setsDisplayGroup_->displayedObjects() : noRows(); }

const Array& SDMDifferentialSimulationController::shownRows() const
{
    return intermediateDisplayGroup_ ? intermediateDisplayGroup_->displayedObjects() : noRows();
}

const Array& SDMDifferentialSimulationController::coefficientRows() const { return *coefficientRows_; }

const Array& SDMDifferentialSimulationController::startValueRows() const { return *startValueRows_; }

// The name passed along tells the two kinds of rows apart: coefficient here, variable for the
// start values. The start value rows pass the same name when their list is read and written.
Ref<Dictionary> SDMDifferentialSimulationController::coefficientDic() const { return simulationValues(*coefficientRows_, "coefficient"); }

Ref<Dictionary> SDMDifferentialSimulationController::startValueDic() const { return simulationValues(*startValueRows_, "variable"); }

// Joins the formulas of the displayed sets, in their order, into one flat list from which the
// coefficients and variables are found. simulate() collects its carriers set by set instead,
// because each set can have its own duration.
Ref<MutableArray> SDMDifferentialSimulationController::formulaCarriers() const
{
    auto carriers = MutableArray::array();
    for (const Ref<Object>& each : sets())
        if (auto* set = as<OVObject>(each.get()))
            if (Ref<Array> rows = rowsOfSet(*set))
                carriers->addObjectsFromArray(*formulaCarriersOfSimulationRows(*rows, editor_.identifierDic()));
    return carriers;
}

// Needs a selected simulation, which both callers check first.
void SDMDifferentialSimulationController::loadSimulation()
{
    OVObject& record = *simulation();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The registration for the record loaded before is dropped, whichever record that was.
    // Otherwise factor changes of a simulation no longer shown would still arrive here, and
    // loading the same one again would register twice.
    center.removeObserver(this, &SDMFormulaIntermediateFactorChangedNotification, nullptr);
    center.addObserver(this, Selector("factorChanged:"), &SDMFormulaIntermediateFactorChangedNotification, &record);
    showText(abzisseIdentField_.get(), storedText(record, "abzisseLabel"));
    showText(ordinateIdentField_.get(), storedText(record, "ordinateLabel"));
    if (String* list = storedText(record, "coefficientList")) {
        readCoefficientList(*list, *coefficientRows_);
        if (coefficientDisplayGroup_)
            coefficientDisplayGroup_->setObjectArray(coefficientRows_.get());
    }
    if (String* list = storedText(record, "variableList")) {
        readCoefficientList(*list, *startValueRows_, "variable");
        if (startValueDisplayGroup_)
            startValueDisplayGroup_->setObjectArray(startValueRows_.get());
    }
    // The interval text holds width, steps, exponent and count together, as
    // saveGraphPropertiesAndRedraw() writes them. A part read as null clears its field.
    if (String* interval = storedText(record, "intervalString")) {
        const SDMSimulationInterval read = readSimulationIntervalString(*interval);
        showText(widthField_.get(), read.width.get());
        showText(numberOfStepsField_.get(), read.numberOfSteps.get());
        showText(exponentField_.get(), read.exponent.get());
        showText(countField_.get(), read.count.get());
    }
    const SDMGraphProperties properties = readPropString(storedText(record, "propString") ? *storedText(record, "propString") : *"{}"_s);
    // A stored density of 2 and a missing one both show as 4, while a stored 7 stays 7.
    showText(xmarkDensityField_.get(), Number::numberWithInt(std::max(LeastMarkDensity, properties.xmarkDensity.value_or(0)))->description().get());
    showText(ymarkDensityField_.get(), Number::numberWithInt(std::max(LeastMarkDensity, properties.ymarkDensity.value_or(0)))->description().get());
}

// Brings the coefficient and start value rows in line with the formulas of the displayed sets. The
// arrays are changed outside their display groups, so they are handed to the groups again
// afterwards.
void SDMDifferentialSimulationController::setupStartValueAndCoefficientDics()
{
    updateSimulationRows(*formulaCarriers(), *coefficientRows_, *startValueRows_);
    if (coefficientDisplayGroup_)
        coefficientDisplayGroup_->setObjectArray(coefficientRows_.get());
    if (startValueDisplayGroup_)
        startValueDisplayGroup_->setObjectArray(startValueRows_.get());
}

// Stores the coefficient rows as text in the record, from which loadSimulation() reads them back.
void SDMDifferentialSimulationController::encodeCoefficients()
{
    OVObject* record = simulation();
    if (!record)
        return;
    record->takeValueForKey(coefficientListForRows(*coefficientRows_).get(), "coefficientList"_s.get());
    // With autocaption on, the caption is made again from the coefficients and the shown rows, and
    // the window title is renewed after it. A missing or Null flag leaves both alone.
    auto* automatic = as<Number>(nilForNull(record->valueForKey(*"autocaption"_s)).get());
    if (automatic && automatic->boolValue()) {
        record->takeValueForKey(simulationCaption(*coefficientRows_, shownRows()).get(), "caption"_s.get());
        retitleWindow();
    }
}

void SDMDifferentialSimulationController::encodeVariables()
{
    if (OVObject* record = simulation())
        record->takeValueForKey(coefficientListForRows(*startValueRows_, "variable").get(), "variableList"_s.get());
}

// Gives the view the variables to draw, their colours and their factors. All three come from one
// reading of the shown rows, so they have to be replaced together to fit each other.
void SDMDifferentialSimulationController::buildColorAndFactorDic()
{
    SDMDifferentialSimulationView* view = simulationView_.get();
    if (!view)
        return;
    SDMSimulationCurves curves = simulationCurves(shownRows());
    view->setSimulationVariables(curves.drawn.get());
    view->setColorDic(curves.colors.get());
    view->setFactorDic(curves.factors.get());
}

// A set made in this window starts with a duration of 20.
Ref<OVObject> SDMDifferentialSimulationController::createSet() { return newSetInGroup(setsDisplayGroup_.get(), Number::numberWithDouble(20).get()); }

// Starts or stops a run, depending on the button's state after the click. A start checks the
// fields, describes the sets as phases, replaces the run state and empties the view, and begins
// the computation after all that, since its reports use these parts.
void SDMDifferentialSimulationController::simulate()
{
    // Stopping is a request to the run. The state is not detached here, so the run can still
    // report its end, and endRun() then draws and stores what was computed.
    if (!switchIsOn(simulateButton_.get())) {
        runState_->setRunning(false);
        return;
    }
    // Empty fields are filled in visibly, so the window shows the values the run was made with: a
    // width derived from the sets and a count of 1.
    if (fieldIsEmpty(widthField_.get()))
        showText(widthField_.get(), Number::numberWithFloat(widthOfSets(sets()))->description().get());
    if (fieldIsEmpty(countField_.get()))
        showText(countField_.get(), "1"_s.get());
    const std::optional<float> width = floatOfField(widthField_.get());
    const int exponent = integerOfField(exponentField_.get());
    // The click has already switched the button on, so a refused start has to switch it off again.
    // The exponent is limited by its absolute value, in both directions.
    if (!width || std::abs(exponent) > SDMSimulationExponentLimit) {
        Application::beep();
        turnSwitch(simulateButton_.get(), false);
        return;
    }
    // A new run is shown from time 0, wherever the previous one had been paged to.
    windowStart_ = 0;
    if (simulationView_)
        simulationView_->setFromX(0, *width, exponent);
    updateExcerptField();
    // One phase is made for each displayed set, in order. A set without formula rows still gets an
    // empty carrier list, so the later phases keep their places, and a missing or Null duration is
    // left out of its phase.
    auto phases = MutableArray::array();
    for (const Ref<Object>& each : sets()) {
        auto* set = as<OVObject>(each.get());
        Ref<Array> rows = set ? rowsOfSet(*set) : nullptr;
        auto phase = MutableDictionary::dictionary();
        phase->setObjectForKey(rows ? formulaCarriersOfSimulationRows(*rows, editor_.identifierDic()).get() : MutableArray::array().get(), "carriers");
        if (Object* duration = set ? nilForNull(set->valueForKey(*"duration"_s)).get() : nullptr)
            phase->setObjectForKey(duration, "duration");
        phases->addObject(phase.get());
    }
    // The number of steps filled in here is saved with the record, so the next load shows it
    // again.
    if (fieldIsEmpty(numberOfStepsField_.get())) {
        showText(numberOfStepsField_.get(), String::withUTF8(DefaultNumberOfSteps).get());
        saveGraphPropertiesAndRedraw();
    }
    auto job = MutableDictionary::dictionary();
    job->setObjectForKey(coefficientDic().get(), "coefficientDic");
    job->setObjectForKey(startValueDic().get(), "startValueDic");
    job->setObjectForKey(Number::numberWithInt(integerOfField(numberOfStepsField_.get())).get(), "numberOfSteps");
    job->setObjectForKey(phases.get(), "durationCarriersArray");
    job->setObjectForKey(Number::numberWithInt(exponent).get(), "exponent");
    // The run covers as many windows as the count says: a width of 2.5 and a count of 4 make a
    // total of 10. The exponent is not applied here but travels beside it in the job.
    job->setObjectForKey(Number::numberWithDouble(static_cast<double>(*width) * integerOfField(countField_.get())).get(), "totalTime");
    setupStartValueAndCoefficientDics();
    buildColorAndFactorDic();
    // A run still going (stopped, ending within one evaluation) keeps its own state and is heard no more.
    detachRun();
    runState_ = make<SDMDifferentialSimulationRunState>();
    runState_->setObserver(this);
    runState_->beginRun();
    // simulationInProgress() widens the value range from this count on, so it has to restart along
    // with the new, empty run state.
    reportedCount_ = 0;
    if (SDMDifferentialSimulationView* view = simulationView_.get()) {
        // The empty range 0 to 0 takes the previous run's records from the view before the
        // extremes are determined, so the old values do not stretch the new run's ordinate.
        view->setSimulationRecords(runState_.get(), 0, 0);
        view->determineSmallestAndGreatest();
    }
    // Comes last, because the run state, the reported count and the view must be ready when the
    // first report arrives.
    startDifferentialSimulation(job, runState_);
}

// Handles a progress report. endRun() calls it once more, so records added after the last report
// are counted in and drawn as well.
void SDMDifferentialSimulationController::simulationInProgress()
{
    // Times are single-precision values in the run: shown with the digits of one.
    if (timeField_)
        timeField_->setStringValue(*String::withUTF8(shortestText(static_cast<float>(runState_->lastReportedTime()))));
    // The value range grows by the records added since the last report: at the end it is the
    // whole run's, so that every window of a run has the same ordinate.
    const size_t countNow = runState_->resultCount();
    if (SDMDifferentialSimulationView* view = simulationView_.get())
        view->widenSmallestAndGreatest(reportedCount_, countNow);
    reportedCount_ = countNow;
    drawGraph();
}

// The dictionary is not needed, as the records are read from runState_.
void SDMDifferentialSimulationController::simulationSucceeded(Dictionary*)
{
    endRun();
}

// The run is wound up first, so the switch is off and the records computed up to the failure are
// drawn by the time the message appears.
void SDMDifferentialSimulationController::simulationFailed(const String& message)
{
    endRun();
    SRErrorManager::inputMessage(message);
}

void SDMDifferentialSimulationController::endRun()
{
    turnSwitch(simulateButton_.get(), false);
    simulationInProgress();
    // The picture is taken after the final drawing, because populateGraph() copies the view as it
    // stands. If it cannot be stored yet the flag stays set, and the window tries again when it
    // loses key status or closes.
    needsPopulation_ = true;
    populateGraph();
}

// Draws the part of the run from windowStart_ to windowStart_ plus the width. Progress reports,
// paging and formula changes all end here; without a view or a usable width nothing is drawn.
void SDMDifferentialSimulationController::drawGraph()
{
    SDMDifferentialSimulationView* view = simulationView_.get();
    const std::optional<float> width = floatOfField(widthField_.get());
    if (!view || !width)
        return;
    const int exponent = integerOfField(exponentField_.get());
    // The bounds are combined with the exponent to look up results by the run's times, while the
    // view receives the plain numbers and the exponent separately.
    const double from = numberForBase(static_cast<float>(windowStart_), exponent)->doubleValue();
    const double to = numberForBase(static_cast<float>(windowStart_ + *width), exponent)->doubleValue();
    const auto [first, last] = runState_->resultsInTimeWindow(from, to);
    // No record lies in this window, so the view keeps its present picture.
    if (first == last)
        return;
    view->setSimulationRecords(runState_.get(), first, last);
    view->setFromX(static_cast<float>(windowStart_), static_cast<float>(windowStart_ + *width), exponent);
    view->setXScale(switchIsOn(xScaleSwitch_.get()), switchIsOn(yScaleSwitch_.get()));
    // A density is raised to at least 1 before the cast, since a negative entry turned into an
    // unsigned number would become a huge one.
    view->setXDensity(static_cast<unsigned>(std::max(1, integerOfField(xmarkDensityField_.get()))),
        static_cast<unsigned>(std::max(1, integerOfField(ymarkDensityField_.get()))));
    view->setAbsizzeIdent(fieldIsEmpty(abzisseIdentField_.get()) ? nullptr : abzisseIdentField_->stringValue().get(),
        fieldIsEmpty(ordinateIdentField_.get()) ? nullptr : ordinateIdentField_->stringValue().get());
    view->display();
}

// Determines the value range afresh, where simulationInProgress() widens it, so the range can also
// become smaller.
void SDMDifferentialSimulationController::redrawWithRedeterminedSmallestAndGreatest()
{
    if (SDMDifferentialSimulationView* view = simulationView_.get()) {
        view->determineSmallestAndGreatest();
        view->display();
    }
}

// Shows which part of the run is visible. It reads windowStart_, so it has to be called after each
// change of it; an unusable width counts as 0.
void SDMDifferentialSimulationController::updateExcerptField()
{
    if (excerptField_)
        excerptField_->setStringValue(*excerptText(windowStart_, floatOfField(widthField_.get()).value_or(0), integerOfField(countField_.get())));
}

// Goes back one window. Without an earlier one a beep is all that happens, and the excerpt and
// graph stay as they are.
void SDMDifferentialSimulationController::moveLeft()
{
    const std::optional<double> previous = previousWindowStart(windowStart_, floatOfField(widthField_.get()).value_or(0));
    if (!previous) {
        Application::beep();
        return;
    }
    windowStart_ = *previous;
    updateExcerptField();
    drawGraph();
}

void SDMDifferentialSimulationController::moveRight()
{
    const std::optional<float> width = floatOfField(widthField_.get());
    if (!width || fieldIsEmpty(countField_.get()))
        return;
    // The count goes along because width and count together fix where the run ends: 2.5 and 4 end
    // it at 10.
    windowStart_ = nextWindowStart(windowStart_, *width, integerOfField(countField_.get()));
    updateExcerptField();
    drawGraph();
}

// Adds the step to the selected coefficient in single precision: 1.5 with a step of -0.5 becomes
// 1. The new value is set through the group and then stored in the record's list. Nothing happens
// without a selected row or when its value is not a Number.
void SDMDifferentialSimulationController::stepCoefficient(double step)
{
    auto* row = coefficientDisplayGroup_ ? as<MutableDictionary>(coefficientDisplayGroup_->selectedObject()) : nullptr;
    auto* value = row ? as<Number>(row->objectForKey("value")) : nullptr;
    if (!value)
        return;
    coefficientDisplayGroup_->setSelectedObjectValue(Number::numberWithFloat(value->floatValue() + static_cast<float>(step)).get(), *"value"_s);
    encodeCoefficients();
}

// A step up adds one, 6 becoming 7. A step down is left to decreasedMarkDensity(), whose empty
// result means that the density can go no lower; the field is then left unchanged.
void SDMDifferentialSimulationController::stepDensity(TextField* field, bool up)
{
    if (!field)
        return;
    const int density = field->intValue();
    const std::optional<int> stepped = up ? std::optional<int>(density + 1) : decreasedMarkDensity(density);
    if (!stepped) {
        Application::beep();
        return;
    }
    field->setStringValue(*Number::numberWithInt(*stepped)->description());
    saveGraphPropertiesAndRedraw();
}

// Stores the window's graph settings in the record as three parts: the interval text, the
// densities as a property list, and the two labels. Without a selected simulation neither the
// record nor the view is touched.
void SDMDifferentialSimulationController::saveGraphPropertiesAndRedraw()
{
    OVObject* record = simulation();
    if (!record)
        return;
    record->takeValueForKey(simulationIntervalString(fieldIsEmpty(widthField_.get()) ? nullptr : widthField_->stringValue().get(),
                                numberOfStepsField_ ? numberOfStepsField_->stringValue().get() : nullptr, integerOfField(exponentField_.get()),
                                integerOfField(countField_.get()))
                                .get(),
        "intervalString"_s.get());
    auto densities = MutableDictionary::dictionary();
    // The densities are stored as the fields show them; the lower limit of 1 further down applies
    // to the view alone.
    densities->setObjectForKey(Number::numberWithInt(integerOfField(xmarkDensityField_.get()))->description().get(), "xmarkDensity");
    densities->setObjectForKey(Number::numberWithInt(integerOfField(ymarkDensityField_.get()))->description().get(), "ymarkDensity");
    record->takeValueForKey(PropertyList::openStepText(densities.get()).get(), "propString"_s.get());
    // An empty field stores null, so clearing a label removes it from the record.
    for (const auto& [key, field] : {std::pair {"abzisseLabel", abzisseIdentField_.get()}, std::pair {"ordinateLabel", ordinateIdentField_.get()}})
        record->takeValueForKey(fieldIsEmpty(field) ? nullptr : field->stringValue().get(), String::withUTF8(key).get());
    // The stored picture may no longer match the settings. It is marked stale here and renewed by
    // a later populateGraph(), for instance when the window loses key status.
    needsPopulation_ = true;
    if (SDMDifferentialSimulationView* view = simulationView_.get()) {
        view->setXDensity(static_cast<unsigned>(std::max(1, integerOfField(xmarkDensityField_.get()))),
            static_cast<unsigned>(std::max(1, integerOfField(ymarkDensityField_.get()))));
        // The view is marked for redrawing with the records and time window it already has;
        // drawGraph() would be needed to choose them anew.
        view->setNeedsDisplay(true);
    }
}

// Stores the graph as a PDF in the record and announces it. A return at the first check leaves
// needsPopulation_ as it was, so a picture that is still due is taken at a later call.
void SDMDifferentialSimulationController::populateGraph()
{
    OVObject* record = simulation();
    SDMDifferentialSimulationView* view = simulationView_.get();
    // A plot of no records is no picture: the attachment keeps showing that there is none.
    if (!wasVisibleOnce_ || !record || !view || runState_->resultCount() == 0)
        return;
    Ref<Data> pdf = view->dataWithPDFInsideRect(view->bounds());
    // The record is written to when the picture differs from the stored one, so looking at an
    // unchanged graph does not alter it. The notification is posted in either case, without data
    // if no PDF was made.
    auto* stored = as<Data>(nilForNull(record->valueForKey(*"imageData"_s)).get());
    if (pdf && !(stored && stored->isEqualToData(*pdf)))
        record->takeValueForKey(pdf.get(), "imageData"_s.get());
    NotificationCenter::defaultCenter().postNotificationName(SDMDifferentialSimulationPDFModifiedNotification, record,
        pdf ? Dictionary::withEntries({{"data"_s, Ref<Object>(pdf)}}).get() : nullptr);
    needsPopulation_ = false;
}

// Tells the groups apart by the notification's sender. An emptied selection of the simulation
// group loads nothing, because loadSimulation() needs a record.
void SDMDifferentialSimulationController::displayGroupDidChangeSelection(Notification* notification)
{
    Object* group = notification ? notification->object().get() : nullptr;
    if (group == simulationDisplayGroup_.get() && simulation())
        loadSimulation();
    else if (group == setsDisplayGroup_.get())
        buildColorAndFactorDic();
    else if (group == intermediateDisplayGroup_.get()) {
        // The newly selected row's formula goes to the editor; the curves are then rebuilt from
        // the shown rows.
        populateSelectedFormulaToTextStorageAndRedraw();
        buildColorAndFactorDic();
    }
}

// Carries an edit in one of the three observed groups on into the record. Formula edits reach
// furthest, since they can change the coefficients, the start values and the curves.
void SDMDifferentialSimulationController::subjectChanged(Notification* notification)
{
    Object* group = notification ? notification->object().get() : nullptr;
    // Until the window has been key once, changes do not make the picture stale, so filling the
    // form does not count as an edit.
    if (acceptsSubjectChanged_)
        needsPopulation_ = true;
    if (group == intermediateDisplayGroup_.get()) {
        // The rows have to follow the formulas before they are encoded, or the record would
        // receive the coefficients of the formulas as they were.
        setupStartValueAndCoefficientDics();
        encodeCoefficients();
        buildColorAndFactorDic();
        // During a run the progress reports do the drawing, so the graph is drawn here when none
        // is going on.
        if (!runState_->isRunning())
            drawGraph();
    } else if (group == coefficientDisplayGroup_.get()) {
        encodeCoefficients();
    } else if (group == startValueDisplayGroup_.get()) {
        encodeVariables();
    }
}

// A removed row must also leave the record's text, or the next load would bring it back.
void SDMDifferentialSimulationController::objectDeleted(Notification* notification)
{
    Object* group = notification ? notification->object().get() : nullptr;
    if (group == coefficientDisplayGroup_.get())
        encodeCoefficients();
    else if (group == startValueDisplayGroup_.get())
        encodeVariables();
}

void SDMDifferentialSimulationController::windowDidBecomeKey(Notification*)
{
    // The viewer's opener titles the window with the record once it is made.
    retitleWindow();
    populateSelectedFormulaToTextStorageAndRedraw();
    // From here on subject changes count as edits and mark the picture as stale.
    acceptsSubjectChanged_ = true;
    // The flag wasVisibleOnce_ is set after this call, so the first activation stores no picture.
    // Later ones do, provided that there are results.
    populateGraph();
    wasVisibleOnce_ = true;
}

// Saving marks the picture as stale when a simulation is selected, so leaving the window then also
// tries to store a new one.
void SDMDifferentialSimulationController::windowDidResignKey(Notification*)
{
    saveGraphPropertiesAndRedraw();
    if (needsPopulation_)
        populateGraph();
}

void SDMDifferentialSimulationController::windowWillClose(Notification*)
{
    // Detaching comes first, so that no report draws into a closing window. The run state stays in
    // place, and populateGraph() can still ask it whether there are results.
    detachRun();
    if (needsPopulation_)
        populateGraph();
}
