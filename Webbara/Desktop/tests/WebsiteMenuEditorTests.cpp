// The website form's menu editor and page list offscreen: the menu tree in a real column browser,
// entries added and renamed through the shared input panel (answered from a timer as a person
// would), removed, moved and lifted; pages dropped on the page field and sections on the page list.
#include "Webbara/Desktop/tests/WebsiteTestSupport.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "Quarivo/tests/PanelsTestSupport.h"
#include "Webbara/Desktop/SRWebsiteMenuController.h"
#include "Webbara/Desktop/SRWebsitePagesController.h"

namespace {

class WebsiteMenuEditorTest : public WebsiteTest {
protected:
    void SetUp() override
    {
        WebsiteTest::SetUp();
        // The shared input panel's form is among the form engine's resources.
        ASSERT_TRUE(projectResourcesBundle(*text("Quarivo")));
        root = newMenu(nullptr, nullptr);
        website->takeValueForKey(root.get(), *text("menu"));
        home = newMenu(root.get(), "Home", nullptr, 0);
        team = newMenu(home.get(), "Team", nullptr, 0);
        jobs = newMenu(home.get(), "Jobs", nullptr, 1);
        about = newMenu(root.get(), "About", nullptr, 1);
        shop = newMenu(root.get(), "Shop", nullptr, 2);
        context->saveChanges();

        browser = make<Browser>(Rect {{0, 0}, {450, 200}});
        entries = make<OVDisplayGroup>();
        pageField = make<GSTextField>();
        editor = make<SRWebsiteMenuController>();
        editor->setBrowser(browser.get());
        editor->setWebsiteDisplayGroup(websites.get());
        editor->setMenuDisplayGroup(entries.get());
        editor->setPageField(pageField.get());
        editor->awakeFromSleep();
        websites->postSelectionDidChangeNotification();
    }

    // The titles the browser shows in the column.
    std::vector<std::string> column(long index) const
    {
        std::vector<std::string> titles;
        for (long row = 0; Cell* cell = browser->loadedCellAtRowColumn(row, index); ++row)
            titles.push_back(cell->stringValue()->utf8());
        return titles;
    }
    void click(const char* path)
    {
        ASSERT_TRUE(browser->setPath(*text(path))) << path;
        editor->browserClicked();
    }
    OVObject* shownEntry() const { return entries->numberOfObjects() == 1 ? as<OVObject>(entries->objectArray().objectAtIndex(0)) : nullptr; }
    static long long sortIndexOf(OVObject& menu) { return as<Number>(menu.valueForKey(*text("sortIndex")).get())->longLongValue(); }
    // The input panel's answer: the text typed and OK, or Cancel for nil.
    static std::function<void()> answer(const char* typed)
    {
        return [typed] {
            GetObjectNameController& panel = GetObjectNameController::controller();
            if (!typed) {
                buttonTitled(*panel.mainWin()->contentView(), "Cancel")->performClick(nullptr);
                return;
            }
            panel.nameField()->setStringValue(*text(""));
            typeIntoNameField(panel, typed);
            panel.okButton()->performClick(nullptr);
        };
    }
    static Ref<Pasteboard> pasteboardOf(std::initializer_list<OVObject*> records)
    {
        auto pasteboard = Pasteboard::pasteboardWithName(*text("website-drop"));
        auto identities = MutableArray::array();
        for (OVObject* record : records)
            identities->addObject(record->objectID()->stringRepresentation().get());
        pasteboard->declareTypes(*Array::withObjects({text("OVObjectsPboardType")}), nullptr);
        pasteboard->setPropertyList(identities.get(), *text("OVObjectsPboardType"));
        return pasteboard;
    }

    Ref<OVObject> root, home, team, jobs, about, shop;
    Ref<Browser> browser;
    Ref<OVDisplayGroup> entries;
    Ref<GSTextField> pageField;
    Ref<SRWebsiteMenuController> editor;
};

} // namespace

