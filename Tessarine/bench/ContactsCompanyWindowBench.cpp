// A company's window opened from the Companies list of the program, offscreen, on its own SQLite
// file: the company has 200 people working there and 1,000 remarks; beside it 300 other companies
// with three people and ten remarks each, every one a customer and a supplier, 20,000 persons who
// are customers, and ten employees. Timed: the window opened and drawn, then its Contacts page and
// its Remarks page shown and drawn (goal: at most 300 ms in all), the first time after a log-on
// and again in the same log-on; beside the anchor, the SELECTs of what the window shows asked of
// the same file through the sqlite3 API. The counters "openMs", "contactsMs" and "remarksMs" split
// the time, "fetches" is the number of fetches the program's context made.
// Run: build-bench/bin/TessarineBench --benchmark_filter=CompanyWindow
//      --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Tessarine/bench/ContactsBenchFile.h"
#include "Tessarine/tests/ControllerTestSupport.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int companyPeople = 200;
constexpr int companyRemarks = 1000;
constexpr int otherCompanies = 300;
constexpr int otherPeople = 3;
constexpr int otherRemarks = 10;
constexpr int employees = 10;
constexpr int privateCustomers = 20000;

const bool companyWindowBenchOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

class CompanyWindowProgram : public ControllerTest {
public:
    CompanyWindowProgram()
    {
        benchmark::DoNotOptimize(companyWindowBenchOffscreen);
        Application::sharedApplication();
        SetUp();
        launch();
        if (!controller->databaseConnection())
            throw std::runtime_error("no log-on to the program's file");
        context = controller->editingContext();
        fill();
        context->saveChanges();
        if (context->hasChanges())
            throw std::runtime_error("the records were not saved");
        holzhofKey = holzhof->primaryKey();
        holzhof = nullptr;
        makeAnchorSelects();
        logOnAnew();
    }

    // A fresh log-on with the Companies list open: nothing of the file is held in memory but the
    // listed companies.
    void logOnAnew()
    {
        launch();
        if (!controller->databaseConnection())
            throw std::runtime_error("no log-on to the program's file");
        collectMessages();
        context = controller->editingContext();
        list = openMenuForm("Contacts", "Companies", ContactsFormIdentifiers::companies);
        if (!list || !list->mainWin())
            throw std::runtime_error("the Companies list did not open");
        listed = list->editingContext()->objectWithPrimaryKey(holzhofKey.get(), *text("Contacts_Company"));
        if (!listed)
            throw std::runtime_error("the list's context has no company");
        log.lines.clear();
    }
    void TestBody() override {}
    using ControllerTest::databaseFile;

    Ref<OVObject> record(const char* entity, std::initializer_list<std::pair<const char*, Ref<Object>>> values = {})
    {
        auto row = context->createObjectForEntity(context->entityNamed(*text(entity), true).get());
        if (!row || !context->insertObject(*row))
            throw std::runtime_error(std::string("no new ") + entity);
        for (const auto& [key, value] : values)
            row->takeValueForKey(value.get(), *text(key));
        return row;
    }

    Ref<OVObject> company(const std::string& name, int people, int remarks)
    {
        auto made = record("Contacts_Company", {{"name", text(name.c_str())}});
        auto location = record("Contacts_Location", {{"street", text("Hauptstraße 1")}, {"zip", text("12345")}, {"city", text("Waldstadt")}});
        made->addObjectToBothSidesOfRelationshipWithKey(location.get(), *text("location"));
        for (int person = 0; person < people; ++person) {
            auto worker = record("Contacts_Person",
                {{"firstname", text(fmt::format("Vorname {}", person).c_str())}, {"lastname", text(fmt::format("{} {}", name, person).c_str())}});
            auto relation = record("Contacts_CompanyContact", {{"person", worker}});
            made->addObjectToBothSidesOfRelationshipWithKey(relation.get(), *text("company_contacts"));
        }
        for (int remark = 0; remark < remarks; ++remark) {
            auto entry = record("Contacts_ProceedingEntry", {{"remark", text(fmt::format("Angebot {} nachfassen", remark).c_str())}});
            made->addObjectToBothSidesOfRelationshipWithKey(entry.get(), *text("proceedingEntries"));
        }
        return made;
    }

    void fill()
    {
        for (int employee = 0; employee < employees; ++employee) {
            auto person = record("Contacts_Person", {{"firstname", text("Anna")}, {"lastname", text(fmt::format("Kollegin {}", employee).c_str())}});
            record("Contacts_Employee", {{"person", person}});
        }
        // The other companies are customers and suppliers; many persons are customers.
        auto account = [&](OVObject& company) {
            record("Contacts_Debitor", {{"contact", &company}});
            record("Contacts_Creditor", {{"company", &company}});
        };
        for (int other = 0; other < otherCompanies / 2; ++other)
            account(*company(fmt::format("Firma {}", other), otherPeople, otherRemarks));
        holzhof = company("Holzhof", companyPeople, companyRemarks);
        for (int other = otherCompanies / 2; other < otherCompanies; ++other)
            account(*company(fmt::format("Firma {}", other), otherPeople, otherRemarks));
        for (int customer = 0; customer < privateCustomers; ++customer) {
            auto person = record("Contacts_Person", {{"firstname", text("Kunde")}, {"lastname", text(fmt::format("Privat {}", customer).c_str())}});
            record("Contacts_Debitor", {{"contact", person}});
        }
    }

