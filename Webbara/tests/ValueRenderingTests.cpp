// Values as they stand in a page: formats, check marks, escaping of every text value, the
// allow-list of attributes marked as HTML, and the carrier's display groups and targets.

#include "Baserik/Dates/SRSortOrdering.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/TimeZone.h"
#include "Webbara/HTML/WebbaraTagDisplayGroup.h"
#include "Webbara/HTML/WebbaraValueHTML.h"
#include "Webbara/tests/WebbaraTestSupport.h"

namespace {

// A carrier with neither editing context nor page is enough here, as rendering a value depends on
// the attributes stored for its ident.
Ref<SRMarkupCarrier> carrierWithControl(const char* ident, std::initializer_list<Dictionary::Entry> attributes)
{
    auto carrier = SRMarkupCarrier::carrierWithEditingContext(nullptr, nullptr);
    carrier->setAttributesForIdent(Dictionary::withEntries(attributes).get(), *utf8Text(ident));
    return carrier;
}

// The ident is fixed to "id_1", so attributes take effect only if the carrier was given them under
// that same ident.
std::string rendered(SRMarkupCarrier& carrier, Object* value, bool replaceLineFeeds = false, bool allowsHTML = false)
{
    return carrier.htmlRepresentationForValue(value, utf8Text("id_1").get(), replaceLineFeeds, allowsHTML)->utf8();
}

} // namespace

TEST(WebValueRendering, FormatsCheckMarksAndEscapedTexts)
{
    // With cellKind "2" the value is shown as a check mark or not at all: the number 0 and null
    // give an empty text, the number 1 and a text give the mark.
    auto checkColumn = carrierWithControl("id_1", {{utf8Text("cellKind"), utf8Text("2")}});
    EXPECT_EQ(rendered(*checkColumn, Number::numberWithInt(0).get()), "");
    EXPECT_EQ(rendered(*checkColumn, Number::numberWithInt(1).get()), "&#10003;");
    EXPECT_EQ(rendered(*checkColumn, utf8Text("yes").get()), "&#10003;") << "any value that is no number";
    EXPECT_EQ(rendered(*checkColumn, nullptr), "");

    auto dated = carrierWithControl("id_1", {{utf8Text("dateFormat"), utf8Text("%d.%m.%Y")}});
    // Built in the default time zone so that the day does not shift when the date is written out
    // in local time.
    auto christmas = Date::dateWithYear(2024, 12, 24, 10, 30, 0, TimeZone::defaultTimeZone().get());
    EXPECT_EQ(rendered(*dated, christmas.get()), "24.12.2024");
    // A text under a date format is neither parsed nor dropped; it is rendered like any other
    // text.
    EXPECT_EQ(rendered(*dated, utf8Text("not a date").get()), "not a date") << "a format only for its kind of value";

    // No attributes at all, so the cases show the plain treatment of text. "#" is escaped too,
    // because "#id_7#" and the like are placeholders that a later step replaces. Line feeds become
    // tags only on request.
    auto plain = carrierWithControl("id_1", {});
    struct Case {
        const char* value;
        bool replaceLineFeeds;
        const char* html;
    } cases[] = {
        {"a < b & c", false, "a &lt; b &amp; c"},
        {"<b>bold</b>", false, "&lt;b&gt;bold&lt;/b&gt;"}, // looks like HTML, and is escaped all the same
        {"Müller", false, "M&uuml;ller"},
        {"x#y", false, "x&#35;y"},
        {"a\nb", true, "a<br/>b"},
        {"a\nb", false, "a\nb"},
    };
    for (const auto& example : cases)
        EXPECT_EQ(rendered(*plain, utf8Text(example.value).get(), example.replaceLineFeeds), example.html) << example.value;
    EXPECT_EQ(rendered(*plain, nullptr), "");
    // A default stream output with six significant digits would turn this number into 1.23457e+07.
    EXPECT_EQ(rendered(*plain, Number::numberWithDouble(12345678.91).get()), "12345678.91") << "numbers keep their digits";
}

