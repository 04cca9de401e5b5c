// Box elements, which lay out a form, and tab view elements, whose pages hold forms and boxes of
// the application's modules.

#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Controllers/UIController.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/tests/MarkupTestSupport.h"
#include "Platform/Core/Values/Number.h"

namespace {

// A form of the description whose box 9 the tests look at.
struct BoxInForm {
    // Keeps the form alive while a test uses the plain pointer beside it, so the two are handed
    // around together.
    Ref<UIForm> form;
    // Null when the form has no element 9 or when that element is no box.
    UIBoxElement* box;
};

// The text goes between the parentheses of the elements list, so it holds complete records
// separated by commas.
BoxInForm boxOfForm(const std::string& elements)
{
    auto form = UIForm::formWithPropertyList(*description(("{ elements = (" + elements + "); }").c_str()));
    return {form, as<UIBoxElement>(form->elementForIdentifier(9))};
}

// A rect reads x, y, width, height. The elements of a case have equal sizes, so their centres lie
// as far apart as their corners. The last case moves 10 away and 10 back in both directions, a tie
// that goes to vbox, while a single element leaves nothing to compare and gets hbox.
TEST(BoxElement, TitledBoxesLayTheirContentOutByThePositionsOfTheirElements)
{
    struct Case {
        const char* situation;
        const char* rects;
        const char* inner;
    } cases[] = {
        {"side by side: centres 100 apart horizontally, 5 vertically", "\"0,0,50,20\", \"100,5,50,20\"", "hbox"},
        {"stacked", "\"0,0,50,20\", \"5,100,50,20\"", "vbox"},
        {"one element", "\"0,100,50,20\"", "hbox"},
        {"equal sums", "\"0,0,50,20\", \"10,10,50,20\", \"0,0,50,20\"", "vbox"},
    };
    for (const auto& [situation, rects, inner] : cases) {
        SCOPED_TRACE(situation);
        std::string elements;
        std::string identifiers;
        // The rects are parsed as a property-list array, so each quoted rect is one entry and the
        // commas inside it do not split it.
        auto rectList = as<Array>(PropertyList::propertyListFromString(*String::withUTF8(std::string("(") + rects + ")")));
        for (size_t index = 0; index < rectList->count(); ++index) {
            auto rect = textOfValue(rectList->objectAtIndex(index));
            // The elements are numbered from 1, so a case must stay below nine rects or it would
            // collide with the box's identifier 9. The trailing comma is wanted, as the box record
            // follows.
            elements += "{ identifier = " + std::to_string(index + 1) + "; kind = Space; rect = \"" + rect + "\"; }, ";
            identifiers += (index ? ", " : "") + std::to_string(index + 1);
        }
        auto [form, box] = boxOfForm(elements + "{ identifier = 9; kind = Box; boxType = 0; elements = (" + identifiers + "); }");
        // Stops the test here if the box is missing, since the lines below use the pointer.
        ASSERT_TRUE(box);
        std::string spaces;
        for (size_t index = 0; index < rectList->count(); ++index)
            spaces += "<space/>\n\n";
        // The record names neither title nor border, so the expected text also pins the defaults:
        // the title Box and a written hasBorder of 0.
        EXPECT_EQ(textOfValue(box->markup().get()),
            std::string("<box title=\"Box\" id=\"9\" hasBorder=\"0\">\n<") + inner + ">\n" + spaces + "</" + inner + ">\n</box>\n");
    }
}

TEST(BoxElement, TitledBoxesTranslateTheirTitleAndEscapeTheirTexts)
{
    // Must stay in place for the whole test, because titles are translated when the markup is made
    // and not when they are set.
    TranslationScope translations("{ Box = Rahmen; Address = Anschrift; }");
    auto [form, box] = boxOfForm(R"({ identifier = 9; kind = Box; formAction = "send.cgi?a=1"; formContent = "say \"hi\""; instanceOf = FormBox; })");
    EXPECT_EQ(textOfValue(box->markup().get()),
        "<box title=\"Rahmen\" formAction=\"send.cgi?a=1\" id=\"9\" hasBorder=\"0\" instanceOf=\"FormBox\" formContent=\"say &quot;hi&quot;\">\n"
        "<hbox>\n</hbox>\n</box>\n");
    // The markup shows a title although none was given; storing that default would turn it into a
    // title of the box's own.
    EXPECT_FALSE(box->propertyList()->objectForKey("title")) << "the default title is not stored";
    box->setTitle("Address"_s.get());
    box->setHasBorder(true);
    // With a border the attribute disappears altogether, so just the missing border is ever
    // written here. Dropping the tags removes the inner hbox, and the new title goes through the
    // translation like the default one.
    EXPECT_EQ(textOfValue(box->markupWithTag(false).get()),
        "<box title=\"Anschrift\" formAction=\"send.cgi?a=1\" id=\"9\" instanceOf=\"FormBox\" formContent=\"say &quot;hi&quot;\">\n</box>\n")
        << "without tags a titled box still writes its box";
    box->setBoxType(UIBoxElement::row);
    EXPECT_FALSE(box->title()) << "only a titled box has a title";
}

