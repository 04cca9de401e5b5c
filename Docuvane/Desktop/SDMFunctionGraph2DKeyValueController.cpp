/*
 * Runs a side panel that lists a graph's measured values in a table and takes the settings for
 * fitting a curve to them. loadPanel brings in the form, and awakeFromSleep prepares its controls,
 * the display group for the rows and the watch on the closing window. The object selected in the
 * graph's display group decides what is shown: rebuildValuesTableView makes one column per
 * measurement key, then updateValuesTableView supplies the rows. The kind of approximation and the
 * degree are held once for the class, not per panel. shutdown takes the set-up apart again.
 */
#include "Docuvane/Desktop/SDMFunctionGraph2DKeyValueController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/Strings/SRStringExtension.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Docuvane/Desktop/SelectKeyPanelController.h"
#include "Docuvane/FunctionGraphs/SDMMeasuredValues.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace {

SDMCurveFitSettings& classWideSettings()
{
    // One instance for all controllers: a degree set in one panel is what the next panel shows
    // when it wakes. A panel already open is not told of the change.
    static SDMCurveFitSettings settings;
    return settings;
}

// The text's whole number from 0 up, blanks around it allowed; nothing for any other text. The
// largest unsigned value is left out: the fit takes one coefficient more than the degree.
std::optional<unsigned> wholeDegree(const String& text)
{
    const std::string digits = text.utf8();
    const size_t first = digits.find_first_not_of(" \t");
    const size_t last = digits.find_last_not_of(" \t");
    // With nothing but blanks both searches fail together, so this one test covers last as well,
    // and it has to come before last is used.
    if (first == std::string::npos)
        return std::nullopt;
    unsigned value = 0;
    const char* end = digits.data() + last + 1;
    // Parsing must use up the text between the blanks. " 3 " gives first = last = 1, so just the
    // "3" is read and 3 returned; "3x" stops before end and is refused, and "-1" or "+3" fail at
    // the sign, which from_chars does not take for an unsigned number.
    auto [stop, failure] = std::from_chars(digits.data() + first, end, value);
    if (failure != std::errc() || stop != end || value == std::numeric_limits<unsigned>::max())
        return std::nullopt;
    return value;
}

} // namespace

DEFINE_NOTIFICATION_NAME(SDMFunctionGraph2DKeyValueAddedNotificationName);

using KeyValueController = SDMFunctionGraph2DKeyValueController;

// The names registered here are the ones awakeFromSleep puts into its selectors for the fields'
// actions; renaming one means changing both places.
DEFINE_CLASS(SDMFunctionGraph2DKeyValueController, Object, c.adopts<GSMarkupMadeObject>(); c.adopts<GSTextFieldDragAndDropHandler>();
             c.method("approximationKindPopUpClicked", &KeyValueController::approximationKindPopUpClicked); c.method("setDegree", &KeyValueController::setDegree);
             c.method("setAbscissaKey", &KeyValueController::setAbscissaKey); c.method("setOrdinateKey", &KeyValueController::setOrdinateKey);
             c.method("openSwitchClicked", &KeyValueController::openSwitchClicked); c.method("showExperiment", &KeyValueController::showExperiment);
             c.method("addRecord:", &KeyValueController::addRecord); c.method("setRecords:exponents:", &KeyValueController::setRecordsExponents);
             c.method("storeArrivedValues", &KeyValueController::storeArrivedValues);
             c.keySetter("setApproximationKindPopUp:", &setPanelOutlet<KeyValueController, PopUpButton, &KeyValueController::approximationKindPopUp_>);
             c.keySetter("setDegreeField:", &setPanelOutlet<KeyValueController, TextField, &KeyValueController::degreeField_>);
             c.keySetter("setAbscissaKeyField:", &setPanelOutlet<KeyValueController, TextField, &KeyValueController::abscissaKeyField_>);
             c.keySetter("setOrdinateKeyField:", &setPanelOutlet<KeyValueController, TextField, &KeyValueController::ordinateKeyField_>);
             c.keySetter("setPortField:", &setPanelOutlet<KeyValueController, TextField, &KeyValueController::portField_>);
             c.keySetter("setExperimentField:", &setPanelOutlet<KeyValueController, GSTextField, &KeyValueController::experimentField_>);
             c.keySetter("setTableView:", &setPanelOutlet<KeyValueController, TableView, &KeyValueController::tableView_>);
             c.keySetter("setOpenSwitch:", &setPanelOutlet<KeyValueController, Button, &KeyValueController::openSwitch_>););

SDMFunctionGraph2DKeyValueController::SDMFunctionGraph2DKeyValueController() = default;

