// The simulation window's controller on real controls in an offscreen window, over a simulation on
// a database file: a run from the simulate button to its end, what it stores and shows, time
// windows, a window closed while its run goes on, the formula editor, drops on the formula table,
// factors from elsewhere and the window's title.
#include "Docuvane/Desktop/SDMDifferentialSimulationController.h"
#include "Docuvane/Desktop/SDMDifferentialSimulationView.h"
#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/FunctionGraphs/SDMPDFPicture.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Docuvane/Desktop/tests/ShapeViewTestSupport.h"
#include "Docuvane/Desktop/tests/WindowOutletSupport.h"
#include "Docuvane/Documents/SDMDifferentialSimulationCarrier.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/tests/DocumentModuleTestSupport.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Docuvane/tests/SimulationJobSupport.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The keys under which open() gets the text fields and buttons back in the two maps. Tests look
// controls up by the same strings; std::map makes an empty Ref for an unknown name, so a misspelt
// one ends in a null access, not in a failed expectation.
const char* const SimulationFieldOutlets[] = {"abzisseIdentField", "ordinateIdentField", "timeField", "widthField", "numberOfStepsField", "countField",
    "exponentField", "excerptField", "xmarkDensityField", "ymarkDensityField"};
const char* const SimulationSwitchOutlets[] = {"ordinateAutoSwitch", "xScaleSwitch", "yScaleSwitch", "continuousSwitch", "simulateButton"};

// Stands in for a text view as a carrier's observer and counts how often it is asked to lay the
// simulation out again.
class SimulationRelayouts : public Object, public SDMDifferentialSimulationRelayoutProtocol {
public:
    void relayoutDifferentialSimulation(SDMTextAttachment&) override { ++count; }
    int count = 0;
};

