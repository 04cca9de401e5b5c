// The document window's controller on a database file: the documents of a display group shown in
// its scroll view, typed text kept in step with the section records, the "PlugIn" menu, a
// document file's text, and the notifications it follows.

#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Docuvane/Desktop/tests/DocumentControllerTestSupport.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Lists/ComboBoxCell.h"
#include "Platform/Gui/Lists/OutlineView.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Pasteboard/DragOperation.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Projekta/Find/SDMFileFinder.h"

#include <map>
#include <set>

namespace {

// Drives the document controller as a user would and checks what reaches the text, the records and
// the database file. A test inserts records into the fixture's context, shows them with
// showThroughController, types, clicks or calls commands, and then compares the shown text with
// the records. Values read with valueInFile come from the file, so a save has to stand between an
// edit and such a check. A further showThroughController makes a new window and controller, so
// views and drawers fetched earlier belong to the old one. The main menu and the realm manager are
// shared by the process, and the tests that set them put them back.
struct PlugInEntry {
    std::string title;
    std::string action;
    std::string key;
};

std::vector<PlugInEntry> entriesOf(const Menu& menu)
{
    std::vector<PlugInEntry> entries;
    // Absent parts become empty strings and a separator becomes "-", so that a whole menu can be
    // compared with a table of plain strings. The action is optional and is tested before its name
    // is asked.
    for (const Ref<MenuItem>& item : menu.itemArray())
        entries.push_back({item->isSeparatorItem() ? "-" : item->title()->utf8(), item->action() ? item->action()->name() : "",
            item->keyEquivalent()->utf8()});
    return entries;
}

} // namespace

TEST_F(DocumentModuleControllerTest, TypedTextReachesTheRowAndAnotherDocumentIsShownAfterItWasWrittenBack)
{
    makeThreeLevelDocument();
    Ref<OVObject> other = insertRecord("SDM_Section");
    other->takeValueForKey(text("Other text\n").get(), text("body").get());
    context->saveChanges();
    showThroughController({root.get(), other.get()});
    // A search backwards from position 0 can match at the start alone, so this form means "begins
    // with" here and in the tests below.
    ASSERT_EQ(shown().rfind("Preface\nOne\n", 0), 0u) << shown();
    // Showing a document must not count as a change. Without this check the one after typing could
    // pass because of the loading.
    EXPECT_FALSE(context->hasChanges());

    // "face" starts at 3 in "Preface", so the two letters land between "Pre" and "face".
    putCaret(indexOf("face"));
    type("Zz");
    EXPECT_EQ(shown().rfind("PreZzface\n", 0), 0u) << shown();
    EXPECT_TRUE(context->hasChanges()) << "the first edit shows the document as changed";

    // The other document replaces the text only after the typed letters went into their record.
    group->selectObject(other.get());
    EXPECT_EQ(shown(), "Other text\n");
    context->saveChanges();
    // This reads the file and not the record, so it shows that the switch of documents wrote the
    // letters back and that the save carried them on.
    EXPECT_EQ(valueInFile(selectOf("SDM_Section", "body", *root)), "PreZzface\n");
}

TEST_F(DocumentModuleControllerTest, EditsKeepTheSectionsOfTheirCharactersAndRemoveTheRecordsOfDeletedFormulas)
{
    makeThreeLevelDocument();
    two->takeValueForKey(text("see <formula isNumbered=1><ci>q</ci></formula>\n").get(), text("body").get());
    context->saveChanges();
    showThroughController({root.get()});
    // Reading made the numbered formula's record.
    context->saveChanges();

    // After the title's line feed: body text of the section, not title.
    const size_t afterTitle = indexOf("One\n") + 4;
    // "Preface\n" takes 8 characters and "One\n" 4 more, so the caret stands at 12, before the
    // first body character.
    putCaret(afterTitle);
    type("q");
    // The character before the caret is the title's line feed. Typed text that took over all of
    // its attributes would become part of the title, yet the section attribute has to be the
    // title's section.
    EXPECT_EQ(storage->attributeAtIndex(SDMSectionTitleAttributeName(), afterTitle, nullptr), nullptr);
    EXPECT_EQ(storage->attributeAtIndex(SDMSectionAttributeName(), afterTitle, nullptr), one.get());

    // A numbered formula goes with its record, and its section is written back.
    const size_t formula = attachmentIndex(3);
    // Attachments are counted from 0, so three others stand before the formula that was put into
    // "Two".
    auto* carrier = as<SDMFormulaCarrier>(storage->attributeAtIndex(SDMFormulaAttributeName(), formula, nullptr));
    ASSERT_TRUE(carrier && carrier->formula());
    // The reference keeps the record alive once the carrier has left the text, so that it can
    // still be looked for in the section.
    Ref<OVObject> record(carrier->formula());
    // Asks the section anew at each call, since the answer has to change from true to false with
    // the deletion. A relationship without a value counts as not holding the record.
    const auto holdsRecord = [&] {
        auto* objects = as<Array>(two->valueForKey(*text("textObjects")).get());
        return objects && objects->containsObject(record.get());
    };
    ASSERT_TRUE(holdsRecord());
    view().setSelectedRange(Range {formula, 1});
    press(Qt::Key_Delete);
    EXPECT_FALSE(holdsRecord()) << "the formula's record left its section";
    // The view collects the sections whose body has to be written again. The deletion took a
    // character out of "Two", so that section has to be among them.
    const auto& affected = view().sectionsToBePopulated();
    EXPECT_TRUE(std::any_of(affected.begin(), affected.end(), [&](const Ref<OVObject>& each) { return each.get() == two.get(); }));

    // Everything of a document without sections deleted: its body is none.
    Ref<OVObject> plain = insertRecord("SDM_Section");
    plain->takeValueForKey(text("only text\n").get(), text("body").get());
    showThroughController({plain.get()});
    view().selectAll(nullptr);
    press(Qt::Key_Delete);
    EXPECT_EQ(shown(), "");
    // The value is null and not an empty string, though the shown text is an empty string.
    EXPECT_EQ(plain->valueForKey(*text("body")), nullptr);
}

