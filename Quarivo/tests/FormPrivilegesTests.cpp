// The window "Form Privileges" of the model editor: the box and form pages over the file's form
// store, their browser, panel, level pop-up and privileges files. What the pages store is read back
// from the file with python3's sqlite3.

#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Quarivo/ModelEditor/DBCBoxController.h"
#include "Quarivo/ModelEditor/DBCFormController.h"
#include "Quarivo/ModelEditor/FormPrivilegesWindow.h"
#include "Quarivo/tests/ModelEditorTestSupport.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace {

// The rows python3's sqlite3 reads from the file for the query, fields joined by "|"; NULL reads "-".
std::vector<std::string> rowsReadByPython(const String& file, const char* sql)
{
    // Passed with -c, the script finds the file in sys.argv[1] and the query in sys.argv[2]. The
    // mode=ro URI keeps sqlite3 from creating a file that does not exist or changing one that
    // does.
    const char* script = "import sqlite3, sys\n"
                         "db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)\n"
                         "for row in db.execute(sys.argv[2]):\n"
                         "    print('|'.join('-' if v is None else str(v) for v in row))\n";
    Ref<Data> output;
    Ref<Data> error;
    // Standard output and standard error are captured separately, so a Python traceback ends up in
    // the failure text below and not among the rows.
    const int status = Task::run(*text("/usr/bin/python3"), Array::withElements({text("-c"), text(script), Ref<String>(const_cast<String*>(&file)), text(sql)}).get(),
        nullptr, &output, &error);
    // An ASSERT cannot be used in a function that returns a value. A failed run is therefore
    // recorded here and the caller goes on with whatever rows were printed.
    EXPECT_EQ(status, 0) << (error ? std::string(error->span().begin(), error->span().end()) : std::string("python3 did not run"));
    std::vector<std::string> rows;
    // No output at all reads as empty text and gives no rows. The newline after the last row adds
    // no empty row, while a row that is one empty string is kept as an empty line.
    std::istringstream lines(output ? std::string(output->span().begin(), output->span().end()) : std::string());
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    return rows;
}

// ANNA has the forms "Orders" (group "Sales"), the web form "Shop" (group "Web"), "Notes" without
// group and a form of the group "Office" without name, and the box "Customers"; BERT has nothing.
class FormPrivilegesTest : public ModelEditorTest {
protected:
    // A fatal failure in the base SetUp only leaves that function, so it is checked again here
    // before the store is touched. The users must exist before forms and boxes are assigned to
    // them, and all of this comes before the window is opened.
    void SetUp() override
    {
        ModelEditorTest::SetUp();
        if (HasFatalFailure())
            return;
        // "Plain" is assigned to nobody here, so the adding test has a second box to give to BERT.
        store->setUIBoxes(*Array::withObjects({customers, formNamed("Plain", "")}));
        // The names are given in lower case but looked up in upper case from here on. The browser
        // and the stored rows show them as "ANNA" and "BERT" too.
        ASSERT_TRUE(store->addUser(*"anna"_s));
        ASSERT_TRUE(store->addUser(*"bert"_s));
        // No level is given with these assignments, so ACCESSLEVEL stays NULL and
        // formAssignments() shows "-" until a test sets one.
        for (const auto& form : {orders, shop, notes, unnamed})
            store->addFormWithIdentifierToUser(*form->identifier(), *"ANNA"_s);
        store->addBoxWithIdentifierToUser(*customers->identifier(), *"ANNA"_s);
        // This is a static setting that outlives the fixture, so TearDown has to switch it back
        // for the tests that follow.
        SRErrorManager::setRaiseImmediately(false);
        ASSERT_TRUE(Application::sharedApplication().sendAction(Selector("showFormPrivileges:"), nullptr, nullptr));
        // host() dereferences this pointer unchecked, so the test must stop here if the action
        // opened no window.
        ASSERT_TRUE(editor->privilegesWindow());
        deliverPostedInput();
    }
    void TearDown() override
    {
        SRErrorManager::setRaiseImmediately(true);
        // SetUp may have ended before there was an editor or a window, and TearDown runs even
        // then.
        if (editor && editor->privilegesWindow())
            host().window().orderOut(nullptr);
        ModelEditorTest::TearDown();
    }

    // Changes the fixture's own form objects before handing them over. Shop becomes the entry
    // marked "-W-", and the last form loses the name it was built with, so its NAME reads as an
    // empty string in formAssignments().
    Ref<Array> fixtureForms() override
    {
        shop->setIsWebForm(true);
        unnamed->setName(nullptr);
        return Array::withObjects({orders, shop, notes, unnamed});
    }

    FormPrivilegesWindow& host() { return *editor->privilegesWindow(); }