// Works in two stages: SetUp makes the records and an empty window, and open() builds the
// controller over them. A test changes stored texts or adds sets between the two when the
// controller should find them on opening, and after open() when it should react to a change.
class SimulationControllerTest : public DocumentModuleTest {
protected:
    // The records describe a decay: one set of duration 10 with one drawn row, dX = -(k * X * dt),
    // where k is 0.5 and X starts at 1. The expected numbers in the tests follow from these
    // values.
    void SetUp() override
    {
        DocumentModuleTest::SetUp();
        ensureDesktopKits();
        // Ties elements named formula to SDMFormulaCarrier, the class the editor tests look for in
        // the text storage.
        SDMCarrierRegistry::registerCarrier("formula", &SDMFormulaCarrier::carrierForElement);
        tables = std::make_unique<SeededFormulaTables>();
        // A failure here leaves SetUp at once and skips the test's body, but TearDown still runs.
        // That is why TearDown checks the window and the controller before using them.
        ASSERT_TRUE(tables->initialized);
        section = newSection(nullptr, "Results");
        simulation = newTextObjectOfSection(*section, "SDM_DifferentialSimulation");
        set = insertRecord("SDM_DifferentialSimulationSet");
        simulation->addObjectToBothSidesOfRelationshipWithKey(set.get(), *::text("sets"));
        set->takeValueForKey(Number::numberWithDouble(10).get(), ::text("duration").get());
        auto formula = newTextObjectOfSection(*section, "SDM_Formula");
        formula->takeValueForKey(String::withUTF8(assignment("dX", apply("minus", {apply("times", {ci("k"), ci("X"), ci("dt")})}))).get(),
            ::text("mathxml").get());
        auto row = insertRecord("SDM_DifferentialSimulationFormula");
        set->addObjectToBothSidesOfRelationshipWithKey(row.get(), *::text("differentialsimulationset_formulas"));
        row->takeValueForKey(formula.get(), ::text("formula").get());
        row->takeValueForKey(::text("dX").get(), ::text("label").get());
        row->takeValueForKey(Number::numberWithInt(1).get(), ::text("draw").get());
        row->takeValueForKey(::text("#ff0000").get(), ::text("colorString").get());
        // Coefficients and start values are kept as texts of name=value entries; several entries
        // are parted by semicolons, as in k=5E-1;c=1E0.
        simulation->takeValueForKey(::text("k=5E-1").get(), ::text("coefficientList").get());
        simulation->takeValueForKey(::text("X=1E0").get(), ::text("variableList").get());
        window = makeShownWindow(makeRect(100, 100, 700, 500));
        view = make<SDMDifferentialSimulationView>(makeRect(0, 0, 460, 460));
        window->contentView()->addSubview(*view);
    }
    // Goes from the user of things to the things used: first the controller, then its window, then
    // a run still going, and last the formula tables and the database. Ending the runs before the
    // tables are reset keeps an evaluation from outliving them.
    void TearDown() override
    {
        if (controller)
            controller->shutdown();
        controller = nullptr;
        if (window)
            window->close();
        window = nullptr;
        endDifferentialSimulationRuns();
        tables.reset();
        DocumentModuleTest::TearDown();
    }
    // Plays the part of the form: makes the display groups, connects the outlets and wakes the
    // controller. The groups are filled from the relationships as they stand at this moment, so
    // sets and rows to be found on opening must exist before the call.
    void open()
    {
        controller = make<SDMDifferentialSimulationController>();
        auto connect = [&](const char* outlet, Object* object) { connectOutlet(*controller, outlet, object); };
        simulationGroup = OVDisplayGroup::createDisplayGroupForEntityNamed(*::text("SDM_DifferentialSimulation"), context.get());
        simulationGroup->setObjectArray(Array::withObjects({simulation}).get());
        simulationGroup->selectObject(simulation.get());
        // As the form makes them: the simulation's sets and the selected set's rows.
        setGroup = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(simulationGroup.get(), *::text("sets"));
        // A detail group is tied to its master record before it gets its objects; here the
        // simulation is the master of the sets, and below the set is the master of the rows.
        setGroup->dataSource()->qualifyWithObject(simulation.get());
        setGroup->setObjectArray(as<Array>(simulation->valueForKey(*::text("sets")).get()));
        setGroup->selectObject(set.get());
        rowGroup = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(setGroup.get(), *::text("differentialsimulationset_formulas"));
        rowGroup->dataSource()->qualifyWithObject(set.get());
        rowGroup->setObjectArray(as<Array>(set->valueForKey(*::text("differentialsimulationset_formulas")).get()));
        // These two groups have no entity and start empty; the controller fills them with the rows
        // it works out from the formulas.
        coefficientGroup = make<OVDisplayGroup>();
        startValueGroup = make<OVDisplayGroup>();
        connect("simulationView", view.get());
        editor = make<SDMDocumentScrollView>(makeRect(460, 0, 230, 110));
        window->contentView()->addSubview(*editor);
        connect("documentView", editor.get());
        connect("tableView", rowTable.get());
        connect("simulationDisplayGroup", simulationGroup.get());
        connect("setsDisplayGroup", setGroup.get());
        connect("intermediateDisplayGroup", rowGroup.get());
        connect("coefficientDisplayGroup", coefficientGroup.get());
        connect("startValueDisplayGroup", startValueGroup.get());
        connectFieldsAndSwitches(*controller, *window, SimulationFieldOutlets, SimulationSwitchOutlets, fields, switches);
        // Comes after the outlets and the selections, because the controller reads the fields,
        // groups and views through them when it wakes.
        controller->awakeFromSleep();
        controller->setIdentifierClassesWithIdentifierDic(tables->identifierDictionary().get());
        // Posted by hand, so the controller hears of its window becoming key whatever the platform
        // does with an offscreen window.
        NotificationCenter::defaultCenter().postNotificationName(WindowDidBecomeKeyNotification, window.get(), nullptr);
    }
    // Calling simulate() directly passes by the click that would switch the button on, so its
    // state is set first. The run's end is then seen by the state going back to 0.
    void pressSimulate()
    {
        switches["simulateButton"]->setState(1);
        controller->simulate();
    }
    std::string field(const char* name) { return fields[name]->stringValue()->utf8(); }
    // A formula record of the document with the MathML.
    Ref<OVObject> formulaRecord(const std::string& mathml)
    {
        auto formula = newTextObjectOfSection(*section, "SDM_Formula");
        formula->takeValueForKey(String::withUTF8(mathml).get(), ::text("mathxml").get());
        return formula;
    }
    // A set of the simulation holding rows of the formula records under their labels.
    Ref<OVObject> setWithRows(std::initializer_list<std::pair<OVObject*, const char*>> rows)
    {
        // The rows get a formula and a label but no draw flag, colour or factor, so a test can
        // tell what the controller wrote into them. The set joins the simulation at once; called
        // before open(), it is also among the sets shown.
        auto another = insertRecord("SDM_DifferentialSimulationSet");
        simulation->addObjectToBothSidesOfRelationshipWithKey(another.get(), *::text("sets"));
        for (const auto& [formula, label] : rows) {
            auto row = insertRecord("SDM_DifferentialSimulationFormula");
            another->addObjectToBothSidesOfRelationshipWithKey(row.get(), *::text("differentialsimulationset_formulas"));
            row->takeValueForKey(formula, ::text("formula").get());
            row->takeValueForKey(::text(label).get(), ::text("label").get());
        }
        return another;
    }
    // Reads the relationship anew at each call, so rows added by the controller since the last
    // call are included.
    Ref<Array> rowsOf(OVObject& of) { return Ref<Array>(as<Array>(of.valueForKey(*::text("differentialsimulationset_formulas")).get())); }
    OVObject* firstRow() { return as<OVObject>(rowsOf(*set)->objectAtIndex(0)); }
    // Sorted, so that a comparison does not depend on the order in which the controller lists its
    // rows.
    std::vector<std::string> coefficientNames()
    {
        std::vector<std::string> names;
        for (const Ref<Object>& row : controller->coefficientRows())
            names.push_back(as<String>(as<Dictionary>(row.get())->objectForKey("coefficient"))->utf8());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A null value and an empty text both come back as an empty string, so this cannot tell a
    // missing setting from a cleared one.
    std::string stored(const char* key)
    {
        auto* value = as<String>(nilForNull(simulation->valueForKey(*::text(key))).get());
        return value ? value->utf8() : "";
    }

    std::unique_ptr<SeededFormulaTables> tables;
    Ref<OVObject> section, simulation, set;
    Ref<Window> window;
    Ref<SDMDifferentialSimulationView> view;
    Ref<SDMDocumentScrollView> editor;
    // Not put into the window: the tests pass it straight to the controller's table methods, and
    // the drag's row numbers are given by hand.
    Ref<FormTableView> rowTable = make<FormTableView>();
    Ref<OVDisplayGroup> simulationGroup, setGroup, rowGroup, coefficientGroup, startValueGroup;
    Ref<SDMDifferentialSimulationController> controller;
    std::map<std::string, Ref<TextField>> fields;
    std::map<std::string, Ref<Button>> switches;
};

} // namespace

