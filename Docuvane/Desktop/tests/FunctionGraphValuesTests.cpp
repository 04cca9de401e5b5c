// The panel of measured values of an open graph window, offscreen over a graph on a database file:
// records put in place, the values table, the key panel with messages 20 and 21, the experiment
// field, and the live feed served to a measuring program that connects over 127.0.0.1.
#include "Docuvane/Desktop/SelectKeyPanelController.h"
#include "Docuvane/Desktop/tests/FunctionGraphControllerTestSupport.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Docuvane/FunctionGraphs/SDMMeasuredValues.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/StringTestSupport.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Formatters/Formatter.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Pasteboard/DragOperation.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace {

// A dictionary of measurement names to values (numbers, or texts for values that are none).
Ref<Dictionary> measured(std::initializer_list<std::pair<const char*, Ref<Object>>> values)
{
    auto record = MutableDictionary::dictionary();
    for (const auto& [key, value] : values)
        record->setObjectForKey(value.get(), key);
    return record;
}

Ref<Object> number(double value) { return Number::numberWithDouble(value); }

// The numbers of a stored array; NaN for a missing value.
std::vector<double> numbersOf(Object* data)
{
    std::vector<double> numbers;
    Ref<MutableArray> stored = numberArrayFromData(as<Data>(nilForNull(data)));
    for (const Ref<Object>& each : stored->elements())
        numbers.push_back(as<Number>(each.get()) ? as<Number>(each.get())->doubleValue() : NAN);
    return numbers;
}

class FunctionGraphValuesTest : public FunctionGraphControllerTest {
protected:
    void TearDown() override
    {
        UserDefaults::standardUserDefaults().removeObjectForKey(*text("SDMFunctionGraphLiveFeedRecordLimit"));
        FunctionGraphControllerTest::TearDown();
    }
    Ref<OVObject> trace(const char* ordinateKey)
    {
        auto row = insertRecord("SDM_FunctionGraph2DPointTrace");
        graph->addObjectToBothSidesOfRelationshipWithKey(row.get(), *text("pointTraces"));
        if (ordinateKey)
            row->takeValueForKey(text(ordinateKey).get(), text("ordinateKey").get());
        row->takeValueForKey(Number::numberWithInt(1).get(), text("draw").get());
        return row;
    }
    // The graph window open with its values panel.
    SDMFunctionGraph2DKeyValueController& openValues(const char* abscissaKey)
    {
        if (abscissaKey)
            graph->takeValueForKey(text(abscissaKey).get(), text("abscissaKey").get());
        curve(Linear, "y");
        open();
        // As the form shows them: the graph's traces.
        traceGroup->setObjectArray(as<Array>(graph->valueForKey(*text("pointTraces")).get()));
        controller->showValues();
        SDMFunctionGraph2DKeyValueController* values = controller->valuesController();
        EXPECT_TRUE(values && values->panel());
        return *values;
    }
    // Delivers what arrived: the stored arrays are written a fifth of a second after the first
    // record (however late a loaded machine fires that timer), the table in the next pass after.
    // Without a store to wait for, the run loop turns for longer than the delay.
    void settle(bool storing = true)
    {
        bool stored = false;
        auto observation = NotificationCenter::defaultCenter().observe(&SDMFunctionGraph2DKeyValueAddedNotificationName, nullptr,
            [&](Notification&) { stored = true; });
        runUntil([&] { return stored; }, storing ? 10 : 0.3);
        runUntil([] { return false; }, 0.1);
    }
    std::vector<double> abscissas() { return numbersOf(graph->valueForKey(*text("absciassaValues")).get()); }
    std::vector<double> ordinates(OVObject& row) { return numbersOf(row.valueForKey(*text("ordinateValues")).get()); }
    std::vector<std::string> rowKeys(SDMFunctionGraph2DKeyValueController& values, size_t row)
    {
        std::vector<std::string> keys;
        auto* dictionary = as<Dictionary>(values.valuesGroup()->displayedObjects().objectAtIndex(row));
        for (const auto& entry : dictionary->entries())
            keys.push_back(textOf(entry.first.get()));
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    std::vector<std::string> columnTitles(SDMFunctionGraph2DKeyValueController& values)
    {
        std::vector<std::string> titles;
        for (const Ref<TableColumn>& column : values.tableView()->tableColumns())
            titles.push_back(textOf(column->headerCell()->stringValue().get()));
        return titles;
    }
};

} // namespace

