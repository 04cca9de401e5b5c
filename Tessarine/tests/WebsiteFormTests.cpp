// The website form of the program as a person reaches it: Forms → Website → Website, a website
// made with "New Website", its fields and templates typed, a page and a menu entry made, saved and
// generated into its root folder; every written file read by python3's html.parser.

#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Text/TextView.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "Quarivo/tests/PanelsTestSupport.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Webbara/tests/WebbaraTestSupport.h"

#include <QMimeData>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Drives the website form in its window with posted keys and mouse presses, then checks the
// records, the window title and the written files. The helpers look controls up in the fixture's
// window by label, title or position, so a test opens the form before it uses them. Two ways of
// typing run side by side: typeInto sets the first responder itself and ends the edit at once,
// while clickAndType reaches the view by mouse and leaves the edit open until something else takes
// the focus.
class WebsiteFormTest : public ContactsFormTest {
protected:
    void typeInto(View& view, const std::string& typed)
    {
        window->makeFirstResponder(&view);
        postText(*window, QString::fromUtf8(typed.c_str()));
        deliverPostedInput();
        // Giving up first responder ends the edit, so the typed text has left the field before the
        // caller's next step.
        window->makeFirstResponder(nullptr);
        endOfEvent();
    }
    void typeInto(const char* label, const std::string& typed)
    {
        // A missing label ends only this helper: ASSERT returns from the function it stands in,
        // and the calling test goes on with a recorded failure.
        TextField* field = fieldLabelled(label);
        ASSERT_TRUE(field) << label;
        typeInto(*field, typed);
    }
    // The form's text views left to right, top to bottom: the two templates, the page's HTML.
    std::vector<TextView*> textViews() const
    {
        auto views = viewsIn<TextView>(*window);
        const auto at = [](TextView* view) { return view->convertPointToView(view->bounds().origin, nullptr); };
        // Window coordinates grow upwards, so the larger y comes first and x decides only between
        // equal y. Origins (300,400), (10,100) and (10,400) come out as (10,400), (300,400),
        // (10,100).
        std::sort(views.begin(), views.end(), [&](TextView* one, TextView* other) {
            return at(one).y != at(other).y ? at(one).y > at(other).y : at(one).x < at(other).x;
        });
        return views;
    }
    // A click in the middle of the view's visible part, as a person clicks it.
    void clickView(View& view)
    {
        const Rect visible = view.visibleRect();
        const Point middle = view.convertPointToView(makePoint(visible.midX(), visible.midY()), nullptr);
        // Views measure y from the bottom and posted mouse events from the top: in a content view
        // 600 high, a middle at y 450 is pressed at 150.
        const double x = middle.x, y = window->contentView()->bounds().size.height - middle.y;
        postMousePress(*window, x, y);
        postMouseRelease(*window, x, y);
        deliverPostedInput();
        endOfEvent();
    }
    // The edit is still open on return. A test that reads the value afterwards must first click
    // elsewhere.
    void clickAndType(View& view, const std::string& typed)
    {
        clickView(view);
        postText(*window, QString::fromUtf8(typed.c_str()));
        deliverPostedInput();
        endOfEvent();
    }
    Button* buttonTitled(const char* title) const
    {
        // Hidden buttons are passed over, also those hidden through an ancestor, so a title used
        // twice finds the one a person could press.
        for (Button* button : viewsIn<Button>(*window))
            if (button->title()->utf8() == title && !button->isHiddenOrHasHiddenAncestor())
                return button;
        ADD_FAILURE() << "no button " << title;
        return nullptr;
    }
    static std::string fileText(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        std::stringstream all;
        // A file that cannot be opened gives an empty string, so a missing file shows up as a
        // failed comparison in the caller.
        all << in.rdbuf();
        return all.str();
    }
};

} // namespace