// The stored texts fill the window; the formulas keep their rows and the values a run takes.
TEST_F(SimulationControllerTest, OpeningShowsTheStoredSettingsAndRows)
{
    // The places are width, number of steps, exponent and count. Only the first two are stored
    // here, so the exponent -3 and the count 1 expected below are what the controller uses for
    // missing places.
    simulation->takeValueForKey(::text("20;200").get(), ::text("intervalString").get());
    open();
    EXPECT_EQ(field("widthField") + " " + field("numberOfStepsField") + " " + field("exponentField") + " " + field("countField"), "20 200 -3 1");
    EXPECT_EQ(field("xmarkDensityField"), "4");
    // The formula names k, X and dt. X, which dX changes, is a start value and k a coefficient; dt
    // is the step itself and turns up in neither list.
    ASSERT_EQ(controller->coefficientRows().count(), 1u);
    ASSERT_EQ(controller->startValueRows().count(), 1u);
    EXPECT_EQ(coefficientGroup->displayedObjects().count(), 1u);
    EXPECT_DOUBLE_EQ(as<Number>(controller->coefficientDic()->objectForKey("k"))->doubleValue(), 0.5);
    EXPECT_DOUBLE_EQ(as<Number>(controller->startValueDic()->objectForKey("X"))->doubleValue(), 1);
}