TEST(BoxElement, EachBoxTypeWritesItsTags)
{
    // Shared by all cases. The third number of a rect comes back as the width of the field, 100
    // for the first and 80 for the second.
    const std::string values = R"({ identifier = 1; kind = Value; rect = "0,0,100,22"; label = "Name:"; },
                                  { identifier = 2; kind = Value; rect = "0,0,80,22"; },
                                  { identifier = 3; kind = Space; })";
    // The label is written on the same line directly before its field; the second field has no
    // label and starts a line of its own.
    const std::string fields = "<label>Name:</label><textField halign=\"expand\" id=\"1\" width=\"100\"/>\n<textField halign=\"expand\" id=\"2\" width=\"80\"/>\n";
    // A grid's rows are boxes of their own: the row 8 holds the two fields.
    const std::string row = ", { identifier = 8; kind = Box; boxType = 1; proportional = 1; elements = (1, 2); }";
    struct Case {
        const char* box;
        bool withTag;
        std::string markup;
        // Adds the row 8 for the grid case alone. The other cases put the fields 1 and 2 straight
        // into box 9, and an element has a single foundation.
        bool holdsRow = false;
    } cases[] = {
        {"boxType = 1; proportional = 1; elements = (1, 2);", true, "<hbox proportional=\"YES\">\n" + fields + "</hbox>\n"},
        {"boxType = 2; elements = (1, 2);", true, "<vbox>\n" + fields + "</vbox>\n"},
        {"boxType = 2; proportional = 1; elements = (1, 2);", false, fields},
        {"boxType = 3; elements = (8, 3);", true,
            "<grid>\n<gridrow proportional=\"YES\">" + fields + "</gridrow>\n<gridrow><space/>\n</gridrow>\n</grid>\n", true},
        {"boxType = 4; elements = (3);", true, "<splitView orientation=\"HORIZONTAL\">\n<space/>\n\n</splitView>\n"},
        {"boxType = 5; elements = (3);", false, "<space/>\n\n"},
        {"boxType = 6; elements = (3);", true, "(nil)"},
    };
    // In the grid case the row 8 becomes a gridrow and keeps its proportional flag, while the
    // space, which is no row, is wrapped in a gridrow of its own. Without tags a column writes its
    // contents alone, and its proportional flag has nowhere to show.
    for (const auto& [record, withTag, markup, holdsRow] : cases) {
        SCOPED_TRACE(record);
        auto [form, box] = boxOfForm(values + (holdsRow ? row : std::string()) + ", { identifier = 9; kind = Box; " + record + " }");
        ASSERT_TRUE(box);
        EXPECT_EQ(textOfValue(box->markupWithTag(withTag).get()), markup);
    }
}

