// A carrier form of 200 elements, ten of each of the twenty kinds (in a master box), in an
// FBFormWindow offscreen over a file of 1,000 persons (one display group; ten fields and ten
// tables bound to it):
// - one component change: the notification, the layout of every carrier and the redraw of the
//   surface (goal: at most 16 ms);
// - opening the form for design: window, carriers, layout and first paint (goal: at most 300 ms);
// - switching it to data mode, power-up and fetch (goal: at most 200 ms), and back to design mode
//   (goal: at most 100 ms).
// Anchor in the same run: the same description opened as a markup window (layout, bindings, fetch,
// first paint). Each figure is the time of the step alone (manual time); what the step leaves
// queued runs untimed.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Appterra/Framework/Appterra.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Controllers/UISubForm.h"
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
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Elements/UITextViewElement.h"
#include "Desivo/Elements/UIUploadElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Desktop/Facetta.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/DisplayGroupCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/FBFormController.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Sessions/FBSessionController.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// The session of the run: the bench file's model and connection; new forms open in design mode.
class ElementCarriersBenchSession : public FBSessionController, public FBFormControllerSessionProtocol {
    OBJECT_CLASS(ElementCarriersBenchSession)
public:
    OVModel* fbmodel() override { return model.get(); }
    Ref<Dictionary> connectionDictionary() override { return dictionary; }
    bool openNewFormControllerInDesignMode() override { return true; }

    Ref<OVModel> model;
    Ref<Dictionary> dictionary;
};

DEFINE_CLASS(ElementCarriersBenchSession, FBSessionController, c.adopts<FBFormControllerSessionProtocol>(););