TEST_F(WebsiteFormTest, AWebsiteMadeInTheFormIsWrittenIntoItsRootFolder)
{
    collectMessages();
    ASSERT_TRUE(openContactsForm("Website", "WEBSITE-WEBSITE", "Website"));
    const std::filesystem::path site = std::filesystem::path(folder.path->utf8()) / "site";
    std::filesystem::create_directory(site);

    click("New Website");
    typeInto("Name:", "Acme");
    typeInto("Company:", "Acme Ltd");
    typeInto("Root Path:", site.string());
    // The views are taken once and used by index, the third only after "New Page", so the count is
    // checked before any of them is touched.
    auto texts = textViews();
    ASSERT_EQ(texts.size(), 3u);
    typeInto(*texts[0], "<html><head><title><KEY:titlePrefix>Acme</title></head><body><ul><KEY:menuHTML></ul><content/></body></html>");
    typeInto(*texts[1], "<html><body><content/></body></html>");
    click("New Page");
    typeInto("Page:", "About us");
    typeInto(*texts[2], "<p>Who we are</p>");
    // The answer is queued before the click because the name panel comes up while "Add" is being
    // handled. An emptied queue afterwards proves that the panel was shown.
    windowAnswers.push_back([](Window&) {
        GetObjectNameController& panel = GetObjectNameController::controller();
        // Emptied first, so the title is "Home" whatever the field held when the panel opened.
        panel.nameField()->setStringValue(*String::string());
        typeIntoNameField(panel, "Home");
        pressKey(*panel.mainWin(), Qt::Key_Return);
    });
    click("Add");
    EXPECT_TRUE(windowAnswers.empty()) << "Add asked for the entry's title";
    auto browsers = viewsIn<Browser>(*window);
    ASSERT_EQ(browsers.size(), 1u);
    ASSERT_TRUE(browsers.front()->loadedCellAtRowColumn(0, 0));
    EXPECT_EQ(browsers.front()->loadedCellAtRowColumn(0, 0)->stringValue()->utf8(), "Home");
    click("Save");
    OVDisplayGroup* websites = listOf("Website_Website");
    ASSERT_TRUE(websites);
    // Clearing first makes the next line a real change of selection, which is when the window
    // takes the website's name.
    websites->clearSelection();
    websites->setSelectedIndex(0);
    EXPECT_EQ(window->title()->utf8(), "Acme") << "the window is titled with the selected website";
    click("Generate");
    // Covers the steps since collectMessages, so a complaint during "Add" or "Save" fails here as
    // well.
    EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);

    std::set<std::string> files;
    std::string joined;
    for (const auto& entry : std::filesystem::directory_iterator(site)) {
        files.insert(entry.path().filename().string());
        // The separator goes between files only: four files are joined with three separators and
        // checked in one call. Directory order is unspecified, which is why the names are gathered
        // in a set.
        joined += (joined.empty() ? "" : "\x1e") + fileText(entry.path());
    }
    // The page's name loses its space on the way to a file name: "About us" becomes Aboutus.html.
    EXPECT_EQ(files, (std::set<std::string> {"Aboutus.html", "template.html", "template_static.html", "template_dynamic.html"}));
    EXPECT_EQ(htmlFaults(joined), "") << joined;
    const std::string about = fileText(site / "Aboutus.html");
    // The prefix key expands to the company and a dash, "Acme Ltd - ", and the template's own
    // "Acme" follows it.
    EXPECT_NE(about.find("<title>Acme Ltd - Acme</title>"), std::string::npos) << about;
    // The entry was given a title but no address, hence the empty href. The page's HTML stands
    // exactly where the template had its content tag.
    EXPECT_NE(about.find("<ul><li><a href=\"\" >Home</a>\n</li></ul><p>Who we are</p>"), std::string::npos) << about;
}

// As a person types: "New Website", a field clicked and typed, then a template's text view
// clicked and typed at once (the field's edit ends with that click), likewise "New Page" and its
// HTML; keys as the desktop delivers them. The window keeps the form's title while the website
// has no name, and takes the name once the website is selected with one.
TEST_F(WebsiteFormTest, ANewWebsiteAndPageTakeTypingAtOnceAndTheWindowItsName)
{
    ASSERT_TRUE(openContactsForm("Website", "WEBSITE-WEBSITE", "Website"));
    EXPECT_EQ(window->title()->utf8(), "Website Website");
    clickView(*buttonTitled("New Website"));
    EXPECT_EQ(window->title()->utf8(), "Website Website") << "a website without name";
    clickAndType(*fieldLabelled("Company:"), "Acme Ltd");
    auto texts = textViews();
    ASSERT_EQ(texts.size(), 3u);
    clickAndType(*texts[0], "<html><content/></html>");
    clickAndType(*fieldLabelled("Name:"), "Acme");
    clickAndType(*texts[1], "<html><body><content/></body></html>");
    clickView(*buttonTitled("New Page"));
    clickAndType(*fieldLabelled("Page:"), "About us");
    clickAndType(*texts[2], "<p>Who we are</p>");
    // Ends the edit of the page's HTML, which would otherwise still be open when the records are
    // read below.
    clickView(*fieldLabelled("Company:"));

    OVDisplayGroup* websites = listOf("Website_Website");
    OVDisplayGroup* pages = listOf("Website_WebsitePage");
    ASSERT_TRUE(websites && pages);
    // A lost selection comes back as a readable text, so the comparison fails with a clear message
    // instead of following a null pointer.
    auto valueOf = [](OVDisplayGroup* group, const char* key) {
        Object* selected = group->selectedObject();
        return selected ? textOfValue(selected->valueForKey(*text(key)).get()) : std::string("(nothing selected)");
    };
    // Read before "Save": ending an edit must already have put the text into the record.
    EXPECT_EQ(valueOf(websites, "company"), "Acme Ltd");
    EXPECT_EQ(valueOf(websites, "template"), "<html><content/></html>");
    EXPECT_EQ(valueOf(websites, "name"), "Acme");
    EXPECT_EQ(valueOf(websites, "templateForDynamicPages"), "<html><body><content/></body></html>");
    EXPECT_EQ(valueOf(pages, "name"), "About us");
    EXPECT_EQ(valueOf(pages, "html"), "<p>Who we are</p>");
    click("Save");
    websites->clearSelection();
    EXPECT_EQ(window->title()->utf8(), "Website Website");
    websites->setSelectedIndex(0);
    EXPECT_EQ(window->title()->utf8(), "Acme");
    clickView(*buttonTitled("New Website"));
    EXPECT_EQ(window->title()->utf8(), "Website Website") << "not \"<Website>\"";
}

