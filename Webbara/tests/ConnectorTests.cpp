// The connectors on a page of articles over a temporary SQLite file: values written into the page
// and taken from a post of the page's own form only, table cells, selections and removals,
// actions, and what is stored, read back with SQLite directly.

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Webbara/Connectors/WebbaraPostedValues.h"
#include "Webbara/tests/WebbaraTestSupport.h"

namespace {

// Each test sends requests through a whole page and checks two ends: the HTML that respond()
// returns, and the rows that stored() or rowsInFile() read from the database file outside the
// editing context. The control name in a post decides what is touched: id_2 is a single control,
// value_7_1_name is the cell "name" in row 1 of table 7, and delete_7_0 removes row 0 of that
// table. Rows count from 0, so article 1 (Anvil) is row 0 and article 2 (Bolt) is row 1. Steps
// within a test build on each other, because page, context and file stay the same until it ends.
class WebConnectorTest : public WebPageTest {
protected:
    void SetUp() override
    {
        WebPageTest::SetUp();
        // Bolt gets no note, weight or price, so the tests also meet empty columns. The rows go in
        // before the page is opened and rendered below.
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME, CODE, STOCK, NOTE, WEIGHT) VALUES (1, 'Anvil', 'A-1', 3, 'heavy', 50.5);"
                      "INSERT INTO TEST_ARTICLE (ID, NAME, CODE, STOCK) VALUES (2, 'Bolt', 'B-2', 0);"
                      "INSERT INTO TEST_LINE (ID, ARTICLEID, QUANTITY) VALUES (1001, 1, 5);");
        page = pageForForm("Articles.smib");
        // A null request renders the page without any posted values, which gives the tests the
        // state before the first post.
        shown = respond(*page, nullptr);
    }

    // The columns go into the statement as written, so a list such as "NAME, CODE" gives one
    // string per column. ORDER BY ID fixes index 0 as article 1 and index 1 as article 2 while
    // both exist; an SQL null arrives as the text "NULL".
    std::vector<std::vector<std::string>> stored(const char* columns)
    {
        return rowsInFile(*file, (std::string("SELECT ") + columns + " FROM TEST_ARTICLE ORDER BY ID").c_str());
    }

    // A plain pointer: the fixture uses the page but does not own it.
    WOPage* page = nullptr;
    std::string shown;
};

} // namespace


TEST_F(WebConnectorTest, ShowsTheSelectedObjectAndTheTableEscaped)
{
    EXPECT_NE(shown.find("name=\"id_2\" value=\"Anvil\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("name=\"id_5\" value=\"A-1\" readonly=\"readonly\" disabled=\"disabled\""), std::string::npos);
    // Bolt is row 1, so its name cell is value_7_1_name. The code column comes out as plain text
    // without an input and therefore has no name to post under.
    EXPECT_NE(shown.find("<input name=\"value_7_1_name\" value=\"Bolt\"/></td><td>B-2</td>"), std::string::npos) << "editable and read-only cells";
    // The check box stands for the number in STOCK: 3 is not zero, so it is checked.
    EXPECT_NE(shown.find("<input type=\"checkbox\" name=\"id_6\" checked=\"yes\"/>"), std::string::npos) << "stock 3";
    EXPECT_NE(shown.find("<input checked=\"checked\" name=\"id_7\" type=\"radio\" value=\"0\""), std::string::npos) << "the selected row";
    // The generators leave markers such as #id_2# in the HTML, and the connectors replace them
    // while the page is answered.
    EXPECT_EQ(shown.find("#id_"), std::string::npos) << "no placeholder left";
}

TEST_F(WebConnectorTest, AGetWithValuesChangesNothing)
{
    // The request is built as a normal post with a field, a note, a cell, a removal and an insert,
    // and only its method is then changed. Whatever is ignored is thus ignored because of the
    // method alone.
    auto request = post(*page, {{"id_2", "Changed"}, {"id_12", "x"}, {"value_7_1_name", "Changed"}, {"delete_7_1", "Remove"}, {"id_8", "Insert"}});
    as<MutableDictionary>(request.get())->setObjectForKey(text("GET").get(), "method");
    auto body = respond(*page, request.get());
    // Checked besides the stored rows, since a value taken but not yet saved would show only in
    // the context.
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(stored("NAME, NOTE, STOCK"), (std::vector<std::vector<std::string>> {{"Anvil", "heavy", "3"}, {"Bolt", "NULL", "0"}}));

    // This one remains a POST with a valid control name; only the sending page differs, so it
    // tests the second condition by itself.
    auto otherPage = post(*page, {{"id_2", "Changed"}});
    as<MutableDictionary>(otherPage.get())->setObjectForKey(make<WOPage>().get(), "sendingPage");
    respond(*page, otherPage.get());
    EXPECT_EQ(stored("NAME"), (std::vector<std::vector<std::string>> {{"Anvil"}, {"Bolt"}})) << "a post of another page";
}