    // Tab 1 is "Forms". The posted input is delivered before the page is returned, so callers can
    // click in it at once.
    DBCFormController& showFormsPage()
    {
        host().tabView().selectTabViewItemAtIndex(1);
        deliverPostedInput();
        return host().formPage();
    }

    // Clicks the user's row in column 0 of the page.
    void chooseUser(DBCAssignmentPage& page, const char* user)
    {
        // The row is looked up by its title, so the tests do not depend on the order of the users.
        // A missing user ends only this helper: the calling test carries on with the earlier
        // selection.
        auto users = browserColumn(page.browser(), 0);
        auto found = std::find(users.begin(), users.end(), user);
        ASSERT_NE(found, users.end()) << user;
        clickBrowserRow(host().window(), page.browser(), long(found - users.begin()), 0);
    }

    // The user's assignments in the file, by user and form name: "user|form|level".
    std::vector<std::string> formAssignments()
    {
        // IFNULL covers the form name only. A missing level stays NULL and reads "-", which keeps
        // it apart from a stored level 0. The unnamed form gives "ANNA||-" and sorts first among
        // ANNA's rows. The inner joins drop any assignment whose user or form is not in the file.
        return rowsReadByPython(*(folder / "Forms.sqlite"),
            "SELECT u.USER_NAME, IFNULL(f.NAME, ''), uf.ACCESSLEVEL FROM META__USER_FORM_ uf JOIN META_USERS u ON u.USERID = uf.USER_ID "
            "JOIN META__FORM_ f ON f.FORMID = uf.FORM_ID ORDER BY 1, 2");
    }
    std::vector<std::string> boxAssignments()
    {
        return rowsReadByPython(*(folder / "Forms.sqlite"),
            "SELECT u.USER_NAME, b.NAME FROM META__USER_BOX_ ub JOIN META_USERS u ON u.USERID = ub.USER_ID JOIN META__BOX_ b ON b.BOXID = ub.BOX_ID "
            "ORDER BY 1, 2");
    }

    // GoogleTest builds a new fixture for every test, so these objects can be changed without
    // affecting another test.
    Ref<UIForm> orders = formNamed("Orders", "Sales");
    Ref<UIForm> shop = formNamed("Shop", "Web");
    Ref<UIForm> notes = formNamed("Notes", "");
    Ref<UIForm> unnamed = formNamed("Unnamed", "Office");
    Ref<UIForm> customers = formNamed("Customers", "", false, "Customer");
};

} // namespace

TEST_P(FormPrivilegesTest, TheWindowShowsAPagePerTabAndTheFormsPageMarksKindGroupAndName)
{
    EXPECT_EQ(host().window().title()->utf8(), "Form Privileges");
    ASSERT_EQ(host().tabView().numberOfTabViewItems(), 2);
    EXPECT_EQ(host().tabView().tabViewItemAtIndex(0)->label()->utf8(), "Boxes");
    EXPECT_EQ(host().tabView().tabViewItemAtIndex(1)->label()->utf8(), "Forms");

    DBCBoxController& boxes = host().boxPage();
    EXPECT_TRUE(boxes.selectedUser()) << "activating selects the first user";
    chooseUser(boxes, "ANNA");
    EXPECT_EQ(browserColumn(boxes.browser(), 1), (std::vector<std::string> {"Customers"}));
    chooseUser(boxes, "BERT");
    EXPECT_TRUE(browserColumn(boxes.browser(), 1).empty());
    EXPECT_FALSE(boxes.removeButton().isEnabled());

    DBCFormController& forms = showFormsPage();
    chooseUser(forms, "ANNA");
    // Each entry is the kind, the group and the name, with two spaces before the name. A form
    // without group shows "None", and the unnamed form ends after the two spaces.
    EXPECT_EQ(browserColumn(forms.browser(), 1), (std::vector<std::string> {"-A- None  Notes", "-A- Office  ", "-A- Sales  Orders", "-W- Web  Shop"}));
    EXPECT_EQ(forms.numberOfRowsInTableView(&forms.tableView()), 4);
}