TEST(BoxElement, RecordsHoldNumbersAndTheIdentifiersOfTheElements)
{
    // Has to exist before the form is read, since the missing element is reported during reading.
    LogCapture log;
    // The list names 2, the unknown 5, and 1 as text. The unknown one is dropped, the text counts
    // as a number, and the order of the rest is kept.
    auto [form, box] = boxOfForm(R"({ identifier = 1; kind = Value; label = Name; }, { identifier = 2; kind = PopUp; },
        { identifier = 9; kind = Box; boxType = "1"; hasBorder = "1"; resizable = 1; proportional = 0; elements = (2, 5, "1"); })");
    EXPECT_TRUE(log.contains("Element for identifier 5 could not be created!"));
    ASSERT_EQ(box->numberOfElements(), 2u);
    EXPECT_EQ(box->elements()[0]->foundation(), box);
    EXPECT_EQ(box->numberOfTagColumns(), 3) << "a row takes the grid columns of its elements";
    auto record = box->propertyList();
    // The record shows what is normalised on writing: proportional = 0 is left out, the missing
    // rect is written as zeros, and the elements are the two that were found.
    EXPECT_EQ(textOfValue(record.get()),
        textOfValue(description("{ identifier = 9; kind = Box; rect = \"0.000000,0.000000,0.000000,0.000000\"; boxType = 1; hasBorder = 1; "
                                "resizable = 1; elements = (2, 1); }")
                        .get()));
    // The comparison above works on text, where a number 1 and a text 1 look alike, so the kind of
    // the values is checked separately.
    for (const char* key : {"boxType", "hasBorder", "resizable"})
        EXPECT_TRUE(as<Number>(record->objectForKey(key))) << key << " is stored as a number";
    EXPECT_TRUE(as<Number>(as<Array>(record->objectForKey("elements"))->objectAtIndex(0)));

    // A copy of the list, taken before the box is emptied, so that each former element can still
    // be asked for its foundation.
    auto elements = box->elements();
    box->removeElements(box->elements());
    EXPECT_EQ(box->numberOfElements(), 0u);
    EXPECT_EQ(box->numberOfTagColumns(), 0) << "an empty row";
    for (const auto& element : elements)
        EXPECT_FALSE(element->foundation());
    box->setBoxType(UIBoxElement::column);
    // A column takes one grid column even when it is empty, unlike the empty row above.
    EXPECT_EQ(box->numberOfTagColumns(), 1);
}

// A form with one tab view (identifier 1) of the pages, in a column box.
Ref<UIForm> formWithTabView(const std::string& pages, const std::string& connections = "")
{
    // The display groups 3 and 4 are there as targets for the anchors that a test passes in as
    // connections. Identifiers 1 to 4 are therefore taken in this form.
    return UIForm::formWithPropertyList(*description(("{ displayGroups = ({ identifier = 3; }, { identifier = 4; }); elements = ("
                                                      "{ identifier = 1; kind = TabView; pages = ("
                                                      + pages + "); }, { identifier = 2; kind = Box; boxType = 2; elements = (1); }); connections = ("
                                                      + connections + "); }")
                                                         .c_str()));
}

// A page form of one info element with the text, in a column box, with or without controller.
std::string pageForm(const char* text, bool withController = false)
{
    // The text is used unquoted and also as part of the form's identifier, so it has to be a
    // single plain word. The identifiers 1 and 2 repeat those of the outer form on purpose of
    // nesting: each form counts for itself.
    return std::string("{ identifier = F-") + text + "; elements = ({ identifier = 1; kind = Info; text = " + text
        + "; }, { identifier = 2; kind = Box; boxType = 2; elements = (1); }); "
        + (withController ? "controllers = ({ identifier = 5; className = PageController; }); " : "") + "}";
}

// Dereferences without a check, so the form must have been read and its element 1 must be a tab
// view.
UITabViewElement& tabViewOf(UIForm& form) { return *as<UITabViewElement>(form.elementForIdentifier(1)); }