TEST_F(DocumentModuleControllerTest, ThePlugInMenuListsTheDocumentCommandsInOrderWithTheirKeys)
{
    const std::vector<PlugInEntry> expected {{"Insert Formula", "createFormula:", "y"}, {"Insert FunctionGraph2D", "createFunctionGraph2D:", ""},
        {"Insert Simulation", "createDifferentialSimulation:", ""}, {"Create Section", "createSection:", "S"}, {"Section Up", "upSection:", "U"},
        {"Section Down", "downSection:", "D"}, {"Emphasize", "emphasize:", "E"}, {"Pure LaTeX", "puretex:", ""},
        {"Remove Property", "removeProperty:", "r"}, {"-", "", ""}, {"Mark Source", "markSource:", "M"}, {"Create Link", "createLink:", "L"},
        {"-", "", ""}, {"Show TOC", "showTOC:", "G"}, {"Show Abstract", "showAbstract:", "A"}, {"Show Context", "showContext:", ""},
        {"Show Clone", "showClone:", "C"}, {"HTML", "generateHTML", ""}, {"Print", "printLaTeX", "p"}, {"-", "", ""},
        {"Export to File ..", "saveToFile:", ""}, {"Save Link ...", "saveLink:", ""}};
    // The sizes are compared first, as the loop indexes both lists by the length of the wanted
    // one. Titles, actions and keys have to agree exactly, so "generateHTML" and "generateHTML:"
    // would differ.
    const auto matches = [](const std::vector<PlugInEntry>& found, const std::vector<PlugInEntry>& wanted) {
        if (found.size() != wanted.size())
            return false;
        for (size_t index = 0; index < wanted.size(); ++index)
            if (found[index].title != wanted[index].title || found[index].action != wanted[index].action || found[index].key != wanted[index].key)
                return false;
        return true;
    };
    EXPECT_TRUE(matches(entriesOf(*SDMDocumentController::plugInMenu(false)), expected));
    std::vector<PlugInEntry> withSchematic = expected;
    // Index 3 is the place behind "Insert Simulation" and before "Create Section"; the other
    // entries keep their order.
    withSchematic.insert(withSchematic.begin() + 3, PlugInEntry {"Insert Schematic", "createSchematic:", ""});
    EXPECT_TRUE(matches(entriesOf(*SDMDocumentController::plugInMenu(true)), withSchematic));

    // The window's activation fills the main menu's "PlugIn" item; the model has no schematics.
    makeThreeLevelDocument();
    showThroughController({root.get()});
    // Setting another main menu replaces the application's, so this reference holds the old one
    // until it is put back at the end.
    Ref<Menu> previous(Application::sharedApplication().mainMenu());
    auto mainMenu = make<Menu>(*text("Main"));
    // The item starts without submenu and without action; the controller has to find it in the
    // main menu and give it its submenu.
    auto plugIn = make<MenuItem>(*text("PlugIn"), std::nullopt, *text(""));
    mainMenu->addItem(*plugIn);
    Application::sharedApplication().setMainMenu(mainMenu.get());
    controller->preparePlugInMenuForWindowController(nullptr);
    ASSERT_TRUE(plugIn->submenu());
    EXPECT_TRUE(matches(entriesOf(*plugIn->submenu()), expected));
    // The view validates the commands it passes on by the controller.
    for (const char* built : {"Export to File ..", "Show TOC", "Show Abstract", "Show Context", "Show Clone", "HTML", "Print"})
        EXPECT_TRUE(view().validateMenuItem(plugIn->submenu()->itemWithTitle(*text(built)))) << built;
    Application::sharedApplication().setMainMenu(previous.get());
}

// The Edit menu's find commands reach the controller through the view and search this window's
// text with the document's own panel.
TEST_F(DocumentModuleControllerTest, TheFindCommandsSearchTheWindowsTextWithTheDocumentsPanel)
{
    makeThreeLevelDocument();
    showThroughController({root.get()});
    // These selectors have no colon, unlike most of the menu's commands: they take no sender, as
    // the direct calls below show.
    for (const char* action : {"showFinder", "findNext", "findPrevious"}) {
        auto item = make<MenuItem>(*text(action), Selector(action), *text(""));
        EXPECT_TRUE(view().validateMenuItem(item.get())) << action;
    }
    // The search goes on from the selection, so a caret at 0 makes the first "e" of the text the
    // first hit.
    putCaret(0);
    view().showFinder();
    // One finder serves the whole process, so it has to be told which text to search. The check
    // proves that it is this window's view and not one left from elsewhere.
    SDMFileFinder& finder = SDMFileFinder::sharedInstance();
    EXPECT_EQ(finder.textObjectToSearchIn(), &view());
    ASSERT_TRUE(finder.mainWin());
    EXPECT_TRUE(finder.mainWin()->isVisible());
    EXPECT_EQ(finder.mainWin()->frameAutosaveName()->utf8(), "SDMFind");

    finder.findTextField()->setStringValue(*text("e"));
    // In "Preface" the letter stands at 2 and at 6, so the three steps select 2, then 6, then 2
    // again. The places are worked out from the shown text, not written down.
    const size_t first = shown().find('e');
    view().findNext();
    EXPECT_EQ(view().selectedRange(), (Range {first, 1}));
    view().findNext();
    EXPECT_EQ(view().selectedRange(), (Range {shown().find('e', first + 1), 1}));
    view().findPrevious();
    EXPECT_EQ(view().selectedRange(), (Range {first, 1}));
    // The panel belongs to the shared finder and not to the fixture's window, so it is taken off
    // the screen here.
    finder.mainWin()->orderOut(nullptr);
}

