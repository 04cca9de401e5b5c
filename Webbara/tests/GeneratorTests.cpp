// The tag generators: the HTML of each element kind against golden HTML, and website menu lines.

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Webbara/HTML/WebbaraMenu.h"
#include "Webbara/tests/WebbaraTestSupport.h"

namespace {

// Small pieces of form markup are turned into HTML and compared as whole strings, so a changed
// space or attribute order already fails a case. generatedHTML() works with a markup carrier,
// which also remembers the form each control was written in and the white list of editable
// controls. The results still contain markers such as #id_2# and <CGIPREFIX>, whose values are not
// known at this stage. The menu tests instead pass dictionaries to WebbaraMenu and compare the
// lines it returns. Form action and menu addresses are static settings, so whoever sets them here
// also clears them.
struct GeneratorCase {
    // Printed when the comparison fails, as all cases share one loop.
    const char* name;
    const char* markup;
    // The complete expected output, including line breaks and the markers that are still unfilled.
    const char* html;
};

class WebGenerators : public ::testing::Test {
protected:
    // A box is written as a form only while a default action is set; without this the case "box
    // with its hidden fields" would lose its form tag.
    void SetUp() override { WOPage::setDefaultFormAction(utf8Text("sss1/ArticlesPage").get()); }
    // The action is static and would otherwise carry over into tests outside this fixture.
    void TearDown() override { WOPage::setDefaultFormAction(nullptr); }

    // Made anew for each test, so white lists and recorded form names do not pass from one test to
    // the next. Generating needs no editing context, hence the null arguments.
    Ref<SRMarkupCarrier> carrier = SRMarkupCarrier::carrierWithEditingContext(nullptr, nullptr);
};

// A menu object of the website model, as key-value pairs.
Ref<MutableDictionary> menu(std::initializer_list<Dictionary::Entry> entries)
{
    // Returns a mutable copy of the entries. A menu may hold another one under "page", or several
    // under "submenus".
    return MutableDictionary::withDictionary(*Dictionary::withEntries(entries));
}

} // namespace