TEST(TabViewElement, ASingleUnlabelledPageIsNoTabViewAndLabelledPagesAreNumbered)
{
    // With one page and no label, the page's contents stand alone, without tabView or tabViewItem
    // around them.
    auto single = formWithTabView("{ uiform = " + pageForm("Alone") + "; }");
    EXPECT_EQ(textOfValue(tabViewOf(*single).markup().get()), "<vbox>\n<label id=\"1\">Alone</label>\n</vbox>\n");

    auto labelled = formWithTabView("{ label = One; uiform = " + pageForm("First", true) + "; }, { label = Two; uiform = " + pageForm("Second") + "; }");
    // The item identifiers are the page indexes, and controllerId appears just for the page whose
    // form has a controller. Both labels keep the id 1, as the tab view is asked directly and no
    // prefixes were given out before.
    EXPECT_EQ(textOfValue(tabViewOf(*labelled).markup().get()),
        "<tabView halign=\"expand\" valign=\"expand\" id=\"1\">\n"
        "<tabViewItem title=\"One\" identifier=\"0\" controllerId=\"5\">\n<vbox>\n<label id=\"1\">First</label>\n</vbox>\n</tabViewItem>\n"
        "<tabViewItem title=\"Two\" identifier=\"1\">\n<vbox>\n<label id=\"1\">Second</label>\n</vbox>\n</tabViewItem>\n</tabView>\n");
    EXPECT_TRUE(labelled->hasControllers()) << "a page's controller counts for the form";
}

TEST(TabViewElement, MovingAPageExchangesTheTargetsOfTheAnchorsOfBothPlaces)
{
    auto form = formWithTabView("{ label = One; }, { label = Two; }", "{ kind = TabView; owner = 1; target = 3; aspect = anchor1; },"
                                                                      "{ kind = TabView; owner = 1; target = 4; aspect = anchor2; }");
    auto& tabView = tabViewOf(*form);
    // Follows the anchor of each page to its target without a check, so it works only while both
    // pages have an anchor with a target. The last step of the test therefore looks at the
    // connection itself.
    auto targets = [&] {
        std::vector<int32_t> identifiers;
        for (int page = 0; page < 2; ++page)
            identifiers.push_back(tabView.anchorConnectionForPageAtIndex(page)->target()->identifierValue());
        return identifiers;
    };
    // The pages are 0 and 1, so 2 is one past the end.
    tabView.movePageAtIndex(0, 2);
    EXPECT_EQ(textOfValue(tabView.labelForPageAtIndex(0)), "One") << "an index that names no page changes nothing";
    EXPECT_EQ(targets(), (std::vector<int32_t> {3, 4}));
    // Starts after the move that does nothing, so the message found below comes from the real one.
    LogCapture log;
    tabView.movePageAtIndex(0, 1);
    EXPECT_EQ(textOfValue(tabView.labelForPageAtIndex(0)), "Two");
    // Each target travels with its page: the page One had group 3 at index 0 and still has it at
    // index 1.
    EXPECT_EQ(targets(), (std::vector<int32_t> {4, 3}));
    EXPECT_TRUE(log.containsText("fromConnection"));

    // Page 1 loses its anchor to group 3 while page 0 keeps the one to group 4. After the exchange
    // page 0 still has a connection, but with no target.
    tabView.removeConnection(tabView.anchorConnectionForPageAtIndex(1));
    tabView.movePageAtIndex(1, 0);
    EXPECT_FALSE(tabView.anchorConnectionForPageAtIndex(0)->target()) << "a missing anchor counts as one without target";
}