// Records come in any order and stand in the order of their abscissas; a record without a trace's
// key keeps that trace's place with the missing-value marker, and its row lacks the key; a text is
// no value. The stored arrays, the table and the drawn traces follow once the run loop turns.
TEST_F(FunctionGraphValuesTest, RecordsStandInTheOrderOfTheirAbscissas)
{
    auto y = trace("y");
    SDMFunctionGraph2DKeyValueController& values = openValues("x");
    EXPECT_EQ(textOf(values.portField()->stringValue().get()), "2300");
    EXPECT_EQ(textOf(values.abscissaKeyField()->stringValue().get()), "x");
    EXPECT_EQ(textOf(values.ordinateKeyField()->stringValue().get()), "y");
    EXPECT_EQ(columnTitles(values), (std::vector<std::string> {"X", "Y"}));

    values.addRecord(measured({{"x", number(2)}, {"y", number(5)}}).get());
    values.addRecord(measured({{"x", number(1)}, {"y", number(3)}, {"z", number(9)}}).get());
    EXPECT_TRUE(abscissas().empty()) << "stored once for the records that arrive meanwhile";
    settle();
    EXPECT_EQ(abscissas(), (std::vector<double> {1, 2}));
    EXPECT_EQ(ordinates(*y), (std::vector<double> {3, 5}));

    values.addRecord(measured({{"x", number(1.5)}}).get());
    values.addRecord(measured({{"x", number(2)}, {"y", text("high")}}).get());
    values.addRecord(measured({{"y", number(7)}}).get());
    values.addRecord(text("no record").get());
    settle();
    EXPECT_EQ(abscissas(), (std::vector<double> {1, 1.5, 2, 2}));
    const std::vector<double> stored = ordinates(*y);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0], 3);
    EXPECT_TRUE(std::isnan(stored[1])) << "the marker for a record without y";
    EXPECT_EQ(stored[2], 5) << "an equal abscissa goes after the one there";
    EXPECT_TRUE(std::isnan(stored[3])) << "a text is no value";
    ASSERT_EQ(values.valuesGroup()->displayedObjects().count(), 4u);
    EXPECT_EQ(rowKeys(values, 0), (std::vector<std::string> {"x", "y"}));
    EXPECT_EQ(rowKeys(values, 1), (std::vector<std::string> {"x"}));
    EXPECT_EQ(values.tableView()->numberOfRows(), 4);

    // The graph window draws the trace's measured points.
    const Array* drawn = view->traceArray();
    ASSERT_TRUE(drawn && drawn->count() == 1u);
    EXPECT_EQ(as<Array>(as<Dictionary>(drawn->objectAtIndex(0))->objectForKey("keyValueDics"))->count(), 2u) << "the points with both values";
}