TEST_F(WebConnectorTest, APostTakesTheEditableControlsOfItsOwnFormOnly)
{
    // Without a form name, post() stands for the page's main form. The check box id_6 and the note
    // id_12 are on the form "Other", so their absence here must not be read as unchecked or
    // emptied. The price "12,5" is taken as 12.5 and stored as 12.50.
    auto body = respond(*page, post(*page, {{"id_2", "Anvil <b>& Co</b>"}, {"id_5", "HACKED"}, {"id_3", "12345678.91"}, {"id_4", "12,5"}}).get());
    EXPECT_EQ(stored("NAME, CODE, WEIGHT, PRICE, STOCK, NOTE"),
        (std::vector<std::vector<std::string>> {{"Anvil <b>& Co</b>", "A-1", "12345678.91", "12.50", "3", "heavy"}, {"Bolt", "B-2", "NULL", "NULL", "0", "NULL"}}))
        << "a read-only field stays; the check box and the note of the other form keep their values; numbers keep their digits";
    // The answer to the same post already shows the new name, so values are taken before the page
    // is rendered.
    EXPECT_NE(body.find("value=\"Anvil &lt;b&gt;&amp; Co&lt;/b&gt;\""), std::string::npos) << body;

    // A browser sends nothing for an unchecked box. Since id_6 belongs to the posted form and is
    // missing, STOCK goes from 3 to NULL.
    respond(*page, post(*page, {{"id_12", "<script>alert(1)</script><b>light</b>"}}, "Other").get());
    EXPECT_EQ(stored("STOCK, NOTE")[0], (std::vector<std::string> {"NULL", "<script>alert(1)</script><b>light</b>"}))
        << "the unchecked check box of the posted form is cleared";
    // Now the note is the control missing from its own form, and the next rendering still shows
    // it: a missing text keeps its value, while a missing check box is cleared.
    respond(*page, post(*page, {{"id_6", "ON"}}, "Other").get());
    EXPECT_EQ(stored("STOCK")[0], std::vector<std::string> {"1"}) << "a checked box sets 1";
    auto body2 = respond(*page, nullptr);
    EXPECT_NE(body2.find("value=\"&lt;script&gt;alert(1)&lt;/script&gt;&lt;b&gt;light&lt;/b&gt;\""), std::string::npos)
        << "even an HTML attribute is text inside a field's value";

    // The control name id_2 is valid, so only the unknown form name can keep the value out.
    respond(*page, post(*page, {{"id_2", "Smuggled"}}, "Nowhere").get());
    EXPECT_EQ(stored("NAME")[0], std::vector<std::string> {"Anvil <b>& Co</b>"}) << "a form the page does not have";
}

TEST_F(WebConnectorTest, TableCellsOnlyForTheKeysOfEditableColumnsOfShownRows)
{
    // Created before the post, so that it catches what is logged while the values are taken.
    LogCapture log;
    // Only the first entry may take effect. "owner", "company.name" and "code" are not editable
    // columns of the table, row 9 lies beyond the two rows shown, and "x" is no row number. Anvil
    // keeping its name shows that "x" is not read as row 0.
    respond(*page, post(*page, {{"value_7_1_name", "Bolt II"}, {"value_7_0_owner", "1"}, {"value_7_0_company.name", "x"}, {"value_7_0_code", "C-0"},
                                   {"value_7_9_name", "Ghost"}, {"value_7_x_name", "Nobody"}})
                           .get());
    EXPECT_EQ(stored("NAME, CODE"), (std::vector<std::vector<std::string>> {{"Anvil", "A-1"}, {"Bolt II", "B-2"}}));
    EXPECT_TRUE(log.containsText("has only 2 objects and row is 9"));
}

