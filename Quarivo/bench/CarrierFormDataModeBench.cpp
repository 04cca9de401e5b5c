// A carrier form in an FBFormWindow offscreen: 20 display groups (10 masters over 1,000 persons,
// each with a detail of the selected person's addresses) and 100 fields whose values are pushed
// from the first master ("@count"):
// - switching to data mode: power-up and fetch (goal: at most 100 ms);
// - switching back to design mode (goal: at most 50 ms);
// - one state change of the first master's carrier firing the 100 pushes (goal: at most 16 ms).
// Anchors in the same run: the same description built and fetched by a markup window, and the 100
// values set on the fields directly. Each figure is the time of the step alone (manual time); what
// the step leaves queued runs untimed. The counters check that the groups fetched what they should.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Appterra/Framework/Appterra.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Entavo/tests/RelationshipTestSupport.h"
#include "Facetta/Desktop/Facetta.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/CarrierForms/CarrierRegistry.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/CarrierForms/DisplayGroupCarrier.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormController.h"
#include "Quarivo/FormViews/FormControls.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Sessions/FBSessionController.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

// The session of the run: it answers the bench file's model and connection and opens forms in
// design mode.
class DataModeBenchSession : public FBSessionController, public FBFormControllerSessionProtocol {
    OBJECT_CLASS(DataModeBenchSession)
public:
    // Null until the ground has set the model, which it does before the first form is opened. The
    // pointer is borrowed from the reference below, so it is good for as long as the session keeps
    // the model.
    OVModel* fbmodel() override { return model.get(); }
    Ref<Dictionary> connectionDictionary() override { return dictionary; }
    // The benches call powerup and powerdownForDesignMode themselves; a form that opened in data
    // mode would have done the work before the clock runs.
    bool openNewFormControllerInDesignMode() override { return true; }

    Ref<OVModel> model;
    Ref<Dictionary> dictionary;
};

// The carrier of a value element: a form text field the pushed values reach.
class DataModeBenchField : public ElementCarrier, public UIValueConnectionOwnerProtocol {
    OBJECT_CLASS(DataModeBenchField)
public:
    // The base goes first because anchorRect() is read right after it. The text field takes the
    // anchor's size but sits at 0, 0, being a subview of the carrier: the element with index 7 is
    // anchored at 350, 36 with 160 x 22, and its text field is made at 0, 0 with 160 x 22.
    void initWithElement(UIElement& element) override
    {
        ElementCarrier::initWithElement(element);
        field = make<FormTextField>(makeRect(0, 0, anchorRect().size.width, anchorRect().size.height));
        addSubview(*field);
    }
    // Moves the carrier alone. Nothing here resizes the text field inside, which is enough for
    // this run because no anchor changes after the form is built.
    void updateForDesign() override { setControlRect(anchorRect()); }
    // The qualified calls here and below go straight to ComponentCarrier, so code put into an
    // ElementCarrier override of either method would not run for this class.
    void powerdown() override { ComponentCarrier::powerdown(); }
    void powerdownForDesignMode() override { ComponentCarrier::powerdownForDesignMode(); }
    TextField* valueField() const override { return field.get(); }
    // Both figures for the 100 values end here: a push arrives through the connection, the anchor
    // calls it directly. The difference between the two is therefore the cost of the connections
    // and of notifying.
    void setValue(Object* value) override { field->setObjectValue(value); }

    // Public because the push bench empties it before each step and reads its number at the end.
    Ref<FormTextField> field;
};

// The protocols are named twice, as C++ bases in the class and as adopted protocols of the runtime
// class here; a change to one has to be made in the other.
DEFINE_CLASS(DataModeBenchSession, FBSessionController, c.adopts<FBFormControllerSessionProtocol>(););
DEFINE_CLASS(DataModeBenchField, ElementCarrier, c.adopts<UIValueConnectionOwnerProtocol>(););