// A graph without traces keeps nothing; arrays out of step are cleared; stored arrays that are not
// in order are put in order before the next record goes in.
TEST_F(FunctionGraphValuesTest, WithoutTracesOrOutOfStepNothingIsKept)
{
    SDMFunctionGraph2DKeyValueController& values = openValues("x");
    graph->takeValueForKey(dataForNumberArray(*Array::withObjects({number(4)})).get(), text("absciassaValues").get());
    values.addRecord(measured({{"x", number(1)}}).get());
    settle();
    EXPECT_TRUE(abscissas().empty());

    auto y = trace("y");
    y->takeValueForKey(dataForNumberArray(*Array::withObjects({number(1)})).get(), text("ordinateValues").get());
    graph->takeValueForKey(dataForNumberArray(*Array::withObjects({number(1), number(2)})).get(), text("absciassaValues").get());
    values.addRecord(measured({{"x", number(3)}, {"y", number(3)}}).get());
    settle();
    EXPECT_TRUE(abscissas().empty()) << "two abscissas beside one ordinate";
    EXPECT_TRUE(ordinates(*y).empty());

    clearMeasuredValues(*graph);
    graph->takeValueForKey(dataForNumberArray(*Array::withObjects({number(3), number(1), number(2)})).get(), text("absciassaValues").get());
    y->takeValueForKey(dataForNumberArray(*Array::withObjects({number(30), number(10), number(20)})).get(), text("ordinateValues").get());
    values.addRecord(measured({{"x", number(2.5)}, {"y", number(25)}}).get());
    settle();
    EXPECT_EQ(abscissas(), (std::vector<double> {1, 2, 2.5, 3}));
    EXPECT_EQ(ordinates(*y), (std::vector<double> {10, 20, 25, 30}));
}

// Without abscissa key: message 20 and the key panel with the record's keys (once while it asks);
// the key chosen there becomes the abscissa key and a column. A record failing at its second trace changes no array
// (message 21); the key chosen becomes that trace's, and the next record is stored.
TEST_F(FunctionGraphValuesTest, MissingKeysAreChosenInTheKeyPanel)
{
    auto first = trace("y");
    auto second = trace(nullptr);
    SDMFunctionGraph2DKeyValueController& values = openValues(nullptr);
    docuvaneResourcesBundle();
    const std::string message20 = SRErrorManager::messageForErrorCode(20, *text("Docuvane"))->utf8();
    const std::string message21 = SRErrorManager::messageForErrorCode(21, *text("Docuvane"))->utf8();
    EXPECT_NE(message20.find("abscissa key"), std::string::npos) << message20;
    EXPECT_NE(message21.find("ordinate key"), std::string::npos) << message21;

    Ref<String> reported = SRErrorManager::messagesReportedDuring([&] { values.addRecord(measured({{"x", number(1)}, {"y", number(3)}, {"z", number(4)}}).get()); });
    EXPECT_EQ(utf8OrNil(reported), message20);
    SelectKeyPanelController* keys = values.keyPanel();
    ASSERT_TRUE(keys && keys->panel());
    EXPECT_TRUE(keys->panel()->isVisible());
    EXPECT_EQ(textOf(keys->labelField()->stringValue().get()), "Abscissa:");
    std::vector<std::string> offered;
    for (const Ref<Object>& row : keys->keyGroup()->displayedObjects().elements())
        offered.push_back(textOf(as<Dictionary>(row.get())->objectForKey("key")));
    EXPECT_EQ(offered, (std::vector<std::string> {"x", "y", "z"}));
    reported = SRErrorManager::messagesReportedDuring([&] { values.addRecord(measured({{"x", number(2)}, {"y", number(5)}}).get()); });
    EXPECT_FALSE(reported && reported->length() > 0) << "while the panel asks, further records are not stored, and not reported again: "
                                                     << utf8OrNil(reported);
    EXPECT_EQ(keys->keyGroup()->displayedObjects().count(), 2u) << "the last record's keys";
    values.addRecord(measured({{"x", number(1)}, {"y", number(3)}, {"z", number(4)}}).get());
    keys->keyGroup()->selectObjectAtIndex(0);
    keys->select();
    EXPECT_FALSE(keys->panel()->isVisible());
    EXPECT_EQ(textOf(graph->valueForKey(*text("abscissaKey")).get()), "x");
    EXPECT_EQ(columnTitles(values), (std::vector<std::string> {"X", "Y"}));

    // Both traces keyed: one record stored; then the second loses its key.
    second->takeValueForKey(text("z").get(), text("ordinateKey").get());
    values.addRecord(measured({{"x", number(1)}, {"y", number(3)}, {"z", number(4)}}).get());
    settle();
    ASSERT_EQ(abscissas(), (std::vector<double> {1}));
    second->takeValueForKey(nullptr, text("ordinateKey").get());

    reported = SRErrorManager::messagesReportedDuring([&] { values.addRecord(measured({{"x", number(0)}, {"y", number(1)}, {"w", number(2)}}).get()); });
    EXPECT_EQ(utf8OrNil(reported), message21);
    settle(false);
    EXPECT_EQ(abscissas(), (std::vector<double> {1})) << "the failed record left every array as it was";
    EXPECT_EQ(ordinates(*first), (std::vector<double> {3}));
    EXPECT_EQ(textOf(keys->labelField()->stringValue().get()), "Ordinate:");
    keys->keyGroup()->selectObjectAtIndex(0);
    keys->select();
    EXPECT_EQ(textOf(second->valueForKey(*text("ordinateKey")).get()), "w") << "the trace asked for";
    EXPECT_EQ(textOf(second->valueForKey(*text("label")).get()), "W");
    EXPECT_EQ(as<Number>(second->valueForKey(*text("draw")).get())->intValue(), 1) << "drawn";
    EXPECT_EQ(textOf(values.ordinateKeyField()->stringValue().get()), "w");

    values.addRecord(measured({{"x", number(0)}, {"y", number(1)}, {"w", number(2)}}).get());
    settle();
    EXPECT_EQ(abscissas(), (std::vector<double> {0, 1}));
    EXPECT_EQ(ordinates(*first), (std::vector<double> {1, 3}));
    const std::vector<double> chosen = ordinates(*second);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0], 2);
    EXPECT_EQ(chosen[1], 4);

    // Return in a key field opens the panel with its previous keys; no row chosen changes nothing.
    ASSERT_TRUE(values.panel()->makeFirstResponder(values.abscissaKeyField()));
    pressKey(*values.panel(), Qt::Key_Return);
    deliverPostedInput();
    EXPECT_TRUE(keys->panel()->isVisible());
    EXPECT_EQ(textOf(keys->labelField()->stringValue().get()), "Abscissa:");
    EXPECT_EQ(keys->keyGroup()->displayedObjects().count(), 3u);
    keys->keyGroup()->setSelectionIndexes(*Array::array());
    keys->select();
    EXPECT_EQ(textOf(graph->valueForKey(*text("abscissaKey")).get()), "x");
}

