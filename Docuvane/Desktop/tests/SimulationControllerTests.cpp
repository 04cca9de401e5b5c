// The simulation window's controller on real controls in an offscreen window, over a simulation on
// a database file: a run from the simulate button to its end, what it stores and shows, time
// windows, and a window closed while its run goes on.
#include "Docuvane/Desktop/SDMDifferentialSimulationController.h"
#include "Docuvane/Desktop/SDMDifferentialSimulationView.h"
#include "Docuvane/Desktop/tests/ShapeViewTestSupport.h"
#include "Docuvane/Desktop/tests/WindowOutletSupport.h"
#include "Docuvane/Documents/SDMDifferentialSimulationCarrier.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Docuvane/tests/SimulationJobSupport.h"
#include "Docuvane/tests/SimulationTestSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

const char* const SimulationFieldOutlets[] = {"abzisseIdentField", "ordinateIdentField", "timeField", "widthField", "numberOfStepsField", "countField",
    "exponentField", "excerptField", "xmarkDensityField", "ymarkDensityField"};
const char* const SimulationSwitchOutlets[] = {"ordinateAutoSwitch", "xScaleSwitch", "yScaleSwitch", "continuousSwitch", "simulateButton"};

class SimulationRelayouts : public Object, public SDMDifferentialSimulationRelayoutProtocol {
public:
    void relayoutDifferentialSimulation(SDMTextAttachment&) override { ++count; }
    int count = 0;
};

class SimulationControllerTest : public SimulationDatabaseTest {
protected:
    void SetUp() override
    {
        SimulationDatabaseTest::SetUp();
        ensureDesktopKits();
        SDMCarrierRegistry::registerCarrier("formula", &SDMFormulaCarrier::carrierForElement);
        tables = std::make_unique<SeededFormulaTables>();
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
        simulation->takeValueForKey(::text("k=5E-1").get(), ::text("coefficientList").get());
        simulation->takeValueForKey(::text("X=1E0").get(), ::text("variableList").get());
        window = makeShownWindow(makeRect(100, 100, 700, 500));
        view = make<SDMDifferentialSimulationView>(makeRect(0, 0, 460, 460));
        window->contentView()->addSubview(*view);
    }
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
        SimulationDatabaseTest::TearDown();
    }
    void open()
    {
        controller = make<SDMDifferentialSimulationController>();
        auto connect = [&](const char* outlet, Object* object) { connectOutlet(*controller, outlet, object); };
        simulationGroup = OVDisplayGroup::createDisplayGroupForEntityNamed(*::text("SDM_DifferentialSimulation"), context.get());
        simulationGroup->setObjectArray(Array::withObjects({simulation}).get());
        simulationGroup->selectObject(simulation.get());
        setGroup = make<OVDisplayGroup>();
        setGroup->setObjectArray(Array::withObjects({set}).get());
        rowGroup = make<OVDisplayGroup>();
        rowGroup->setObjectArray(as<Array>(set->valueForKey(*::text("differentialsimulationset_formulas")).get()));
        coefficientGroup = make<OVDisplayGroup>();
        startValueGroup = make<OVDisplayGroup>();
        connect("simulationView", view.get());
        connect("simulationDisplayGroup", simulationGroup.get());
        connect("setsDisplayGroup", setGroup.get());
        connect("intermediateDisplayGroup", rowGroup.get());
        connect("coefficientDisplayGroup", coefficientGroup.get());
        connect("startValueDisplayGroup", startValueGroup.get());
        connectFieldsAndSwitches(*controller, *window, SimulationFieldOutlets, SimulationSwitchOutlets, fields, switches);
        controller->awakeFromSleep();
        controller->setIdentifierClassesWithIdentifierDic(tables->identifierDictionary().get());
        NotificationCenter::defaultCenter().postNotificationName(WindowDidBecomeKeyNotification, window.get(), nullptr);
    }
    void pressSimulate()
    {
        switches["simulateButton"]->setState(1);
        controller->simulate();
    }
    std::string field(const char* name) { return fields[name]->stringValue()->utf8(); }
    std::string stored(const char* key)
    {
        auto* value = as<String>(nilForNull(simulation->valueForKey(*::text(key))).get());
        return value ? value->utf8() : "";
    }

    std::unique_ptr<SeededFormulaTables> tables;
    Ref<OVObject> section, simulation, set;
    Ref<Window> window;
    Ref<SDMDifferentialSimulationView> view;
    Ref<OVDisplayGroup> simulationGroup, setGroup, rowGroup, coefficientGroup, startValueGroup;
    Ref<SDMDifferentialSimulationController> controller;
    std::map<std::string, Ref<TextField>> fields;
    std::map<std::string, Ref<Button>> switches;
};

} // namespace