// Simulate pressed with an empty width: the sets fill it, the run ends, the button goes off, the
// time field shows the end, the window's records are drawn, and the picture is stored and reaches
// the attachments in two documents.
TEST_F(SimulationControllerTest, ARunFromTheButtonToItsEnd)
{
    // The width's place holds the text (null), which counts as no width. The rest asks for 100
    // steps, exponent 0 and 2 time windows, so with the set's duration of 10 as width the run goes
    // to 20 and gives at least 2 * 100 = 200 records.
    simulation->takeValueForKey(::text("(null);100;0;2").get(), ::text("intervalString").get());
    auto otherSection = newSection(nullptr, "Second document");
    auto first = SDMDifferentialSimulationCarrier::carrierWithSection(*section, simulation.get(), false);
    auto second = SDMDifferentialSimulationCarrier::carrierWithSection(*otherSection, simulation.get(), false);
    auto firstView = make<SimulationRelayouts>(), secondView = make<SimulationRelayouts>();
    first->setObserver(firstView.get());
    second->setObserver(secondView.get());
    open();
    // The count runs on through the whole process, so only the difference to this starting value
    // says something.
    const unsigned long beeps = Application::beepCount();
    controller->saveImage();
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "no picture before a run";
    // Opening may already have asked for a layout; from here on the counts belong to the run
    // alone.
    firstView->count = secondView->count = 0;
    const long dictionariesBefore = Dictionary::staticClass().liveCount();
    pressSimulate();
    EXPECT_EQ(field("widthField"), "10");
    EXPECT_EQ(field("excerptField"), "1/2");
    // Keeps the event loop going until the controller has switched the button off, which it does
    // when it hears of the run's end; the last argument limits the wait.
    ASSERT_TRUE(runUntil([&] { return switches["simulateButton"]->state() == 0; }, 20));
    EXPECT_GE(controller->runState().resultCount(), 200u);
    EXPECT_EQ(field("timeField"), "20") << "the time reached, with the digits of a single-precision value";
    auto* picture = as<Data>(nilForNull(simulation->valueForKey(*::text("imageData"))).get());
    ASSERT_NE(picture, nullptr);
    // Both carriers stand for the same simulation in different documents. A count of exactly 1
    // also shows that the run's reports along the way did not cause a layout, just the stored
    // picture.
    EXPECT_EQ(firstView->count, 1);
    EXPECT_EQ(secondView->count, 1);
    // The range grown report by report is the whole run's.
    const float smallest = view->smallestValue(), greatest = view->greatestValue();
    // X starts at 1 and decays from there, so a greatest value above 0.9 shows that the range took
    // in the earliest records.
    EXPECT_GT(greatest, 0.9f);
    // The window shows the run's records without making them dictionaries: far fewer live than
    // there are records.
    if (Class::liveCountsKept())
        EXPECT_LT(Dictionary::staticClass().liveCount() - dictionariesBefore, static_cast<long>(controller->runState().resultCount() / 4));
    // Hands the view all records at once and works the range out afresh. Exact equality is right
    // here, since both ways take their extremes from the same stored values.
    view->setSimulationRecords(&controller->runState(), 0, controller->runState().resultCount());
    view->determineSmallestAndGreatest();
    EXPECT_EQ(view->smallestValue(), smallest);
    EXPECT_EQ(view->greatestValue(), greatest);
    NotificationCenter::defaultCenter().postNotificationName(WindowDidResignKeyNotification, window.get(), nullptr);
    // The stored text began with (null); the 10 now in its place is the width that the run took
    // over from the set's duration.
    EXPECT_EQ(stored("intervalString"), "10;100;0;2") << "the settings are stored when the window resigns key";

    // The second window shows the records of its times.
    controller->moveRight();
    EXPECT_EQ(field("excerptField"), "2/2");
    // Already at the last of two windows, so a further step to the right changes nothing.
    controller->moveRight();
    EXPECT_EQ(field("excerptField"), "2/2");
    controller->moveLeft();
    EXPECT_EQ(field("excerptField"), "1/2");

    // Save Image writes the plot's PDF to the file chosen.
    ScratchFolder folder;
    const Ref<String> path = folder / "simulation.pdf";
    // The save panel is answered with the scratch path while saveImage runs; the same call only
    // beeped before the run, when there was no picture.
    EXPECT_EQ(answeringSavePanel(path.get(), [&] { controller->saveImage(); }), std::optional<std::string>("Save Image"));
    Ref<Data> written = Data::withContentsOfFile(*path);
    ASSERT_NE(written, nullptr);
    // The page is as large as the view's bounds, so the plot is written at the size it has on
    // screen.
    EXPECT_EQ(SDMPDFPicture::pageSizeOfData(*written), view->bounds().size);
}