// Reading the menu puts the entries in their order and numbers them 0 to n - 1, writing only the
// numbers that differ: reading an ordered menu again changes no record. Of equal titles the browser
// path selects the later entry.
TEST_F(WebsiteMenuEditorTest, ReadingTheMenuNumbersTheEntriesAndWritesNothingElse)
{
    for (const auto& [menu, index] : {std::pair {home.get(), 7}, std::pair {about.get(), -3}, std::pair {shop.get(), 40}})
        setNumber(*menu, "sortIndex", index);
    context->saveChanges();
    Ref<Array> ordered = SRWebsiteMenuController::menusForMenu(*root);
    std::vector<std::string> titles;
    std::vector<long long> indexes;
    for (const auto& menu : ordered->elements()) {
        titles.push_back(as<String>(menu->valueForKey(*text("title")).get())->utf8());
        indexes.push_back(sortIndexOf(*as<OVObject>(menu.get())));
    }
    EXPECT_EQ(titles, (std::vector<std::string> {"About", "Home", "Shop"}));
    EXPECT_EQ(indexes, (std::vector<long long> {0, 1, 2}));
    context->saveChanges();
    websites->postSelectionDidChangeNotification();
    click("/Home/Team");
    EXPECT_EQ(column(0), (std::vector<std::string> {"About", "Home", "Shop"}));
    EXPECT_EQ(column(1), (std::vector<std::string> {"Team", "Jobs"}));
    EXPECT_FALSE(context->hasChanges()) << "an ordered menu read again changes no record";

    auto second = newMenu(root.get(), "Home", nullptr, 3);
    websites->postSelectionDidChangeNotification();
    click("/Home");
    EXPECT_EQ(editor->selectedMenu(), second.get());
    EXPECT_EQ(shownEntry(), second.get());
}

// Add (a title of two characters is refused, a cancelled panel adds nothing), rename (the same
// title or none changes nothing), remove (the record stays, detached): each shows in the browser.
TEST_F(WebsiteMenuEditorTest, EntriesAreAddedRenamedAndRemovedThroughTheInputPanel)
{
    click("/Home");
    {
        ModalAnswer typed(answer("News"));
        editor->addMenuItem();
    }
    EXPECT_EQ(column(1), (std::vector<std::string> {"Team", "Jobs", "News"}));
    EXPECT_EQ(editor->selectedMenu(), home.get()) << "the owner stays selected";
    for (const char* refused : {"ab", static_cast<const char*>(nullptr)}) {
        ModalAnswer typed(answer(refused));
        editor->addMenuItem();
        EXPECT_EQ(column(1).size(), 3u) << (refused ? refused : "cancelled");
    }

    click("/About");
    {
        ModalAnswer typed(answer("About us"));
        editor->browserDoubleClicked();
    }
    EXPECT_EQ(column(0), (std::vector<std::string> {"Home", "About us", "Shop"}));
    EXPECT_EQ(shownEntry(), about.get());
    EXPECT_EQ(browser->path()->utf8(), "/About us");
    {
        ModalAnswer typed(answer("About us"));
        editor->browserDoubleClicked();
    }
    EXPECT_EQ(as<String>(about->valueForKey(*text("title")).get())->utf8(), "About us");

    click("/Shop");
    editor->removeMenuItem();
    EXPECT_EQ(column(0), (std::vector<std::string> {"Home", "About us"}));
    EXPECT_EQ(nilForNull(shop->valueForKey(*text("backTo_Menu_submenus"))), nullptr);
    EXPECT_FALSE(context->hasDeletedObjects()) << "the entry is detached, not deleted";
    context->saveChanges();
    EXPECT_FALSE(context->hasChanges());
}