TEST(WebValueRendering, HostileValuesReadBackAsTheirOwnTextInTextAndInAttributes)
{
    auto carrier = carrierWithControl("id_1", {});
    // The values try to open a tag, to leave a double-quoted or single-quoted attribute and to
    // pass for a placeholder. "&lt;b&gt; &amp;" is text that already looks escaped: it must be
    // escaped once more, or it would read back as "<b> &".
    const std::vector<std::string> hostile {"<script>alert(1)</script>", "\"><img src=x onerror=alert(1)>", "#id_passwordField#", "<CGIPREFIX>",
        "' onmouseover='alert(1)", "&lt;b&gt; &amp;", "##id_7##"};
    std::vector<std::string> fragments;
    std::string page = "<form>";
    for (const auto& value : hostile) {
        auto html = rendered(*carrier, utf8Text(value).get());
        EXPECT_EQ(html.find('<'), std::string::npos) << html;
        EXPECT_EQ(html.find("#id_"), std::string::npos) << "no placeholder for a later step: " << html;
        // Each value yields two fragments, first as text and then as an attribute. The checks
        // below rely on that order: value n is found at 2n and 2n + 1.
        fragments.push_back("<p>" + html + "</p>");
        fragments.push_back("<input value=\"" + html + "\">");
        // All values also go into one common page, so that a value which spoils the markup after
        // it shows up in the check at the end.
        page += "<input value=\"" + html + "\">" + html;
    }
    auto texts = browserTexts(fragments);
    // Has to stop the test, because the loop below indexes texts without checking its size.
    ASSERT_EQ(texts.size(), 2 * hostile.size());
    for (size_t index = 0; index < hostile.size(); ++index) {
        EXPECT_EQ(texts[2 * index], hostile[index]) << "as text";
        EXPECT_EQ(texts[2 * index + 1], "\n@value=" + hostile[index] + "\n") << "inside an attribute";
    }
    EXPECT_EQ(htmlFaults(page + "</form>"), "");
}