// A window closed while its run goes on detaches the run: it stops within an evaluation, its
// messages are dropped, and the released controller hears nothing.
TEST_F(SimulationControllerTest, ClosingTheWindowMidRunDetachesTheRun)
{
    simulation->takeValueForKey(::text("k=1E-9").get(), ::text("coefficientList").get());
    // A width of 1000000 keeps the run going long enough to be caught midway. With k at 1E-9, k
    // times the whole width is just 0.001, so X stays close to 1 all the while.
    simulation->takeValueForKey(::text("1000000;1;0;1").get(), ::text("intervalString").get());
    open();
    pressSimulate();
    // An owning reference of the test's own: the state is still read after the controller that
    // held it has been released.
    Ref<SDMDifferentialSimulationRunState> state(&controller->runState());
    // Waits for records to come in, so that the window is closed during the run and not before its
    // first step.
    ASSERT_TRUE(runUntil([&] { return state->resultCount() > 100; }, 20));
    // The notification alone makes the controller detach; the window itself stays open until
    // TearDown closes it.
    NotificationCenter::defaultCenter().postNotificationName(WindowWillCloseNotification, window.get(), nullptr);
    EXPECT_EQ(state->observer(), nullptr);
    controller->shutdown();
    controller = nullptr;
    // Detaching does not wait for the run. This call does, so the state can be asked right after
    // it whether it is still running.
    endDifferentialSimulationRuns();
    EXPECT_FALSE(state->isRunning());
    // The condition is never met, so this just lets the event loop turn for a while. A message
    // still queued by the run is handled now, when a call to the released controller would show.
    runUntil([] { return false; }, 0.2);
    EXPECT_GT(state->resultCount(), 100u) << "a stopped run keeps its records";
}

// Quitting while a run goes on detaches it and waits until it ended, within one evaluation.
TEST_F(SimulationControllerTest, QuittingEndsTheRunGoing)
{
    simulation->takeValueForKey(::text("k=1E-9").get(), ::text("coefficientList").get());
    simulation->takeValueForKey(::text("1000000;1;0;1").get(), ::text("intervalString").get());
    open();
    pressSimulate();
    // Kept so that the state can be read however the controller treats its own reference once the
    // run is ended.
    Ref<SDMDifferentialSimulationRunState> state(&controller->runState());
    ASSERT_TRUE(runUntil([&] { return state->resultCount() > 10; }, 20));
    // Unlike in the test before, the window stays open and the controller alive; the run is ended
    // from outside, without the controller taking part.
    endDifferentialSimulationRuns();
    EXPECT_FALSE(state->isRunning());
    EXPECT_EQ(state->observer(), nullptr);
    // Taken after the run has ended; a record added later, while the event loop turns, would make
    // the two counts differ.
    const size_t kept = state->resultCount();
    runUntil([] { return false; }, 0.2);
    EXPECT_EQ(state->resultCount(), kept) << "the run ended";
    // The controller switches the button off when it hears of the end. With the observer gone it
    // is not told, so the button keeps the 1 that pressSimulate gave it.
    EXPECT_EQ(switches["simulateButton"]->state(), 1) << "its end was not heard";
}

// New sets are named after the sets shown; the window's have a duration of 20 units.
TEST_F(SimulationControllerTest, NewSetsAreNamedInTurn)
{
    open();
    // Replaces the detail source from open(), which is bound to the simulation, with one for the
    // set entity in the same context.
    setGroup->setDataSource(OVDisplayGroup::createDisplayGroupForEntityNamed(*::text("SDM_DifferentialSimulationSet"), context.get())->dataSource());
    Ref<OVObject> created = controller->createSet();
    ASSERT_NE(created, nullptr);
    // One set is shown, so the new one counts as the second.
    EXPECT_EQ(as<String>(created->valueForKey(*::text("name")).get())->utf8(), "Set2");
    EXPECT_EQ(as<Number>(created->valueForKey(*::text("duration")).get())->doubleValue(), 20);
}