// A delayed call still waiting would otherwise reach a controller that no longer exists.
SDMFunctionGraph2DKeyValueController::~SDMFunctionGraph2DKeyValueController() { cancelPreviousPerformRequestsWithTarget(*this); }

int SDMFunctionGraph2DKeyValueController::approximationKind() { return classWideSettings().approximationKind; }

void SDMFunctionGraph2DKeyValueController::setApproximationKind(int kind) { classWideSettings().approximationKind = kind; }

unsigned SDMFunctionGraph2DKeyValueController::polynomialDegree() { return classWideSettings().polynomialDegree; }

void SDMFunctionGraph2DKeyValueController::setPolynomialDegree(unsigned degree) { classWideSettings().polynomialDegree = degree; }

bool SDMFunctionGraph2DKeyValueController::loadPanel()
{
    // The form is loaded once; after a failed load carrier_ is still null, so the next call tries
    // again.
    if (!carrier_) {
        projectResourcesBundle(*"DocuvaneDesktop"_s);
        carrier_ = loadSmibNamed(*"FunctionGraphValues"_s, this);
    }
    // Every outlet is required, and panel() is null also when the form's root window is not a
    // GSPanel. Past this test the callers may use the panel unchecked.
    if (!panel() || !approximationKindPopUp_ || !degreeField_ || !abscissaKeyField_ || !ordinateKeyField_ || !portField_ || !experimentField_ ||
        !tableView_ || !openSwitch_) {
        SRLog("The form FunctionGraphValues could not be loaded: the measured values are not shown");
        return false;
    }
    // The group is made in awakeFromSleep, so its absence means that the set-up has not run yet.
    if (!valuesGroup_)
        awakeFromSleep();
    return true;
}

GSPanel* SDMFunctionGraph2DKeyValueController::panel() const { return carrier_ ? as<GSPanel>(carrier_->rootWindow()) : nullptr; }

void SDMFunctionGraph2DKeyValueController::placeBesideWindow(const Window& window)
{
    GSPanel* shown = panel();
    if (!shown)
        return;
    const Rect frame = window.frame();
    // The panel keeps its width and takes the window's y and height. A window at x 100 that is 600
    // wide puts the panel's left edge at 700.
    shown->setFrame(Rect {{frame.maxX(), frame.minY()}, {shown->frame().size.width, frame.size.height}}, true);
}

void SDMFunctionGraph2DKeyValueController::showBesideWindow(Window& window)
{
    // Must succeed first, because panel() is dereferenced below without a test.
    if (!loadPanel())
        return;
    graphWindow_ = &window;
    panel()->open();
    placeBesideWindow(window);
}

void SDMFunctionGraph2DKeyValueController::awakeFromSleep()
{
    if (approximationKindPopUp_) {
        const int kind = approximationKind();
        // The kind is an index into the pop-up's items; one the pop-up does not have leaves its
        // selection alone.
        if (kind >= 0 && static_cast<size_t>(kind) < approximationKindPopUp_->numberOfItems())
            approximationKindPopUp_->selectItemAtIndex(static_cast<size_t>(kind));
    }
    if (degreeField_) {
        degreeField_->setStringValue(*String::withUTF8(std::to_string(polynomialDegree())));
        degreeField_->setTarget(this);
        degreeField_->setAction(Selector("setDegree"));
    }
    if (portField_)
        portField_->setStringValue(*String::withUTF8(std::to_string(DefaultLiveFeedPort)));
    for (auto [field, action] : {std::pair {abscissaKeyField_.get(), "setAbscissaKey"}, {ordinateKeyField_.get(), "setOrdinateKey"}})
        if (field) {
            field->setTarget(this);
            field->setAction(Selector(action));
        }
    if (experimentField_) {
        experimentField_->setDragAndDropHandler(this);
        experimentField_->setDroppingEnabled(true);
    }
    valuesGroup_ = make<OVDisplayGroup>();
    valuesGroup_->setDelayed(false);
    // Emptied first, so that running the set-up again does not leave two observers for the same
    // closing window.
    observations_.clear();
    if (GSPanel* shown = panel())
        observations_.push_back(NotificationCenter::defaultCenter().observe(&WindowWillCloseNotification, shown, [this](Notification&) { panelWillClose(); }));
    // Columns come before rows: the rebuild also binds the table to the group, which the update
    // then fills.
    rebuildValuesTableView();
    updateValuesTableView();
}