TEST_F(DocumentModuleControllerTest, ADocumentFileIsReadIntoTheFlatFileContextAndTextWithoutSectionsLeavesTheWindowEmpty)
{
    // The flat file context comes from the manager, so the manager is set up before a file's text
    // is read. It is reset at the end, as the manager outlives the test's context.
    SDMRealmManager::sharedManager().initializeWithEditingContext(context.get());
    SDMReadOnlyContext* flatFile = SDMRealmManager::sharedManager().flatFileContext();
    ASSERT_TRUE(flatFile);
    makeThreeLevelDocument();
    std::string message;
    // Writes the three-level document out as file text, which is read back further down. On
    // failure the answer is null and the message says why.
    Ref<String> fileText = SDMSection::documentFileText(*root, message);
    ASSERT_TRUE(fileText) << message;

    for (const char* unreadable : {"no sections here", ""}) {
        // An empty list leaves the display group without selection, so what the window shows can
        // come from setFileXML alone.
        showThroughController({});
        controller->setFileXML(text(unreadable).get());
        EXPECT_EQ(shown(), "") << unreadable;
        EXPECT_EQ(controller->section(), nullptr);
    }
    // This goes to the controller that has just refused a text, so a failed reading must not keep
    // it from taking a good one.
    controller->setFileXML(fileText.get());
    EXPECT_EQ(shown().rfind("Preface\nOne\nab", 0), 0u) << shown();
    EXPECT_NE(shown().find("\nTwo\nbelow"), std::string::npos) << shown();
    OVObject* shownRoot = controller->section();
    ASSERT_TRUE(shownRoot);
    // The text is the same but the records are others: the file's sections live in the flat file
    // context, apart from the records of the database.
    EXPECT_NE(shownRoot, root.get());
    EXPECT_EQ(shownRoot->editingContext(), flatFile);
    // The name is set before the call, as updateTitle has to leave it standing. For a database
    // document the same call replaces the title, which the next test checks.
    window->setTitle(*text("Report.tsrd"));
    controller->updateTitle();
    EXPECT_EQ(window->title()->utf8(), "Report.tsrd") << "a file document keeps its file's name";
    SDMRealmManager::sharedManager().initializeWithEditingContext(nullptr);
}

TEST_F(DocumentModuleControllerTest, AnInvalidatedContextRebuildsTheTextAndAJumpPutsTheCaretAtTheSection)
{
    makeThreeLevelDocument();
    context->saveChanges();
    showThroughController({root.get()});
    window->setTitle(*text("untitled"));
    controller->updateTitle();
    EXPECT_EQ(window->title()->utf8(), root->stringRepresentation()->utf8()) << "a database document shows its display text";

    // Invalidation keeps a caret inside the text; one at its very end is not put back, where the
    // rebuilt text may be shorter.
    for (const bool atEnd : {false, true}) {
        // The first pass puts the caret before "One", the second behind the last character.
        const size_t caret = atEnd ? storage->length() : indexOf("One");
        putCaret(caret);
        // "b" is 4 letters shorter than "below", so in the second pass the old caret lies 4 places
        // behind the end of the rebuilt text. The first pass leaves the length as it was, so its
        // caret can be put back exactly.
        two->takeValueForKey(text(atEnd ? "b\n" : "below\n").get(), text("body").get());
        // The notification is sent with the context as its object. The new body gets into the text
        // through the rebuilding that follows.
        NotificationCenter::defaultCenter().postNotificationName(OVInvalidatedAllObjectsInStoreNotification, context.get());
        const Range selection = view().selectedRange();
        if (atEnd) {
            EXPECT_LT(storage->length(), caret);
            EXPECT_LE(selection.location + selection.length, storage->length());
        } else {
            EXPECT_EQ(selection.location, caret);
        }
    }
    putCaret(0);
    auto info = MutableDictionary::dictionary();
    // The notification carries the section's object ID and not the record, so the controller has
    // to find the section in its own text by that ID.
    info->setObjectForKey(two->objectID(), "sectionID");
    NotificationCenter::defaultCenter().postNotificationName(SDMJumpToSectionNotificationName, nullptr, info.get());
    EXPECT_EQ(view().selectedRange().location, indexOf("Two"));
    // A jump places a caret; it does not select the title.
    EXPECT_EQ(view().selectedRange().length, 0u);
}

TEST_F(DocumentModuleControllerTest, StrokesTypedIntoANumberedFormulaReachItsRecordAndTheTextKeepsTheFormula)
{
    makeThreeLevelDocument();
    // The formula has a line of its own, with "see" before it, so that the written body can be
    // told from the formula alone.
    two->takeValueForKey(text("see\n<formula isNumbered=1><ci>q</ci></formula>\n").get(), text("body").get());
    context->saveChanges();
    showThroughController({root.get()});
    // A second save is needed because showing the text made the numbered formula's record, which
    // was not there at the first.
    context->saveChanges();
    const size_t formula = attachmentIndex(3);
    auto* carrier = as<SDMFormulaCarrier>(storage->attributeAtIndex(SDMFormulaAttributeName(), formula, nullptr));
    ASSERT_TRUE(carrier && carrier->formula());
    Ref<OVObject> record(carrier->formula());
    putCaret(formula + 1);
    // From behind the formula the Left key goes into it at its right end, so "+1" is added after
    // "q". Escape leads back to the document text.
    press(Qt::Key_Left);
    type("+1");
    press(Qt::Key_Escape);
    // The same carrier has to stand there still: the strokes change its contents and do not put a
    // new attachment in its place.
    EXPECT_EQ(storage->attributeAtIndex(SDMFormulaAttributeName(), formula, nullptr), carrier);
    controller->save(nullptr);
    // The "1" typed as a stroke arrives as a number element. The formula is stored twice, in its
    // own record and within its section's body, and both are checked.
    const std::string mathml = valueInFile(selectOf("SDM_Formula", "mathxml", *record));
    EXPECT_NE(mathml.find("<cn>1</cn>"), std::string::npos) << mathml;
    // The section's whole body is written back, not the formula alone.
    const std::string body = valueInFile(selectOf("SDM_Section", "body", *two));
    EXPECT_EQ(body.rfind("see\n<formula", 0), 0u) << body;
    EXPECT_NE(body.find("<cn>1</cn>"), std::string::npos) << body;
}