// In a grid the longest row sets the number of columns, and the last cell of a shorter row spans
// the rest. With 3 columns, a row of one cell gets colspan 3; in a row of two the second cell gets
// colspan 2. A text view among the cells also sets the row's cells to the top. In an hbox, a space
// becomes an empty cell of 100% width, and only then does the table itself take the full width.
TEST_F(WebGenerators, EveryElementKindAgainstGoldenHTML)
{
    // Sizes are converted from layout units to characters. Text field widths of 180, 90 and 8 give
    // sizes 20, 10 and 0, which fits whole division by 9. A text view of 400 by 120 gives 50
    // columns and 10 rows, while 0 by 0 falls back to 50 and 6. A button's "delay=5" is in seconds
    // and becomes 5000 milliseconds in the script. Texts of plain labels keep their spaces as
    // &nbsp;, but a label containing tags is passed on as HTML with only its special letters
    // encoded.
    const GeneratorCase cases[] = {
        {"hbox with space", "<hbox><label>Name</label><space/><button title=\"Go\" id=\"5\"/></hbox>",
            "<table border=\"0\" style=\"width:100%\"><tr><td valign=\"top\">Name</td><td width=\"100%\"></td>"
            "<td nowrap valign=\"top\"><input type=\"button\" id=\"id_5\" name=\"id_5\" value=\"Go\"></td></tr></table>"},
        {"hbox without space", "<hbox><label>Name</label><button title=\"Go\" id=\"5\"/></hbox>",
            "<table border=\"0\"><tr><td valign=\"top\">Name</td><td valign=\"top\"><input type=\"button\" id=\"id_5\" name=\"id_5\" value=\"Go\"></td></tr></table>"},
        {"vbox", "<vbox><label>First line</label><label htmlTag=\"b\">Second</label></vbox>", "First&nbsp;line<br><b>Second</b>"},
        {"label as HTML", "<label>&lt;i&gt;Größe&lt;/i&gt; #CGIPREFIX#</label>", "<i>Gr&ouml;&szlig;e</i> <CGIPREFIX>"},
        {"text field not editable", "<textField id=\"2\" width=\"180\" editable=\"no\"/>",
            "<input type=\"text\" name=\"id_2\" value=\"#id_2#\" readonly=\"readonly\" disabled=\"disabled\" size=\"20\"/>"},
        {"text field editable", "<textField id=\"3\" width=\"8\"/>", "<input type=\"text\" name=\"id_3\" value=\"#id_3#\" size=\"0\"/>"},
        {"password field", "<textField id=\"4\" width=\"90\" instanceOf=\"GSSecureTextField\"/>",
            "<input type=\"password\" name=\"id_4\" value=\"#id_4#\" size=\"10\"/>"},
        {"text view 400 by 120", "<textView id=\"6\" width=\"400\" height=\"120\"/>", "<textarea rows=\"10\" cols=\"50\" name=\"id_6\">#id_6#</textarea>"},
        {"text view 0 by 0", "<textView id=\"7\" width=\"0\" height=\"0\"/>", "<textarea rows=\"6\" cols=\"50\" name=\"id_7\">#id_7#</textarea>"},
        {"read-only text view", "<textView id=\"8\" editable=\"NO\" instanceOf=\"note\"></textView>", "<span class=\"note\">#id_8#</span>"},
        {"pop-up of two items", "<popUpButton id=\"9\" submit=\"yes\"><popUpButtonItem title=\"Road\"/><popUpButtonItem title=\"Rail\"/></popUpButton>",
            "<select name=\"id_9\" onchange=\"this.form.submit();\" style=\"min-width:100%;\"><option selected disabled>Choose here</option>"
            "<option value=\"0\"#id_9_0#>Road</option><option value=\"1\"#id_9_1#>Rail</option></select>"},
        {"pop-up filled by its connector", "<popUpButton id=\"10\">\n</popUpButton>", "<select name=\"id_10\" style=\"min-width:100%;\">#id_10#</select>"},
        {"radio group", "<radio id=\"11\"><radioItem title=\"Yes\"/><radioItem title=\"No\"/></radio>",
            "<table><tr><td nowrap><input #id_11_0# name=\"id_11\" type=\"radio\" value=\"0\"/>Yes</td></tr>\n"
            "<tr><td nowrap><input #id_11_1# name=\"id_11\" type=\"radio\" value=\"1\"/>No</td></tr>\n</table>"},
        {"grid of 3, 1 and 2 cells",
            "<grid><gridrow><label>a</label><label>b</label><label>c</label></gridrow><gridrow><label>d</label></gridrow>"
            "<gridrow><label>e</label><label>f</label></gridrow></grid>",
            "<table style=\"width:100%\"><tr><td>a</td><td>b</td><td>c</td></tr>\n<tr><td colspan=\"3\">d</td></tr>\n"
            "<tr><td>e</td><td colspan=\"2\">f</td></tr>\n</table>"},
        {"grid of a label and a text view", "<grid><gridrow><label>Note</label><textView id=\"12\"/></gridrow></grid>",
            "<table style=\"width:100%\"><tr><td valign=\"top\">Note</td><td valign=\"top\"><textarea rows=\"6\" cols=\"50\" name=\"id_12\">#id_12#</textarea></td></tr>\n</table>"},
        {"button back in history", "<button title=\"Back\" id=\"13\" keyEquivalent=\"historyBack\"/>",
            "<input type=\"button\" id=\"back\" name=\"back\" value=\"Back\" onClick=\"historyBack\">"},
        {"button disabled for 5 seconds", "<button title=\"Send\" id=\"14\" type=\"submit\" alternateImage=\"delay=5\"/>",
            "<input type=\"submit\" id=\"id_14\" name=\"id_14\" value=\"Send\"><script type=\"text/javascript\">"
            "document.getElementById('id_14').disabled = true; document.getElementById('id_14').style.backgroundColor = 'LightGray';"
            "setTimeout(function(){document.getElementById('id_14').disabled = false; document.getElementById('id_14').style.backgroundColor = '#008CBA';"
            "}, 5000);</script>"},
        {"image button 200 by 100", "<button title=\"Map\" id=\"15\" image=\"map.png@200x100\" submit=\"YES\" style=\"border:0\"/>",
            "<input type=\"image\" id=\"id_15\" name=\"id_15\" value=\"Map\" src=\"#id_map.png#\" alt=\"Submit Form\" width=\"200\" height=\"100\" style=\"border:0\">"},
        {"image link", "<button title=\"home.html\" id=\"16\" image=\"logo.png\"/>",
            "<a href=\"home.html\"><img src=\"#id_logo.png#\" width=\"30\" height=\"22\"></a>"},
        {"check box", "<button title=\"Paid in full\" id=\"17\" type=\"switch\" submit=\"YES\"/>",
            "<label><input type=\"checkbox\" onclick=\"this.form.submit();\" name=\"id_17\"#id_17#/>Paid&nbsp;in&nbsp;full</label>"},
        {"go back button", "<button title=\"Back\" id=\"18\" keyEquivalent=\"goback\"/>",
            "<button type=\"button\" id=\"id_18\" onclick=\"javascript:history.back()\">Back</button>"},
        {"image view", "<imageView id=\"19\" width=\"120\" height=\"80\"/>", "<img name=\"id_19\" src=\"#id_19#\" width=\"120\" height=\"80\" border=\"1\">"},
        {"table view", "<scrollView><tableView id=\"20\" allowsDeletion=\"YES\"><tableColumn identifier=\"name\" title=\"Name\" id=\"20_0\"/></tableView></scrollView>",
            "<table border=\"1\" width=\"100%\"><tr><td></td><td>Name</td></tr>#id_20#</table>"},
        {"container view", "<scrollView><containerView id=\"21\" draggingEnabled=\"YES\"><containerRow identifier=\"picture\" id=\"21_0\"/></containerView></scrollView>",
            "<table width=\"100%\"><tr><td></td></tr>#id_21#</table>"},
        {"box with its hidden fields", "<box title=\"Articles\" id=\"22\" formContent=\"&lt;input type=&quot;hidden&quot; name=&quot;x&quot; value=&quot;1&quot;/&gt;\"><vbox><label>In stock</label></vbox></box>",
            "<center><form id=\"myform\" action=\"<CGIPREFIX>sss1/ArticlesPage\" method=\"POST\" enctype=\"multipart/form-data\">\n\n"
            "In&nbsp;stock\n"
            "<input type=\"hidden\" name=\"sendingFormName\" value=\"Articles\"/>\n"
            "<input type=\"hidden\" name=\"sendingPageNumber\" value=\"<SENDINGPAGENUMBER>\"/>\n"
            "<input type=\"hidden\" name=\"csrfToken\" value=\"<CSRFTOKEN>\"/>\n"
            "<input type=\"hidden\" name=\"x\" value=\"1\"/>\n</form></center>"},
    };
    // Collects all fragments, because the fault check at the end looks at them together as one
    // page.
    std::string page;
    for (const auto& example : cases) {
        // All cases share one carrier, which is why every control in the table has its own id.
        auto html = generatedHTML(example.markup, *carrier);
        EXPECT_EQ(html, example.html) << example.name;
        // The div keeps the fragments apart, so an unclosed tag in one cannot be closed by the
        // next.
        page += "<div>" + html + "</div>";
    }
    // An empty text means that no fault was found.
    EXPECT_EQ(htmlFaults(page), "");
    // Button 5 stands in an hbox without a box around it. The carrier has no form for it, and
    // textOfValue() writes that null as "(nil)".
    EXPECT_EQ(textOfValue(carrier->formNameForIdent(utf8Text("id_5").get())), "(nil)") << "written outside every form";
}