namespace {

constexpr int ElementCarriersBenchPersons = 1000;
constexpr int ElementCarriersBenchIterations = 30;

double elementCarriersBenchSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void drainElementCarriersBenchEvents()
{
    for (int pass = 0; pass < 20; ++pass) {
        QCoreApplication::sendPostedEvents();
        if (!RunLoop::main().runOnce(0.002))
            break;
    }
}

void runElementCarriersBenchSQL(const String& file, const std::string& sql)
{
    sqlite3* database = nullptr;
    if (sqlite3_open(file.utf8().c_str(), &database) != SQLITE_OK || sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string error = sqlite3_errmsg(database);
        sqlite3_close(database);
        throw std::runtime_error("the bench file cannot be written: " + error);
    }
    sqlite3_close(database);
}

Ref<OVModel> elementCarriersBenchModel()
{
    auto model = make<OVModel>();
    auto user = tableEntity(*model, "_User_", "_USER_");
    typedAttribute(*user, "username", "String", "USER_NAME");
    typedAttribute(*user, "password", "String");
    user->setIsMetaEntity(true);
    auto person = tableEntity(*model, "Bench_Person", "BENCH_PERSON");
    typedAttribute(*person, "name", "String");
    typedAttribute(*person, "city", "String");
    return model;
}

void connectForElementCarriersBench(UIComponent& owner, const Class& kind, UIControl* target, const char* aspect, const char* outlet)
{
    Ref<UIConnection> connection = as<UIConnection>(kind.createInstance());
    connection->setTarget(target);
    connection->setAspect(String::withUTF8(aspect).get());
    if (outlet)
        connection->setOutlet(String::withUTF8(outlet).get());
    owner.addConnection(connection.get());
}

// One element of each kind, made for its place; the persons' group is there to bind to.
using ElementMaker = std::function<Ref<UIElement>(UIDisplayGroup& persons)>;

template <class Element>
Ref<UIElement> plainElement(UIDisplayGroup&)
{
    return make<Element>();
}

template <class Element>
Ref<UIElement> itemElement(UIDisplayGroup&)
{
    auto element = make<Element>();
    element->items().removeAllObjects();
    for (const char* item : {"One", "Two", "Three"})
        element->items().addObject(String::withUTF8(item).get());
    return element;
}

std::vector<ElementMaker> elementCarriersBenchKinds()
{
    return {
        [](UIDisplayGroup& persons) -> Ref<UIElement> {
            auto field = make<UIValueElement>();
            field->setLabel("Name:"_s.get());
            connectForElementCarriersBench(*field, UIValueConnection::staticClass(), &persons, "value", "name");
            return field;
        },
        [](UIDisplayGroup& persons) -> Ref<UIElement> {
            auto table = make<UITableViewElement>();
            for (size_t index = 0; index < 2; ++index) {
                table->insertColumnAtIndex(index);
                table->setKeyForColumnAtIndex(index ? "city"_s.get() : "name"_s.get(), index);
                table->setWidthForColumnAtIndex(55, index);
            }
            connectForElementCarriersBench(*table, UITableViewConnection::staticClass(), &persons, "displayGroup", nullptr);
            return table;
        },
        plainElement<UIOutlineViewElement>, plainElement<UIBrowserElement>, plainElement<UIContainerViewElement>,
        [](UIDisplayGroup&) -> Ref<UIElement> {
            auto button = make<UIButtonElement>();
            button->setTitle("Go"_s.get());
            return button;
        },
        itemElement<UIPopUpElement>, itemElement<UISwitchElement>, itemElement<UIRadioElement>, plainElement<UITextViewElement>,
        plainElement<UIImageElement>,
        [](UIDisplayGroup&) -> Ref<UIElement> {
            auto info = make<UIInfoElement>();
            info->setText("Information"_s.get());
            return info;
        },
        [](UIDisplayGroup&) -> Ref<UIElement> {
            auto tabs = make<UITabViewElement>();
            tabs->insertPageAtIndex(0);
            tabs->insertPageAtIndex(1);
            return tabs;
        },
        itemElement<UIComboElement>, plainElement<UIUploadElement>,
        [](UIDisplayGroup&) -> Ref<UIElement> {
            auto box = make<UIBoxElement>();
            box->setBoxType(UIBoxElement::row);
            return box;
        },
        plainElement<UISpaceElement>, plainElement<UISliderElement>, plainElement<UIWebViewElement>, plainElement<UIMapViewElement>,
    };
}

struct ElementCarriersBenchGround {
    ElementCarriersBenchGround()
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
        session = make<ElementCarriersBenchSession>();
        session->model = elementCarriersBenchModel();
        session->dictionary = connection;
        session->model->setValuesFromConnectionDic(*connection);
        {
            auto schema = make<OVDatabaseEditingContext>();
            if (!schema->initWithModel(session->model.get(), true, true))
                throw std::runtime_error("the bench file gets no schema");
            schema->shutdown();
        }
        drainElementCarriersBenchEvents();
        std::string sql = "BEGIN;";
        for (int key = 1; key <= ElementCarriersBenchPersons; ++key) {
            const std::string id = std::to_string(key);
            sql += "INSERT INTO BENCH_PERSON (ID, NAME, CITY) VALUES (" + id + ", 'Person " + id + "', 'City " + std::to_string(key % 50) + "');";
        }
        runElementCarriersBenchSQL(*file, sql + "COMMIT;");

        form = make<UIForm>();
        form->setName("Everything"_s.get());
        form->setIdentifier("Everything"_s.get());
        form->setSize(makeSize(1400, 1000));
        persons = make<UIDisplayGroup>();
        persons->setEntityName("Bench_Person"_s.get());
        persons->setFetchOnLoad(true);
        persons->setAutoSelect(true);
        form->addControl(persons.get());
        // The elements lie in a master box, as those of the stored forms do: the markup window
        // shows only what a master box holds.
        auto master = make<UIBoxElement>();
        master->setBoxType(UIBoxElement::column);
        master->setAnchorRect(makeRect(0, 0, 1400, 1000));
        form->addControl(master.get());
        const std::vector<ElementMaker> kinds = elementCarriersBenchKinds();
        for (int index = 0; index < 200; ++index) {
            Ref<UIElement> element = kinds[static_cast<size_t>(index) % kinds.size()](*persons);
            element->setAnchorRect(makeRect(60 + (index % 10) * 134, 10 + (index / 10) * 46, 110, 40));
            form->addControl(element.get());
            element->setFoundation(master.get());
            master->addElement(element.get());
            elements.push_back(element);
        }
    }
    ~ElementCarriersBenchGround() { FileManager::defaultManager().removeItemAtPath(*folder); }

    Ref<FBFormController> openDesignWindow()
    {
        Ref<FBFormController> controller(as<FBFormController>(session->controllerForForm(*form)));
        if (!controller)
            throw std::runtime_error("no carrier form window");
        controller->setAccesslevel(2);
        controller->showMainWin();
        controller->formContentView()->display();
        return controller;
    }