TEST_F(DocumentModuleControllerTest, TheTableOfContentsListsTheSectionsJumpsToThemAndMovesDroppedSistersOnly)
{
    makeThreeLevelDocument();
    Ref<OVObject> three = newSection(root.get(), "Three", "last\n");
    // The sort index puts "Three" behind "One" among the root's subsections, so the outline starts
    // in a known order.
    three->takeValueForKey(Number::numberWithInt(1).get(), text("sortIndex").get());
    context->saveChanges();
    showThroughController({root.get()});
    controller->showTOC(nullptr);
    Drawer* drawer = controller->tocDrawer();
    ASSERT_TRUE(drawer && controller->outlineView());
    EXPECT_EQ(drawer->state(), DrawerOpenState);
    EXPECT_EQ(drawer->contentSize().width, 180);
    EXPECT_EQ(drawer->parentWindow(), window.get());
    OutlineView& outline = *controller->outlineView();
    // Writes the outline as one string: a space for each level of a row, its title and a bar.
    // "One| Two|Three|" thus means that "Two" lies within "One" and "Three" beside it. All items
    // are opened first, since rows in a closed item are not counted.
    const auto rows = [&] {
        outline.expandItem(nullptr, true);
        std::string titles;
        for (long row = 0; row < outline.numberOfRows(); ++row)
            titles += std::string(outline.levelForRow(row), ' ') + as<String>(controller->outlineViewObjectValueForTableColumnByItem(&outline, nullptr, outline.itemAtRow(row)))->utf8() + "|";
        return titles;
    };
    // The number of rows is asked again at each pass, because opening an item adds rows below it.
    for (long row = 0; row < outline.numberOfRows(); ++row)
        outline.expandItem(outline.itemAtRow(row), true);
    EXPECT_EQ(rows(), "One| Two|Three|");

    // A double click on a row puts the caret at its section's title.
    putCaret(0);
    // The outline fills the drawer from its top left corner.
    const Rect threeCell = outline.frameOfCellAtColumnRow(0, outline.rowForItem(three.get()));
    // The drawer has a window of its own, so the clicks go there and not to the document's window.
    Window& drawerWindow = drawer->window();
    // Both clicks are posted before any is delivered, so that they arrive close together and count
    // as a double click.
    for (int click = 1; click <= 2; ++click) {
        postMousePress(drawerWindow, threeCell.midX(), threeCell.midY());
        postMouseRelease(drawerWindow, threeCell.midX(), threeCell.midY());
    }
    deliverPostedInput();
    EXPECT_EQ(view().selectedRange().location, indexOf("Three"));

    // Drops: the outline's own drag of the items; a drag from another process has no source.
    const auto drop = [&](std::vector<OVObject*> items, OVObject* target, long index, bool fromThisProcess = true) {
        // Goes the way of a real drag: the controller writes the items to the pasteboard, and a
        // dragging info with that pasteboard is handed to its drop method. The source is the
        // outline, or null for a drag from another process.
        auto pasteboard = Pasteboard::pasteboardWithName(*text("toc-test"));
        auto dragged = MutableArray::array();
        for (OVObject* item : items)
            dragged->addObject(item);
        EXPECT_TRUE(controller->outlineViewWriteItemsToPasteboard(&outline, dragged.get(), pasteboard.get()));
        auto info = make<DraggingInfo>(*pasteboard, fromThisProcess ? &outline : nullptr, DragOperationEvery, drawer->parentWindow());
        return controller->outlineViewAcceptDropItemChildIndex(&outline, info.get(), target, index);
    };
    struct Case {
        const char* what;
        std::vector<OVObject*> dragged;
        OVObject* target;
        long index;
        bool accepted;
        const char* outline;
        const char* textStart;
    };
    // The cases build on one another, each starting from the order the last one left. "Three" goes
    // to the top, "One" goes before it, then to the end, and then takes "Three" as its last
    // subsection; from there on nothing moves. An index of -1 means a drop onto the item itself,
    // which appends. In the second case "Two" is dragged along with its parent and stays within
    // it.
    const Case cases[] = {
        {"onto the document's top at 0", {three.get()}, nullptr, 0, true, "Three|One| Two|", "Preface\nThree\nlast\nOne\n"},
        {"a section with its own subsection moves alone", {one.get(), two.get()}, nullptr, 0, true, "One| Two|Three|", "Preface\nOne\n"},
        {"onto the document without index: appended", {one.get()}, root.get(), -1, true, "Three|One| Two|", "Preface\nThree\nlast\nOne\n"},
        {"into a section at its end", {three.get()}, one.get(), -1, true, "One| Two| Three|", "Preface\nOne\n"},
        {"not sections: the order stays", {image.get()}, nullptr, 0, true, "One| Two| Three|", "Preface\nOne\n"},
        {"into its own subtree", {one.get()}, two.get(), 0, false, "One| Two| Three|", "Preface\nOne\n"},
        {"onto itself", {one.get()}, one.get(), 0, false, "One| Two| Three|", "Preface\nOne\n"},
        {"from another process", {three.get()}, nullptr, 0, false, "One| Two| Three|", "Preface\nOne\n"},
    };
    for (const Case& each : cases) {
        const std::string before = shown();
        // The case's own words decide whether the drag has a source, so the text in the table and
        // the one here have to stay alike.
        EXPECT_EQ(drop(each.dragged, each.target, each.index, std::string(each.what) != "from another process"), each.accepted) << each.what;
        EXPECT_EQ(rows(), each.outline) << each.what;
        EXPECT_EQ(shown().rfind(each.textStart, 0), 0u) << each.what << ": " << shown();
        // A refused drop must leave the whole text as it was, not just its beginning.
        if (!each.accepted)
            EXPECT_EQ(shown(), before) << each.what;
    }
    // The moves are records: saved and read back from the file.
    controller->save(nullptr);
    // The row of "Three" names its parent by key. The fourth case put it into "One", and the later
    // ones must not have changed that.
    EXPECT_EQ(valueInFile(selectOf("SDM_Section", "backToSectionsubsectionsId", *three)), keyOf(*one));

    // The same command closes a drawer that is open.
    controller->showTOC(nullptr);
    EXPECT_EQ(drawer->state(), DrawerClosedState);
}

