// The bibliography windows of the program's database: Documents → Bibliography lists the entries
// and searches them by author, year and title, imports BibTeX files through an open panel, opens
// an entry's viewer (its type and its fields as key and value records) and links the selected
// entry into a document where a person marked the link's source.

#include "Docuvane/Desktop/SDMBibliographiesController.h"
#include "Docuvane/Desktop/SDMBibliographyController.h"
#include "Docuvane/Desktop/SDMBibliographyTableView.h"
#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/Documents/SDMBibliography.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMLink.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Graphics/Text/TextStorage.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Tessarine/tests/ControllerTestSupport.h"
#include "Tessarine/tests/TessarineTestSupport.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using EntryTitles = std::set<std::string>;

// Each test starts with five saved entries and the Bibliography window open, and works through the
// window's own controller. Typed searches and imports go into the controller, and results are read
// back from its display group, which holds what the list shows. Unsaved work shows in the editing
// context, while stored rows are counted in the database file, so a test can tell an entry that is
// merely inserted from one that is saved.
class BibliographyWindowTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
        ASSERT_TRUE(controller->databaseConnection());
        // Messages go into a vector from here on, which the test of unreadable files clears and
        // counts.
        collectMessages();
        context = controller->editingContext();
        ASSERT_TRUE(context);
        // Authors and titles with a quote and the pattern characters of SQL, beside texts that
        // those characters would match as wildcards.
        entry("Brian O'Brien", "2001", "Tides", 0);
        entry("Ann Obrien", "2003", "Waves", 0);
        entry("Lee Park", "1999", "Growth of 50%_ a year", 1);
        entry("Kim Ito", "2010", "Growth of 500 a year", 1);
        entry("Kim Ito", "2001", "Growth of 50x a year", 1);
        // Saved before the window opens, so that a later hasChanges() speaks only of what the test
        // did, and the file starts with exactly five rows.
        context->saveChanges();
        ASSERT_FALSE(context->hasChanges());

        // The command is sent by its selector with an empty sender, as a menu item would send it.
        // The window may need some turns of the event loop, so the test waits for it by title.
        controller->perform(Selector("showBibliography:"), {Ref<Object>()});
        ASSERT_TRUE(runUntil([] { return visibleWindowTitled("Bibliography") != nullptr; })) << loggedLines();
        window = visibleWindowTitled("Bibliography");
        // The window's delegate is the form's controller, and the form's owner is the list's
        // controller. The fields and the display group are asserted here because the helpers below
        // dereference them unchecked.
        auto* form = as<FBMarkupController>(window->delegate());
        ASSERT_TRUE(form);
        list = as<SDMBibliographiesController>(form->filesOwner());
        ASSERT_TRUE(list && list->authorField() && list->yearField() && list->titleField() && list->bibliographyDisplayGroup());
    }

    // Inserts an entry without saving it; the caller saves. The type is an index into the table of
    // entry types, so 1 is the book that the viewer test expects. The function returns void
    // because ASSERT_TRUE needs that.
    void entry(const char* author, const char* year, const char* title, int type)
    {
        auto row = context->createObjectForEntity(context->entityNamed(*text("SDM_Bibliography"), true).get());
        ASSERT_TRUE(row && context->insertObject(*row));
        row->takeValueForKey(text(author).get(), *text("author"));
        row->takeValueForKey(text(year).get(), *text("year"));
        row->takeValueForKey(text(title).get(), *text("title"));
        row->takeValueForKey(Number::numberWithInt(type).get(), *text("inputType"));
    }

    OVDisplayGroup& entries() { return *list->bibliographyDisplayGroup(); }

    static std::string valueOf(OVObject& record, const char* key) { return textOfValue(record.valueForKey(*text(key)).get()); }

    // A set leaves the list's sorting out of the comparison. Equal titles would fall together, so
    // the entries of the fixture all have different ones.
    EntryTitles shownTitles()
    {
        EntryTitles titles;
        for (const auto& each : entries().displayedObjects())
            titles.insert(valueOf(*as<OVObject>(each.get()), "title"));
        return titles;
    }

    // Writes all three fields each time, so nothing typed for an earlier search restricts this
    // one, then fetches directly without going through a field's action.
    void search(const char* author, const char* year, const char* title)
    {
        list->authorField()->setStringValue(*text(author));
        list->yearField()->setStringValue(*text(year));
        list->titleField()->setStringValue(*text(title));
        list->fetch();
    }

    // Looks only among the displayed entries, so a search must have brought the title into the
    // list first; otherwise it returns false and the selection stays as it was.
    bool selectTitle(const std::string& title)
    {
        for (const auto& each : entries().displayedObjects())
            if (valueOf(*as<OVObject>(each.get()), "title") == title)
                return entries().selectObject(each.get());
        return false;
    }

    std::string writeFile(const char* name, const std::string& contents)
    {
        const std::string path = (*(folder / name)).utf8();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when the path is returned. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    // The import through the form's open panel, the path typed into it (empty: Cancel).
    void importThroughPanel(const std::string& path)
    {
        // The answer is queued before the import starts, because the panel asks for it while
        // importBibtex() runs. The path is captured by value since the stored function outlives
        // this statement.
        panelAnswers.push_back([path](SavePanel& panel) {
            if (path.empty()) {
                panel.cancel(nullptr);
                return;
            }
            panel.setNameFieldStringValue(*String::withUTF8(path));
            panel.ok(nullptr);
        });
        list->importBibtex();
    }

    // The window's controller of the viewer showing the entry, once it shows.
    template <class Owner>
    static Owner* ownerShowing(const std::function<bool(Owner&)>& shows)
    {
        // The owner's type picks the kind of form and the predicate picks the one among several
        // open viewers. The result stays null when the wait ends without a match, so callers
        // assert it.
        Owner* found = nullptr;
        runUntil([&] {
            for (const Ref<Window>& shown : Application::sharedApplication().windows()) {
                // Hidden windows are passed over, and windows with another delegate or another
                // owner give null here and are skipped as well.
                auto* viewer = shown->isVisible() ? as<FBMarkupController>(shown->delegate()) : nullptr;
                auto* owner = viewer ? as<Owner>(viewer->filesOwner()) : nullptr;
                if (owner && shows(*owner)) {
                    found = owner;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // Joins the collected log lines for the text of a failed assertion, where a form that did not
    // open may have left its reason.
    std::string loggedLines() const
    {
        std::string all;
        for (const auto& line : log.lines)
            all += line + "\n";
        return all;
    }

    // Plain pointers set by SetUp: the fixture does not own the context, the window or the
    // controller, and they are of use only while the program of this test runs.
    OVEditingContext* context = nullptr;
    Window* window = nullptr;
    SDMBibliographiesController* list = nullptr;
};

} // namespace

// The author and the title are found anywhere in the text, the year only at its beginning, and the
// fields narrow each other. For "kim", "2001" and "GROWTH", two entries are by Kim Ito, and only
// the one of 2001 remains.
TEST_F(BibliographyWindowTest, TheSearchFieldsFindExactlyTheirEntriesTakingTheTypedTextLiterally)
{
    // The name is printed with a failed comparison, which tells the cases apart because the loop
    // goes on after a failure.
    struct Case {
        const char* name;
        const char* author;
        const char* year;
        const char* title;
        EntryTitles found;
    };
    // As a wildcard pattern, "50%_" would also find the titles with 500 and 50x, and a lone
    // underscore would find all five. For the year, "200" begins 2001 twice and 2003 once but not
    // 2010, while "001" stands inside 2001 and finds nothing.
    const Case cases[] = {
        {"nothing restricts", "", "", "", {"Tides", "Waves", "Growth of 50%_ a year", "Growth of 500 a year", "Growth of 50x a year"}},
        {"a quote in the author", "O'Brien", "", "", {"Tides"}},
        {"percent and underscore are characters", "", "", "50%_", {"Growth of 50%_ a year"}},
        {"an underscore alone", "", "", "_", {"Growth of 50%_ a year"}},
        {"the year begins with the text", "", "200", "", {"Tides", "Waves", "Growth of 50x a year"}},
        {"the year does not hold it elsewhere", "", "001", "", {}},
        {"all fields at once, in any case", "kim", "2001", "GROWTH", {"Growth of 50x a year"}},
    };
    for (const Case& each : cases) {
        search(each.author, each.year, each.title);
        EXPECT_EQ(shownTitles(), each.found) << each.name;
    }
    // Return in a field searches as the button does.
    list->authorField()->setStringValue(*text("Obrien"));
    list->yearField()->setStringValue(*text(""));
    list->titleField()->setStringValue(*text(""));
    // Sends the field's own action to its own target, so this checks the connections made in the
    // form, which search() bypasses. "Obrien" has no quote and therefore does not find O'Brien.
    list->authorField()->sendAction(list->authorField()->action(), list->authorField()->target());
    EXPECT_EQ(shownTitles(), EntryTitles {"Waves"});
}

// Of the three entries in the file, the first is already in the database and two are new, so the
// stored count goes from 5 to 7 and stays there on a repeated import.
TEST_F(BibliographyWindowTest, ABibTeXFileChosenInTheOpenPanelAddsItsNewEntriesUnsavedUntilSave)
{
    // The nested braces in the author and the title are there to be dropped: "Mary {McDonald}"
    // must arrive as "Mary McDonald". The first entry has the author, title and year of one that
    // SetUp stored.
    const std::string bib = writeFile("sources.bib",
        "@Article{tides, author = {Brian O'Brien}, title = {Tides}, journal = {Sea}, year = {2001}}\n"
        "@book{big, author = {Mary {McDonald}}, title = {The {Big} Book}, publisher = {Ink}, year = {2020}}\n"
        "@misc{note, title = {A Note}, howpublished = {\\url{https://example.org}}}\n");
    // A title that no entry has empties the list, so whatever it shows after the import was put
    // there by the import.
    search("", "", "Nothing of this title");
    importThroughPanel("");
    EXPECT_FALSE(context->hasChanges()) << "Cancel imports nothing";
    EXPECT_EQ(entries().numberOfObjects(), 0u);

    importThroughPanel(bib);
    EXPECT_EQ(shownTitles(), (EntryTitles {"The Big Book", "A Note"})) << "the entry the database holds is skipped";
    // The import leaves the first of its new entries selected, which makes the order in which it
    // adds them visible.
    auto* selected = as<OVObject>(entries().selectedObject());
    ASSERT_TRUE(selected);
    EXPECT_EQ(valueOf(*selected, "title"), "The Big Book") << "books come before misc, the type table's order";
    EXPECT_EQ(valueOf(*selected, "author"), "Mary McDonald");
    // Author and title have attributes of their own. The publisher has none and is kept in one
    // string as its key, the separator "!=!" and its value.
    EXPECT_EQ(valueOf(*selected, "fieldString"), "publisher!=!Ink");
    // The table's name is built from the key of the class's row, so it is looked up in the file
    // and not written down here.
    const std::string table = "C" + textInFile("SELECT TXCLASSID FROM TXCLASS WHERE IDENTIFICATION = 'SDM.Bibliography'");
    // This counts in the file and not in the context: the two new entries are in the list already,
    // yet the file still holds the five of SetUp.
    EXPECT_EQ(countInFile(("SELECT count(*) FROM " + table).c_str()), 5) << "not saved yet";

    buttonIn(*window, "Save")->performClick(nullptr);
    EXPECT_EQ(countInFile(("SELECT count(*) FROM " + table).c_str()), 7) << "the form's Save stores them";
    importThroughPanel(bib);
    EXPECT_EQ(countInFile(("SELECT count(*) FROM " + table).c_str()), 7);
    EXPECT_FALSE(context->hasChanges()) << "a second import finds every entry there";
}

// Both ways of failing are held to the same result: zero entries, one message that names the file,
// and a context without changes.
TEST_F(BibliographyWindowTest, AFileThatCannotBeReadImportsNothingAndSaysSo)
{
    const std::string large = writeFile("large.bib", "");
    // Enlarges the empty file to 16,777,217 bytes, one more than 16 MiB, without writing any
    // contents. The size alone must make the import refuse it.
    std::filesystem::resize_file(large, (16u << 20) + 1);
    const std::string missing = (*(folder / "missing.bib")).utf8();
    for (const std::string& path : {large, missing}) {
        // Cleared for each path, so that the count of one below belongs to this file and not to
        // the one before.
        messages.clear();
        EXPECT_EQ(list->importBibtexFile(*String::withUTF8(path)), 0u) << path;
        // An assertion that ends the test, because the next line reads the first message and must
        // not do so on an empty vector.
        ASSERT_EQ(messages.size(), 1u) << path;
        EXPECT_NE(messages[0].find(path), std::string::npos) << messages[0];
    }
    EXPECT_FALSE(context->hasChanges());
}

// The pop-up's index is the entry's stored type, and the records are built from the fields of that
// type together with what the entry already stores.
TEST_F(BibliographyWindowTest, TheEntryViewerShowsTheTypeAndTheFieldsAndWritesEditedValuesBack)
{
    // Selecting works on displayed entries only, so the search comes first; openBibliography()
    // then takes the selected entry.
    search("", "", "50%_");
    ASSERT_TRUE(selectTitle("Growth of 50%_ a year"));
    list->openBibliography();
    // Waits for the viewer whose own display group has selected this title, since an open window
    // alone does not yet show its entry.
    auto* editor = ownerShowing<SDMBibliographyController>([](SDMBibliographyController& owner) {
        auto* shown = owner.bibliographyDisplayGroup() ? as<OVObject>(owner.bibliographyDisplayGroup()->selectedObject()) : nullptr;
        return shown && valueOf(*shown, "title") == "Growth of 50%_ a year";
    });
    ASSERT_TRUE(editor && editor->typePopUpButton() && editor->recordDisplayGroup()) << loggedLines();
    PopUpButton& types = *editor->typePopUpButton();
    // This ends the test on a wrong count because the last item is read by index next: 13 types
    // have the indexes 0 to 12.
    ASSERT_EQ(types.numberOfItems(), 13u) << "every entry type, in table order";
    EXPECT_EQ(types.itemAtIndex(12)->title()->utf8(), "unpublished");
    EXPECT_EQ(types.indexOfSelectedItem(), 1u) << "a book";

    // Taken from the viewer's own display group, as this is the object that the edits below must
    // change.
    auto* shown = as<OVObject>(editor->bibliographyDisplayGroup()->selectedObject());
    // Reads the records anew at each call, because choosing another type changes which records
    // there are.
    auto keysShown = [&] {
        std::vector<std::string> keys;
        for (const auto& each : editor->recordDisplayGroup()->allObjects())
            keys.push_back(textOfValue(as<Dictionary>(each.get())->objectForKey("key")));
        return keys;
    };
    // A field has its row even without a value: this entry was stored with author, year, title and
    // type only, yet the publisher's row is there to be typed into.
    EXPECT_EQ(keysShown(), (std::vector<std::string> {"author", "title", "publisher", "year", "editor", "volume", "number", "series", "address",
                               "edition", "month", "note"}));

    // A value typed into the publisher's row is written into the entry.
    OVDisplayGroup& records = *editor->recordDisplayGroup();
    // Index 2 is the publisher in the order checked above, after author at 0 and title at 1.
    ASSERT_TRUE(records.selectObjectAtIndex(2));
    records.setSelectedObjectValue(text("Ink & Co").get(), *text("value"));
    EXPECT_EQ(valueOf(*shown, "fieldString"), "publisher!=!Ink & Co");

    // Another type chosen: the fields of that type.
    types.selectItemAtIndex(9);
    // Selecting an item by index only changes the pop-up. Sending its action tells the controller
    // about the choice, as a click would.
    types.sendAction(types.action(), types.target());
    endOfEvent();
    EXPECT_EQ(valueOf(*shown, "inputType"), "9");
    // The publisher is not a field of this type, but the entry holds "Ink & Co" for it from the
    // edit above. It comes first, before the type's own fields, so that the value is not lost from
    // view.
    EXPECT_EQ(keysShown(), (std::vector<std::string> {"publisher", "author", "title", "school", "year", "address", "month", "note", "type"}))
        << "a phdthesis keeps the stored publisher";
}

// The link is made in two steps: the document marks where it starts, then the bibliography names
// its target. The mark must outlive a failed second step and be gone after a successful one.
TEST_F(BibliographyWindowTest, CreateLinkCompletesTheMarkInADocumentAndBeepsWithoutSelection)
{
    auto document = context->createObjectForEntity(context->entityNamed(*text("SDM_Document"), true).get());
    ASSERT_TRUE(document && context->insertObject(*document));
    document->takeValueForKey(text("Essay").get(), *text("title"));
    // Saved before the viewer is asked for by object ID, because the document's window works in an
    // editing context of its own.
    context->saveChanges();
    ASSERT_TRUE(ObjectBrowserController::sharedObjectBrowserController()->openViewerForObjectID(*document->objectID()));
    auto* writer = ownerShowing<SDMDocumentController>([&](SDMDocumentController& owner) { return owner.textView() != nullptr; });
    ASSERT_TRUE(writer) << loggedLines();
    SDMDocumentTextView& view = *writer->textView();
    // An empty range at the end of the text is a caret there, so the inserted words follow
    // whatever the document already shows.
    view.setSelectedRange(Range {view.textStorage().length(), 0});
    view.insertText(*text("see "));
    // The caret marks: "MARK" stands for the link until the entry is chosen.
    const size_t at = view.textStorage().length();
    view.setSelectedRange(Range {at, 0});
    view.markSource(nullptr);
    // The position counts in the text storage while substr counts UTF-8 bytes. They agree as long
    // as the text before the mark is ASCII, which matters to anyone changing the words inserted
    // above.
    ASSERT_EQ(view.textStorage().string()->utf8().substr(at), "MARK");

    // Without a selected entry nothing is linked.
    search("", "", "");
    // Cleared explicitly after the search, so the test does not depend on whether a search selects
    // an entry.
    entries().clearSelection();
    auto* table = viewsIn<SDMBibliographyTableView>(*window).empty() ? nullptr : viewsIn<SDMBibliographyTableView>(*window)[0];
    ASSERT_TRUE(table) << "the list's table is the bibliography table view";
    // The count runs on for the whole program, so only its growth by one says anything about this
    // command.
    const unsigned long beeps = Application::beepCount();
    table->createLink(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_TRUE(view.textStorage().attributeAtIndex(SDMMarkAttributeName(), at, nullptr)) << "the mark waits";

    // The table passes the command to the form's controller: the selected entry is the target.
    ASSERT_TRUE(selectTitle("Tides"));
    table->createLink(nullptr);
    EXPECT_TRUE(log.containsText("createLink ... target"));
    // The link attribute carries the link object itself, at the position where the mark's
    // attribute stood before.
    auto* link = as<OVObject>(view.textStorage().attributeAtIndex(SDMLinkAttributeName(), at, nullptr));
    ASSERT_TRUE(link) << view.textStorage().string()->utf8();
    // The entry holds the link: in the document's context, which shares the database's.
    auto* tides = as<OVObject>(entries().selectedObject());
    // The entry of the list and the link belong to different contexts. The entry is therefore
    // fetched by primary key in the document's context, where its links can be compared with this
    // link object.
    Ref<OVObject> target = view.editingContext()->objectWithPrimaryKey(tides->primaryKey().get(), *text("SDM_Bibliography"));
    ASSERT_TRUE(target);
    // An empty relationship may read as the Null object, which nilForNull turns into a null
    // pointer for the assertion below.
    auto* referencing = as<Array>(nilForNull(target->valueForKey(*text("referencedByLinks"))).get());
    ASSERT_TRUE(referencing);
    EXPECT_TRUE(referencing->containsObject(link)) << "the link is the entry's";
    // The expected text comes from the link's own representation, so the check does not fix its
    // wording, only that it stands exactly where "MARK" stood.
    const std::string shownLink = SDMLink::linkRepresentationWithLink(*link)->utf8();
    EXPECT_EQ(view.textStorage().string()->utf8().find("MARK"), std::string::npos);
    EXPECT_EQ(view.textStorage().string()->utf8().substr(at, shownLink.size()), shownLink) << view.textStorage().string()->utf8();
    EXPECT_FALSE(view.textStorage().attributeAtIndex(SDMMarkAttributeName(), at, nullptr));
}

TEST_F(BibliographyWindowTest, TheListsPlugInMenuOffersItsCommandsEnabled)
{
    // The program's menu bar is not loaded here: a bar of its own "PlugIn" item stands for it.
    Ref<Menu> previous(Application::sharedApplication().mainMenu());
    auto bar = make<Menu>(*text("Main"));
    auto item = make<MenuItem>(*text("PlugIn"), std::nullopt, *text(""));
    bar->addItem(*item);
    // The bar must be in place before the window becomes key, because that is when the form puts
    // its commands under the "PlugIn" item.
    Application::sharedApplication().setMainMenu(bar.get());
    as<FBMarkupController>(window->delegate())->windowDidBecomeKey(nullptr);
    // Put back before the first assertion, which could otherwise leave the test with the
    // substitute bar still set. The reference taken above keeps the old bar alive meanwhile.
    Application::sharedApplication().setMainMenu(previous.get());
    Menu* plugIn = item->submenu();
    ASSERT_TRUE(plugIn);
    std::vector<std::string> titles;
    // Separators have no title to compare, so each is written as "-" to keep its place in the
    // order visible.
    for (size_t index = 0; index < plugIn->numberOfItems(); ++index)
        titles.push_back(plugIn->itemAtIndex(index)->isSeparatorItem() ? "-" : plugIn->itemAtIndex(index)->title()->utf8());
    EXPECT_EQ(titles, (std::vector<std::string> {"Create Link", "-", "New Entry", "Import BibTeX…"}));
    EXPECT_TRUE(list->validateMenuItem(plugIn->itemAtIndex(0)));
    EXPECT_TRUE(log.containsText("SDMBibliographiesController validateMenuItem Create Link"));
}