TEST(TabViewElement, PagesHoldFormsAndBoxFormsAndWriteTheirRecords)
{
    // The three pages cover a page without any form, one with a stored box record, and one whose
    // box entry is text instead of a record.
    auto form = formWithTabView(R"({ label = Empty; }, { boxidentifier = B-1; uibox = { identifier = B-1; elements = ({ identifier = 1; kind = Space; },
        { identifier = 2; kind = Box; boxType = 1; elements = (1); }); controllers = ({ identifier = 3; className = BoxController; }); }; },
        { label = Odd; uibox = "no record"; })");
    auto& tabView = tabViewOf(*form);
    ASSERT_TRUE(tabView.uiformForPageAtIndex(0)) << "a page without form gets an empty one";
    EXPECT_EQ(tabView.uiformForPageAtIndex(0)->numberOfElements(), 0u);
    ASSERT_TRUE(tabView.uiboxForPageAtIndex(1)) << "a stored box record is read as a form";
    // For a page with a box, the form that is shown and prepared is the box's form.
    EXPECT_EQ(tabView.formForPageAtIndex(1), tabView.uiboxForPageAtIndex(1));
    EXPECT_FALSE(tabView.uiboxForPageAtIndex(2)) << "a box entry that is no record is dropped";
    EXPECT_EQ(textOfValue(tabView.markup().get()),
        "<tabView halign=\"expand\" valign=\"expand\" id=\"1\">\n</tabView>\n") << "pages without master box are left out";

    // The module of B-1 is registered before the form gets its prefix, because setModulePrefix
    // hands the prefix down to the pages. The class name then starts with CRM where the outer form
    // has Base.
    UIAuthenticator::sharedAuthenticator().setModulePrefixForBoxWithIdentifier("CRM"_s.get(), "B-1"_s.get());
    form->setModulePrefix("Base"_s.get());
    EXPECT_EQ(textOfValue(tabView.uiboxForPageAtIndex(1)->controller()->controllerClassName().get()), "CRM_BoxController")
        << "a box form takes its box's module";

    auto record = tabView.propertyList();
    auto* pages = as<Array>(record->objectForKey("pages"));
    auto* first = as<Dictionary>(pages->objectAtIndex(0));
    // The first page was given no form, yet its record now has one: the empty form made on reading
    // is written like any other.
    EXPECT_TRUE(as<Dictionary>(first->objectForKey("uiform"))) << "the empty form is written as a record";
    EXPECT_TRUE(as<Dictionary>(as<Dictionary>(pages->objectAtIndex(1))->objectForKey("uibox")));
}

TEST(TabViewElement, BoxesOfTheModuleWithTheHighestIdentityAreResolvedOnce)
{
    // Three boxes share the name Address, so a page naming B-3 stands for whichever has the
    // highest txmoduleId. The numbers 3, 7 and 12 also tell numeric order from text order, in
    // which 7 would come last.
    auto boxes = description(R"({
        "B-3" = { identifier = "B-3"; name = Address; txmoduleId = 3; };
        "B-7" = { identifier = "B-7"; name = Address; txmoduleId = 7; };
        "B-12" = { identifier = "B-12"; name = Address; txmoduleId = 12; kind = Gauge; elements = ({ kind = Gauge; }); };
        "B-LOOP" = { identifier = "B-LOOP"; name = Loop; elements = ({ identifier = 1; kind = TabView; pages = ({ boxidentifier = "B-LOOP"; }); }); };
        "B-NAMELESS" = { identifier = "B-NAMELESS"; };
    })");
    auto form = formWithTabView(R"({ label = A; boxidentifier = "B-3"; }, { label = L; boxidentifier = "B-LOOP"; },
        { label = N; boxidentifier = "B-NAMELESS"; }, { label = M; boxidentifier = "B-MISSING"; })");
    auto& tabView = tabViewOf(*form);
    LogCapture log;
    // The best candidate is B-12, and since it cannot be read the page stays without a box; there
    // is no falling back to B-7 or to the B-3 it names.
    tabView.extractBoxInfo(boxes.get());
    EXPECT_TRUE(log.containsText("The box B-3 cannot be read")) << "B-12, the highest module, cannot be read: the page keeps no box";
    EXPECT_FALSE(tabView.uiboxForPageAtIndex(0));
    // Without its name B-12 is no longer a candidate for Address, so the next call chooses 7 over
    // 3. The cast needs the parsed record to be mutable.
    as<MutableDictionary>(as<Dictionary>(boxes->objectForKey("B-12")))->removeObjectForKey(*"name"_s);
    // A page that got no box the first time is tried again.
    tabView.extractBoxInfo(boxes.get());
    ASSERT_TRUE(tabView.uiboxForPageAtIndex(0));
    EXPECT_EQ(textOfValue(tabView.uiboxForPageAtIndex(0)->identifier()), "B-7") << "the highest module of the name";

    auto* loop = tabView.uiboxForPageAtIndex(1);
    ASSERT_TRUE(loop);
    // The loop is cut one level down: the outer page gets the box B-LOOP, while the tab view
    // inside it keeps its page without one.
    auto* inner = as<UITabViewElement>(loop->elementForIdentifier(1));
    EXPECT_FALSE(inner->uiboxForPageAtIndex(0)) << "a box that shows itself is not resolved again";
    EXPECT_TRUE(log.containsText("The box B-LOOP shows itself"));
    EXPECT_EQ(textOfValue(tabView.uiboxForPageAtIndex(2)->identifier()), "B-NAMELESS") << "a box without name stands for itself";
    EXPECT_FALSE(tabView.uiboxForPageAtIndex(3)) << "a box the dictionary does not hold";
}