TEST_F(DocumentModuleControllerTest, TheAbstractIsStoredBackAndTheCloneCopiesTheTextAtEveryOpeningAtTheDocumentsScale)
{
    makeThreeLevelDocument();
    root->takeValueForKey(text("Short <emphasize>summary</emphasize>\n").get(), text("abstract").get());
    context->saveChanges();
    showThroughController({root.get()});
    controller->showAbstract(nullptr);
    controller->showClone(nullptr);
    Drawer* abstractDrawer = controller->abstractDrawer();
    Drawer* cloneDrawer = controller->cloneDrawer();
    ASSERT_TRUE(abstractDrawer && cloneDrawer && controller->abstractTextStorage() && controller->cloneTextStorage());
    const double textWidth = view().frame().size.width;
    // The clone is as wide as the text and the abstract 180 wide. If the text were no wider, the
    // two widths below would not tell the drawers apart.
    ASSERT_GT(textWidth, 180);
    // The abstract is typed into, so its drawer can take the keyboard; the clone is for reading
    // and its drawer cannot.
    const struct {
        const char* what;
        Drawer* drawer;
        double width;
        bool takesKeyboard;
    } drawers[] = {{"abstract", abstractDrawer, 180, true}, {"clone", cloneDrawer, textWidth, false}};
    for (const auto& each : drawers) {
        EXPECT_EQ(each.drawer->window().canBecomeKeyWindow(), each.takesKeyboard) << each.what;
        EXPECT_EQ(each.drawer->state(), DrawerOpenState) << each.what;
        EXPECT_EQ(each.drawer->edge(), MaxXEdge) << each.what;
        EXPECT_EQ(each.drawer->contentSize().width, each.width) << each.what;
        EXPECT_EQ(each.drawer->parentWindow(), window.get()) << each.what;
    }

    // The abstract is document text of the stored abstract; typing into it reaches the row.
    SDMTextStorage& abstract = *controller->abstractTextStorage();
    // The stored value has markup around "summary", while the text shows the word alone. The
    // markup has to come back when the abstract is stored.
    EXPECT_EQ(abstract.string()->utf8(), "Short summary\n");
    SDMDocumentTextView& abstractView = controller->abstractView()->textView();
    Window& abstractWindow = abstractDrawer->window();
    abstractWindow.makeFirstResponder(&abstractView);
    abstractView.setSelectedRange(Range {0, 0});
    postText(abstractWindow, "Very ");
    deliverPostedInput();
    EXPECT_EQ(abstract.string()->utf8(), "Very Short summary\n");
    // Kept for three checks: that saving the abstract leaves the document alone, and twice that
    // the clone still holds the text of its opening.
    const std::string mainText = shown();
    controller->save(nullptr);
    EXPECT_EQ(valueInFile(selectOf("SDM_Section", "abstract", *root)), "Very Short <emphasize>summary</emphasize>\n");
    EXPECT_EQ(shown(), mainText) << "the document text is not the abstract's";

    // The clone holds the text as it was at its opening, cannot be typed into, and takes the
    // document's text again at its next opening.
    SDMTextStorage& clone = *controller->cloneTextStorage();
    EXPECT_EQ(clone.string()->utf8(), shown());
    putCaret(indexOf("face"));
    type("Zz");
    // Makes sure that the document has really changed; otherwise an unchanged clone would prove
    // nothing.
    ASSERT_NE(shown(), clone.string()->utf8());
    EXPECT_EQ(clone.string()->utf8(), mainText);
    Window& cloneWindow = cloneDrawer->window();
    cloneWindow.makeFirstResponder(&controller->cloneView()->textView());
    // The letter is sent to the clone's window with its text view as first responder, so it is the
    // view that has to refuse it.
    postText(cloneWindow, "q");
    deliverPostedInput();
    EXPECT_EQ(clone.string()->utf8(), mainText);
    // The first call closes the drawer and the second opens it. The copy is taken at opening, so
    // "PreZzface" gets into the clone here.
    controller->showClone(nullptr);
    EXPECT_EQ(cloneDrawer->state(), DrawerClosedState);
    controller->showClone(nullptr);
    EXPECT_EQ(clone.string()->utf8(), shown());

    // Zooming the document zooms both.
    scrollView->setScaleFactor(2);
    // The factor is set on the document's scroll view alone, and both drawers' views have to
    // follow it.
    EXPECT_EQ(controller->cloneView()->scaleFactor(), 2);
    EXPECT_EQ(controller->abstractView()->scaleFactor(), 2);

    // A target presented in the clone opens it and is selected there.
    Ref<OVObject> elsewhere = newSection(nullptr, "Elsewhere", "other");
    // A section is found as a caret at its title, so the selected text is empty; a picture is
    // found as its one attachment character.
    const struct {
        const char* what;
        OVObject* target;
        bool found;
        std::u16string selected;
    } targets[] = {{"a section", two.get(), true, u""}, {"a picture", image.get(), true, std::u16string(1, SDMAttachmentCharacter)},
        {"a section of another document", elsewhere.get(), false, u""}};
    for (const auto& each : targets) {
        // The clone is open when the loop begins and after each target, so this call closes it.
        // Presenting the target then has to open it again, even for a target that is not found.
        controller->showClone(nullptr);
        ASSERT_EQ(cloneDrawer->state(), DrawerClosedState) << each.what;
        EXPECT_EQ(controller->presentTargetInCloneView(each.target), each.found) << each.what;
        EXPECT_EQ(cloneDrawer->state(), DrawerOpenState) << each.what;
        if (!each.found)
            continue;
        const Range selection = controller->cloneView()->textView().selectedRange();
        const std::u16string& cloneCharacters = clone.string()->characters();
        EXPECT_EQ(cloneCharacters.substr(selection.location, selection.length), each.selected) << each.what;
        // An empty selection could stand anywhere, so its place is compared with the title of
        // "Two" in the clone's text.
        if (each.selected.empty())
            EXPECT_EQ(selection.location, cloneCharacters.find(u"Two")) << each.what;
    }
}

