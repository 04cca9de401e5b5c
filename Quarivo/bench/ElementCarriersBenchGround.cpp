// The 200-element carrier form the carrier form benchmarks share, over a file of 1,000 persons.

#include "Quarivo/bench/ElementCarriersBenchGround.h"

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Appterra/Framework/Appterra.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Controllers/UISubForm.h"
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
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Facetta/Desktop/Facetta.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

// The header makes the session a C++ subclass of the protocol; adopts() declares the same protocol
// to the runtime class. The two have to agree.
DEFINE_CLASS(ElementCarriersBenchSession, FBSessionController, c.adopts<FBFormControllerSessionProtocol>(););

// The steady clock never runs backwards, but its starting point is arbitrary, so only the
// difference of two readings means anything. Readings of 12.500 and 12.516 give 0.016, in the
// seconds that SetIterationTime expects.
double elementCarriersBenchSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void drainElementCarriersBenchEvents()
{
    // Posted events go first, since handling them can queue work for the run loop, and the next
    // pass picks up events which that work posted in turn. The limit keeps work that always queues
    // more from holding up the run forever.
    for (int pass = 0; pass < 20; ++pass) {
        QCoreApplication::sendPostedEvents();
        if (!RunLoop::main().runOnce(0.002))
            break;
    }
}

void closeElementCarriersBenchWindow(FBFormController& controller)
{
    // Shutting down can itself leave work queued, so the draining comes second. Otherwise that
    // work would run inside the next timed step.
    controller.shutdown();
    drainElementCarriersBenchEvents();
}

namespace {

constexpr int ElementCarriersBenchPersons = 1000;

// Writes through a sqlite3 connection of its own, past the framework. sqlite3_exec takes several
// statements in one string and stops at the first that fails; if that happens inside a
// transaction, closing the connection rolls it back, so no part of the rows stays.
void runElementCarriersBenchSQL(const String& file, const std::string& sql)
{
    sqlite3* database = nullptr;
    if (sqlite3_open(file.utf8().c_str(), &database) != SQLITE_OK || sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close. sqlite3_open
        // normally gives a handle even when it fails, which is why both failures can share this
        // path.
        std::string error = sqlite3_errmsg(database);
        sqlite3_close(database);
        throw std::runtime_error("the bench file cannot be written: " + error);
    }
    sqlite3_close(database);
}

// The attribute names of Bench_Person are what the rest of the ground relies on: the fields and
// table columns bind to "name" and "city", and the INSERT statements fill NAME and CITY.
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

// The kind must be a class derived from UIConnection, as the result of the cast is used unchecked.
// A null outlet leaves the outlet unset: a table connects to the group as a whole, while a field
// names the one attribute it shows.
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
    // Items the element may have been made with are removed first, so that it holds exactly the
    // three below.
    element->items().removeAllObjects();
    for (const char* item : {"One", "Two", "Three"})
        element->items().addObject(String::withUTF8(item).get());
    return element;
}

// The list holds twenty makers, and the constructor goes round it by index, so 200 elements give
// ten of each kind. With a 21st maker the division would no longer come out even: eleven kinds
// would appear ten times and ten kinds nine times.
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
                // The column has to exist before its key and width can be set. Two columns of 55
                // fill the 110 that each element gets as its width.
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

} // namespace

// The steps depend on each other: the frameworks come up first, then the schema is made from the
// model, the persons are written into its table, and the form is built last. A failure throws, and
// as the ground is a function's static object, the next call would try to build it again.
ElementCarriersBenchGround::ElementCarriersBenchGround()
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
    // The model takes its connection values from the same dictionary that the session hands out,
    // so both lead to the one file.
    session->model->setValuesFromConnectionDic(*connection);
    {
        // This context serves only to create the tables. It is shut down and its queued work is
        // drained before the rows are written through a separate connection.
        auto schema = make<OVDatabaseEditingContext>();
        if (!schema->initWithModel(session->model.get(), true, true))
            throw std::runtime_error("the bench file gets no schema");
        schema->shutdown();
    }
    drainElementCarriersBenchEvents();
    // One transaction holds all the rows. Without it SQLite would commit each INSERT by itself,
    // which is far slower for a thousand of them.
    std::string sql = "BEGIN;";
    for (int key = 1; key <= ElementCarriersBenchPersons; ++key) {
        const std::string id = std::to_string(key);
        // The values are joined in without escaping, which works because only digits are inserted.
        // Key 51 becomes 'Person 51' in 'City 1'; the remainder gives 50 cities of 20 persons
        // each.
        sql += "INSERT INTO BENCH_PERSON (ID, NAME, CITY) VALUES (" + id + ", 'Person " + id + "', 'City " + std::to_string(key % 50) + "');";
    }
    runElementCarriersBenchSQL(*file, sql + "COMMIT;");

    form = make<UIForm>();
    form->setName("Everything"_s.get());
    form->setIdentifier("Everything"_s.get());
    form->setSize(makeSize(1400, 1000));
    persons = make<UIDisplayGroup>();
    persons->setEntityName("Bench_Person"_s.get());
    // With this set, the persons are fetched when the form goes live, so the step to data mode
    // includes reading the rows.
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
        // Ten elements stand in a row, 134 apart across and 46 down. Index 57 is column 7 of row
        // 5, at (998, 240). The last ends at 1376 by 924, inside the master box of 1400 by 1000.
        element->setAnchorRect(makeRect(60 + (index % 10) * 134, 10 + (index / 10) * 46, 110, 40));
        form->addControl(element.get());
        // The link is set in both directions: the element knows the box as its foundation, and the
        // box lists the element. It is also a control of the form itself.
        element->setFoundation(master.get());
        master->addElement(element.get());
        // The order is kept, so the first entry is a value field, the element whose change the
        // component benchmark announces.
        elements.push_back(element);
    }
}

// The ground is a static object, so this runs at the normal end of the program and removes the
// folder together with the database file in it.
ElementCarriersBenchGround::~ElementCarriersBenchGround() { FileManager::defaultManager().removeItemAtPath(*folder); }

Ref<FBFormController> ElementCarriersBenchGround::openDesignWindow()
{
    Ref<FBFormController> controller(as<FBFormController>(session->controllerForForm(*form)));
    if (!controller)
        throw std::runtime_error("no carrier form window");
    controller->setAccesslevel(2);
    controller->showMainWin();
    // Painting at once, instead of waiting for the event loop, puts the first paint inside the
    // time a caller measures around this method. Callers end the window with
    // closeElementCarriersBenchWindow().
    controller->formContentView()->display();
    return controller;
}

ElementCarriersBenchGround& elementCarriersBenchGround()
{
    static ElementCarriersBenchGround ground;
    return ground;
}