namespace {

// Also the value a push is expected to deliver, since "@count" of an unfiltered master is the
// number of persons.
constexpr int DataModeBenchPersons = 1000;
constexpr int DataModeBenchMasters = 10;
constexpr int DataModeBenchFields = 100;
// Each step is timed alone, so the runs are counted rather than timed.
constexpr int DataModeBenchIterations = 60;

// The steady clock does not jump when the system time is set, so the difference of two readings is
// a duration. It is in seconds, the unit SetIterationTime takes.
double dataModeBenchSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Runs what the step left queued: posted events and the timers due now or a moment later (a
// timer of no delay is due a little after it was made).
void drainDataModeBenchEvents()
{
    // Ends at the first pass in which the run loop reports nothing done, and after 20 passes at
    // the latest, so a repeating timer or work that queues new work cannot hold the bench for
    // ever. Posted events go out again in each pass because a timer may have posted some.
    for (int pass = 0; pass < 20; ++pass) {
        QCoreApplication::sendPostedEvents();
        if (!RunLoop::main().runOnce(0.002))
            break;
    }
}

void runDataModeBenchSQL(const String& file, const std::string& sql)
{
    // The statement is run only if the file opened. On failure the message is copied before the
    // close, as its text belongs to the handle. sqlite3_exec stops at the first statement that
    // fails, and closing rolls back a transaction left open, so a batch between BEGIN and COMMIT
    // is written whole or not at all.
    sqlite3* database = nullptr;
    if (sqlite3_open(file.utf8().c_str(), &database) != SQLITE_OK || sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string error = sqlite3_errmsg(database);
        sqlite3_close(database);
        throw std::runtime_error("the bench file cannot be written: " + error);
    }
    sqlite3_close(database);
}

// Users, persons (name, city, age) with their to-many "addresses", and addresses (street) with
// their to-one "person".
Ref<OVModel> dataModeBenchModel()
{
    auto model = make<OVModel>();
    auto user = tableEntity(*model, "_User_", "_USER_");
    typedAttribute(*user, "username", "String", "USER_NAME");
    typedAttribute(*user, "password", "String");
    user->setIsMetaEntity(true);
    auto person = tableEntity(*model, "Bench_Person", "BENCH_PERSON");
    // The ground writes the columns NAME, CITY and AGE in SQL of its own, and STREET and PERSONID
    // for the addresses, so an attribute renamed here has to be renamed there too.
    typedAttribute(*person, "name", "String");
    typedAttribute(*person, "city", "String");
    typedAttribute(*person, "age", "Integer");
    auto address = tableEntity(*model, "Bench_Address", "BENCH_ADDRESS");
    typedAttribute(*address, "street", "String");
    typedAttribute(*address, "personId", "Integer")->setIsForeignKey(true);
    // The pair of names says which attributes are joined, source first, and the last argument
    // makes the relationship to-many. The name "addresses" is used again as the outlet of the
    // master-detail connections, so the two have to agree.
    addJoinRelationship(*person, "addresses", *address, "id", "personId", true);
    addJoinRelationship(*address, "person", *person, "personId", "id", false);
    return model;
}

// Makes a connection of the given runtime class, which lets one helper serve both kinds: a detail
// gets "parent" from its master's "addresses", a field gets "value" from the master's "@count".
// The kind has to be a UIConnection class, since the new object is used without a check. The
// connection is added to the receiving side, not to the target.
Ref<UIConnection> connectForDataModeBench(UIComponent& owner, const Class& kind, UIControl* target, const char* aspect, const char* outlet)
{
    Ref<UIConnection> connection = as<UIConnection>(kind.createInstance());
    connection->setTarget(target);
    connection->setAspect(String::withUTF8(aspect).get());
    connection->setOutlet(String::withUTF8(outlet).get());
    owner.addConnection(connection.get());
    return connection;
}

// The file, the session and the form, made once per run; the file goes at exit.
struct DataModeBenchGround {
    // The order matters: application and frameworks, the bench's carrier class, the connection,
    // the model with its schema, the rows, and last the form. Each step uses what the ones before
    // it set up.
    DataModeBenchGround()
    {
        ensureOffscreenApplication();
        Appterra::initialize_Appterra();
        Facetta::initialize_Facetta();
        Quarivo::initialize_Quarivo();
        // Has to come after the frameworks are set up and before the first window is opened, so
        // that the value elements get the bench's field. The casts to DataModeBenchField further
        // down find nothing otherwise.
        registerElementCarrierClass(UIValueElement::staticClass(), &DataModeBenchField::staticClass());
        if (!OVAdaptorManager::sharedManager().bundleDic()->objectForKey("SQLite"))
            throw std::runtime_error("OVSQLiteBundle.bundle is not in the bundles folder of the root prefix");
        UserDefaults::standardUserDefaults().setObjectForKey("YES"_s.get(), *"SuppressSQLAffirmation"_s);
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        file = folder->stringByAppendingPathComponent(*"Persons.sqlite"_s);
        auto connection = MutableDictionary::dictionary();
        connection->setObjectForKey("SQLite"_s.get(), "adaptorName");
        connection->setObjectForKey("Persons"_s.get(), "databaseName");
        connection->setObjectForKey(file.get(), "pathToDatabase");
        connection->setObjectForKey("root"_s.get(), "userName");
        connection->setObjectForKey(String::string().get(), "password");

        session = make<DataModeBenchSession>();
        session->model = dataModeBenchModel();
        session->dictionary = connection;
        // The schema context below is given the model and two flags but no dictionary, so the
        // model has to know the connection by then.
        session->model->setValuesFromConnectionDic(*connection);
        {
            // The context lets the file go when it is released.
            auto schema = make<OVDatabaseEditingContext>();
            if (!schema->initWithModel(session->model.get(), true, true))
                throw std::runtime_error("the bench file gets no schema");
            schema->shutdown();
        }
        // What the context left queued runs before the same file is opened a second time, by
        // SQLite directly, for the rows.
        drainDataModeBenchEvents();
        // One transaction for the 3,000 inserts, 1,000 persons and 2,000 addresses. Without it
        // SQLite would commit each insert on its own, which makes filling the file far slower.
        std::string sql = "BEGIN;";
        for (int key = 1; key <= DataModeBenchPersons; ++key) {
            const std::string id = std::to_string(key);
            // The cities run from City 0 to City 49 and the ages from 20 to 79: person 61 lives in
            // City 11 and is 20 + 1 = 21.
            sql += "INSERT INTO BENCH_PERSON (ID, NAME, CITY, AGE) VALUES (" + id + ", 'Person " + id + "', 'City " + std::to_string(key % 50) + "', "
                + std::to_string(20 + key % 60) + ");";
            // The address keys are the person's key times ten plus the street number, so person 7
            // gets 71 and 72. They stay unique as long as a person has fewer than ten addresses.
            for (int street = 1; street <= 2; ++street)
                sql += "INSERT INTO BENCH_ADDRESS (ID, STREET, PERSONID) VALUES (" + std::to_string(key * 10 + street) + ", 'Street " + std::to_string(street)
                    + "', " + id + ");";
        }
        runDataModeBenchSQL(*file, sql + "COMMIT;");

        form = make<UIForm>();
        form->setName("Persons"_s.get());
        form->setIdentifier("Persons"_s.get());
        form->setSize(makeSize(900, 700));
        for (int index = 0; index < DataModeBenchMasters; ++index) {
            auto master = make<UIDisplayGroup>();
            master->setEntityName("Bench_Person"_s.get());
            master->setTitle(String::withUTF8("Persons " + std::to_string(index)).get());
            // Fetching on load puts the fetch into the power-up that is timed. Selecting a person
            // by itself gives the detail a master object whose addresses it can show, with nobody
            // there to click.
            master->setFetchOnLoad(true);
            master->setAutoSelect(true);
            form->addControl(master.get());
            // Kept in the order made: the first master is the one the fields and the push bench
            // use.
            masters.push_back(master);
            // A detail names no entity: its master's relationship gives it.
            auto detail = make<UIDisplayGroup>();
            detail->setFetchOnLoad(true);
            detail->setTitle(String::withUTF8("Addresses " + std::to_string(index)).get());
            detail->setAutoSelect(true);
            form->addControl(detail.get());
            connectForDataModeBench(*detail, UIMasterDetailConnection::staticClass(), master.get(), "parent", "addresses");
        }
        for (int index = 0; index < DataModeBenchFields; ++index) {
            auto field = make<UIValueElement>();
            // Five fields to a row. Index 7 is in column 2 of row 1, at x 10 + 2 * 170 = 350 and y
            // 10 + 26 = 36. The last row starts at y 504, so the 100 fields fit in the form's
            // height of 700.
            field->setAnchorRect(makeRect(10 + (index % 5) * 170, 10 + (index / 5) * 26, 160, 22));
            form->addControl(field.get());
            // The 100 connections have the same master as target, so a single notification of that
            // master's carrier fires them together.
            connectForDataModeBench(*field, UIValueConnection::staticClass(), masters.front().get(), "value", "@count");
        }
    }
    // Removes the folder rather than the file, so a journal SQLite may have put beside the file
    // goes with it.
    ~DataModeBenchGround() { FileManager::defaultManager().removeItemAtPath(*folder); }

    // The form's window, shown in design mode.
    Ref<FBFormController> openDesignWindow()
    {
        // A null result means that the session gave no controller or one of another class; the
        // benches need the carrier form, so the run ends there.
        Ref<FBFormController> controller(as<FBFormController>(session->controllerForForm(*form)));
        if (!controller)
            throw std::runtime_error("no carrier form window");
        controller->setAccesslevel(2);
        controller->showMainWin();
        // Layout and paint caused by showing the window run here, before a bench starts its clock.
        drainDataModeBenchEvents();
        return controller;
    }

    Ref<String> folder;
    Ref<String> file;
    Ref<DataModeBenchSession> session;
    // Shared by the benches, each of which opens its own window on it. A bench has to shut its
    // controller down and leave the description as it was, or it changes the figures of the next
    // one.
    Ref<UIForm> form;
    std::vector<Ref<UIDisplayGroup>> masters;
};

DataModeBenchGround& dataModeBenchGround()
{
    // Made at the first call, so the setup is not part of a timed step. If the constructor throws,
    // the object does not count as made and the next call tries again.
    static DataModeBenchGround ground;
    return ground;
}

// The objects the groups of one entity hold, in a powered-up carrier form and in a markup window.
double objectsOfEntity(const std::vector<OVDisplayGroup*>& groups, const char* entityName)
{
    // Counts by the entity of each object, so masters and details need not be told apart. A person
    // shown by ten masters counts ten times; elements that are no OVObject, or have no entity, are
    // passed over.
    size_t objects = 0;
    for (OVDisplayGroup* group : groups)
        for (const auto& element : group->allObjects().elements()) {
            auto* object = as<OVObject>(element.get());
            if (object && object->entity() && object->entity()->name()->isEqualToASCII(entityName))
                ++objects;
        }
    return static_cast<double>(objects);
}

std::vector<OVDisplayGroup*> carrierFormGroups(FBFormController& controller)
{
    // Goes from each group description of the form to its carrier and on to the carrier's live
    // group. Descriptions without either are left out, so a group that was not made shows as a
    // lower "groups" counter. The pointers are borrowed and are meant for use before the form is
    // powered down.
    std::vector<OVDisplayGroup*> groups;
    for (UIDisplayGroup* description : controller.form()->displayGroups()) {
        auto* carrier = as<DisplayGroupCarrier>(controller.formContent()->displayGroupCarrierForDisplayGroup(description));
        if (OVDisplayGroup* group = carrier ? carrier->displayGroup() : nullptr)
            groups.push_back(group);
    }
    return groups;
}

std::vector<OVDisplayGroup*> markupWindowGroups(FBMarkupController& controller)
{
    // The markup window is searched the other way round: its tag objects are walked and those
    // whose platform object is a display group are kept.
    std::vector<OVDisplayGroup*> groups;
    for (const auto& tagObject : controller.markupCarrier()->tagObjects())
        if (auto* group = as<OVDisplayGroup>(tagObject->existingPlatformObject()))
            groups.push_back(group);
    return groups;
}

// With each group fetched and one person selected in each master, the counters read 20 groups, 10
// x 1,000 = 10,000 persons and 10 x 2 = 20 addresses. Each call overwrites them, so the report
// shows the last iteration.
void countGroupObjects(benchmark::State& state, const std::vector<OVDisplayGroup*>& groups)
{
    state.counters["groups"] = static_cast<double>(groups.size());
    state.counters["persons"] = objectsOfEntity(groups, "Bench_Person");
    state.counters["addresses"] = objectsOfEntity(groups, "Bench_Address");
}

void BM_CarrierFormToDataMode(benchmark::State& state)
{
    DataModeBenchGround& ground = dataModeBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    for (auto _ : state) {
        const double start = dataModeBenchSeconds();
        controller->powerup();
        state.SetIterationTime(dataModeBenchSeconds() - start);
        // Counted before the drain, so the numbers show what the timed power-up itself fetched and
        // not what queued work added later.
        countGroupObjects(state, carrierFormGroups(*controller));
        drainDataModeBenchEvents();
        // Back to design mode outside the clock, so that the next iteration starts from the same
        // state as the first.
        controller->powerdownForDesignMode();
        drainDataModeBenchEvents();
    }
    controller->shutdown();
    drainDataModeBenchEvents();
}
// With manual time the report uses what SetIterationTime was given. The fixed count keeps the
// library from adding iterations until the short timed part fills its minimum time, which would
// repeat the untimed part as often.
BENCHMARK(BM_CarrierFormToDataMode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(DataModeBenchIterations);

void BM_CarrierFormBackToDesignMode(benchmark::State& state)
{
    DataModeBenchGround& ground = dataModeBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    for (auto _ : state) {
        controller->powerup();
        // Work left over from the power-up runs before the clock starts, or it would be charged to
        // the way back.
        drainDataModeBenchEvents();
        const double start = dataModeBenchSeconds();
        controller->powerdownForDesignMode();
        state.SetIterationTime(dataModeBenchSeconds() - start);
        drainDataModeBenchEvents();
    }
    controller->shutdown();
    drainDataModeBenchEvents();
}
BENCHMARK(BM_CarrierFormBackToDesignMode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(DataModeBenchIterations);

void BM_GroupStateChangeFiring100Pushes(benchmark::State& state)
{
    DataModeBenchGround& ground = dataModeBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    controller->powerup();
    drainDataModeBenchEvents();
    ControlCarrier* master = controller->formContent()->displayGroupCarrierForDisplayGroup(ground.masters.front().get());
    // The last field added stands for the 100. The cast relies on the carrier class registered by
    // the ground.
    auto* lastField = as<DataModeBenchField>(controller->formContent()->elementCarrierForElement(controller->form()->elements().back()));
    for (auto _ : state) {
        // Emptied in each iteration, so that a number found at the end comes from the last push
        // and not from the power-up. The other 99 fields still hold the value of the iteration
        // before.
        lastField->field->setStringValue(*""_s);
        const double start = dataModeBenchSeconds();
        // Tells the observers of a change without changing the group, so no fetch or selection is
        // part of the figure.
        master->notifyObservers();
        state.SetIterationTime(dataModeBenchSeconds() - start);
        drainDataModeBenchEvents();
    }
    // 1,000 when the last push arrived, 0 when the field stayed empty.
    state.counters["pushed"] = lastField->field->intValue();
    controller->shutdown();
    drainDataModeBenchEvents();
}
BENCHMARK(BM_GroupStateChangeFiring100Pushes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(DataModeBenchIterations);

// The anchor of the data mode: a markup window of the same description builds and fetches the
// groups.
void BM_AnchorMarkupWindowBuildingAndFetchingTheGroups(benchmark::State& state)
{
    DataModeBenchGround& ground = dataModeBenchGround();
    for (auto _ : state) {
        const double start = dataModeBenchSeconds();
        // The window is built but not shown, so the figure has no paint in it, as in the power-up
        // bench, where the window was painted beforehand.
        auto controller = FBMarkupController::initWithSessionController(*ground.session, *ground.form);
        state.SetIterationTime(dataModeBenchSeconds() - start);
        if (!controller)
            throw std::runtime_error("no markup window");
        countGroupObjects(state, markupWindowGroups(*controller));
        controller->shutdown();
        drainDataModeBenchEvents();
    }
}
BENCHMARK(BM_AnchorMarkupWindowBuildingAndFetchingTheGroups)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(DataModeBenchIterations);

// The anchor of the pushes: the 100 values set on the fields directly.
void BM_AnchorSetting100FieldValuesDirectly(benchmark::State& state)
{
    DataModeBenchGround& ground = dataModeBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    // Collected before the loop, so finding the carriers is not timed. The form stays in design
    // mode; the fields take values without a group behind them.
    std::vector<DataModeBenchField*> fields;
    for (UIElement* element : controller->form()->elements())
        if (auto* field = as<DataModeBenchField>(controller->formContent()->elementCarrierForElement(element)))
            fields.push_back(field);
    // One number object made ahead and used for each field, with the value a push delivers. From
    // the second iteration on the fields are given the value they already hold.
    auto count = Number::numberWithInt(DataModeBenchPersons);
    for (auto _ : state) {
        const double start = dataModeBenchSeconds();
        for (DataModeBenchField* field : fields)
            field->setValue(count.get());
        state.SetIterationTime(dataModeBenchSeconds() - start);
        drainDataModeBenchEvents();
    }
    // Should read 100; fewer would mean that some elements got another carrier class and the
    // anchor did less work than the pushes.
    state.counters["fields"] = static_cast<double>(fields.size());
    controller->shutdown();
    drainDataModeBenchEvents();
}
BENCHMARK(BM_AnchorSetting100FieldValuesDirectly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(DataModeBenchIterations);

} // namespace