    Ref<String> folder;
    Ref<String> file;
    Ref<ElementCarriersBenchSession> session;
    Ref<UIForm> form;
    Ref<UIDisplayGroup> persons;
    std::vector<Ref<UIElement>> elements;
};

ElementCarriersBenchGround& elementCarriersBenchGround()
{
    static ElementCarriersBenchGround ground;
    return ground;
}

// The views under the view, itself counted.
double elementCarriersBenchViews(View& view)
{
    double count = 1;
    for (const Ref<View>& subview : view.subviews())
        count += elementCarriersBenchViews(*subview);
    return count;
}

void closeElementCarriersBenchWindow(FBFormController& controller)
{
    controller.shutdown();
    drainElementCarriersBenchEvents();
}

void BM_ComponentChangeOf200Elements(benchmark::State& state)
{
    ElementCarriersBenchGround& ground = elementCarriersBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    drainElementCarriersBenchEvents();
    UIElement* changed = ground.elements.front().get();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, changed);
        controller->formContentView()->display();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        drainElementCarriersBenchEvents();
    }
    state.counters["carriers"] = static_cast<double>(controller->formContent()->elementCarriers().size());
    state.counters["views"] = elementCarriersBenchViews(*controller->formContentView());
    closeElementCarriersBenchWindow(*controller);
}
BENCHMARK(BM_ComponentChangeOf200Elements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

void BM_Opening200ElementsForDesign(benchmark::State& state)
{
    ElementCarriersBenchGround& ground = elementCarriersBenchGround();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        Ref<FBFormController> controller = ground.openDesignWindow();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        closeElementCarriersBenchWindow(*controller);
    }
}
BENCHMARK(BM_Opening200ElementsForDesign)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

void BM_200ElementsToDataMode(benchmark::State& state)
{
    ElementCarriersBenchGround& ground = elementCarriersBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    drainElementCarriersBenchEvents();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        controller->powerup();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        auto* persons = as<DisplayGroupCarrier>(controller->formContent()->displayGroupCarrierForDisplayGroup(ground.persons.get()));
        state.counters["persons"] = persons && persons->displayGroup() ? static_cast<double>(persons->displayGroup()->allObjects().count()) : 0;
        drainElementCarriersBenchEvents();
        controller->powerdownForDesignMode();
        drainElementCarriersBenchEvents();
    }
    closeElementCarriersBenchWindow(*controller);
}
BENCHMARK(BM_200ElementsToDataMode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

void BM_200ElementsBackToDesignMode(benchmark::State& state)
{
    ElementCarriersBenchGround& ground = elementCarriersBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    drainElementCarriersBenchEvents();
    for (auto _ : state) {
        controller->powerup();
        drainElementCarriersBenchEvents();
        const double start = elementCarriersBenchSeconds();
        controller->powerdownForDesignMode();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        drainElementCarriersBenchEvents();
    }
    closeElementCarriersBenchWindow(*controller);
}
BENCHMARK(BM_200ElementsBackToDesignMode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

// The anchor: the same description as a markup window, laid out, bound, fetched and painted.
void BM_AnchorMarkupWindowOf200Elements(benchmark::State& state)
{
    ElementCarriersBenchGround& ground = elementCarriersBenchGround();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        auto controller = FBMarkupController::initWithSessionController(*ground.session, *ground.form);
        if (!controller)
            throw std::runtime_error("no markup window");
        controller->showMainWin();
        if (Window* window = controller->mainWin(); window && window->contentView())
            window->contentView()->display();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        double persons = 0;
        for (const auto& tagObject : controller->markupCarrier()->tagObjects())
            if (auto* group = as<OVDisplayGroup>(tagObject->existingPlatformObject()))
                persons += static_cast<double>(group->allObjects().count());
        state.counters["persons"] = persons;
        state.counters["views"] = controller->mainWin() && controller->mainWin()->contentView() ? elementCarriersBenchViews(*controller->mainWin()->contentView()) : 0;
        controller->shutdown();
        drainElementCarriersBenchEvents();
    }
}
BENCHMARK(BM_AnchorMarkupWindowOf200Elements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

} // namespace