TEST_F(DocumentModuleControllerTest, TheContextListsTheIdentifiersWithTheirClassesAndAddsCategoriesAndIdentifiers)
{
    makeThreeLevelDocument();
    std::vector<Ref<OVObject>> classes;
    // The order matters further down: index 0 is the scalar class, index 1 the vector class.
    for (const char* name : {"StandardScalar", "Standard3Vector"}) {
        classes.push_back(insertRecord("SDM_IdentifierClass"));
        classes.back()->takeValueForKey(text(name).get(), text("name").get());
    }
    Ref<OVObject> velocity = insertRecord("SDM_Identifier");
    velocity->takeValueForKey(text("v").get(), text("name").get());
    velocity->takeValueForKey(classes[1].get(), text("identifierClass").get());
    root->addObjectToBothSidesOfRelationshipWithKey(velocity.get(), *text("identifiers"));
    std::map<std::string, Ref<OVObject>> categories;
    // Three categories are in the database but one alone belongs to the document, so the list of
    // the document's categories can be told from that of all.
    for (const char* name : {"Physics", "Algebra", "Linked"}) {
        categories[name] = insertRecord("SDM_DocumentCategory");
        categories[name]->takeValueForKey(text(name).get(), text("name").get());
    }
    root->addObjectToBothSidesOfRelationshipWithKey(categories["Linked"].get(), *text("categories"));
    context->saveChanges();
    showThroughController({root.get()});

    controller->showContext(nullptr);
    Drawer* drawer = controller->contextDrawer();
    ASSERT_TRUE(drawer && controller->identifierTableView() && controller->categoryTableView() && controller->categoryComboBox());
    EXPECT_EQ(drawer->state(), DrawerOpenState);
    EXPECT_EQ(drawer->edge(), MaxXEdge);
    EXPECT_EQ(drawer->contentSize().width, 180);
    EXPECT_EQ(drawer->parentWindow(), window.get());
    EXPECT_TRUE(drawer->window().canBecomeKeyWindow()) << "names are typed into its table";
    EXPECT_TRUE(controller->identifierTableView()->isDescendantOf(drawer->contentView())) << "the form's content is the drawer's";
    endOfEvent();

    // The table's cells as its data source answers them, row after row.
    const auto cells = [&](TableView& table, const char* identifier) {
        // Asks the data source for its answers and not the drawn cells. If the column or the
        // source is missing, a plain text is returned, so that the comparison fails with a reason
        // instead of reading through a null pointer.
        table.reloadData();
        std::string shown;
        TableColumn* column = nullptr;
        for (const Ref<TableColumn>& each : table.tableColumns())
            if (as<String>(each->identifier())->utf8() == identifier)
                column = each.get();
        auto* source = dynamic_cast<TableViewDataSource*>(table.dataSource());
        if (!column || !source)
            return std::string("(no column or source)");
        for (long row = 0; row < source->numberOfRowsInTableView(&table); ++row)
            shown += textOf(source->tableViewObjectValueForTableColumnRow(&table, column, row)) + "|";
        return shown;
    };
    TableView& identifiers = *controller->identifierTableView();
    TableView& categoryTable = *controller->categoryTableView();
    EXPECT_EQ(cells(identifiers, "name"), "v|");
    EXPECT_EQ(cells(identifiers, "identifierClass.name"), "Standard3Vector|");
    // The class column offers every identifier class.
    TableColumn* classColumn = identifiers.tableColumns()[1].get();
    // The second column holds the class, and its cell is a combo box whose values are the class
    // names. The two names are searched for one by one, so their order does not matter.
    auto* classCell = as<ComboBoxCell>(classColumn->dataCell());
    ASSERT_TRUE(classCell);
    std::string offered;
    for (const Ref<Object>& item : classCell->objectValues())
        offered += textOf(item.get()) + "|";
    EXPECT_NE(offered.find("StandardScalar|"), std::string::npos) << offered;
    EXPECT_NE(offered.find("Standard3Vector|"), std::string::npos) << offered;
    EXPECT_EQ(cells(categoryTable, "name"), "Linked|");

    // Adding categories: none chosen beeps; a chosen one joins the document, sorted by name.
    struct Step {
        const char* chosen;
        unsigned long beeps;
        const char* shown;
    };
    // Without a chosen category there is a beep and no change. "Algebra" then comes before
    // "Linked", though it was added later. Adding it again neither beeps nor lists it twice.
    const Step steps[] = {{nullptr, 1, "Linked|"}, {"Algebra", 0, "Algebra|Linked|"}, {"Algebra", 0, "Algebra|Linked|"}};
    for (const Step& step : steps) {
        OVDisplayGroup& all = *controller->allCategoriesDisplayGroup();
        if (step.chosen)
            all.selectObject(categories[step.chosen].get());
        else
            all.clearSelection();
        // The beeps are counted over the whole test, so a step is judged by the difference.
        const unsigned long before = beeps();
        controller->addCategory();
        EXPECT_EQ(beeps() - before, step.beeps) << (step.chosen ? step.chosen : "none");
        EXPECT_EQ(cells(categoryTable, "name"), step.shown) << (step.chosen ? step.chosen : "none");
    }

    // Categories dragged from a list of this process join the document; a drag from elsewhere or
    // of other records is refused.
    const auto dropOnCategories = [&](std::vector<OVObject*> records, bool fromThisProcess) {
        // The pasteboard carries archived object IDs, not the records, and the drop has to turn
        // them back into records of this context. Without a source the drag counts as coming from
        // another process.
        auto pasteboard = Pasteboard::pasteboardWithName(*text("category-test"));
        auto dragged = MutableArray::array();
        for (OVObject* record : records)
            dragged->addObject(record);
        const Ref<String> type = String::withUTF8(OVObjectIDPboardType);
        pasteboard->declareTypes(*Array::withObjects({type.get()}), nullptr);
        pasteboard->setData(archivedObjectIDsOfObjects(*dragged).get(), *type);
        auto info = make<DraggingInfo>(*pasteboard, fromThisProcess ? &categoryTable : nullptr, DragOperationEvery, &drawer->window());
        auto* source = dynamic_cast<TableViewDataSource*>(categoryTable.dataSource());
        return source && source->tableViewAcceptDropRowDropOperation(&categoryTable, info.get(), 0, 0);
    };
    EXPECT_FALSE(dropOnCategories({categories["Physics"].get()}, false));
    // "One" is a section. Its ID is as readable as a category's, so the refusal has to come from
    // the kind of record.
    EXPECT_FALSE(dropOnCategories({one.get()}, true));
    EXPECT_EQ(cells(categoryTable, "name"), "Algebra|Linked|");
    // "Algebra" is in the document already. The drop is accepted for the sake of "Physics", and
    // "Algebra" stays listed once.
    EXPECT_TRUE(dropOnCategories({categories["Physics"].get(), categories["Algebra"].get()}, true));
    EXPECT_EQ(cells(categoryTable, "name"), "Algebra|Linked|Physics|");

    // Deleting a row takes the category out of the document, not out of the database.
    categoryTable.selectRow(1, false);
    ASSERT_TRUE(categoryTable.respondsToSelector(Selector("delete:")));
    const unsigned long beforeDeletion = beeps();
    // The command is sent by its selector, as a menu would send it, with an empty reference in
    // place of the sender.
    categoryTable.perform(Selector("delete:"), {Ref<Object>()});
    EXPECT_EQ(beeps(), beforeDeletion);
    EXPECT_EQ(cells(categoryTable, "name"), "Algebra|Physics|");

    // A new identifier row of the document.
    controller->addIdentifier();
    // "v" and the new one, which has no name yet.
    EXPECT_EQ(membersOf(*root, "identifiers")->count(), 2u);
    controller->save(nullptr);
    // Categories are shared: the document's lie in a table joining sections to categories.
    auto joining = context->model()->entityNamed(*text("SDM_Section"))->findRelationshipNamed(*text("categories"));
    // The model tells the name of the joining table: the relationship to the categories names a
    // helper relationship, and that one's destination is the table's entity.
    ASSERT_TRUE(joining && joining->toHelpRelationshipName());
    auto toJoins = context->model()->entityNamed(*text("SDM_Section"))->findRelationshipNamed(*joining->toHelpRelationshipName());
    ASSERT_TRUE(toJoins && toJoins->destinationEntity());
    const std::string joins = toJoins->destinationEntity()->externalName()->utf8();
    const std::string category = tableOf("SDM_DocumentCategory");
    const std::string name = columnOf("SDM_DocumentCategory", "name");
    // The inner query sorts the names and the outer one joins them with a bar, so the result can
    // be compared as one string. The two columns of the joining table hold the section's and the
    // category's key.
    EXPECT_EQ(valueInFile("SELECT group_concat(" + name + ", '|') FROM (SELECT " + name + " FROM " + category + " JOIN " + joins + " ON CHILDID = "
                  + columnOf("SDM_DocumentCategory", "txobjectId") + " WHERE PARENTID = " + keyOf(*root) + " ORDER BY " + name + ")"),
        "Algebra|Physics");
    // All three categories are still stored; removing "Linked" took away its joining row and not
    // the category.
    EXPECT_EQ(valueInFile("SELECT COUNT(*) FROM " + category), "3");
    EXPECT_EQ(valueInFile("SELECT COUNT(*) FROM " + tableOf("SDM_Identifier") + " WHERE " + columnOf("SDM_Identifier", "backToSectionidentifiersId")
                  + " = " + keyOf(*root)),
        "2");

    // A table served by the controller lists the identifier context's identifiers and takes no edit.
    Ref<OVObject> declared = insertRecord("SDM_IdentifierContext");
    Ref<OVObject> declaredIdentifier = insertRecord("SDM_Identifier");
    declaredIdentifier->takeValueForKey(text("w").get(), text("name").get());
    declaredIdentifier->takeValueForKey(classes[0].get(), text("identifierClass").get());
    declared->addObjectToBothSidesOfRelationshipWithKey(declaredIdentifier.get(), *text("identifiers"));
    // The context holds "w", while the document's own identifiers are "v" and the unnamed one. The
    // table below is served by the controller itself and lists the context's.
    root->takeValueForKey(declared.get(), text("identifierContext").get());
    auto served = make<TableView>(makeRect(0, 0, 200, 100));
    for (const char* key : {"name", "identifierClass.name"})
        served->addTableColumn(*make<TableColumn>(text(key).get()));
    served->setDataSource(controller.get());
    EXPECT_EQ(cells(*served, "name"), "w|");
    EXPECT_EQ(cells(*served, "identifierClass.name"), "StandardScalar|");
    // The controller takes the call and changes nothing, neither the record nor what the table
    // shows.
    controller->tableViewSetObjectValueForTableColumnRow(served.get(), text("changed").get(), served->tableColumns()[0].get(), 0);
    EXPECT_EQ(textOf(declaredIdentifier->valueForKey(*text("name")).get()), "w");
    EXPECT_EQ(cells(*served, "name"), "w|");

    // A document file holds no identifiers or categories: its context only shows them.
    SDMRealmManager::sharedManager().initializeWithEditingContext(context.get());
    std::string message;
    Ref<String> fileText = SDMSection::documentFileText(*root, message);
    ASSERT_TRUE(fileText) << message;
    showThroughController({});
    controller->setFileXML(fileText.get());
    OVObject* fileRoot = controller->section();
    ASSERT_TRUE(fileRoot);
    controller->showContext(nullptr);
    ASSERT_TRUE(controller->identifierTableView() && controller->allCategoriesDisplayGroup());
    for (const Ref<TableColumn>& column : controller->identifierTableView()->tableColumns())
        EXPECT_FALSE(column->isEditable()) << as<String>(column->identifier())->utf8();
    // Taken before the attempts, so that the check does not depend on how many identifiers a
    // file's root starts with.
    const size_t identifiersBefore = membersOf(*fileRoot, "identifiers")->count();
    const unsigned long beepsBefore = beeps();
    controller->addIdentifier();
    // A category is chosen first, so the beep that follows cannot come from having none chosen.
    controller->allCategoriesDisplayGroup()->selectObjectAtIndex(0);
    controller->addCategory();
    controller->categoryTableView()->perform(Selector("delete:"), {Ref<Object>()});
    // One beep each for the identifier, the category and the deletion.
    EXPECT_EQ(beeps() - beepsBefore, 3u) << "adding and deleting beep";
    EXPECT_EQ(membersOf(*fileRoot, "identifiers")->count(), identifiersBefore);
    EXPECT_EQ(membersOf(*fileRoot, "categories")->count(), 0u);
    SDMRealmManager::sharedManager().initializeWithEditingContext(nullptr);
}