TEST_F(WebConnectorTest, SelectionsRemovalsAndActions)
{
    // The value of the radio button is the row index, so "1" selects Bolt. The detail field id_2
    // follows within the same answer.
    auto body = respond(*page, post(*page, {{"id_7", "1"}}).get());
    EXPECT_NE(body.find("name=\"id_2\" value=\"Bolt\""), std::string::npos) << "the second row is selected";

    // The same removal is posted at level 1 and again at level 2, so the access level is the only
    // thing that differs between refusal and deletion.
    context->setAccesslevel(1);
    respond(*page, post(*page, {{"delete_7_0", "Remove"}}).get());
    EXPECT_EQ(stored("ID").size(), 2u) << "the user may not delete";
    context->setAccesslevel(2);
    // Row 0 is Anvil. Row 5 does not exist, and naming it must neither remove Bolt nor stop the
    // valid removal.
    respond(*page, post(*page, {{"delete_7_0", "Remove"}, {"delete_7_5", "Remove"}}).get());
    EXPECT_EQ(stored("NAME"), (std::vector<std::vector<std::string>> {{"Bolt"}}));

    // A browser reports a click on an image button as two coordinates, id_8.x and id_8.y, without
    // a plain id_8. Either form of the name has to count as the click; the one remaining article
    // plus the inserted one make 2.
    respond(*page, post(*page, {{"id_8.x", "3"}, {"id_8.y", "4"}}).get());
    EXPECT_EQ(stored("ID").size(), 2u) << "the image button's insert ran and the page saved";
}

TEST_F(WebConnectorTest, ATableWithoutDeletionDeletesNothingAndAnEmptyMultipleSelectionSticks)
{
    auto* list = pageForForm("ArticleList.smib");
    auto body = respond(*list, nullptr);
    EXPECT_NE(body.find("<td align=\"right\">3</td>"), std::string::npos) << body;
    // This table lets several rows be selected, so each row has a check box of its own: id_2_1 is
    // row 1 of table 2.
    EXPECT_NE(body.find("name=\"id_2_1\" type=\"checkbox\""), std::string::npos);
    // The removal names an existing row, so only the table's missing permission to delete can keep
    // both articles. The selection in the same post still takes effect.
    respond(*list, post(*list, {{"delete_2_0", "Remove"}, {"id_2_1", "on"}}, "List").get());
    EXPECT_EQ(stored("ID").size(), 2u);
    auto* group = list->markupCarrier()->displayGroupForIdent(text("1").get());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->numberOfSelectedObjects(), 1u);
    // With every box unchecked a browser posts no id_2_ value at all. The form name "List" is then
    // the only sign that the table was on the posted page, and it is enough to empty the
    // selection.
    respond(*list, post(*list, {}, "List").get());
    EXPECT_EQ(group->numberOfSelectedObjects(), 0u) << "nothing checked: no selection";
}

TEST_F(WebConnectorTest, PostedTextsAsValuesOfTheirAttributes)
{
    auto attribute = [&](const char* name) { return article->findAttributeNamed(*text(name)); };
    // The attribute decides how the text is converted: the same "on" would be 1 for a number and
    // stays "on" for a text.
    auto value = [&](const char* posted, const char* name) { return valueForPostedValue(text(posted).get(), attribute(name).get()); };
    EXPECT_EQ(textOfValue(value("12.5", "weight").get()), "12.5");
    EXPECT_EQ(textOfValue(value("12345678.91", "weight").get()), "12345678.91");
    EXPECT_EQ(textOfValue(value("12,5", "weight").get()), "12.5") << "\",\" is the separator where no \".\" is";
    // The "." makes the "," an ordinary character, and reading the number ends at it: "1,234.5"
    // gives 1, not 1234.5.
    EXPECT_EQ(textOfValue(value("1,234.5", "weight").get()), "1") << "with a \".\" the \",\" is no separator";
    EXPECT_EQ(textOfValue(value("12", "stock").get()), "12");
    // Text without a number gives 0 rather than null, whereas the unreadable date below gives
    // null.
    EXPECT_EQ(textOfValue(value("abc", "stock").get()), "0");
    EXPECT_EQ(textOfValue(value("on", "stock").get()), "1");
    // The price has to be a DecimalNumber; comparing its text alone would not show the type.
    EXPECT_TRUE(as<DecimalNumber>(value("19,99", "price")));
    EXPECT_EQ(textOfValue(value("19,99", "price").get()), "19.99");
    auto date = as<Date>(value("24.12.2024", "delivered"));
    ASSERT_TRUE(date);
    // Each date is printed in the order opposite to its input, so day, month and year must really
    // have been told apart.
    EXPECT_EQ(date->descriptionWithCalendarFormat(*text("%Y-%m-%d"))->utf8(), "2024-12-24");
    auto iso = as<Date>(value("2024-12-24", "delivered"));
    ASSERT_TRUE(iso);
    EXPECT_EQ(iso->descriptionWithCalendarFormat(*text("%d.%m.%Y"))->utf8(), "24.12.2024");
    EXPECT_FALSE(value("24/12/2024", "delivered"));
    EXPECT_EQ(textOfValue(value("ON", "name").get()), "ON") << "a text stays a text";
}