TEST(TabViewElement, BoxesTheUserMayNotSeeShowNothing)
{
    // The percent sign stands for the name of the box and is filled in by boxNamed, in the
    // identifier as well as in the text shown.
    const std::string box = R"({ identifier = "B-%"; elements = ({ identifier = 1; kind = Info; text = "Box %"; },
        { identifier = 2; kind = Box; boxType = 2; elements = (1); }); })";
    auto boxNamed = [&](const char* name) {
        std::string text = box;
        // Each round searches from the start again, so a name must not contain a percent sign
        // itself or the loop would never end.
        for (size_t found; (found = text.find('%')) != std::string::npos;)
            text.replace(found, 1, name);
        return text;
    };
    auto form = formWithTabView("{ label = Hidden; uibox = " + boxNamed("H") + "; }, { label = Shown; uibox = " + boxNamed("S") + "; }, { uibox = "
        + boxNamed("T") + "; }");
    // Names the box the user may see and has to outlive the markup calls, as access is asked for
    // when the markup is made. It also holds for the single and merged forms below.
    BoxAccessScope access {"B-S"};
    // The boxes H and T are both hidden. The remaining page is still numbered 1, its place among
    // all pages, and not 0.
    EXPECT_EQ(textOfValue(tabViewOf(*form).markup().get()),
        "<tabView halign=\"expand\" valign=\"expand\" id=\"1\">\n"
        "<tabViewItem title=\"Shown\" identifier=\"1\">\n<vbox>\n<label id=\"1\">Box S</label>\n</vbox>\n</tabViewItem>\n</tabView>\n")
        << "a hidden page is left out and the next keeps its index";

    // This page has a form as well as a box, so there is something to show when the box is hidden.
    auto single = formWithTabView("{ uiform = " + pageForm("Own") + "; uibox = " + boxNamed("H") + "; }");
    EXPECT_EQ(textOfValue(tabViewOf(*single).markup().get()), "<vbox>\n<label id=\"1\">Own</label>\n</vbox>\n")
        << "a single unlabelled page whose box is hidden shows its own form";

    // The second page has no label and its box consists of a tab view, whose tabs can join those
    // of the outer one. The first page is visible in either case, so the inner item alone tells
    // whether they did.
    auto merged = formWithTabView(R"({ label = Before; uiform = )" + pageForm("Before") + R"(; }, { uibox = { identifier = B-TABS; elements = (
        { identifier = 1; kind = TabView; pages = ({ label = Inner; uiform = )" + pageForm("Inner") + R"(; }); },
        { identifier = 2; kind = Box; boxType = 2; elements = (1); }); }; })");
    // Searching for the opening tag of the item is enough here, as the markup around it does not
    // matter to this test.
    auto innerItem = std::string("<tabViewItem title=\"Inner\" identifier=\"0\">");
    EXPECT_EQ(textOfValue(tabViewOf(*merged).markup().get()).find(innerItem), std::string::npos)
        << "an unlabelled page whose box the user may not see merges no tabs";
    BoxAccessScope tabsVisible {"B-TABS"};
    // The same form object now gives a different markup, so access is not settled when the form is
    // read.
    EXPECT_NE(textOfValue(tabViewOf(*merged).markup().get()).find(innerItem), std::string::npos);
}

} // namespace
