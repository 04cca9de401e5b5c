// A design form of 200 elements, every element kind that has a carrier class taking its turn, over
// one display group of 1,000 persons whose value elements show the name, in an FBFormWindow
// offscreen with the element carriers the engine registers:
// - one component change: its notification, the design layout of every carrier and the repaint
//   (goal: at most 16 ms);
// - opening the form for design: window, carriers and first paint (goal: at most 300 ms);
// - switching to data mode with the fetch of the 1,000 persons (goal: at most 200 ms) and back
//   (goal: at most 100 ms).
// Anchor in the same run: the same description opened as a markup window (layout, bindings, fetch
// and first paint). Each figure is the step alone (manual time); what it leaves queued runs
// untimed. The counters say how many elements and kinds the form holds and what was fetched.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Appterra/Framework/Appterra.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UIBrowserElement.h"
#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIChoiceElements.h"
#include "Desivo/Elements/UIContainerViewElement.h"
#include "Desivo/Elements/UIInfoElement.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UIMediaElements.h"
#include "Desivo/Elements/UIOutlineViewElement.h"
#include "Desivo/Elements/UISliderElement.h"
#include "Desivo/Elements/UISpaceElement.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Elements/UITextViewElement.h"
#include "Desivo/Elements/UIUploadElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Facetta/Desktop/Facetta.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/CarrierRegistry.h"
#include "Quarivo/CarrierForms/DisplayGroupCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormController.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Sessions/FBSessionController.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

// The session of the run: the bench file's model and connection, forms opened in design mode.
class DesignFormBenchSession : public FBSessionController, public FBFormControllerSessionProtocol {
    OBJECT_CLASS(DesignFormBenchSession)
public:
    // The model and the dictionary are set by the ground before a form is opened; the pointer
    // given out here is borrowed from the session's reference.
    OVModel* fbmodel() override { return model.get(); }
    Ref<Dictionary> connectionDictionary() override { return dictionary; }
    // The opening bench measures design mode, and the data mode benches switch over themselves
    // inside or outside the clock.
    bool openNewFormControllerInDesignMode() override { return true; }

    Ref<OVModel> model;
    Ref<Dictionary> dictionary;
};

DEFINE_CLASS(DesignFormBenchSession, FBSessionController, c.adopts<FBFormControllerSessionProtocol>(););