TEST_F(WebConnectorTest, PopUpsChooseAnObjectAndPicturesComeFromTheContentRegister)
{
    auto* anvil = as<OVObject>(page->markupCarrier()->displayGroupForIdent(text("1").get())->displayedObjectAtIndex(0));
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    anvil->takeValueForKey(Data::withBytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16).get(), text("picture").get());
    context->saveChanges();
    auto* lines = pageForForm("Lines.smib");
    auto body = respond(*lines, nullptr);
    // The empty option is marked as selected too. In a list with a single choice a browser keeps
    // the last option so marked, which here is Anvil.
    EXPECT_NE(body.find("<select name=\"id_3\" style=\"min-width:100%;\"><option value=\"-1\" selected=\"selected\"></option>"
                        "<option value=\"1\" selected=\"selected\">Anvil</option><option value=\"2\">Bolt</option></select>"),
        std::string::npos)
        << body;
    // The key after "&" consists of entity, primary key and attribute, joined by "$". A column
    // with its own picture size adds it as "@200x100", so each size has a separate entry.
    const std::string address = "http://web.example/cgi-bin/WebAdaptor/web.example/8081/&Test_Article$1$picture";
    EXPECT_NE(body.find("<img src=\"" + address + "@200x100\" width=\"200\" height=\"100\" />"), std::string::npos) << "a picture 200 by 100";
    EXPECT_NE(body.find("<img src=\"" + address + "\" width=\"166\" height=\"56\" />"), std::string::npos) << "the key alone: 166 by 56";
    auto* content = lines->contentDicForKey(*text("Test_Article$1$picture@200x100"));
    ASSERT_TRUE(content) << "registered in the page, which has no session";
    EXPECT_EQ(textOfValue(content->objectForKey("contentType")), "image/png");

    respond(*lines, post(*lines, {{"id_3", "2"}}, "Lines").get());
    EXPECT_EQ(rowsInFile(*file, "SELECT ARTICLEID FROM TEST_LINE"), (std::vector<std::vector<std::string>> {{"2"}}));
    // "-1" is the value of the empty option. It clears the line's article to NULL instead of being
    // looked up as a key.
    respond(*lines, post(*lines, {{"id_3", "-1"}}, "Lines").get());
    EXPECT_EQ(rowsInFile(*file, "SELECT ARTICLEID FROM TEST_LINE"), (std::vector<std::vector<std::string>> {{"NULL"}})) << "\"-1\" chooses nothing";
    auto* options = lines->markupCarrier()->displayGroupForIdent(text("2").get());
    ASSERT_TRUE(options);
    EXPECT_EQ(options->numberOfSelectedObjects(), 0u);
}

namespace {

// Articles whose pictures are cached as files: an application context (whose form contexts the
// pages work in), "pictureCachedExtension" beside "picture", and a document root with
// "cachedImages" that already holds two copies of article 1's picture.
class WebCachedImageTest : public WebPageTest {
protected:
    // A failed ASSERT in here ends the set-up; the test body is then skipped, but TearDown still
    // runs.
    void SetUp() override
    {
        WebPageTest::SetUp();
        auto cache = root / "cachedImages";
        ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*cache, false));
        // Both names are occupied, so the next free one for article 1 is 1-picture-2.png.
        for (const char* taken : {"1-picture.png", "1-picture-1.png"})
            ASSERT_TRUE(Data::withBytes("taken", 5)->writeToFile(*cache->stringByAppendingPathComponent(*text(taken)), true));
        // The document root is a static setting shared by all tests of the program, which is why
        // TearDown has to reset it.
        WOWebSettings::setDocumentRootPath(root.path.get());
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (1, 'Anvil'); INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (2, 'Bolt');"
                      "INSERT INTO TEST_LINE (ID, ARTICLEID, QUANTITY) VALUES (1001, 1, 5);");
    }
    void TearDown() override
    {
        WOWebSettings::setDocumentRootPath(nullptr);
        WebPageTest::TearDown();
    }
    // The test casts the fixture's context to OVApplicationContext without a check; the cast holds
    // only because of this override.
    Ref<OVDatabaseEditingContext> makeContext() override { return make<OVApplicationContext>(); }
    // The attribute's name is the picture's key plus "CachedExtension". It receives the whole file
    // name, for example 1-picture-2.png.
    Ref<OVModel> makeModel() override
    {
        auto model = WebPageTest::makeModel();
        typedAttribute(*model->entityNamed(*text("Test_Article")), "pictureCachedExtension", "String");
        return model;
    }

    // Gives "(none)" for a file that cannot be read, so a missing copy can be compared like any
    // content. The string is built with its length, as pictures contain zero bytes.
    std::string cachedFile(const char* name) const
    {
        auto contents = FileManager::defaultManager().contentsAtPath(*(root / "cachedImages")->stringByAppendingPathComponent(*text(name)));
        return contents ? std::string(reinterpret_cast<const char*>(contents->bytes()), contents->length()) : "(none)";
    }

    // Destroyed with the fixture, after TearDown has taken it out of the web settings.
    ScratchFolder root;
};

} // namespace