// setRecords:exponents: replaces every value; the exponent −3 of y gives its column "0.000E-3",
// exponents beyond ±300 and other entries are ignored. More records than the limit change nothing.
TEST_F(FunctionGraphValuesTest, ReplacingAllRecordsKeepsTheirDisplayExponents)
{
    auto y = trace("y");
    SDMFunctionGraph2DKeyValueController& values = openValues("x");
    values.addRecord(measured({{"x", number(9)}, {"y", number(9)}}).get());
    auto records = Array::withObjects({measured({{"x", number(2)}, {"y", number(0.0042)}}), measured({{"x", number(1)}, {"y", number(0.0031)}})});
    values.setRecordsExponents(records.get(), measured({{"y", number(-3)}, {"x", number(301)}, {"z", text("a")}}).get());
    EXPECT_EQ(abscissas(), (std::vector<double> {1, 2}));
    EXPECT_EQ(ordinates(*y), (std::vector<double> {0.0031, 0.0042}));
    TableColumn* yColumn = values.tableView()->tableColumnWithIdentifier(*text("y"));
    TableColumn* xColumn = values.tableView()->tableColumnWithIdentifier(*text("x"));
    ASSERT_TRUE(yColumn && xColumn);
    const std::string shown = textOf(yColumn->dataCell()->formatter()->stringForObjectValue(number(0.0042).get()).get());
    EXPECT_NE(shown.find("E-3"), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind("4", 0), 0u) << shown;
    const std::string plain = textOf(xColumn->dataCell()->formatter()->stringForObjectValue(number(0.0042).get()).get());
    EXPECT_NE(plain.find("E-3"), std::string::npos) << "without exponent the number's own: " << plain;
    EXPECT_EQ(yColumn->dataCell()->alignment(), RightTextAlignment);
    EXPECT_EQ(yColumn->headerCell()->alignment(), RightTextAlignment);

    UserDefaults::standardUserDefaults().setObjectForKey(number(1).get(), *text("SDMFunctionGraphLiveFeedRecordLimit"));
    EXPECT_THROW(values.setRecordsExponents(records.get(), nullptr), InvalidArgumentException);
    EXPECT_EQ(abscissas(), (std::vector<double> {1, 2}));
}