TEST_F(WebGenerators, WhiteListsAndFormsOfControls)
{
    // The white list holds the names used in the HTML, "id_3", and not the bare id "3" of the
    // markup.
    carrier->setEditWhiteListIdents(Array::withObjects({utf8Text("id_3")}).get());
    EXPECT_EQ(generatedHTML("<textField id=\"2\" width=\"180\"/>", *carrier),
        "<input type=\"text\" name=\"id_2\" value=\"#id_2#\" readonly=\"readonly\" disabled=\"disabled\" size=\"20\"/>")
        << "left out by the white list";
    // The listed field stays editable and differs from the one above only by the missing readonly
    // and disabled attributes.
    EXPECT_EQ(generatedHTML("<textField id=\"3\" width=\"180\"/>", *carrier), "<input type=\"text\" name=\"id_3\" value=\"#id_3#\" size=\"20\"/>");
    // An empty list is not the same as no list: with no list set, as in the table of cases, fields
    // stay editable unless their markup says otherwise; with an empty one no field qualifies.
    carrier->setEditWhiteListIdents(Array::array().get());
    EXPECT_NE(generatedHTML("<textField id=\"3\" width=\"180\"/>", *carrier).find("readonly"), std::string::npos) << "an empty white list: every field read-only";

    // The HTML is not needed here; the call is made for what it records in the carrier. The empty
    // white list is still in force, so the form is recorded for a read-only field as well.
    generatedHTML("<box title=\"Search\" id=\"30\"><hbox><textField id=\"31\"/><button title=\"Find\" id=\"32\" type=\"submit\"/></hbox></box>", *carrier);
    EXPECT_EQ(textOfValue(carrier->formNameForIdent(utf8Text("id_31").get())), "Search");
    // The button sits in an hbox inside the box, so the form name reaches nested controls, not
    // just direct children.
    EXPECT_EQ(textOfValue(carrier->formNameForIdent(utf8Text("id_32").get())), "Search");
    // Without an action, the box writes its content but no form, and its title is then not
    // recorded as a form name either.
    WOPage::setDefaultFormAction(nullptr);
    EXPECT_EQ(generatedHTML("<box title=\"Plain\" id=\"33\"><vbox><textField id=\"34\"/></vbox></box>", *carrier).find("<form"), std::string::npos)
        << "no action, no form";
    EXPECT_EQ(textOfValue(carrier->formNameForIdent(utf8Text("id_34").get())), "(nil)");
}

