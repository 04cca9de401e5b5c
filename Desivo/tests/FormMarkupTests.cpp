// Whole forms rendered as markup: golden markup of fixture forms, read back by an independent XML
// parser, hostile texts that must come back unchanged, and the connectors of the element kinds
// whose connections the form splits.

#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Controllers/UIFilesOwner.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIChoiceElements.h"
#include "Desivo/Elements/UIInfoElement.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Elements/UITextViewElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Desivo/tests/MarkupTestSupport.h"

#include <functional>

namespace {

// The box dictionary of the tab view fixture, the boxes the user may see, and the modules.
void resolveBoxesOfCustomerForm(UIForm& form)
{
    // This goes to the shared authenticator, whereas the two calls after it act on the form that
    // was passed in. The prefix therefore belongs to the box identifier and not to this one form.
    UIAuthenticator::sharedAuthenticator().setModulePrefixForBoxWithIdentifier("CRM"_s.get(), "B-ADDRESS-7"_s.get());
    form.extractBoxInfo(fixtureDescription("markup/TabViewBoxes.plist").get());
    form.setModulePrefix("Base"_s.get());
}

// Wires one connection by hand, in place of a form description. A null outlet leaves the
// connection's outlet unset, while an empty string is stored as an empty outlet; the argument test
// below relies on that difference. The kind of connector is decided by the connection object the
// caller makes, and the aspect says which property of the owner it serves.
Ref<UIConnection> connect(UIComponent& owner, Ref<UIConnection> connection, UIControl* target, const char* aspect, const char* outlet)
{
    connection->setTarget(target);
    connection->setAspect(String::withUTF8(aspect).get());
    if (outlet)
        connection->setOutlet(String::withUTF8(outlet).get());
    owner.addConnection(connection.get());
    return connection;
}

// The connectors section of a form's markup, one entry per line.
std::vector<std::string> connectorLines(UIForm& form)
{
    // Renders the form anew on each call, so a test can add connections and ask again.
    auto markup = form.markup()->utf8();
    // The opening tag has 12 characters and its newline is the 13th, so start points at the first
    // entry. The markup must contain this section with the newline directly after the tag, because
    // the result of the search is used as it is.
    auto start = markup.find("<connectors>\n") + 13;
    std::vector<std::string> lines;
    std::stringstream section(markup.substr(start, markup.find("</connectors>") - start));
    // Indentation is kept, since the tests compare whole lines. Empty lines are dropped, so the
    // list can be empty; callers that use front() or back() need a form that writes at least one
    // connector.
    for (std::string line; std::getline(section, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// A form holding the text in every place that stored texts reach its markup: window title, table
// column title and key, label, format, items of pop-ups, combo boxes, radios and switches, button
// title, info and text view texts, box and tab titles, entity name and a connector's key.
Ref<UIForm> formHoldingEverywhere(const String& text)
{
    // The setters take a pointer to a non-const string. One and the same object is handed to
    // almost all of them, so it must stay unchanged while the form is built.
    auto* hostile = const_cast<String*>(&text);
    auto form = make<UIForm>();
    form->setTitle(hostile);
    auto group = make<UIDisplayGroup>();
    group->setEntityName(hostile);
    form->addControl(group.get());

    auto table = make<UITableViewElement>();
    // The column must exist before a label and a key can be set at index 0.
    table->insertColumnAtIndex(0);
    table->setLabelForColumnAtIndex(hostile, 0);
    table->setKeyForColumnAtIndex(hostile, 0);
    auto value = make<UIValueElement>();
    value->setLabel(hostile);
    // The number kind is what makes the format appear as the numberFormat attribute that the
    // hostile text test looks for.
    value->setFormatterKind(UIValueElement::numberType);
    value->setFormat(hostile);
    auto popUp = make<UIPopUpElement>();
    popUp->items().addObject(hostile);
    auto combo = make<UIComboElement>();
    combo->items().addObject(hostile);
    auto radio = make<UIRadioElement>();
    // Cleared first so that the text is the sole item, whatever items a new radio element starts
    // with.
    radio->items().removeAllObjects();
    radio->items().addObject(hostile);
    auto toggle = make<UISwitchElement>();
    // Replaces instead of adding, which relies on a new switch already having an item at index 0.
    toggle->items().replaceObjectAtIndex(0, hostile);
    auto button = make<UIButtonElement>();
    button->setTitle(hostile);
    auto info = make<UIInfoElement>();
    info->setText(hostile);
    auto textView = make<UITextViewElement>();
    textView->setText(hostile);
    auto titled = make<UIBoxElement>();
    titled->setTitle(hostile);
    auto tabView = make<UITabViewElement>();
    tabView->insertPageAtIndex(0);
    tabView->setLabelForPageAtIndex(hostile, 0);
    // The page has a form of its own. Its parts are added to that form, not to the outer one, and
    // follow the same pattern: first registered as controls, then placed in a box.
    auto* page = tabView->uiformForPageAtIndex(0);
    auto pageBox = make<UIBoxElement>();
    pageBox->setBoxType(UIBoxElement::column);
    auto pageInfo = make<UIInfoElement>();
    page->addControl(pageInfo.get());
    page->addControl(pageBox.get());
    pageBox->addElement(pageInfo.get());
    auto master = make<UIBoxElement>();
    master->setBoxType(UIBoxElement::column);

    // These nine are used twice: registered with the form here, then placed in the titled box. The
    // titled box and the tab view go into the master column, which leaves one outermost box
    // holding the whole layout.
    std::initializer_list<UIElement*> held {
        table.get(), value.get(), popUp.get(), combo.get(), radio.get(), toggle.get(), button.get(), info.get(), textView.get()};
    for (UIElement* element : held)
        form->addControl(element);
    for (UIElement* element : std::initializer_list<UIElement*> {titled.get(), tabView.get(), master.get()})
        form->addControl(element);
    for (UIElement* element : held)
        titled->addElement(element);
    master->addElement(titled.get());
    master->addElement(tabView.get());
    // The outlet of a value connection is written as the key of its connector, so this carries the
    // text into the connectors section as well.
    connect(*value, make<UIValueConnection>(), group.get(), "value", text.utf8().c_str());
    return form;
}

// Regenerate deliberately: TESSARINE_REGENERATE_GOLDEN=1 bin/DesivoTests --gtest_filter='FormMarkup.FixtureFormsGiveTheirGoldenMarkup'
TEST(FormMarkup, FixtureFormsGiveTheirGoldenMarkup)
{
    auto python = python3OnPath();
    if (!python)
        GTEST_SKIP() << noPython3;
    // Lives until the end of the test, so the access it grants covers the preparing and rendering
    // of all cases.
    BoxAccessScope access {"B-ADDRESS-7", "B-TABS"};
    struct Case {
        const char* fixture;
        const char* title;
        std::function<void(UIForm&)> prepare;
    } cases[] = {
        // A grid holding a proportional row of two value elements and a button with an argument.
        {"MasterGrid", "Articles in stock", nullptr},
        // Titled boxes laid out by the positions of their elements; pop-ups and a combo box.
        {"TitledBoxes", "Delivery", nullptr},
        // Tab pages showing boxes: one hidden, one of a box made of a tab view, one of the
        // module with the highest identity.
        {"TabViewWithBoxes", "Contacts Customer", resolveBoxesOfCustomerForm},
        // A sub-form in a tab page, both bound through their anchors to the outer display group.
        {"SubFormInTabPage", "Sales Lines", nullptr},
        // A table with a double action and a combo column beside a container view.
        {"TableAndContainer", "Stock", nullptr},
    };
    std::vector<std::string> documents;
    for (const auto& [fixture, title, prepare] : cases) {
        SCOPED_TRACE(fixture);
        auto form = UIForm::formWithPropertyList(*fixtureDescription((std::string("markup/") + fixture + ".smib").c_str()));
        if (prepare)
            prepare(*form);
        // Comes after the optional preparation and before rendering. The golden files record the
        // outcome of this whole chain, so moving or dropping a step can change the text they are
        // compared with.
        form->correctTargetIdentForAnchorConnections();
        auto markup = form->markup();
        ASSERT_TRUE(markup);
        // Prefixes in the markup can contain the address of a form, which differs from run to run.
        // Numbering the addresses gives stable text, for example P1_2 for element 2 of the first
        // form met. The parser below gets the markup with its real addresses.
        expectGoldenText(withAddressesNumbered(markup->utf8()), (std::string("markup/") + fixture + ".gsmarkup").c_str());
        documents.push_back(markup->utf8());
    }
    // All documents are parsed in one go and the results come back in the same order. A failed
    // ASSERT in the loop leaves the test, so at this point there is exactly one document for each
    // case and one index serves both lists.
    auto parsed = valuesParsedByPython(documents, *python);
    ASSERT_TRUE(parsed);
    for (size_t index = 0; index < std::size(cases); ++index)
        EXPECT_TRUE((*parsed)[index].contains({"window", "title", cases[index].title})) << cases[index].fixture;
}

TEST(FormMarkup, AFormWithoutMasterBoxIsNotResizableAndEndsWithTheFilesOwnerOutlet)
{
    // The value element is in no box, so there is nothing to lay out. The files owner has the
    // identifier -2 in the description and appears as NSOwner in the markup.
    auto form = UIForm::formWithPropertyList(*description(R"({
        identifier = F-EMPTY; name = Empty;
        filesOwner = { identifier = -2; className = EmptyController; };
        displayGroups = ({ identifier = 1; entityName = Test_Article; });
        elements = ({ identifier = 2; kind = Value; rect = "0,0,100,22"; });
        connections = ({ kind = Value; owner = 2; target = 1; aspect = value; outlet = name; },
                       { kind = Outlet; owner = -2; target = 1; aspect = articles; });
    })"));
    EXPECT_FALSE(form->masterBox()) << "an element that no box holds is no master box unless it is a box";
    EXPECT_FALSE(form->isResizable());
    EXPECT_EQ(textOfValue(form->masterBoxMarkup().get()), "");
    // The borderless attribute is written just for a window without border; with a border it is
    // absent, not set to NO. The expected text is one unbroken run, so it also fixes the order of
    // the attributes and that nothing stands between the opening and closing tags.
    for (bool border : {true, false}) {
        auto markup = form->markupWithBorder(border)->utf8();
        EXPECT_NE(markup.find(std::string(R"(<window id="mainWin")") + (border ? "" : R"( borderless="YES")")
                      + R"( title="Empty" autosaveName="F-EMPTY" resizable="NO">)" + "\n</window>"),
            std::string::npos)
            << markup;
    }
    // A value connector takes its key from the outlet of the connection (name), an outlet
    // connector from the aspect (articles). The last line matches no connection in the
    // description: the form adds it to tie the window to its owner.
    EXPECT_EQ(connectorLines(*form), (std::vector<std::string> {R"(<value source="2" target="1" key="name"/>)",
                                         R"(<outlet source="NSOwner" target="1" key="articles"/>)",
                                         R"(<outlet source="mainWin" target="NSOwner" key="filesOwner"/>)"}));

    auto withController = UIForm::formWithPropertyList(*description("{ controllers = ({ identifier = 3; className = Tool; }); }"));
    EXPECT_EQ(connectorLines(*withController).back(), R"(<outlet source="mainWin" target="3" key="filesOwner"/>)")
        << "without files owner the controller owns the window";
}

TEST(FormMarkup, ElementsWhoseConnectionsBecomeArgumentsWriteTheirConnectorsTogether)
{
    auto form = make<UIForm>();
    auto group = make<UIDisplayGroup>();
    auto button = make<UIButtonElement>();
    auto popUp = make<UIPopUpElement>();
    auto value = make<UIValueElement>();
    // Identifiers follow the order of adding, starting at 0: group 0, button 1, pop-up 2, value 3.
    // The source and target numbers expected below depend on this order.
    for (UIControl* part : std::initializer_list<UIControl*> {group.get(), button.get(), popUp.get(), value.get()})
        form->addControl(part);
    auto owner = form->filesOwnerCreateIfNotExists(true);
    connect(*button, make<UIActionConnection>(), owner, "action", "save:");
    connect(*button, make<UIEnabledConnection>(), group.get(), "enabled", "hasChanges");
    // The attribute selectedIndex="0" in the expected line is the identifier of the group, not a
    // position in the list; the outlet becomes the foreignKey.
    connect(*popUp, make<UIPopUpConnection>(), group.get(), "selectedIndex", "state");
    // Two connections of one element end up in a single pickText line. The keys are renumbered
    // without gaps on the way, so matchKey3 is written as matchKey2.
    connect(*value, make<UIPickTextConnection>(), group.get(), "matchKey1", "name");
    connect(*value, make<UIPickTextConnection>(), group.get(), "matchKey3", "city");
    EXPECT_EQ(connectorLines(*form), (std::vector<std::string> {
                                         R"(<action source="1" target="NSOwner" action="save:"/>)",
                                         R"(<enabled source="1" target="0" key="hasChanges"/>)",
                                         R"(<popUpConnector source="2" selectedIndex="0" foreignKey="state"/>)",
                                         R"(<pickText source="3" target="0" matchKey1="name" matchKey2="city"/>)",
                                         R"(<outlet source="mainWin" target="NSOwner" key="filesOwner"/>)",
                                     }))
        << "a button with only its action and enabled state writes their own connectors";

    // The empty outlet yields no argument, yet the next one keeps its number and is written as
    // argument2, unlike the match keys above, which close up. Its value joins the target's
    // identifier and the outlet: 0 and selectedObject give 0.selectedObject.
    connect(*button, make<UIActionConnection>(), group.get(), "argument1", "");
    connect(*button, make<UIActionConnection>(), group.get(), "argument2", "selectedObject");
    EXPECT_EQ(connectorLines(*form).front(), R"(<action source="1" target="NSOwner" action="save:" argument2="0.selectedObject"/>)")
        << "arguments are numbered by their place among the other connections; empty outlets are left out";
}

// Every stored text reaches the markup escaped, so that an independent parser reads it back as
// it was stored and no text can end an attribute or add a tag.
TEST(FormMarkup, HostileTextsComeBackUnchangedThroughAnIndependentParser)
{
    auto python = python3OnPath();
    if (!python)
        GTEST_SKIP() << noPython3;
    // The texts cover different ways to go wrong. An already escaped "&amp; &lt;" must come back
    // literally and not as "& <". The one with a closing label tag would add a second window if
    // written raw, and the one with injected would end its attribute and start another.
    const char* hostileTexts[] = {"Tom & Jerry", "a < b > c", "say \"hi\"", "it's", "&amp; &lt;", "</label><window id=\"x\">", "x\" injected=\"1",
        "<b>bold</b>"};
    std::vector<std::string> documents;
    for (const char* hostile : hostileTexts) {
        // The string is a temporary that lives until the end of this statement, which includes the
        // call of markup().
        auto markup = formHoldingEverywhere(*String::withUTF8(hostile))->markup();
        ASSERT_TRUE(markup);
        documents.push_back(markup->utf8());
    }
    auto parsed = valuesParsedByPython(documents, *python);
    ASSERT_TRUE(parsed);
    for (size_t index = 0; index < std::size(hostileTexts); ++index) {
        const std::string hostile = hostileTexts[index];
        SCOPED_TRACE(hostile);
        const auto& values = (*parsed)[index];
        // Each entry names a tag, an attribute and the text expected there; #text stands for the
        // content between the tags. The value entry comes from the connectors section, the others
        // from the window and the display group.
        for (const ParsedValue& expected : std::initializer_list<ParsedValue> {{"window", "title", hostile}, {"tableColumn", "title", hostile},
                 {"tableColumn", "identifier", hostile}, {"label", "#text", hostile}, {"textField", "numberFormat", hostile},
                 {"popUpButtonItem", "title", hostile}, {"comboBoxItem", "title", hostile}, {"radioItem", "title", hostile},
                 {"button", "title", hostile}, {"textView", "#text", hostile}, {"box", "title", hostile}, {"tabViewItem", "title", hostile},
                 {"displaygroup", "entityName", hostile}, {"value", "key", hostile}})
            EXPECT_TRUE(values.contains(expected)) << expected.tag << " " << expected.attribute;
        // The form's own window accounts for the one id. A raw window tag from the texts would
        // bring the id x and raise the count to 2.
        auto windows = std::count_if(values.begin(), values.end(), [](const ParsedValue& value) { return value.tag == "window" && value.attribute == "id"; });
        EXPECT_EQ(windows, 1) << "no text adds a window";
        EXPECT_FALSE(std::any_of(values.begin(), values.end(), [](const ParsedValue& value) { return value.attribute == "injected"; }));
    }
}

TEST(FormMarkup, TheMasterTabViewIsFoundThroughSingleUnlabelledPages)
{
    // The outer tab view has one page without label, whose form holds a tab view with the pages A
    // and B. Both forms use the identifiers 1 and 2, which do not clash because each form looks up
    // its own elements.
    auto form = UIForm::formWithPropertyList(*description(R"({ elements = (
        { identifier = 1; kind = TabView; pages = (
            { uiform = { elements = (
                { identifier = 1; kind = TabView; pages = ({ label = A; }, { label = B; }); },
                { identifier = 2; kind = Box; boxType = 2; elements = (1); }); }; }); },
        { identifier = 2; kind = Box; boxType = 2; elements = (1); }); })"));
    auto* outer = as<UITabViewElement>(form->elementForIdentifier(1));
    auto* inner = outer->uiformForPageAtIndex(0)->masterTabView();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->numberOfPages(), 2u);
    // The search starts at the outer form, passes through the single unlabelled page and stops at
    // the inner tab view, which has two pages. It must return that very object, hence the
    // comparison of pointers.
    EXPECT_EQ(form->masterTabView(), inner);
    outer->setLabelForPageAtIndex("Only"_s.get(), 0);
    EXPECT_EQ(form->masterTabView(), outer) << "a labelled single page is a tab of its own";
    EXPECT_FALSE(UIForm::formWithPropertyList(*description("{ elements = ({ identifier = 1; kind = Box; boxType = 2; }); }"))->masterTabView());
}

TEST(FormMarkup, TabPagesAndTheFormHoldingThemReachEachOthersPartsByPrefix)
{
    // The page's button acts on the outer form's controller, which holds an outlet to the button;
    // the page's field shows a display group of the outer form.
    auto read = [](const Dictionary& record) { return UIForm::formWithPropertyList(record); };
    // A target in another form is written as that form's formPrefix, an underscore and the
    // identifier: outer_5 is the controller seen from the page, page_2 the button seen from
    // outside. The references run in both directions, so neither form can be resolved completely
    // without the other.
    auto form = read(*description(R"({ formPrefix = outer;
        controllers = ({ identifier = 5; className = Pilot; });
        displayGroups = ({ identifier = 6; entityName = Test_Article; });
        elements = (
            { identifier = 1; kind = TabView; pages = ({ label = Server; uiform = { formPrefix = page;
                elements = ({ identifier = 2; kind = Button; title = Restart; }, { identifier = 7; kind = Value; },
                    { identifier = 3; kind = Box; boxType = 2; elements = (2, 7); });
                connections = ({ kind = Action; owner = 2; target = outer_5; aspect = action; outlet = restart; },
                               { kind = Value; owner = 7; target = outer_6; aspect = value; outlet = name; }); }; }); },
            { identifier = 4; kind = Box; boxType = 2; elements = (1); });
        connections = ({ kind = Outlet; owner = 5; target = page_2; aspect = restartButton; }); })"));
    auto* controller = form->controllerForIdentifier(5);
    UIForm* page = as<UITabViewElement>(form->elementForIdentifier(1))->uiformForPageAtIndex(0);
    auto* button = page->elementForIdentifier(2);
    auto* field = page->elementForIdentifier(7);
    ASSERT_EQ(button->connections().size(), 1u) << "the page's connections to the outer form are kept";
    // Compares pointers: the connection must reach the outer form's own controller, not an equal
    // copy.
    EXPECT_EQ(button->connections()[0]->target(), controller);
    ASSERT_EQ(field->connections().size(), 1u);
    EXPECT_EQ(field->connections()[0]->target(), form->displayGroupForIdentifier(6));
    ASSERT_EQ(controller->connections().size(), 1u);
    EXPECT_EQ(controller->connections()[0]->target(), button);

    // Writing starts from the resolved targets, so the prefixed names have to be rebuilt. Reading
    // the result and writing it again must give an equal property list.
    auto written = form->propertyList();
    auto again = read(*written);
    EXPECT_TRUE(again->propertyList()->isEqual(written.get())) << "the prefixed targets read back as they were written";

    // The markup prefixes parts of the page with an address instead of the formPrefix, while parts
    // of the outer form keep their bare number. Each line is numbered on its own, so the page is
    // P1 in it regardless of addresses in other lines.
    auto lines = connectorLines(*form);
    for (auto& line : lines)
        line = withAddressesNumbered(line);
    // Looks for single lines, so further connectors and their order do not matter here.
    for (const char* expected : {R"(<action source="P1_2" target="5" action="restart"/>)", R"(<value source="P1_7" target="6" key="name"/>)",
             R"(<outlet source="5" target="P1_2" key="restartButton"/>)"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << testing::PrintToString(lines);
}

TEST(FormMarkup, PreparationsCollectIntoTheListsAskedFor)
{
    auto form = UIForm::formWithPropertyList(*fixtureDescription("markup/SubFormInTabPage.smib"));
    Ref<MutableArray> connectors;
    // The list starts out null and is supplied by the call; passing nullptr for the other one
    // means it is not wanted.
    form->prepareForGSMarkupWithPrefix("outer"_s.get(), &connectors, nullptr);
    ASSERT_TRUE(connectors);
    EXPECT_EQ(connectors->count(), 5u);
    EXPECT_EQ(textOfValue(form->displayGroupForIdentifier(2)->prefixedIdentifierString().get()), "outer_2");

    // Created after the first preparation, so the messages it catches come from the call below.
    LogCapture log;
    form->prepareForPropertyList();
    EXPECT_TRUE(log.contains("prepareForPropertyList ..."));
    EXPECT_TRUE(log.contains("prepareForPropertyList Done"));
    // The second preparation replaces the prefix given earlier: the same display group changes
    // from outer_2 to the form's address followed by _2.
    EXPECT_EQ(withAddressesNumbered(textOfValue(form->displayGroupForIdentifier(2)->prefixedIdentifierString().get())), "P1_2")
        << "the form's own address is the prefix";
    EXPECT_FALSE(form->valueForKey(*"removeAllItems"_s)) << "template keys reach nothing else";
}

} // namespace