TEST_F(WebCachedImageTest, TablePicturesComeFromTheCacheAndTheirNamesAreSavedApart)
{
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // Written with SQL before the form context exists, so no editing context holds a pending
    // change to the picture.
    runInFile(*file, "UPDATE TEST_ARTICLE SET PICTURE = x'89504E470D0A1A0A0000000D49484452' WHERE ID = 1");
    auto formContext = OVFormContext::formContextWithApplicationContext(*static_cast<OVApplicationContext*>(context.get()));
    // Built by hand, because this page has to work in the form context and not in the fixture's
    // own.
    auto lines = make<WOPage>();
    lines->setResourceName(text("Lines.smib").get());
    ASSERT_TRUE(lines->initWithEditingContext(formContext.get(), text("<html><body><content/></body></html>").get(), text("sss1/LinesPage").get()));
    // The visitor's pending edit, which the save of the picture's name must neither save nor undo.
    auto* options = lines->markupCarrier()->displayGroupForIdent(text("2").get());
    ASSERT_TRUE(options);
    auto* bolt = as<OVObject>(options->displayedObjectAtIndex(1));
    ASSERT_TRUE(bolt);
    bolt->takeValueForKey(text("Bolt M8").get(), text("name").get());

    auto body = respond(*lines, nullptr);
    EXPECT_NE(body.find("/cachedImages/1-picture-2.png\" width=\"200\" height=\"100\" />"), std::string::npos) << body;
    // The size appears only in the tag and not in the file name, unlike the content register,
    // which keeps an entry per size.
    EXPECT_NE(body.find("/cachedImages/1-picture-2.png\" width=\"166\" height=\"56\" />"), std::string::npos) << "one copy for both columns";
    EXPECT_EQ(body.find("&Test_Article$1$picture"), std::string::npos) << "not through the content register";
    EXPECT_NE(body.find("<img src=\"\" width=\"200\" height=\"100\" />"), std::string::npos) << "an article without picture";
    EXPECT_EQ(cachedFile("1-picture-2.png"), png);
    EXPECT_EQ(cachedFile("1-picture.png"), "taken") << "existing copies stay";
    // Bolt's stored name is unchanged although "Bolt M8" is pending in the form context, so the
    // file name must have been saved without saving that context.
    EXPECT_EQ(rowsInFile(*file, "SELECT ID, PICTURECACHEDEXTENSION, NAME FROM TEST_ARTICLE ORDER BY ID"),
        (std::vector<std::vector<std::string>> {{"1", "1-picture-2.png", "Anvil"}, {"2", "NULL", "Bolt"}}))
        << "the name saved, the visitor's edit not";
    EXPECT_TRUE(formContext->hasChanges()) << "the visitor's edit still pending";
    EXPECT_EQ(textOfValue(bolt->valueForKey(*text("name")).get()), "Bolt M8");

    body = respond(*lines, nullptr);
    EXPECT_NE(body.find("/cachedImages/1-picture-2.png\""), std::string::npos) << "the saved name is used again";
    // A second rendering that ignored the saved name would find 1-picture-2.png occupied and write
    // number 3.
    EXPECT_EQ(cachedFile("1-picture-3.png"), "(none)");
    // The page works in the form context, so it is released before the context is shut down.
    lines = nullptr;
    formContext->shutdown();
}