// The selected row's formula stands entered in the editor; leaving it after an edit brings the
// coefficient rows and the stored list up to date. Formulas left elsewhere are not the window's.
TEST_F(SimulationControllerTest, TheEditorShowsTheSelectedRowAndLeavingItsFormulaRebuildsTheRows)
{
    open();
    // Cleared first so that choosing the row is a change of selection, even if opening had already
    // selected it.
    rowGroup->selectObject(nullptr);
    rowGroup->selectObject(firstRow());
    SDMFormulaCarrier* shown = firstFormulaCarrier(controller->textStorage());
    ASSERT_NE(shown, nullptr);
    // Pointers are compared: the carrier in the editor holds the row's own formula record, so an
    // edit there reaches the record the run reads.
    EXPECT_EQ(shown->formula(), firstRow()->valueForKey(*::text("formula")).get());
    EXPECT_EQ(editor->textView().currentFormula(), shown) << "entered for editing";
    EXPECT_EQ(coefficientNames(), (std::vector<std::string> {"k"}));

    auto* record = as<OVObject>(firstRow()->valueForKey(*::text("formula")).get());
    // The record now says dX = k * X * dt - c * dt, which brings in c as a second coefficient.
    // Changing the record alone does not touch the rows; they are rebuilt when the formula is
    // left.
    record->takeValueForKey(String::withUTF8(assignment("dX", apply("minus", {apply("times", {ci("k"), ci("X"), ci("dt")}), apply("times", {ci("c"), ci("dt")})})))
                                .get(),
        ::text("mathxml").get());
    // Made from the same MathML but not part of the editor's text, so the controller can turn it
    // away by where it stands and not by what it says.
    auto elsewhere = SDMFormulaCarrier::formulaCarrierForMathML(*as<String>(record->valueForKey(*::text("mathxml")).get()), tables->identifierDictionary().get());
    NotificationCenter::defaultCenter().postNotificationName(SDMLeftFormulaNotification, elsewhere.get(), nullptr);
    EXPECT_EQ(coefficientNames(), (std::vector<std::string> {"k"})) << "a formula left in another text";
    editor->textView().leaveFormula(shown);
    EXPECT_EQ(editor->textView().currentFormula(), nullptr);
    EXPECT_EQ(coefficientNames(), (std::vector<std::string> {"c", "k"}));
    // k keeps the value it had, and the new c is added behind it with the value 1.
    EXPECT_EQ(stored("coefficientList"), "k=5E-1;c=1E0");
}

// A formula record dropped on the editor becomes a drawn row of the selected set under its
// assignment's name, once; with no set selected it goes to a new set. Other records and
// identifiers of nothing make no row.
TEST_F(SimulationControllerTest, ADroppedFormulaBecomesARowOfTheSelectedSetOnce)
{
    open();
    auto sum = formulaRecord(assignment("Y", apply("plus", {ci("X"), ci("e")})));
    // Drops name a record by its identity, in one case as text, so the record is saved before its
    // identity is used.
    context->saveChanges();
    // Five drops follow: the formula's identity, the same identity as text, a section's identity,
    // a text that is no identity, and null. Only the first may add a row, which makes 2 with the
    // one from SetUp.
    controller->droppedFormulaWithObjectID(sum->objectID());
    controller->droppedFormulaWithObjectID(sum->objectID()->stringRepresentation().get());
    controller->droppedFormulaWithObjectID(section->objectID());
    controller->droppedFormulaWithObjectID(::text("not an identifier").get());
    controller->droppedFormulaWithObjectID(nullptr);
    ASSERT_EQ(rowsOf(*set)->count(), 2u);
    auto* added = as<OVObject>(rowsOf(*set)->objectAtIndex(1));
    EXPECT_EQ(added->valueForKey(*::text("formula")).get(), sum.get());
    EXPECT_EQ(as<String>(added->valueForKey(*::text("label")).get())->utf8(), "Y");
    EXPECT_EQ(as<Number>(added->valueForKey(*::text("draw")).get())->intValue(), 1);
    EXPECT_EQ(rowGroup->selectedObject(), added) << "the new row is shown in the editor";
    EXPECT_EQ(firstFormulaCarrier(controller->textStorage())->formula(), sum.get());

    // The same formula is dropped again, this time with no set selected. It gets a row once more,
    // because a formula is held to one row within a set, not within the whole simulation.
    setGroup->clearSelection();
    controller->droppedFormulaWithObjectID(sum->objectID());
    auto* sets = as<Array>(simulation->valueForKey(*::text("sets")).get());
    ASSERT_EQ(sets->count(), 2u);
    auto* created = as<OVObject>(sets->lastObject());
    EXPECT_EQ(as<String>(created->valueForKey(*::text("name")).get())->utf8(), "Set2");
    ASSERT_EQ(rowsOf(*created)->count(), 1u);
    EXPECT_EQ(as<OVObject>(rowsOf(*created)->objectAtIndex(0))->valueForKey(*::text("formula")).get(), sum.get());
}