TEST_P(FormPrivilegesTest, TheLevelPopUpFollowsTheSingleChosenFormAndStoresWhatIsChosen)
{
    DBCFormController& forms = showFormsPage();
    chooseUser(forms, "ANNA");
    EXPECT_EQ(forms.selectedUserFormAccesslevel(), -1) << "nothing chosen in column 1";
    EXPECT_FALSE(forms.levelPopUp().isEnabled());
    EXPECT_FALSE(forms.removeButton().isEnabled());

    // Row 2 of column 1 is "-A- Sales  Orders", after the entries of "None" and "Office".
    clickBrowserRow(host().window(), forms.browser(), 2, 1);
    EXPECT_EQ(forms.selectedUserFormIdentifier()->utf8(), textOfValue(orders->identifier()));
    EXPECT_TRUE(forms.levelPopUp().isEnabled());
    EXPECT_EQ(forms.levelPopUp().indexOfSelectedItem(), 0u) << "no level stored reads as read only";
    EXPECT_TRUE(forms.removeButton().isEnabled());

    forms.levelPopUp().nativeChose(2);
    deliverPostedInput();
    // Item 2 is stored as level 2 for Orders alone. The other forms keep "-", so showing the first
    // item for a form without level writes nothing.
    EXPECT_EQ(formAssignments(), (std::vector<std::string> {"ANNA||-", "ANNA|Notes|-", "ANNA|Orders|2", "ANNA|Shop|-"}));

    // A second chosen form leaves no single one: no level.
    forms.browser().matrixInColumn(1)->cellAtRowColumn(3, 0)->setHighlighted(true);
    // The second cell, row 3 ("-W- Web  Shop"), was highlighted directly and not by a mouse click,
    // so the page has to be told to read the selection again.
    forms.browserClicked();
    EXPECT_EQ(forms.selectedRow(), -1);
    EXPECT_EQ(forms.selectedUserFormIdentifiers().size(), 2u);
    EXPECT_EQ(forms.levelPopUp().indexOfSelectedItem(), NotFound);
    EXPECT_FALSE(forms.levelPopUp().isEnabled());
}