    // What the window shows of the company, asked of the file directly: each row with its
    // object's row, as the adaptor reads them.
    void makeAnchorSelects()
    {
        OVModel& model = *context->model();
        auto entity = [&](const char* name) {
            auto found = model.entityNamed(*text(name));
            if (!found)
                throw std::runtime_error(std::string("no entity ") + name);
            return found;
        };
        auto table = [&](const char* name) { return entity(name)->externalName()->utf8(); };
        auto column = [&](const char* name, const char* attribute) {
            auto found = entity(name)->findAttributeNamed(*text(attribute));
            if (!found)
                throw std::runtime_error(std::string(name) + " has no attribute " + attribute);
            return found->columnName()->utf8();
        };
        const std::string objectKey = column("TXObject", "txobjectId");
        auto rows = [&](const char* name, const std::string& condition) {
            return "SELECT T.*, O.* FROM " + table(name) + " T JOIN " + table("TXObject") + " O ON O." + objectKey + " = T." + column(name, "txobjectId")
                + (condition.empty() ? "" : " WHERE " + condition);
        };
        const std::string key = holzhofKey->description()->utf8();
        auto ofCompany = [&](const char* name, const char* attribute) { return rows(name, "T." + column(name, attribute) + " = " + key); };
        const std::string companyContacts = "SELECT " + column("Contacts_CompanyContact", "txobjectId") + " FROM " + table("Contacts_CompanyContact")
            + " WHERE " + column("Contacts_CompanyContact", "backToCompanycompany_contactsId") + " = " + key;
        auto keyIn = [&](const char* name, const std::string& keys) { return rows(name, "T." + column(name, "txobjectId") + " IN (" + keys + ")"); };
        auto selectColumn = [&](const char* name, const char* attribute, const std::string& condition) {
            return "SELECT " + column(name, attribute) + " FROM " + table(name) + " WHERE " + condition;
        };
        anchorSelects = {
            // The window: the accounts and employees of the company, the kinds of telecommunications and
            // every employee (the colleagues), its links, e-mails, localities, telecommunications,
            // classes and remarks.
            ofCompany("Contacts_Debitor", "contactId"),
            ofCompany("Contacts_Creditor", "companyId"),
            rows("Contacts_TelecommunicationKind", ""),
            rows("Contacts_Employee", ""),
            keyIn("Contacts_Contact", selectColumn("Contacts_Employee", "personId", "1")),
            rows("Contacts_Employee", "T." + column("Contacts_Employee", "businessId") + " = " + key + " AND T." + column("Contacts_Employee", "inactive") + " IS NULL"),
            "SELECT * FROM " + table("TXRelation") + " WHERE " + column("TXRelation", "backToTXObjectsourcesId") + " = " + key,
            ofCompany("Contacts_ContactEmail", "backToContactcontact_emailsId"),
            ofCompany("Contacts_Locality", "backToContactlocalitiesId"),
            ofCompany("Contacts_Telecommunication", "backToContacttelecommunicationsId"),
            keyIn("Contacts_ContactClass", selectColumn("Contacts_Contact_contactClasses", "contactclassId", column("Contacts_Contact_contactClasses", "contactId") + " = " + key)),
            ofCompany("Contacts_ProceedingEntry", "backToContactproceedingEntriesId"),
            // The Contacts page: the people working there, their persons and categories.
            ofCompany("Contacts_CompanyContact", "backToCompanycompany_contactsId"),
            keyIn("Contacts_Contact", selectColumn("Contacts_CompanyContact", "personId", column("Contacts_CompanyContact", "backToCompanycompany_contactsId") + " = " + key)),
            keyIn("Contacts_PersonCategory",
                selectColumn("Contacts_CompanyContact_personCategories", "personcategoryId", column("Contacts_CompanyContact_personCategories", "companycontactId") + " IN (" + companyContacts + ")")),
        };
    }

    OVEditingContext* context = nullptr;
    FBMarkupController* list = nullptr;
    Ref<OVObject> holzhof;
    Ref<Object> holzhofKey;
    // The company in the list's context.
    Ref<OVObject> listed;
    std::vector<std::string> anchorSelects;
};

CompanyWindowProgram& companyWindowProgram()
{
    static CompanyWindowProgram* shared = new CompanyWindowProgram();
    return *shared;
}

void runCompanyWindowEvents()
{
    for (int pass = 0; pass < 20 && RunLoop::main().runOnce(0.0); ++pass) {
    }
}

bool showCompanyPage(Window& window, const char* label)
{
    std::vector<TabView*> tabViews;
    collectViews(*window.contentView(), tabViews);
    for (TabView* tabs : tabViews)
        for (long index = 0; index < tabs->numberOfTabViewItems(); ++index)
            if (tabs->tabViewItemAtIndex(index)->label()->utf8() == label) {
                tabs->selectTabViewItemAtIndex(index);
                return true;
            }
    return false;
}