// The document's identifiers tell its formulas their classes: "a-c" of a vector class makes a, b
// and c vectors and leaves d alone; a changed class, once announced, reaches the formulas.
TEST_F(DocumentModuleControllerTest, AnIdentifierRangeOfAVectorClassMakesEachOfItsLettersAVectorInTheFormulas)
{
    root = newDocument();
    std::map<std::string, Ref<OVObject>> identifierClasses;
    for (const char* name : {"StandardScalar", "Standard3Vector"}) {
        identifierClasses[name] = insertRecord("SDM_IdentifierClass");
        identifierClasses[name]->takeValueForKey(text(name).get(), text("name").get());
    }
    // One identifier record stands for three letters: the name "a-c" is a range. No record covers
    // "d", so the formula shows what an undeclared letter gets.
    Ref<OVObject> range = insertRecord("SDM_Identifier");
    range->takeValueForKey(text("a-c").get(), text("name").get());
    range->takeValueForKey(identifierClasses["Standard3Vector"].get(), text("identifierClass").get());
    root->addObjectToBothSidesOfRelationshipWithKey(range.get(), *text("identifiers"));
    root->takeValueForKey(String::withUTF8("Sum\n" + formulaElement("<apply><plus/><ci>a</ci><ci>b</ci><ci>c</ci><ci>d</ci></apply>") + "\n").get(),
        text("body").get());
    context->saveChanges();
    showThroughController({root.get()});
    auto* formula = as<SDMFormulaCarrier>(storage->attributeAtIndex(SDMFormulaAttributeName(), attachmentIndex(0), nullptr));
    ASSERT_TRUE(formula) << shown();
    // Each identifier of the formula's row with the name of its class.
    const auto classesOfIdentifiers = [&] {
        // Goes through the parts of the formula's row and leaves out those that are not text or
        // have no class. The result reads like "a=Standard3Vector b=Standard3Vector ".
        std::string named;
        for (const Ref<SDMPart>& part : formula->part().parts())
            if (auto* identifier = as<SDMTextPart>(part.get()); identifier && identifier->identifierClass())
                named += textOf(identifier->contents().get()) + "=" + textOf(identifier->identifierClass()->valueForKey(*text("name")).get()) + " ";
        return named;
    };
    EXPECT_EQ(classesOfIdentifiers(), "a=Standard3Vector b=Standard3Vector c=Standard3Vector d=StandardScalar ");

    // Changing the record alone does not reach the formulas, which keep the classes they were
    // given. The notification, sent with the identifier record as its object, makes them look the
    // classes up again.
    range->takeValueForKey(identifierClasses["StandardScalar"].get(), text("identifierClass").get());
    EXPECT_EQ(classesOfIdentifiers(), "a=Standard3Vector b=Standard3Vector c=Standard3Vector d=StandardScalar ") << "until announced";
    NotificationCenter::defaultCenter().postNotificationName(SDMIdentifierClassChangedNotificationName, range.get(), nullptr);
    EXPECT_EQ(classesOfIdentifiers(), "a=StandardScalar b=StandardScalar c=StandardScalar d=StandardScalar ");
}

