/*
 * Prepares an SQLite file with meta rows, a scripted log-on panel and a controller joined to a
 * form menu, for tests that log on for real. SetUp installs the panel and the controller; a test
 * then lets buildTestApplication write and save the rows, and only after that calls logOnAs, which
 * scripts one answer and sends the controller through the log-on on the same file. menuTitles and
 * formItem read the outcome back from the menu that SetUp gave the controller. Both the writing
 * and the log-on take their connection dictionary from one method, so they meet in the same file.
 */
#include "Quarivo/tests/ApplicationControllerTestSupport.h"

#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

DEFINE_CLASS(ScriptedLogOnPanel, Object, c.adopts<FBLogOnPanel>(););
DEFINE_CLASS(TestApplicationController, SRApplicationController, );

namespace {

// A form of one label; its identifier and title are filled in.
std::string applicationTestForm(const char* identifier)
{
    // The identifier serves as name and title as well, so a form can be recognised by any of the
    // three. Element 9 is a box that takes in the label, element 2, by its number.
    return std::string("{ identifier = ") + identifier + "; name = " + identifier + "; title = " + identifier +
        "; elements = ({ identifier = 2; kind = Value; rect = \"0,0,200,22\"; label = \"Name:\"; },"
        " { identifier = 9; kind = Box; boxType = 2; elements = (2); }); }";
}

// The value is taken as a counted reference, so a caller may pass a freshly made string or number
// and it lives until the row has been given it.
void setRowValue(OVObject& row, const char* key, Ref<Object> value) { row.takeValueForKey(value.get(), String::withUTF8(key).get()); }

// The row is only inserted into the context here; further values can be set on it until the caller
// saves.
Ref<OVObject> insertNamedRow(OVEditingContext& context, const char* entityName, const char* name)
{
    auto row = TXBase::insertRow(context, entityName);
    setRowValue(*row, "name", String::withUTF8(name));
    return row;
}

// The module has to be "A" or "B": it is the key under which buildTestApplication finds the module
// that takes the form.
struct TestForm {
    const char* identifier;
    const char* menuName;
    const char* defaultMenuGroup;
    const char* module;
};

// Listed by name: the forms of module B first, so "Admin" occurs before "Sales".
const TestForm testForms[] = {
    {"F-LIST-A", "List", "Admin", "A"},
    {"F-CUSTOMERS", "Customers", "Sales", "B"},
    {"F-HIDDEN", "Hidden", "Admin", "B"},
    {"F-LIST-B", "List", "Admin", "B"},
    {"F-ORDERS", "Orders", "Sales", "A"},
};

} // namespace

// Counts every run, cancelled ones too. The answer taken is kept in current_ after the return,
// because the user name and the password are asked for only once the panel has been confirmed.
bool ScriptedLogOnPanel::runModal()
{
    ++runs;
    current_ = pending_.empty() ? Answer {nullptr, nullptr} : pending_.front();
    if (!pending_.empty())
        pending_.pop_front();
    return current_.userName != nullptr;
}

void ApplicationControllerTest::SetUp()
{
    ensureQuarivo();
    loadSQLiteAdaptor();
    // Only the path is settled here; a test may still move it before it writes the rows.
    file = folder / "Test.sqlite";
    panel = make<ScriptedLogOnPanel>();
    setLogOnPanel(panel.get());
    formMenu = make<Menu>(*"Forms"_s);
    controller = make<TestApplicationController>();
    controller->setFormMenu(formMenu.get());
}

void ApplicationControllerTest::TearDown()
{
    // The controller goes while the panel is still installed, and the event is ended last, after
    // both have been let go.
    controller = nullptr;
    setLogOnPanel(nullptr);
    endOfEvent();
}