// The rows the shown table of the entity lists.
size_t rowsListedOnPage(Window& window, const char* entityName)
{
    for (FormTableView* table : viewsIn<FormTableView>(window))
        if (OVDisplayGroup* group = table->displayGroup(); group && !table->isHiddenOrHasHiddenAncestor() && group->dataSource()
            && group->dataSource()->entity() && group->dataSource()->entity()->name()->utf8() == entityName)
            return group->displayedObjects().count();
    return 0;
}

double companyMilliseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct CompanyWindowTimes {
    double open = 0;
    double contacts = 0;
    double remarks = 0;
    uint32_t fetches = 0;
    size_t people = 0;
    size_t entries = 0;
    bool failed = false;

    void report(benchmark::State& state) const
    {
        if (!failed && (people != companyPeople || entries != companyRemarks))
            state.SkipWithError(fmt::format("the window listed {} people and {} remarks", people, entries).c_str());
        const double iterations = static_cast<double>(state.iterations());
        state.counters["openMs"] = open / iterations;
        state.counters["contactsMs"] = contacts / iterations;
        state.counters["remarksMs"] = remarks / iterations;
        state.counters["fetches"] = fetches;
    }
};

// A double click on the company in the list: its window opened and drawn; then its Contacts page
// and its Remarks page shown and drawn. The window is closed again untimed.
void openCompanyWindow(benchmark::State& state, CompanyWindowProgram& program, CompanyWindowTimes& times, bool timed = true)
{
    auto fail = [&](const char* why) {
        state.SkipWithError(why);
        times.failed = true;
    };
    OVEditingContext& application = *program.context;
    const uint32_t fetchesBefore = application.fetchCounter();
    const auto start = std::chrono::steady_clock::now();
    auto* viewer = as<FBMarkupController>(program.list->openViewerForObject(program.listed.get(), nullptr, false));
    Window* window = viewer ? viewer->mainWin() : nullptr;
    if (!window)
        return fail("the company's window did not open");
    runCompanyWindowEvents();
    window->contentView()->display();
    const auto opened = std::chrono::steady_clock::now();
    if (!showCompanyPage(*window, "Contacts"))
        return fail("the window has no Contacts page");
    runCompanyWindowEvents();
    window->contentView()->display();
    const auto contactsShown = std::chrono::steady_clock::now();
    if (!showCompanyPage(*window, "Remarks"))
        return fail("the window has no Remarks page");
    runCompanyWindowEvents();
    window->contentView()->display();
    const auto remarksShown = std::chrono::steady_clock::now();
    if (timed)
        state.PauseTiming();
    times.open += companyMilliseconds(start, opened);
    times.contacts += companyMilliseconds(opened, contactsShown);
    times.remarks += companyMilliseconds(contactsShown, remarksShown);
    times.fetches = application.fetchCounter() - fetchesBefore;
    times.entries = rowsListedOnPage(*window, "Contacts_ProceedingEntry");
    showCompanyPage(*window, "Contacts");
    times.people = rowsListedOnPage(*window, "Contacts_CompanyContact");
    window->close();
    runCompanyWindowEvents();
    if (timed)
        state.ResumeTiming();
}

// The first opening after a log-on: nothing of the company is held in memory.
void BM_CompanyWindowFirstOpened(benchmark::State& state)
{
    CompanyWindowProgram& program = companyWindowProgram();
    CompanyWindowTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        program.logOnAnew();
        state.ResumeTiming();
        openCompanyWindow(state, program, times);
        if (times.failed)
            return;
    }
    times.report(state);
}
BENCHMARK(BM_CompanyWindowFirstOpened)->Unit(benchmark::kMillisecond)->Iterations(5);

// The window opened again in the same log-on, the company's records held by the program.
void BM_CompanyWindowOpenedAgain(benchmark::State& state)
{
    CompanyWindowProgram& program = companyWindowProgram();
    CompanyWindowTimes times;
    openCompanyWindow(state, program, times, false);
    times = {};
    for (auto _ : state) {
        openCompanyWindow(state, program, times);
        if (times.failed)
            return;
    }
    times.report(state);
}
BENCHMARK(BM_CompanyWindowOpenedAgain)->Unit(benchmark::kMillisecond)->Iterations(5);

// The anchor: the same SELECTs prepared and stepped through every column of every row.
void BM_CompanyWindowAnchorSelects(benchmark::State& state)
{
    CompanyWindowProgram& program = companyWindowProgram();
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(program.databaseFile()->utf8().c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("the file does not open");
        return;
    }
    size_t rows = 0;
    try {
        for (auto _ : state) {
            rows = 0;
            for (const std::string& select : program.anchorSelects)
                rows += contactsBenchSelectRows(*database, select);
        }
    } catch (const std::runtime_error& failure) {
        state.SkipWithError(failure.what());
    }
    sqlite3_close(database);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["selects"] = static_cast<double>(program.anchorSelects.size());
}
BENCHMARK(BM_CompanyWindowAnchorSelects)->Unit(benchmark::kMillisecond);

} // namespace