// A title edited in the entry's field (through the menu display group, as the field's binding
// does) shows in the browser at once, the entry still selected.
TEST_F(WebsiteMenuEditorTest, ATitleEditedInItsFieldShowsAtOnce)
{
    click("/Home/Jobs");
    ASSERT_EQ(shownEntry(), jobs.get());
    ASSERT_TRUE(entries->setSelectedObjectValue(text("Careers").get(), *text("title"), false));
    EXPECT_EQ(column(1), (std::vector<std::string> {"Team", "Careers"}));
    EXPECT_EQ(browser->path()->utf8(), "/Home/Careers");
    EXPECT_EQ(editor->selectedMenu(), jobs.get());
    EXPECT_EQ(shownEntry(), jobs.get());
}

// Moving swaps places with the neighbour, beeping at either end; lifting makes an entry a sibling of
// its owner; going left selects the owner.
TEST_F(WebsiteMenuEditorTest, EntriesMoveUpAndDownAndOneLevelUp)
{
    click("/Home");
    unsigned long beeps = Application::beepCount();
    editor->moveUp();
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "the first entry does not move up";
    editor->moveDown();
    EXPECT_EQ(column(0), (std::vector<std::string> {"About", "Home", "Shop"}));
    EXPECT_EQ(editor->selectedMenu(), home.get());
    editor->moveDown();
    EXPECT_EQ(column(0), (std::vector<std::string> {"About", "Shop", "Home"}));
    beeps = Application::beepCount();
    editor->moveDown();
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "the last entry does not move down";
    EXPECT_EQ(column(0), (std::vector<std::string> {"About", "Shop", "Home"}));

    click("/Home/Jobs");
    editor->moveUp();
    EXPECT_EQ(column(1), (std::vector<std::string> {"Jobs", "Team"}));
    editor->menuUp();
    EXPECT_EQ(column(0), (std::vector<std::string> {"About", "Shop", "Home", "Jobs"}));
    EXPECT_EQ(jobs->valueForKey(*text("backTo_Menu_submenus")).get(), root.get());
    EXPECT_EQ(editor->selectedMenu(), jobs.get());
    beeps = Application::beepCount();
    editor->menuUp();
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "a top entry has no level above it";

    click("/Home/Team");
    editor->selectLeft();
    EXPECT_EQ(editor->selectedMenu(), home.get());
    EXPECT_EQ(shownEntry(), home.get());
}

// A page dropped on the page field becomes the selected entry's page; another record beeps. A
// section dropped on the page list becomes the selected page's section; another record is ignored.
TEST_F(WebsiteMenuEditorTest, PagesDropOnThePageFieldAndSectionsOnThePageList)
{
    auto page = newPage("Home", "<p>x</p>");
    auto section = newSection(document.get(), "Notes", "Words");
    context->saveChanges();
    click("/Home/Team");
    editor->textFieldConcludeDragWithPasteboardForPboardType(pageField.get(), pasteboardOf({page.get()}).get(), text("OVObjectsPboardType").get());
    EXPECT_EQ(team->valueForKey(*text("page")).get(), page.get());
    const unsigned long beeps = Application::beepCount();
    editor->textFieldConcludeDragWithPasteboardForPboardType(pageField.get(), pasteboardOf({section.get()}).get(), text("OVObjectsPboardType").get());
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(team->valueForKey(*text("page")).get(), page.get());

    auto pages = make<OVDisplayGroup>();
    pages->setObjectArray(Array::withObjects({page}).get());
    pages->selectObject(page.get());
    auto list = make<SRWebsitePagesController>();
    list->setPageDisplayGroup(pages.get());
    list->tableViewConcludeDragWithPasteboardForPboardType(nullptr, pasteboardOf({team.get()}).get(), text("OVObjectsPboardType").get());
    EXPECT_EQ(nilForNull(page->valueForKey(*text("section"))), nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "the page list ignores other records without a beep";
    list->tableViewConcludeDragWithPasteboardForPboardType(nullptr, pasteboardOf({section.get()}).get(), text("OVObjectsPboardType").get());
    EXPECT_EQ(page->valueForKey(*text("section")).get(), section.get());
}