TEST_F(WebGenerators, ElementsTheWebCannotShowRaiseAndDeepMarkupIsRefused)
{
    // Written with try and catch instead of EXPECT_THROW, because the text of the exception is
    // compared too.
    try {
        generatedHTML("<tabView id=\"40\"><tabViewItem title=\"One\"/></tabView>", *carrier);
        // Reached only if nothing was raised; FAIL() then leaves the test at once.
        FAIL() << "no exception";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(exception.reason().utf8(), "htmlForTag:contents:attributes:markupCarrier:page: needs to be extended (27)!");
    }
    // A tag that is no known element raises the same kind of exception as a known one without a
    // web form; it is not skipped silently.
    EXPECT_THROW(generatedHTML("<marquee/>", *carrier), InternalInconsistencyException);
    std::string deep;
    // 70 levels lie above the permitted depth. The test does not fix the exact limit, only that 70
    // are refused and 2 are accepted.
    for (int level = 0; level < 70; ++level)
        deep += "<vbox>";
    deep += "<label>x</label>";
    // Every vbox is closed again, so the markup is well formed and its depth is the only reason
    // for the refusal.
    for (int level = 0; level < 70; ++level)
        deep += "</vbox>";
    EXPECT_THROW(generatedHTML(deep, *carrier), InvalidArgumentException);
    // Runs after the refusal on purpose: if the levels left by the exception were still counted,
    // even this shallow markup would be refused.
    EXPECT_EQ(generatedHTML("<vbox><vbox><label>x</label></vbox></vbox>", *carrier), "x") << "the depth counts down again after a refusal";
    // The result has three values: 1 for yes, 0 for no, and -1 when the text is neither or there
    // are no attributes. A caller that tests it like a bool would take -1 for yes. Upper and lower
    // case do not matter, and "N" alone is enough.
    EXPECT_EQ(WebbaraTagObject::boolValueForAttribute("a", Dictionary::withEntries({{utf8Text("a"), utf8Text("YeS")}}).get()), 1);
    EXPECT_EQ(WebbaraTagObject::boolValueForAttribute("a", Dictionary::withEntries({{utf8Text("a"), utf8Text("N")}}).get()), 0);
    EXPECT_EQ(WebbaraTagObject::boolValueForAttribute("a", Dictionary::withEntries({{utf8Text("a"), utf8Text("maybe")}}).get()), -1);
    EXPECT_EQ(WebbaraTagObject::boolValueForAttribute("a", nullptr), -1);
}