TEST(WebValueRendering, AttributesMarkedAsHTMLKeepTheAllowedTagsOnly)
{
    auto carrier = carrierWithControl("id_1", {});
    // Scripts and styles go together with their content, other tags lose the attributes not
    // allowed. Addresses with javascript: or data: are dropped even after a leading space, while
    // https and relative ones stay. The markup is also balanced: an open <p> or <tr> is closed and
    // a stray </b> removed. A "<" that opens no tag becomes text, and "#" is escaped here as well.
    struct Case {
        const char* value;
        const char* html;
    } cases[] = {
        {"<b>bold</b> and <i>it</i>", "<b>bold</b> and <i>it</i>"},
        {"<b>x</b><script>alert(1)</script>y", "<b>x</b>y"},
        {"<span onclick=\"steal()\" class=\"c\">s</span>", "<span>s</span>"},
        {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\" javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"https://example.org/a?b=1&c=2\">x</a>", "<a href=\"https://example.org/a?b=1&amp;c=2\">x</a>"},
        {"<a href=\"/shop/item\">x</a>", "<a href=\"/shop/item\">x</a>"},
        {"<img src=\"data:text/html,x\" onerror=\"x()\">", "<img>"},
        {"<img src=\"logo.png\" onerror=\"x()\">", "<img src=\"logo.png\">"},
        {"<style>p{}</style><p>para", "<p>para</p>"},
        {"<table><tr><td>cell</td></table></b>", "<table><tr><td>cell</td></tr></table>"},
        {"<!-- note --><br>&auml;#", "<br>&auml;&#35;"},
        {"a < b", "a &lt; b"},
    };
    std::string page;
    for (const auto& example : cases) {
        auto html = rendered(*carrier, utf8Text(example.value).get(), false, true);
        EXPECT_EQ(html, example.html) << example.value;
        // The results are put side by side in one page, where a tag left open by one of them would
        // disturb the next.
        page += "<div>" + html + "</div>";
    }
    EXPECT_EQ(htmlFaults(page), "");

    // This changes how the carrier treats "id_1" from now on, so it has to follow the cases above.
    // Within an attribute no tags can stand, and the mark therefore outweighs the permission for
    // HTML.
    carrier->markPlaceholderInAttribute(*utf8Text("id_1"));
    EXPECT_EQ(rendered(*carrier, utf8Text("<b>x</b>").get(), false, true), "&lt;b&gt;x&lt;/b&gt;") << "inside a text field's value: text";
}

TEST(WebValueRendering, SortOrderingsFromText)
{
    // The text is cut at the commas: the space before "date" does not become part of the key, and
    // "YES" and "yes" both mean ascending. "code" has no direction and yields no ordering, which
    // leaves three of four parts.
    auto orderings = WebbaraTagDisplayGroup::sortOrderingsFromString(utf8Text("name:YES, date:no,code,stock:yes").get());
    ASSERT_EQ(orderings->count(), 3u) << "a part without \":\" is skipped";
    std::vector<std::string> described;
    for (const auto& element : orderings->elements()) {
        auto* ordering = as<SRSortOrdering>(element.get());
        described.push_back(ordering->key()->utf8() + (ordering->ascending() ? "+" : "-"));
    }
    EXPECT_EQ(described, (std::vector<std::string> {"name+", "date-", "stock+"}));
    // No text gives null, not an empty array, so callers have to tell the two apart.
    EXPECT_FALSE(WebbaraTagDisplayGroup::sortOrderingsFromString(nullptr));
}

class WebCarrierTest : public WebPageTest {};

TEST_F(WebCarrierTest, DisplayGroupsControllersAndTargets)
{
    auto page = make<WOPage>();
    auto carrier = SRMarkupCarrier::carrierWithEditingContext(context.get(), page.get());
    // The dictionary it returns is a temporary that lives until the end of the full expression,
    // long enough for the call it is passed to.
    auto attributes = [](std::initializer_list<Dictionary::Entry> entries) { return Dictionary::withEntries(entries); };
    // The comparison is exact: "no" in lower case leaves fetching on, and the upper-case "NO" of
    // the next group switches it off.
    auto* articles = carrier->createDisplayGroupForTagAttributes(
        *attributes({{text("id"), text("7")}, {text("entityName"), text("Test_Article")}, {text("fetchOnLoad"), text("no")}}));
    ASSERT_TRUE(articles);
    EXPECT_TRUE(articles->fetchOnLoad()) << "only \"NO\" switches it off";
    auto* quiet = carrier->createDisplayGroupForTagAttributes(
        *attributes({{text("id"), text("8")}, {text("entityName"), text("Test_Article")}, {text("fetchOnLoad"), text("NO")}}));
    ASSERT_TRUE(quiet);
    EXPECT_FALSE(quiet->fetchOnLoad());
    {
        // The capture is confined to this block, so it covers just the one call that is expected
        // to log.
        LogCapture log;
        EXPECT_FALSE(carrier->createDisplayGroupForTagAttributes(*attributes({{text("entityName"), text("Test_Article")}})));
        EXPECT_TRUE(log.containsText("does not contain an entry for key id"));
    }
    // A detail group needs its parent to exist already, so groups have to be created from the
    // outside in. The failed attempt does not use up the id: the next call creates group 9 under
    // the existing parent 7.
    EXPECT_FALSE(carrier->createDisplayGroupForTagAttributes(
        *attributes({{text("id"), text("9")}, {text("parent"), text("99")}, {text("detailKey"), text("lines")}})))
        << "the parent does not exist yet";
    EXPECT_TRUE(carrier->createDisplayGroupForTagAttributes(
        *attributes({{text("id"), text("9")}, {text("parent"), text("7")}, {text("detailKey"), text("lines")}})));

    // A group is found under its bare id and under the form with "id_" in front, and both lead to
    // the same object.
    EXPECT_EQ(carrier->displayGroupForIdent(text("id_7").get()), articles);
    EXPECT_EQ(carrier->displayGroupForIdent(text("7").get()), articles);
    // As long as no controller has that name, NSOwner stands for the page. This has to be checked
    // before the next line creates one.
    EXPECT_EQ(carrier->targetForIdent(text("NSOwner").get()), page.get());
    carrier->createControllerForTagAttributes(*attributes({{text("id"), text("NSOwner")}, {text("instanceOf"), text("Tests_MutableArray")}}));
    EXPECT_TRUE(as<MutableArray>(carrier->targetForIdent(text("NSOwner").get()))) << "a controller under NSOwner comes first; class after the module's \"_\"";
    // An unknown class name leaves nothing behind under its id, and the lookups below answer null
    // for an ident that has no entry.
    carrier->createControllerForTagAttributes(*attributes({{text("id"), text("5")}, {text("instanceOf"), text("NoSuchClass")}}));
    EXPECT_FALSE(carrier->controllerForIdent(text("5").get()));
    EXPECT_FALSE(carrier->attributesForIdent(text("id_5").get()));
    EXPECT_FALSE(carrier->switchForIdent(text("id_5").get()));
    EXPECT_FALSE(carrier->popUpForIdent(text("id_5").get()));
}