// Drops on the formula table: a colour on a row colours the rows of its label in every set; a
// formula record from a drag of this process becomes a row, from another process nothing.
TEST_F(SimulationControllerTest, DropsOnTheFormulaTable)
{
    // Both sets get a dX row on this one formula record, while Y stands in the second set alone. A
    // colour dropped on dX must therefore show in both sets and leave Y as it was.
    auto rate = as<OVObject>(firstRow()->valueForKey(*::text("formula")).get());
    auto sum = formulaRecord(assignment("Y", apply("plus", {ci("X"), ci("e")})));
    auto second = setWithRows({{rate, "dX"}, {sum.get(), "Y"}});
    open();
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*::text("SimulationControllerTest"));
    const Ref<String> colorType = String::withUTF8(PasteboardType::Color);
    pasteboard->declareTypes(*Array::withObjects({colorType}), nullptr);
    pasteboard->setPropertyList(Color::colorWithDeviceRed(0, 0, 1, 1)->propertyList().get(), *colorType);
    auto source = make<Object>();
    // The source object marks the drag as coming from this process; further down, null stands for
    // a drag from another one. The 15 is the mask of operations the drag allows, which comes back
    // whole when a drop is accepted and as 0 when it is refused.
    auto fromHere = make<DraggingInfo>(*pasteboard, source.get(), 15u, window.get());
    // The set shown has one row, number 0, so row 1 is already past the end and there is nothing
    // to colour.
    EXPECT_EQ(controller->tableViewValidateDropProposedRowProposedDropOperation(rowTable.get(), fromHere.get(), 1, 0), 0u) << "below the last row";
    ASSERT_EQ(controller->tableViewValidateDropProposedRowProposedDropOperation(rowTable.get(), fromHere.get(), 0, 0), 15u);
    // Gets no row number, so it relies on the validation just before, which accepted row 0. The
    // two calls must come in this order.
    controller->tableViewConcludeDragWithPasteboardForPboardType(rowTable.get(), pasteboard.get(), colorType.get());
    auto colourText = [](OVObject* row) {
        auto* text = as<String>(nilForNull(row->valueForKey(*::text("colorString"))).get());
        return text ? text->utf8() : "";
    };
    // Red, green, blue and alpha with six decimals, parted by number signs: opaque blue gives 0,
    // 0, 1, 1. It replaces the #ff0000 from SetUp.
    EXPECT_EQ(colourText(firstRow()), "0.000000#0.000000#1.000000#1.000000");
    EXPECT_EQ(colourText(as<OVObject>(rowsOf(*second)->objectAtIndex(0))), "0.000000#0.000000#1.000000#1.000000") << "dX of the other set";
    EXPECT_EQ(colourText(as<OVObject>(rowsOf(*second)->objectAtIndex(1))), "") << "Y keeps none";
    // Besides the text in the rows, the formula record itself carries the colour as an object.
    auto* shown = as<Color>(rate->iVarObjectForKey(*::text("color")).get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->blueComponent(), 1);

    // A formula record named by its identity: taken from this process only, anywhere on the table.
    const Ref<String> formulaType = ::text("SDMFormulaPboardType");
    auto product = formulaRecord(assignment("Z", apply("times", {ci("X"), ci("X")})));
    context->saveChanges();
    pasteboard->declareTypes(*Array::withObjects({formulaType}), nullptr);
    pasteboard->setString(*product->objectID()->stringRepresentation(), *formulaType);
    auto fromElsewhere = make<DraggingInfo>(*pasteboard, nullptr, 15u, window.get());
    EXPECT_EQ(controller->tableViewValidateDropProposedRowProposedDropOperation(rowTable.get(), fromElsewhere.get(), -1, 0), 0u);
    // Concluded although the validation refused it, to show that a refused drop still adds
    // nothing.
    controller->tableViewConcludeDragWithPasteboardForPboardType(rowTable.get(), pasteboard.get(), formulaType.get());
    EXPECT_EQ(rowsOf(*set)->count(), 1u) << "another process's identity names nothing here";
    auto fromHereAgain = make<DraggingInfo>(*pasteboard, source.get(), 15u, window.get());
    ASSERT_EQ(controller->tableViewValidateDropProposedRowProposedDropOperation(rowTable.get(), fromHereAgain.get(), -1, 0), 15u);
    // The pasteboard now holds the formula type alone, so concluding for the colour type must do
    // nothing. The next call adds the row, and the count of 2 covers both.
    controller->tableViewConcludeDragWithPasteboardForPboardType(rowTable.get(), pasteboard.get(), colorType.get());
    controller->tableViewConcludeDragWithPasteboardForPboardType(rowTable.get(), pasteboard.get(), formulaType.get());
    ASSERT_EQ(rowsOf(*set)->count(), 2u);
    EXPECT_EQ(as<OVObject>(rowsOf(*set)->objectAtIndex(1))->valueForKey(*::text("formula")).get(), product.get());
}