// A link is an attribute value: a quote in a record's href or page name ends no attribute.
TEST(WebsiteMenus, LinksAreEscapedAttributeValues)
{
    // The page's name becomes a file name in the link: its space is dropped and its quotes are
    // escaped, so Say "hi" gives Say&quot;hi&quot;.html.
    auto quoted = menu({{utf8Text("name"), utf8Text("Say \"hi\"")}});
    auto byPage = menu({{utf8Text("title"), utf8Text("Hi")}, {utf8Text("page"), quoted}});
    // The quote would end the href if it were written as it is, and the rest would become an
    // attribute of its own. The "&" has to be escaped as well.
    auto byHref = menu({{utf8Text("title"), utf8Text("Out")}, {utf8Text("href"), utf8Text("x.html?a=1&b=\" onmouseover=\"alert(1)")}});
    std::vector<std::string> texts;
    // The loop holds plain pointers; byPage and byHref keep the menus alive meanwhile.
    for (auto* entry : {byPage.get(), byHref.get()})
        texts.push_back(descriptionOf(WebbaraMenu::linesForMenu(entry)->elements().front().get())->utf8());
    EXPECT_EQ(texts, (std::vector<std::string> {"<li><a href=\"<CGIPREFIX>/<SESSIONIDENT>/Say&quot;hi&quot;.html\" >Hi</a>",
                         "<li><a href=\"x.html?a=1&amp;b=&quot; onmouseover=&quot;alert(1)\" >Out</a>"}));
    // Compares the effect besides the text: once the line is parsed, no onmouseover attribute may
    // appear. The closing tag is added because linesForMenu() returns it as a separate line.
    for (const auto& line : texts)
        EXPECT_EQ(browserText(line + "</li>").find("@onmouseover"), std::string::npos) << line;
}

TEST(WebsiteMenus, LinesOfAMenuWithPagesAndSubmenus)
{
    // This is the page record, not a menu entry: its name gives the file AboutUs.html, while the
    // visible text comes from the entry's title.
    auto aboutUs = menu({{utf8Text("name"), utf8Text("About Us")}});
    // An entry with "invisible" set produces no line at all, not even its closing tag.
    auto hidden = menu({{utf8Text("title"), utf8Text("Hidden")}, {utf8Text("invisible"), Number::numberWithInt(1)}});
    // Listed first below but with sortIndex 2, so it must come out after the shop, whose index is
    // 1.
    auto about = menu({{utf8Text("title"), utf8Text("About Us")}, {utf8Text("page"), aboutUs}, {utf8Text("sortIndex"), Number::numberWithInt(2)}});
    // The href is used in place of a page link, without prefix or session, and "external" adds the
    // target that opens a new window.
    auto shop = menu({{utf8Text("title"), utf8Text("Shop & more")}, {utf8Text("href"), utf8Text("https://shop.example/")},
        {utf8Text("external"), Number::numberWithInt(1)}, {utf8Text("sortIndex"), Number::numberWithInt(1)}});
    // The main menu serves only as the container: it has no title, and the result has no line for
    // it.
    auto main = menu({{utf8Text("submenus"), Array::withObjects({about, hidden, shop})}});
    auto lines = WebbaraMenu::linesForMenu(main.get());
    std::vector<std::string> texts;
    for (const auto& line : lines->elements())
        texts.push_back(descriptionOf(line.get())->utf8());
    // Each visible entry gives two lines, the opening one with the link and a separate closing
    // tag, so two entries make four.
    EXPECT_EQ(texts, (std::vector<std::string> {"<li><a href=\"https://shop.example/\" target=\"_blank\">Shop &amp; more</a>", "</li>",
                         "<li><a href=\"<CGIPREFIX>/<SESSIONIDENT>/AboutUs.html\" >About Us</a>", "</li>"}));

    // The main address is put together from base address and folder, joined by a slash. Taking the
    // folder away again must also remove the slash.
    WebbaraMenu::setBaseURL(utf8Text("https://site.example").get());
    WebbaraMenu::setSubDir(utf8Text("en").get());
    EXPECT_EQ(WebbaraMenu::mainURL()->utf8(), "https://site.example/en");
    WebbaraMenu::setSubDir(nullptr);
    EXPECT_EQ(WebbaraMenu::mainURL()->utf8(), "https://site.example");
    // These settings are static and outlive the test. The main address has a setter of its own, so
    // it is cleared in addition to the base address.
    WebbaraMenu::setBaseURL(nullptr);
    WebbaraMenu::setMainURL(nullptr);
}