// The page list in the form: a section this process drags onto the page becomes its section, the
// same section dragged from another process (its identity beside the remote objects' type, as a
// table there writes it) changes nothing; a double click on the page opens its section's viewer.
TEST_F(WebsiteFormTest, ThePageListTakesSectionsOfThisProcessAndOpensThemOnADoubleClick)
{
    ASSERT_TRUE(openContactsForm("Website", "WEBSITE-WEBSITE", "Website"));
    click("New Website");
    typeInto("Name:", "Acme");
    click("New Page");
    typeInto("Page:", "Notes");
    OVDisplayGroup* pages = listOf("Website_WebsitePage");
    ASSERT_TRUE(pages && pages->selectedObject());
    // Holds the page itself, so the checks after both drops look at the same record whatever is
    // selected by then.
    Ref<OVObject> page(as<OVObject>(pages->selectedObject()));
    // The section is made in the page list's own context, which lets the last drop be checked by
    // comparing pointers.
    OVEditingContext* context = pages->dataSource()->editingContext();
    auto section = context->createObjectForEntity(context->entityNamed(*text("SDM_Document"), true).get());
    ASSERT_TRUE(section && context->insertObject(*section));
    section->takeValueForKey(text("Essay").get(), *text("title"));
    click("Save");
    FormTableView* table = nullptr;
    for (FormTableView* each : viewsIn<FormTableView>(*window))
        if (each->displayGroup() == pages)
            table = each;
    ASSERT_TRUE(table);
    const Rect row = table->rectOfRow(0);
    const Point middle = table->convertPointToView(makePoint(row.midX(), row.midY()), nullptr);
    const double x = middle.x, y = window->contentView()->bounds().size.height - middle.y;
    // An array of one string in property list text, the same content that the drop from this
    // process hands over as an Array.
    const std::string identities = "(\"" + section->objectID()->stringRepresentation()->utf8() + "\")";

    QMimeData foreign;
    foreign.setData("application/x-tessarine-pasteboard;type=OVObjectsPboardType", QByteArray::fromStdString(identities));
    foreign.setData("application/x-tessarine-pasteboard;type=OVRemoteObjectsPboardType", QByteArray::fromStdString(identities));
    deliverDrop(*window, x, y, &foreign, Qt::CopyAction);
    endOfEvent();
    // An unset relationship may read as null or as a Null object; nilForNull lets one comparison
    // cover both.
    EXPECT_EQ(nilForNull(page->valueForKey(*text("section"))), nullptr) << "another process's identity names nothing here";

    auto pasteboard = Pasteboard::pasteboardWithName(*text("website-page-list"));
    // Only the local type is declared, without the remote one that marked the drop above, and it
    // is declared before its data is set.
    pasteboard->declareTypes(*Array::withObjects({text("OVObjectsPboardType")}), nullptr);
    pasteboard->setPropertyList(Array::withObjects({section->objectID()->stringRepresentation()}).get(), *text("OVObjectsPboardType"));
    auto info = make<DraggingInfo>(*pasteboard, table, DragOperationCopy, window);
    // The table is called directly here, with itself as the dragging source, and the drop is
    // concluded only once it has been accepted.
    ASSERT_TRUE(table->performDragOperation(info.get()));
    table->concludeDragOperation(info.get());
    endOfEvent();
    EXPECT_EQ(page->valueForKey(*text("section")).get(), section.get());
    click("Save");

    // No such window may exist yet, or the wait at the end would prove nothing about the double
    // click.
    ASSERT_FALSE(visibleWindowTitled("Essay"));
    // Both clicks are posted at the same point before any is delivered, so they arrive together as
    // a double click.
    for (int press = 0; press < 2; ++press) {
        postMousePress(*window, x, y);
        postMouseRelease(*window, x, y);
    }
    deliverPostedInput();
    endOfEvent();
    EXPECT_TRUE(runUntil([] { return visibleWindowTitled("Essay") != nullptr; })) << "the section's viewer";
}