// The table writes rows in their colour, black without one.
TEST_F(SimulationControllerTest, TheTableWritesRowsInTheirColour)
{
    auto sum = formulaRecord(assignment("Y", apply("plus", {ci("X"), ci("e")})));
    auto second = setWithRows({{sum.get(), "Y"}});
    // Whole numbers are read just like the six-decimal form that a colour drop writes.
    firstRow()->takeValueForKey(::text("1#0#0#1").get(), ::text("colorString").get());
    open();
    auto colourOf = [&](Object* row) {
        auto cell = make<TextFieldCell>();
        // Green is neither of the expected colours. If the controller left the cell alone, green
        // would come back and both comparisons would fail, the one for black too.
        cell->setTextColor(Color::greenColor().get());
        controller->tableViewWillDisplayCellForTableColumnObject(rowTable.get(), cell.get(), nullptr, row);
        // Converted first, because the text colour may be set in another colour space, such as a
        // grey for black, and the red, green and blue parts are read below.
        Ref<Color> color = cell->textColor()->colorUsingColorSpaceName(*::text("NSDeviceRGBColorSpace"));
        return std::vector<double> {color->redComponent(), color->greenComponent(), color->blueComponent()};
    };
    EXPECT_EQ(colourOf(firstRow()), (std::vector<double> {1, 0, 0}));
    EXPECT_EQ(colourOf(rowsOf(*second)->objectAtIndex(0)), (std::vector<double> {0, 0, 0}));
}

// A factor changed elsewhere reaches the rows of its label in every set of this simulation; the
// caption shows it. Another simulation's notice changes nothing here.
TEST_F(SimulationControllerTest, AFactorChangedElsewhereReachesEveryRowOfItsLabel)
{
    auto rate = as<OVObject>(firstRow()->valueForKey(*::text("formula")).get());
    auto second = setWithRows({{rate, "dX"}});
    // With autocaption on, encodeCoefficients writes the caption that the end of this test reads.
    simulation->takeValueForKey(Number::numberWithInt(1).get(), ::text("autocaption").get());
    open();
    auto other = newTextObjectOfSection(*section, "SDM_DifferentialSimulation");
    auto notice = [](const char* label, double factor) {
        return Dictionary::withEntries({{::text("label"), Ref<Object>(::text(label))}, {::text("factor"), Ref<Object>(Number::numberWithDouble(factor))}});
    };
    // Same label, but posted by the other simulation. The factor is still null afterwards, so the
    // controller goes by the notification's object as well as by the label.
    NotificationCenter::defaultCenter().postNotificationName(SDMFormulaIntermediateFactorChangedNotification, other.get(), notice("dX", 3).get());
    EXPECT_EQ(nilForNull(firstRow()->valueForKey(*::text("factor"))), nullptr);
    NotificationCenter::defaultCenter().postNotificationName(SDMFormulaIntermediateFactorChangedNotification, simulation.get(), notice("dX", 10).get());
    for (OVObject* row : {firstRow(), as<OVObject>(rowsOf(*second)->objectAtIndex(0))})
        EXPECT_EQ(as<Number>(row->valueForKey(*::text("factor")).get())->doubleValue(), 10);
    controller->encodeCoefficients();
    // The caption joins the coefficient text and the factor, the latter with two decimals and
    // under X, the label dX without its d.
    EXPECT_EQ(stored("caption"), "k=5E-1; Factor X: 10.00");
}

// The window is titled with the simulation's name, else its caption, else "Simulation"; an
// automatic caption retitles it.
TEST_F(SimulationControllerTest, TheWindowIsTitledWithTheSimulationsNameElseItsCaption)
{
    open();
    // Neither a name nor a caption is stored yet, which leaves the last choice.
    EXPECT_EQ(window->title()->utf8(), "Simulation");
    simulation->takeValueForKey(Number::numberWithInt(1).get(), ::text("autocaption").get());
    // Writes the caption k=5E-1 and retitles the window in the same call, with no notification
    // needed.
    controller->encodeCoefficients();
    EXPECT_EQ(window->title()->utf8(), "k=5E-1");
    simulation->takeValueForKey(::text("Decay").get(), ::text("name").get());
    // The name was set on the record directly, so the title is brought up to date by the window
    // becoming key. The caption is still stored, and the name goes before it.
    NotificationCenter::defaultCenter().postNotificationName(WindowDidBecomeKeyNotification, window.get(), nullptr);
    EXPECT_EQ(window->title()->utf8(), "Decay");
}