TEST_P(FormPrivilegesTest, AddingFromThePanelAssignsOnceAndRemovingTakesTheChosenEntries)
{
    struct Case {
        bool formsPage;
        std::vector<std::string> afterAdding;
        std::vector<std::string> afterRemoving;
    };
    // The boxes must come first: that case uses the page the window opens with, and nothing
    // switches back from the forms tab. ANNA's rows are listed to show that changes for BERT leave
    // them alone.
    const Case cases[] = {
        {false, {"ANNA|Customers", "BERT|Customers", "BERT|Plain"}, {"ANNA|Customers", "BERT|Plain"}},
        // The panel lists the forms by group: "Notes" (none) and the unnamed one of "Office" first.
        {true, {"ANNA||-", "ANNA|Notes|-", "ANNA|Orders|-", "ANNA|Shop|-", "BERT||-", "BERT|Notes|-"},
            {"ANNA||-", "ANNA|Notes|-", "ANNA|Orders|-", "ANNA|Shop|-", "BERT||-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formsPage ? "forms" : "boxes");
        // The cast gives both branches the common base type, which the conditional operator needs
        // to yield one reference.
        DBCAssignmentPage& page = c.formsPage ? static_cast<DBCAssignmentPage&>(showFormsPage()) : host().boxPage();
        // Reads the file again on each call, so the comparisons see what was stored and not what
        // the page holds.
        auto stored = [&] { return c.formsPage ? formAssignments() : boxAssignments(); };
        chooseUser(page, "BERT");
        EXPECT_TRUE(page.addButton().isEnabled()) << "a database file is the system's own session";
        // The answer is set up before addForm() is called, because it has to select the rows and
        // press the button while the panel is open.
        auto choose = [&](std::set<long> rows, const char* button) {
            ModalAnswer answer([&] {
                page.tableView().selectRowIndexes(rows, false);
                buttonTitled(*page.panel().contentView(), button)->performClick(nullptr);
            });
            page.addForm(nullptr);
        };
        const auto before = stored();
        choose({0, 1}, "Cancel");
        EXPECT_EQ(stored(), before) << "cancelled";
        choose({0, 1}, "Add");
        // Row 0 was already added by the line before, so this second adding must leave the rows as
        // they are.
        choose({0}, "Add");
        EXPECT_EQ(stored(), c.afterAdding) << "what the user has is not added again";
        EXPECT_EQ(browserColumn(page.browser(), 1).size(), 2u) << "read again";

        // Row 0 is "Customers" on the boxes page and "-A- None  Notes" on the forms page. Removing
        // it leaves BERT "Plain" or the unnamed form.
        clickBrowserRow(host().window(), page.browser(), 0, 1);
        ASSERT_TRUE(page.removeButton().isEnabled());
        page.removeButton().performClick(nullptr);
        EXPECT_EQ(stored(), c.afterRemoving);
        EXPECT_EQ(browserColumn(page.browser(), 1).size(), 1u);
        // One entry is still listed, but none is chosen after the removal.
        EXPECT_FALSE(page.removeButton().isEnabled());
    }
}

TEST_P(FormPrivilegesTest, APrivilegesFileReplacesTheAssignmentsAndOneThatIsNoListChangesNothing)
{
    DBCFormController& forms = showFormsPage();
    store->setLevel(1, *orders->identifier(), *"ANNA"_s);
    store->setLevel(2, *shop->identifier(), *"ANNA"_s);
    store->addFormWithIdentifierToUser(*notes->identifier(), *"BERT"_s);
    // Taken after the levels are set: ANNA has Orders at 1, Shop at 2 and two forms without level,
    // BERT has Notes without level. Every case below starts from this state.
    const auto initial = formAssignments();
    const std::string exported = (folder / "all.orvprivs")->utf8();
    ASSERT_TRUE(forms.exportPrivilegesToFile(*String::withUTF8(exported)));
    std::ifstream file(exported);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The pattern has no quotes around the 2, so a level written as a string would not match.
    EXPECT_TRUE(std::regex_search(written, std::regex("accesslevel = 2;"))) << written << "levels are bare numbers";
    EXPECT_LT(written.find("ANNA"), written.find("BERT")) << written;

    const std::string ordersId = textOfValue(orders->identifier());
    const std::string shopId = textOfValue(shop->identifier());
    struct Case {
        const char* name;
        std::string contents;
        std::vector<std::string> expected;
        const char* said;
    };
    // A null "said" means that nothing is reported. In the case with unknown names, NOBODY is no
    // user and "nothing" is no form, which makes the 2 in the message; the third entry is still
    // applied, and assignments missing from the list are deleted.
    const Case cases[] = {
        {"export then import", written, initial, nullptr},
        {"missing ones deleted, quoted level", "({user = ANNA; identifier = \"" + ordersId + "\"; accesslevel = \"2\";})", {"ANNA|Orders|2"}, nullptr},
        {"an empty list deletes all", "()", {}, nullptr},
        {"no level clears it", "({user = ANNA; identifier = \"" + ordersId + "\";})", {"ANNA|Orders|-"}, nullptr},
        {"twice: the last wins", "({user = BERT; identifier = \"" + shopId + "\"; accesslevel = 0;}, {user = BERT; identifier = \"" + shopId + "\"; accesslevel = 2;})",
            {"BERT|Shop|2"}, nullptr},
        {"unknown names left out", "({user = NOBODY; identifier = \"" + ordersId + "\";}, {user = ANNA; identifier = nothing;}, {user = ANNA; identifier = \"" + ordersId + "\";})",
            {"ANNA|Orders|-"}, "2 privileges name no stored user or form and were left out."},
        {"no list", "{user = ANNA;}", initial, "Could not load file!"},
        {"no property list", "((", initial, "Could not load file!"},
    };
    // A file of its own, so that the exported one stays intact for restoring the state before each
    // case.
    const std::string path = (folder / "case.orvprivs")->utf8();
    // Chosen once before the loop. The column count below relies on ANNA staying selected through
    // every import.
    chooseUser(forms, "ANNA");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(forms.importPrivilegesFromFile(*String::withUTF8(exported)));
        ASSERT_EQ(formAssignments(), initial);
        // The temporary stream is closed at the end of this statement, so the contents are in the
        // file before it is imported.
        std::ofstream(path, std::ios::trunc) << c.contents;
        // Created only after the restoring import, so that just the messages of the case itself
        // are compared.
        ReportedMessages messages;
        const unsigned long beeps = Application::beepCount();
        // Leaving entries out still counts as a successful import. Only a file that could not be
        // loaded returns false, and that is also the only case that beeps.
        EXPECT_EQ(forms.importPrivilegesFromFile(*String::withUTF8(path)), !c.said || std::string(c.said).find("left out") != std::string::npos);
        EXPECT_EQ(formAssignments(), c.expected);
        // For the initial state this counts 4, since BERT's row does not start with "ANNA|".
        const auto annasForms = std::count_if(c.expected.begin(), c.expected.end(), [](const std::string& row) { return row.starts_with("ANNA|"); });
        EXPECT_EQ(long(browserColumn(forms.browser(), 1).size()), long(annasForms)) << "the page shows what was imported";
        EXPECT_EQ(messages.said, c.said ? std::vector<std::string> {c.said} : std::vector<std::string> {});
        EXPECT_EQ(Application::beepCount() - beeps, c.said && std::string(c.said) == "Could not load file!" ? 1u : 0u);
    }
}

TEST_P(FormPrivilegesTest, AnExportThatCannotBeWrittenIsReported)
{
    ReportedMessages messages;
    // The folder "missing" is not created, so no file can be opened for writing under it.
    const std::string path = (folder / "missing")->utf8() + "/all.orvprivs";
    EXPECT_FALSE(showFormsPage().exportPrivilegesToFile(*String::withUTF8(path)));
    EXPECT_EQ(messages.said, (std::vector<std::string> {path + " could not be written."}));
}

// The privilege pages are the same whichever editor opens them: the configured one.
INSTANTIATE_TEST_SUITE_P(Configured, FormPrivilegesTest, testing::Values("FBModelController"));