void ApplicationControllerTest::buildTestApplication(bool withGroupForms)
{
    // The application is left out of the dictionary because its row does not exist yet. ROOT is
    // named directly, so this connection needs no answer from the scripted panel.
    auto dictionary = MutableDictionary::withDictionary(*connectionDictionary(nullptr));
    dictionary->setObjectForKey("ROOT"_s.get(), "userName");
    auto setup = OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, true);
    // A failed ASSERT leaves only this method, not the test that called it, so later failures of
    // the same test may be mere consequences.
    ASSERT_TRUE(setup);
    OVDatabaseEditingContext& rows = *setup->editingContext();
    rows.masterChannel()->createUser(*"CLERK"_s);
    // If creating the user has left a transaction open on the channel, it is committed before the
    // meta rows are written.
    if (rows.masterChannel()->hasTransaction())
        rows.masterChannel()->commitAndNotify(false);

    auto application = rows.createApplication(*"Test"_s);
    std::map<std::string, Ref<TXModule>> modules;
    for (const char* name : {"A", "B"}) {
        modules[name] = rows.createModule(*String::withUTF8(name));
        rows.addModuleToApplication(*modules[name], *application);
    }
    std::map<std::string, Ref<OVObject>> menuGroups;
    // "Sales" is inserted first but has the higher sort index, so a menu in sort order cannot be
    // mistaken for one in order of insertion.
    for (auto [name, sortIndex] : {std::pair {"Sales", 2}, {"Admin", 1}}) {
        menuGroups[name] = insertNamedRow(rows, "TXMenuGroup", name);
        setRowValue(*menuGroups[name], "sortIndex", Number::numberWithInt(sortIndex));
    }
    std::map<std::string, Ref<OVObject>> forms;
    for (const auto& form : testForms) {
        auto row = insertNamedRow(rows, "TXForm", form.identifier);
        setRowValue(*row, "identifier", String::withUTF8(form.identifier));
        setRowValue(*row, "menuName", String::withUTF8(form.menuName));
        setRowValue(*row, "defaultMenuGroup", String::withUTF8(form.defaultMenuGroup));
        setRowValue(*row, "propertyList", String::withUTF8(applicationTestForm(form.identifier)));
        modules[form.module]->addObjectToBothSidesOfRelationshipWithKey(row.get(), *"forms"_s);
        forms[form.identifier] = row;
    }
    // The property list of "Broken" stops after the equals sign and cannot be parsed, which gives
    // the tests a box that has to be skipped.
    for (auto [name, identification, module, propertyList] : {std::tuple {"Address", "address", "A", "{ title = Address; }"},
             {"Notes", "notes", "B", "{ title = Notes; }"}, {"Broken", "broken", "B", "{ title = "}}) {
        auto box = insertNamedRow(rows, "TXBox", name);
        setRowValue(*box, "identification", String::withUTF8(identification));
        setRowValue(*box, "propertyList", String::withUTF8(propertyList));
        modules[module]->addObjectToBothSidesOfRelationshipWithKey(box.get(), *"boxes"_s);
    }
    // This save serves both variants: without group forms it is the last one, and with them it
    // puts the boxes in the file before they are fetched below.
    setup->saveChanges();
    if (!withGroupForms)
        return;

    auto clerk = rows.userForUserName(*"CLERK"_s);
    ASSERT_TRUE(clerk);
    auto clerkId = clerk->valueForKey(*"userId"_s);
    auto staff = insertNamedRow(rows, "TXGroup", "Staff");
    auto membership = TXBase::insertRow(rows, "TXGroup_users");
    setRowValue(*membership, "txgroup", staff);
    setRowValue(*membership, "user_Id", clerkId);
    // The group levels are kept below the own grant further down: F-ORDERS has 1 here and 2 there,
    // so a test can see which one wins.
    for (auto [identifier, level] : {std::pair {"F-ORDERS", 1}, {"F-LIST-A", 0}, {"F-LIST-B", 0}}) {
        auto grant = TXBase::insertRow(rows, "TXGroup_forms");
        setRowValue(*grant, "txgroup", staff);
        setRowValue(*grant, "txform", forms[identifier]);
        setRowValue(*grant, "accesslevel", Number::numberWithInt(level));
    }
    // Unlike the rows of the group, this grant names a menu group of its own.
    auto own = TXBase::insertRow(rows, "TXForm_users");
    setRowValue(*own, "txform", forms["F-ORDERS"]);
    setRowValue(*own, "user_Id", clerkId);
    setRowValue(*own, "menuGroup", menuGroups["Sales"]);
    setRowValue(*own, "accesslevel", Number::numberWithInt(2));
    // The boxes were not kept when they were inserted, so they are fetched and matched by
    // identification. "address" goes to the group and "notes" to CLERK himself, one box for each
    // way of granting; "broken" is linked to nobody.
    auto boxes = rows.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8("TXBox").get(), nullptr, nullptr));
    for (const auto& element : boxes->elements()) {
        auto* box = as<OVObject>(element.get());
        auto identification = textOfValue(box->valueForKey(*"identification"_s).get());
        if (identification == "address") {
            auto link = TXBase::insertRow(rows, "TXGroup_boxes");
            setRowValue(*link, "txgroup", staff);
            setRowValue(*link, "txbox", Ref<Object>(box));
        } else if (identification == "notes") {
            auto link = TXBase::insertRow(rows, "TXBox_users");
            setRowValue(*link, "user_Id", clerkId);
            setRowValue(*link, "txbox", Ref<Object>(box));
        }
    }
    setup->saveChanges();
    endOfEvent();
}

Ref<Dictionary> ApplicationControllerTest::connectionDictionary(const char* applicationName) const
{
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey("SQLite"_s.get(), "adaptorName");
    dictionary->setObjectForKey("Test"_s.get(), "databaseName");
    dictionary->setObjectForKey(file.get(), "pathToDatabase");
    // For a null name the key is left out altogether.
    if (applicationName)
        dictionary->setObjectForKey(String::withUTF8(applicationName).get(), "application");
    return dictionary;
}

void ApplicationControllerTest::logOnAs(const char* user)
{
    // The script is replaced by a single answer. Should the log-on be refused, the next run of the
    // panel finds the script empty and cancels, so the attempt ends instead of going round.
    panel->script({{user, ""}});
    controller->logOnWithConnectionDictionary(*connectionDictionary());
    endOfEvent();
}

std::vector<std::string> ApplicationControllerTest::menuTitles() const
{
    std::vector<std::string> titles;
    // A group gives a line such as "Sales: Customers, Orders"; an item without a submenu gives its
    // bare title. The last item is recognised by its address, so the loop must go over references:
    // a copy would never match and would leave a comma at the end.
    for (const auto& group : formMenu->itemArray()) {
        std::string line = group->title()->utf8();
        if (Menu* submenu = group->submenu()) {
            line += ":";
            for (const auto& item : submenu->itemArray())
                line += " " + item->title()->utf8() + (&item == &submenu->itemArray().back() ? "" : ",");
        }
        titles.push_back(line);
    }
    return titles;
}

MenuItem* ApplicationControllerTest::formItem(const char* group, const char* title) const
{
    MenuItem* groupItem = formMenu->itemWithTitle(*String::withUTF8(group));
    return groupItem && groupItem->submenu() ? groupItem->submenu()->itemWithTitle(*String::withUTF8(title)) : nullptr;
}

OVDatabaseEditingContext& ApplicationControllerTest::context() const
{
    // To be used only while the controller is logged on: the pointer is dereferenced and cast
    // without a check.
    return *static_cast<OVDatabaseEditingContext*>(controller->editingContext());
}