// A document root has its identifier context from the section entity it derives from: the
// context's identifiers are listed all the same.
TEST_F(DocumentModuleControllerTest, TheContextTableListsTheIdentifiersOfADocumentsIdentifierContext)
{
    makeThreeLevelDocument();
    Ref<OVObject> declared = insertRecord("SDM_IdentifierContext");
    for (const char* name : {"v", "w"}) {
        Ref<OVObject> identifier = insertRecord("SDM_Identifier");
        identifier->takeValueForKey(text(name).get(), text("name").get());
        declared->addObjectToBothSidesOfRelationshipWithKey(identifier.get(), *text("identifiers"));
    }
    root->takeValueForKey(declared.get(), text("identifierContext").get());
    // Makes sure that the root is of the derived entity, as the test is about a relationship that
    // it has from the section entity.
    ASSERT_TRUE(root->isKindOfEntityNamed(*text("SDM_Document")));
    showThroughController({root.get()});
    auto served = make<TableView>(makeRect(0, 0, 200, 100));
    auto column = make<TableColumn>(text("name").get());
    served->addTableColumn(*column);
    // A fatal check, because the loop below asks for exactly two rows.
    ASSERT_EQ(controller->numberOfRowsInTableView(served.get()), 2);
    // A set is compared because the order of the rows is not part of what is tested.
    std::set<std::string> names;
    for (long row = 0; row < 2; ++row)
        names.insert(textOf(controller->tableViewObjectValueForTableColumnRow(served.get(), column.get(), row)));
    EXPECT_EQ(names, (std::set<std::string> {"v", "w"}));
}