// The values columns write numbers with the user's decimal separator, as the shared formatters do:
// a person who chose the English separator reads 2.000E0, the registered German one 2,000E0.
TEST_F(FunctionGraphValuesTest, ValuesFollowTheUsersDecimalSeparator)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    Ref<Object> kept = defaults.objectForKey(*text("NSDecimalSeparator"));
    SDMFunctionGraph2DKeyValueController& values = openValues("x");
    for (auto [separator, expected] : {std::pair {".", "2.000E0"}, {",", "2,000E0"}}) {
        defaults.setObjectForKey(text(separator).get(), *text("NSDecimalSeparator"));
        values.rebuildValuesTableView();
        TableColumn* column = values.tableView()->tableColumnWithIdentifier(*text("x"));
        EXPECT_NE(column, nullptr);
        if (column)
            EXPECT_EQ(textOf(column->dataCell()->formatter()->stringForObjectValue(number(2).get()).get()), expected) << separator;
    }
    kept ? defaults.setObjectForKey(kept.get(), *text("NSDecimalSeparator")) : defaults.removeObjectForKey(*text("NSDecimalSeparator"));
}

// An experiment dropped on the field becomes the graph's; any other record beeps; a drag of another
// process (no source here) brings no records.
TEST_F(FunctionGraphValuesTest, ADroppedExperimentIsLinked)
{
    SDMFunctionGraph2DKeyValueController& values = openValues("x");
    auto experiment = insertRecord("SDM_Experiment");
    GSTextField& field = *values.experimentField();
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*text("FunctionGraphValuesTest"));
    const Ref<String> type = text("OVObjectsPboardType");
    pasteboard->declareTypes(*Array::withObjects({type}), nullptr);
    auto drop = [&](OVObject& record, Object* source) {
        pasteboard->setPropertyList(Array::withObjects({record.objectID()->stringRepresentation()}).get(), *type);
        auto info = make<DraggingInfo>(*pasteboard, source, DragOperationEvery, values.panel());
        if (field.performDragOperation(info.get()))
            field.concludeDragOperation(info.get());
    };
    const unsigned long beeps = Application::beepCount();
    drop(*section, &field);
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(nilForNull(graph->valueForKey(*text("backTo_Experiment_functionGraphs"))), nullptr);
    drop(*experiment, nullptr);
    EXPECT_EQ(nilForNull(graph->valueForKey(*text("backTo_Experiment_functionGraphs"))), nullptr) << "another process's identity";
    drop(*experiment, &field);
    EXPECT_EQ(graph->valueForKey(*text("backTo_Experiment_functionGraphs")).get(), experiment.get());
    EXPECT_EQ(Application::beepCount(), beeps + 1);
}