namespace {

constexpr int DesignFormBenchPersons = 1000;
constexpr int DesignFormBenchElements = 200;
// A fixed and even number: the component change bench moves an element out and back, and after 30
// steps it stands where it began.
constexpr int DesignFormBenchIterations = 30;

double designFormBenchSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void drainDesignFormBenchEvents()
{
    // At most 20 passes, fewer once the run loop reports nothing done, so repeating timers cannot
    // keep the bench here.
    for (int pass = 0; pass < 20; ++pass) {
        QCoreApplication::sendPostedEvents();
        if (!RunLoop::main().runOnce(0.002))
            break;
    }
}

// The window's pending repaint, done now.
void paintDesignFormBenchWindow(Window* window)
{
    // Does nothing for a missing window or content view. Callers use it before they stop the
    // clock, so the paint and the events posted by then count in the step; timers are left to the
    // drain.
    if (View* view = window ? window->contentView() : nullptr)
        view->display();
    QCoreApplication::sendPostedEvents();
}

// The leaf element kinds of forms; those without carrier class are left out of the form.
const std::vector<const Class*>& designFormBenchKinds()
{
    // The order is the order in which the kinds take turns in the form. Boxes are not in the list
    // because makeForm adds them itself as rows and a column.
    static const std::vector<const Class*> kinds = {&UIValueElement::staticClass(), &UIButtonElement::staticClass(), &UISwitchElement::staticClass(),
        &UIRadioElement::staticClass(), &UIInfoElement::staticClass(), &UIPopUpElement::staticClass(), &UIComboElement::staticClass(),
        &UIImageElement::staticClass(), &UIMapViewElement::staticClass(), &UIWebViewElement::staticClass(), &UIOutlineViewElement::staticClass(),
        &UISliderElement::staticClass(), &UISpaceElement::staticClass(), &UITableViewElement::staticClass(), &UITextViewElement::staticClass(),
        &UIUploadElement::staticClass(), &UIBrowserElement::staticClass(), &UIContainerViewElement::staticClass()};
    return kinds;
}

// Asks the registry with a sample element and takes an Exception as the answer no; a class that
// gives no UIElement is refused as well. The answer depends on what is registered at that moment,
// so it has to be asked after the frameworks are set up.
bool hasDesignFormBenchCarrier(const Class& kind)
{
    Ref<UIElement> sample = as<UIElement>(kind.createInstance());
    if (!sample)
        return false;
    try {
        elementCarrierClass(*sample);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

struct DesignFormBenchGround {
    // Builds the session, the file with its rows and then the forms. The kinds are settled before
    // makeForm runs, because makeForm picks its elements from them.
    DesignFormBenchGround()
    {
        ensureOffscreenApplication();
        Appterra::initialize_Appterra();
        Facetta::initialize_Facetta();
        Quarivo::initialize_Quarivo();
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

        session = make<DesignFormBenchSession>();
        session->model = make<OVModel>();
        auto user = tableEntity(*session->model, "_User_", "_USER_");
        typedAttribute(*user, "username", "String", "USER_NAME");
        typedAttribute(*user, "password", "String");
        user->setIsMetaEntity(true);
        auto person = tableEntity(*session->model, "Bench_Person", "BENCH_PERSON");
        typedAttribute(*person, "name", "String");
        typedAttribute(*person, "city", "String");
        session->dictionary = connection;
        // The schema context gets the model without the dictionary, so the connection has to be in
        // the model first.
        session->model->setValuesFromConnectionDic(*connection);
        {
            auto schema = make<OVDatabaseEditingContext>();
            if (!schema->initWithModel(session->model.get(), true, true))
                throw std::runtime_error("the bench file gets no schema");
            schema->shutdown();
        }
        // Lets the context's queued work finish before SQLite opens the same file for the rows.
        drainDesignFormBenchEvents();
        std::string sql = "BEGIN;";
        // The 1,000 inserts share one transaction, which spares a commit for each row.
        for (int key = 1; key <= DesignFormBenchPersons; ++key)
            sql += "INSERT INTO BENCH_PERSON (ID, NAME, CITY) VALUES (" + std::to_string(key) + ", 'Person " + std::to_string(key) + "', 'City');";
        sql += "COMMIT;";
        sqlite3* database = nullptr;
        // The rows are tried only if the file opened. The handle is closed in either case before
        // the result is looked at, so a failed write does not leave it open when the exception is
        // thrown.
        const bool written = sqlite3_open(file->utf8().c_str(), &database) == SQLITE_OK && sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(database);
        if (!written)
            throw std::runtime_error("the bench file cannot be written");

        for (const Class* kind : designFormBenchKinds())
            if (hasDesignFormBenchCarrier(*kind))
                kinds.push_back(kind);
        // The markup window lays out only what its master box holds: the anchor's form has its
        // elements in rows of a column; the design form has them too once boxes have carriers.
        anchorForm = makeForm(true);
        boxed = hasDesignFormBenchCarrier(UIBoxElement::staticClass());
        // When boxes have a carrier class, both names hold the same form and the design window and
        // the markup window show one description. Otherwise the design form is a flat one with the
        // same elements.
        form = boxed ? anchorForm : makeForm(false);
    }
    ~DesignFormBenchGround() { FileManager::defaultManager().removeItemAtPath(*folder); }

    // Ends with the first paint but does not drain: the opening bench times this whole call, and
    // the benches that need a quiet start drain after it.
    Ref<FBFormController> openDesignWindow()
    {
        Ref<FBFormController> controller(as<FBFormController>(session->controllerForForm(*form)));
        if (!controller)
            throw std::runtime_error("no carrier form window");
        controller->setAccesslevel(2);
        controller->showMainWin();
        paintDesignFormBenchWindow(controller->mainWin());
        return controller;
    }

    // Every kind with a carrier in turn, 8 to a row, the value elements showing the persons' names.
    Ref<UIForm> makeForm(bool inBoxes) const
    {
        // Builds a new description at each call, with one display group of its own to which its
        // value elements are connected.
        auto made = make<UIForm>();
        made->setName("Design"_s.get());
        made->setIdentifier("Design"_s.get());
        made->setSize(makeSize(1000, 900));
        auto persons = make<UIDisplayGroup>();
        persons->setEntityName("Bench_Person"_s.get());
        persons->setFetchOnLoad(true);
        persons->setAutoSelect(true);
        made->addControl(persons.get());
        Ref<UIBoxElement> column;
        Ref<UIBoxElement> row;
        if (inBoxes) {
            column = make<UIBoxElement>();
            column->setBoxType(UIBoxElement::column);
            // High enough for 25 rows: the last one starts at y 10 + 24 * 32 - 2 = 776 and ends at
            // 806.
            column->setAnchorRect(makeRect(0, 0, 990, 820));
            made->addControl(column.get());
        }
        for (int index = 0; index < DesignFormBenchElements; ++index) {
            // Eight to a row: index 13 is in column 5 of row 1, at x 10 + 5 * 120 = 610 and y 10 +
            // 32 = 42. The last element, index 199, ends at 960, 804, inside the form's 1000 x
            // 900.
            const Rect anchor = makeRect(10 + (index % 8) * 120, 10 + (index / 8) * 32, 110, 26);
            // Each eighth element opens a new row, so 200 elements give 25. A row is added to the
            // form as well as to the column: the first makes it a control of the form, the second
            // gives it its place in the layout.
            if (inBoxes && index % 8 == 0) {
                row = make<UIBoxElement>();
                row->setBoxType(UIBoxElement::row);
                row->setAnchorRect(makeRect(8, anchor.origin.y - 2, 964, 30));
                made->addControl(row.get());
                column->addElement(row.get());
            }
            // Needs at least one kind with a carrier, since the remainder is taken by their
            // number.
            Ref<UIElement> element = as<UIElement>(kinds[index % kinds.size()]->createInstance());
            // Inside a row the anchor counts from the row. Index 13 gets x 2 + 600 = 602, which
            // with the row's own 8 is the 610 of the flat form, so both forms put an element in
            // the same column.
            element->setAnchorRect(inBoxes ? makeRect(2 + (index % 8) * 120, 0, 110, 26) : anchor);
            made->addControl(element.get());
            // Empty in a flat form; in a boxed one it is the row opened last.
            if (row)
                row->addElement(element.get());
            // Other kinds stay unconnected. With 18 kinds in turn, UIValueElement comes up at
            // index 0, 18 and so on to 198, which makes 12 connections to the persons' names.
            if (auto* value = as<UIValueElement>(element.get())) {
                Ref<UIConnection> connection = as<UIConnection>(UIValueConnection::staticClass().createInstance());
                connection->setTarget(persons.get());
                connection->setAspect("value"_s.get());
                connection->setOutlet("name"_s.get());
                value->addConnection(connection.get());
            }
        }
        return made;
    }

    // Run after the clock has stopped. The drain lets what the closing queued finish before the
    // next window is opened on the same form.
    static void close(FBFormController& controller)
    {
        controller.shutdown();
        drainDesignFormBenchEvents();
    }

    // The elements are counted on the design form. A boxed form was given 226 controls besides its
    // group, 200 elements, 25 rows and the column, so "boxed" helps to read the number.
    void count(benchmark::State& state) const
    {
        state.counters["elements"] = static_cast<double>(form->elements().size());
        state.counters["kinds"] = static_cast<double>(kinds.size());
        state.counters["boxed"] = boxed ? 1 : 0;
    }

    Ref<String> folder;
    Ref<String> file;
    Ref<DesignFormBenchSession> session;
    // The kinds of the list above for which a carrier class was found, in the same order.
    std::vector<const Class*> kinds;
    Ref<UIForm> anchorForm;
    bool boxed = false;
    Ref<UIForm> form;
};

DesignFormBenchGround& designFormBenchGround()
{
    // Built at the first call, which the benches make before they start a clock. After a
    // constructor that threw, the next call builds it anew.
    static DesignFormBenchGround ground;
    return ground;
}

void BM_DesignFormComponentChange(benchmark::State& state)
{
    DesignFormBenchGround& ground = designFormBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    drainDesignFormBenchEvents();
    UIElement* moved = ground.form->elements().back();
    const Rect original = moved->anchorRect();
    int step = 0;
    for (auto _ : state) {
        // Swings between 4 points to the right and the original place: step 1 gives +4, step 2
        // gives 0. So the anchor differs in each iteration yet does not wander, and the shared
        // form is left as it was. The change of the description itself is not timed.
        moved->setAnchorRect(makeRect(original.origin.x + (++step % 2) * 4, original.origin.y, original.size.width, original.size.height));
        const double start = designFormBenchSeconds();
        // Posted by hand with the moved element as its object, because the step to measure starts
        // at the notification. The paint that follows is part of the step.
        NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, moved);
        paintDesignFormBenchWindow(controller->mainWin());
        state.SetIterationTime(designFormBenchSeconds() - start);
        drainDesignFormBenchEvents();
    }
    ground.count(state);
    DesignFormBenchGround::close(*controller);
}
BENCHMARK(BM_DesignFormComponentChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(DesignFormBenchIterations);

void BM_DesignFormOpening(benchmark::State& state)
{
    DesignFormBenchGround& ground = designFormBenchGround();
    for (auto _ : state) {
        // The ground is already built here, so the figure holds the controller, its carriers,
        // showing the window and the first paint, but no schema or rows.
        const double start = designFormBenchSeconds();
        Ref<FBFormController> controller = ground.openDesignWindow();
        state.SetIterationTime(designFormBenchSeconds() - start);
        // Closed in each iteration, so each opening builds its window from the start.
        DesignFormBenchGround::close(*controller);
    }
    ground.count(state);
}
BENCHMARK(BM_DesignFormOpening)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(DesignFormBenchIterations);

void BM_DesignFormToDataMode(benchmark::State& state)
{
    DesignFormBenchGround& ground = designFormBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    drainDesignFormBenchEvents();
    for (auto _ : state) {
        const double start = designFormBenchSeconds();
        controller->powerup();
        // Painting inside the clock makes the figure the time until the data is on the window, not
        // just until it is fetched.
        paintDesignFormBenchWindow(controller->mainWin());
        state.SetIterationTime(designFormBenchSeconds() - start);
        auto* group = as<DisplayGroupCarrier>(controller->formContent()->displayGroupCarrierForDisplayGroup(ground.form->displayGroups().front()));
        // Read before the drain, while the form is still in data mode: 1,000 if the timed step
        // fetched the persons, 0 if there is no carrier or no group.
        state.counters["persons"] = group && group->displayGroup() ? static_cast<double>(group->displayGroup()->allObjects().count()) : 0;
        drainDesignFormBenchEvents();
        // Brings the form back untimed, so the next power-up fetches again from design mode.
        controller->powerdownForDesignMode();
        drainDesignFormBenchEvents();
    }
    ground.count(state);
    DesignFormBenchGround::close(*controller);
}
BENCHMARK(BM_DesignFormToDataMode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(DesignFormBenchIterations);

void BM_DesignFormBackToDesignMode(benchmark::State& state)
{
    DesignFormBenchGround& ground = designFormBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    drainDesignFormBenchEvents();
    for (auto _ : state) {
        controller->powerup();
        // Finishes the power-up before the clock starts, so that its late work does not count as
        // part of the switch back.
        drainDesignFormBenchEvents();
        const double start = designFormBenchSeconds();
        controller->powerdownForDesignMode();
        // The design view has to be painted again after the switch, and this is counted in it.
        paintDesignFormBenchWindow(controller->mainWin());
        state.SetIterationTime(designFormBenchSeconds() - start);
        drainDesignFormBenchEvents();
    }
    ground.count(state);
    DesignFormBenchGround::close(*controller);
}
BENCHMARK(BM_DesignFormBackToDesignMode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(DesignFormBenchIterations);

// The anchor: the same description opened as a markup window, its groups fetched, first painted.
void BM_AnchorDesignFormAsMarkupWindow(benchmark::State& state)
{
    DesignFormBenchGround& ground = designFormBenchGround();
    for (auto _ : state) {
        const double start = designFormBenchSeconds();
        // Uses the boxed form even when the design form is flat, since elements outside a box
        // would not be laid out here and the anchor would do too little.
        auto controller = FBMarkupController::initWithSessionController(*ground.session, *ground.anchorForm);
        if (!controller)
            throw std::runtime_error("no markup window");
        controller->showMainWin();
        // Showing and painting are timed here because the design opening it is compared with
        // includes them too.
        paintDesignFormBenchWindow(controller->mainWin());
        state.SetIterationTime(designFormBenchSeconds() - start);
        controller->shutdown();
        drainDesignFormBenchEvents();
    }
    ground.count(state);
}
BENCHMARK(BM_AnchorDesignFormAsMarkupWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(DesignFormBenchIterations);

} // namespace