// The stored texts fill the window; the formulas keep their rows and the values a run takes.
TEST_F(SimulationControllerTest, OpeningShowsTheStoredSettingsAndRows)
{
    simulation->takeValueForKey(::text("20;200").get(), ::text("intervalString").get());
    open();
    EXPECT_EQ(field("widthField") + " " + field("numberOfStepsField") + " " + field("exponentField") + " " + field("countField"), "20 200 -3 1");
    EXPECT_EQ(field("xmarkDensityField"), "4");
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
    simulation->takeValueForKey(::text("(null);100;0;2").get(), ::text("intervalString").get());
    auto otherSection = newSection(nullptr, "Second document");
    auto first = SDMDifferentialSimulationCarrier::carrierWithSection(*section, simulation.get(), false);
    auto second = SDMDifferentialSimulationCarrier::carrierWithSection(*otherSection, simulation.get(), false);
    auto firstView = make<SimulationRelayouts>(), secondView = make<SimulationRelayouts>();
    first->setObserver(firstView.get());
    second->setObserver(secondView.get());
    open();
    firstView->count = secondView->count = 0;
    pressSimulate();
    EXPECT_EQ(field("widthField"), "10");
    EXPECT_EQ(field("excerptField"), "1/2");
    ASSERT_TRUE(runUntil([&] { return switches["simulateButton"]->state() == 0; }, 20));
    EXPECT_GE(controller->runState().resultCount(), 200u);
    EXPECT_NEAR(std::stod(field("timeField")), 20, 0.2);
    auto* picture = as<Data>(nilForNull(simulation->valueForKey(*::text("imageData"))).get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(firstView->count, 1);
    EXPECT_EQ(secondView->count, 1);
    // The range grown report by report is the whole run's.
    const float smallest = view->smallestValue(), greatest = view->greatestValue();
    EXPECT_GT(greatest, 0.9f);
    view->setSimulationDics(controller->runState().resultsCopy().get());
    view->determineSmallestAndGreatest();
    EXPECT_EQ(view->smallestValue(), smallest);
    EXPECT_EQ(view->greatestValue(), greatest);
    NotificationCenter::defaultCenter().postNotificationName(WindowDidResignKeyNotification, window.get(), nullptr);
    EXPECT_EQ(stored("intervalString"), "10;100;0;2") << "the settings are stored when the window resigns key";

    // The second window shows the records of its times.
    controller->moveRight();
    EXPECT_EQ(field("excerptField"), "2/2");
    controller->moveRight();
    EXPECT_EQ(field("excerptField"), "2/2");
    controller->moveLeft();
    EXPECT_EQ(field("excerptField"), "1/2");
}

// A window closed while its run goes on detaches the run: it stops within an evaluation, its
// messages are dropped, and the released controller hears nothing.
TEST_F(SimulationControllerTest, ClosingTheWindowMidRunDetachesTheRun)
{
    simulation->takeValueForKey(::text("k=1E-9").get(), ::text("coefficientList").get());
    simulation->takeValueForKey(::text("1000000;1;0;1").get(), ::text("intervalString").get());
    open();
    pressSimulate();
    Ref<SDMDifferentialSimulationRunState> state(&controller->runState());
    ASSERT_TRUE(runUntil([&] { return state->resultCount() > 100; }, 20));
    NotificationCenter::defaultCenter().postNotificationName(WindowWillCloseNotification, window.get(), nullptr);
    EXPECT_EQ(state->observer(), nullptr);
    controller->shutdown();
    controller = nullptr;
    endDifferentialSimulationRuns();
    EXPECT_FALSE(state->isRunning());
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
    Ref<SDMDifferentialSimulationRunState> state(&controller->runState());
    ASSERT_TRUE(runUntil([&] { return state->resultCount() > 10; }, 20));
    endDifferentialSimulationRuns();
    EXPECT_FALSE(state->isRunning());
    EXPECT_EQ(state->observer(), nullptr);
    const size_t kept = state->resultCount();
    runUntil([] { return false; }, 0.2);
    EXPECT_EQ(state->resultCount(), kept) << "the run ended";
    EXPECT_EQ(switches["simulateButton"]->state(), 1) << "its end was not heard";
}

// New sets are named after the sets shown; the window's have a duration of 20 units.
TEST_F(SimulationControllerTest, NewSetsAreNamedInTurn)
{
    open();
    setGroup->setDataSource(OVDisplayGroup::createDisplayGroupForEntityNamed(*::text("SDM_DifferentialSimulationSet"), context.get())->dataSource());
    Ref<OVObject> created = controller->createSet();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(as<String>(created->valueForKey(*::text("name")).get())->utf8(), "Set2");
    EXPECT_EQ(as<Number>(created->valueForKey(*::text("duration")).get())->doubleValue(), 20);
}