// A measuring program connects to 127.0.0.1 on the typed port and sends records; an empty port
// field, a port out of range or a port in use opens nothing; switching off closes the port.
TEST_F(FunctionGraphValuesTest, AMeasuringProgramFeedsRecordsThroughThePort)
{
    auto y = trace("y");
    SDMFunctionGraph2DKeyValueController& values = openValues("x");
    Ref<SRConnection> occupied = SRConnection::initWithPort(0);
    ASSERT_TRUE(occupied);
    for (std::string typed : {std::string(""), std::string("0"), std::string("65536"), std::string("port"), std::to_string(occupied->port())}) {
        SCOPED_TRACE(typed);
        values.portField()->setStringValue(*text(typed.c_str()));
        values.openSwitch()->performClick(nullptr);
        EXPECT_EQ(values.connection(), nullptr);
        EXPECT_EQ(values.openSwitch()->state(), 0);
    }
    Ref<SRConnection> probe = SRConnection::initWithPort(0);
    ASSERT_TRUE(probe);
    const int port = probe->port();
    probe = nullptr;
    values.portField()->setStringValue(*text(std::to_string(port).c_str()));
    values.openSwitch()->performClick(nullptr);
    ASSERT_TRUE(values.connection());
    EXPECT_EQ(values.openSwitch()->state(), 1);

    std::atomic<int> step {0};
    std::atomic<bool> proceed {false};
    std::string failure;
    std::thread client([port, &step, &proceed, &failure] {
        try {
            Ref<SRConnection> connection = SRConnection::initWithPort(port, *text("127.0.0.1"));
            Ref<SRProxy> root = connection ? connection->rootProxy() : nullptr;
            if (!root) {
                step = -1;
                return;
            }
            root->setProtocolForProxy(&SDMFunctionGraph2DKeyValueController::liveFeedProtocol());
            for (double x : {3.0, 1.0, 2.0})
                root->forwardInvocation(Selector("addRecord:"), {measured({{"x", number(x)}, {"y", number(10 * x)}})});
            root->forwardInvocation(Selector("addRecord:"), {measured({{"x", number(4)}, {"y", text("40")}})});
            step = 1;
            for (int wait = 0; wait < 2000 && !proceed; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            root->forwardInvocation(Selector("setRecords:exponents:"),
                {Array::withObjects({measured({{"x", number(5)}, {"y", number(0.5)}}), measured({{"x", number(6)}, {"y", number(0.6)}})}),
                    measured({{"y", number(-3)}})});
            step = 2;
            connection->closeClientConnection();
        } catch (const std::exception& exception) {
            failure = exception.what();
            step = -2;
        }
    });
    const bool fed = runUntil([&] { return step == 1 || step < 0; }, 20);
    settle();
    const std::vector<double> fedAbscissas = abscissas();
    const std::vector<double> fedOrdinates = ordinates(*y);
    proceed = true;
    ASSERT_TRUE(runUntil([&] { return step == 2 || step < 0; }, 20));
    client.join();
    ASSERT_TRUE(fed && step == 2) << step.load() << " " << failure;
    ASSERT_EQ(fedAbscissas, (std::vector<double> {1, 2, 3, 4}));
    ASSERT_EQ(fedOrdinates.size(), 4u);
    EXPECT_EQ(fedOrdinates[2], 30);
    EXPECT_TRUE(std::isnan(fedOrdinates[3])) << "a text is left out";
    EXPECT_EQ(abscissas(), (std::vector<double> {5, 6}));
    EXPECT_EQ(ordinates(*y), (std::vector<double> {0.5, 0.6}));
    const std::string shown = textOf(values.tableView()->tableColumnWithIdentifier(*text("y"))->dataCell()->formatter()->stringForObjectValue(number(0.5).get()).get());
    EXPECT_EQ(shown.rfind("500", 0), 0u) << shown;
    EXPECT_EQ(values.valuesGroup()->displayedObjects().count(), 2u);
    EXPECT_EQ(as<Array>(as<Dictionary>(view->traceArray()->objectAtIndex(0))->objectForKey("keyValueDics"))->count(), 2u) << "drawn";

    // Switched off, the port takes no connection; closing the panel closes a port switched on again.
    values.openSwitch()->performClick(nullptr);
    EXPECT_EQ(values.connection(), nullptr);
    EXPECT_EQ(values.openSwitch()->state(), 0);
    EXPECT_EQ(SRConnection::initWithPort(port, *text("127.0.0.1")), nullptr);
    values.openSwitch()->performClick(nullptr);
    ASSERT_TRUE(values.connection());
    values.panel()->close();
    EXPECT_EQ(values.connection(), nullptr);
    EXPECT_EQ(values.openSwitch()->state(), 0);
    EXPECT_EQ(SRConnection::initWithPort(port, *text("127.0.0.1")), nullptr);
}