void SDMFunctionGraph2DKeyValueController::shutdown()
{
    closeLiveFeed();
    cancelPreviousPerformRequestsWithTarget(*this);
    // Cleared before the panel is ordered out and the form released; the observer's closure holds
    // a plain pointer to this controller.
    observations_.clear();
    if (experimentField_)
        experimentField_->setDragAndDropHandler(nullptr);
    if (tableView_)
        destroyAssociations(*tableView_.get());
    // panel() reads carrier_, so the window has to be ordered out before carrier_ is cleared
    // below.
    if (GSPanel* shown = panel())
        shown->orderOut(nullptr);
    if (carrier_)
        carrier_->shutdown();
    carrier_ = nullptr;
    keyPanel_ = nullptr;
}

void SDMFunctionGraph2DKeyValueController::approximationKindPopUpClicked()
{
    const size_t index = approximationKindPopUp_ ? approximationKindPopUp_->indexOfSelectedItem() : 0;
    // The item's position is the kind, so choosing the second item stores 1. An index outside the
    // items stores nothing.
    if (approximationKindPopUp_ && index < approximationKindPopUp_->numberOfItems())
        setApproximationKind(static_cast<int>(index));
}

void SDMFunctionGraph2DKeyValueController::setDegree()
{
    if (!degreeField_)
        return;
    Ref<String> text = degreeField_->stringValue();
    if (std::optional<unsigned> degree = text ? wholeDegree(*text) : std::nullopt) {
        setPolynomialDegree(*degree);
        return;
    }
    Application::beep();
    // A refused text is replaced by the degree still in force: with 2 stored, typing "abc" beeps
    // and brings back "2".
    degreeField_->setStringValue(*String::withUTF8(std::to_string(polynomialDegree())));
}

OVObject* SDMFunctionGraph2DKeyValueController::graph() const
{
    // Null without a group, without a selection, or when the selected object is not an OVObject.
    // The methods below take that as a graph without values and show empty fields and no rows.
    return graphDisplayGroup_ ? as<OVObject>(graphDisplayGroup_->selectedObject()) : nullptr;
}

void SDMFunctionGraph2DKeyValueController::rebuildValuesTableView()
{
    showKeys();
    TableView* table = tableView_.get();
    if (!table)
        return;
    // The old associations go before the columns they serve; the table is bound anew once the new
    // columns stand.
    destroyAssociations(*table);
    // A copy of the list, since the loop below removes columns from the table while it runs.
    const std::vector<Ref<TableColumn>> columns = table->tableColumns();
    for (const Ref<TableColumn>& column : columns)
        table->removeTableColumn(*column);
    OVObject* record = graph();
    // Without a graph there are no keys, and the table ends up with no columns.
    const std::vector<Ref<String>> keys = record ? measurementKeys(*record) : std::vector<Ref<String>> {};
    for (const Ref<String>& key : keys) {
        auto column = make<TableColumn>(key.get());
        column->setResizingMask(TableColumnUserResizingMask);
        column->headerCell()->setStringValue(*stringAfterCapitalizingFirstCharatcer(*key));
        column->headerCell()->setAlignment(RightTextAlignment);
        auto* exponent = exponents_ ? as<Number>(exponents_->objectForKey(*key)) : nullptr;
        auto formatter = make<FBFormatter>();
        // A key with an exponent gets it written into its format: 3 gives "0.000E3" and -2 gives
        // "0.000E-2". A key without one keeps the bare "0.000E".
        formatter->setNumberFormat(exponent ? *String::withUTF8("0.000E" + std::to_string(exponent->intValue())) : *"0.000E"_s);
        column->dataCell()->setFormatter(formatter.get());
        column->dataCell()->setAlignment(RightTextAlignment);
        column->setEditable(false);
        table->addTableColumn(*column);
    }
    table->sizeLastColumnToFit();
    bindToDisplayGroup(*table, valuesGroup_.get(), false);
}

void SDMFunctionGraph2DKeyValueController::updateValuesTableView()
{
    if (!valuesGroup_)
        return;
    OVObject* record = graph();
    // Without a graph an empty array is set, so the rows of the graph shown before disappear.
    valuesGroup_->setObjectArray(record ? measuredValueRows(*record).get() : Array::array().get());
}

void SDMFunctionGraph2DKeyValueController::showKeys()
{
    OVObject* record = graph();
    if (abscissaKeyField_) {
        Ref<String> key = record ? measurementKey(*record) : nullptr;
        abscissaKeyField_->setStringValue(key ? *key : *""_s);
    }
    // The trace last asked for, else the first.
    OVObject* trace = nullptr;
    for (const Ref<OVObject>& candidate : record ? measurementTraces(*record) : std::vector<Ref<OVObject>> {})
        if (!trace || (traceIdentity_ && traceIdentity_->isEqual(candidate->objectID())))
            trace = candidate.get();
    if (ordinateKeyField_) {
        Ref<String> key = trace ? measurementKey(*trace) : nullptr;
        ordinateKeyField_->setStringValue(key ? *key : *""_s);
    }
}
