/*
 * Checks how markup connectors tie controls to a display group, to actions, to outlets and to drag
 * handlers. A test hands load() the objects and the connectors as two strings, finds the built
 * controls by id, and then looks at associations, at the log or at what the owner received. The
 * persons group outlives the carrier that load() builds, so tests that load in a loop shut the
 * carrier down at the end of each round. Log lines and messages are caught by captures that must
 * exist before the step that causes them.
 */
#include "Facetta/tests/ConnectorTestSupport.h"

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Appterra/Desktop/Associations/FBMatrixAssociations.h"
#include "Appterra/Desktop/Associations/FBTextViewAssociation.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/LogCapture.h"
#include "Facetta/Connectors/GSMarkupActionConnector.h"
#include "Facetta/Connectors/GSMarkupAssociationConnector.h"
#include "Facetta/Controls/GSChoiceControls.h"
#include "Facetta/Controls/GSTextField.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Notes what reaches the person through the error manager's output while it lives.
class ShownMessages {
public:
    // The output step holds a bare pointer to this object, so the object must stay where it is
    // until the destructor clears the step. Two of these alive at once would not work: the later
    // one takes over the step, and whichever dies first clears it.
    ShownMessages()
    {
        SRErrorManager::setOutputStep([this](const String& message) { messages.push_back(message.utf8()); });
    }
    ~ShownMessages() { SRErrorManager::setOutputStep(nullptr); }
    // A copy would not receive messages, as the step points at the original, and its destructor
    // would clear the step while the original still listens. Declaring the copy deleted also keeps
    // a move from being generated.
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;
    std::vector<std::string> messages;
};

// The ids matter: click() looks up "button", and the tests look up "name".
const char* const personFields = R"(<textField id="name"/><button id="button" title="Go"/>)";

class ConnectorBinding : public ConnectorTest {
protected:
    // The association of the last connector the carrier keeps.
    template <class T>
    T* lastAssociation() const
    {
        // Calling back() on an empty list is undefined, and connectors that cannot bind may not be
        // kept at all.
        if (carrier->connectors().empty())
            return nullptr;
        // Null has three causes: no connector, a last connector of another kind, or an association
        // of a class other than T. Tests therefore assert the result before they use it.
        auto* connector = as<GSMarkupAssociationConnector>(carrier->connectors().back().get());
        return connector ? as<T>(connector->association()) : nullptr;
    }
    // The button is used without a null check, so markup for a test that clicks must contain the
    // id "button", as personFields does.
    void click() { named<Button>("button")->performClick(nullptr); }
};

} // namespace

TEST_F(ConnectorBinding, ATextFieldShowsTheSelectedNameAndWritesAnEditBackWhenEditingEnds)
{
    load(personFields, R"(<value source="name" target="persons" key="name"/>)");
    auto* field = named<TextField>("name");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->stringValue()->utf8(), "Anna") << "the connector shows the current value at once";

    Window& window = showInWindow(*field);
    // The field editor is asked for on the next line, and a text field has one only while it is
    // being edited.
    ASSERT_TRUE(window.makeFirstResponder(field));
    // With "Anna" selected, the typed text replaces it. Otherwise the key press below could not
    // leave exactly "Anne".
    field->currentEditor()->selectAll(nullptr);
    postText(window, "Anne");
    // The posted text has to arrive before the check below. If it were still waiting, the name
    // would be unchanged for the wrong reason.
    deliverPostedInput();
    EXPECT_EQ(selectedName(), "Anna") << "nothing is written while the person types";
    // Return ends the editing, and that is the moment the field's text goes into the selected
    // person.
    pressKey(window, Qt::Key_Return);
    EXPECT_EQ(selectedName(), "Anne");

    // The other direction: moving the selection from the edited person at 0 to Bert at 1 must
    // change the field, which shows that the edit did not end the observing.
    persons->selectObjectAtIndex(1);
    endOfEvent();
    EXPECT_EQ(field->stringValue()->utf8(), "Bert");
}

TEST_F(ConnectorBinding, ARadioMatrixBindsItsSelectedTag)
{
    // No item names a tag, so the test relies on tags counted by position: "none" is 0, "one" is
    // 1, "two" is 2. Anna's age of 2 thus picks the third.
    load(R"(<radio id="radio"><radioItem title="none"/><radioItem title="one"/><radioItem title="two"/></radio>)",
        R"(<value source="radio" target="persons" key="age"/>)");
    auto* association = lastAssociation<FBRadioMatrixAssociation>();
    ASSERT_TRUE(association);
    // The connector says only "value"; for a radio matrix that has to become the selectedTag
    // aspect, bound to the group named as target.
    EXPECT_EQ(association->displayGroupForAspect("selectedTag"_key), persons.get());
    EXPECT_EQ(named<GSMatrix>("radio")->selectedCell()->tag(), 2) << "Anna's age is the tag of the third item";
}

TEST_F(ConnectorBinding, EachKindBindsItsAspectsToTheNamedKeys)
{
    struct Case {
        const char* connector;
        std::vector<std::pair<const char*, const char*>> bound; // aspect, key
        std::vector<const char*> unbound;
    };
    // For pop-ups and combo boxes, target and key bind the titles, while foreignKey is the key for
    // the selection, whose group is named by selectedTitle, selectedIndex or selectedObject. Both
    // halves are needed: selectedObject="persons" without foreignKey binds no selection, and
    // "nobody" names no group. For pickText, leftMatchKey1 keeps matchKey1 from being bound, and a
    // gap such as matchKey1 with matchKey3 is allowed.
    const Case cases[] = {
        {R"(<popUpConnector source="popUp" target="persons" key="name"/>)", {{"titles", "name"}},
            {"selectedObject", "selectedTitle", "selectedIndex"}},
        {R"(<popUpConnector source="popUp" target="persons" key="name" foreignKey="age" selectedTitle="persons"/>)",
            {{"titles", "name"}, {"selectedTitle", "age"}}, {"selectedObject", "selectedIndex"}},
        {R"(<popUpConnector source="popUp" foreignKey="age" selectedIndex="persons" selectedObject="nobody"/>)", {{"selectedIndex", "age"}},
            {"titles", "selectedTitle", "selectedObject"}},
        {R"(<comboBoxConnector source="box" target="persons" key="name" foreignKey="age" selectedObject="persons"/>)",
            {{"titles", "name"}, {"selectedObject", "age"}}, {"selectedTitle"}},
        {R"(<comboBoxConnector source="box" target="persons" key="name" selectedObject="persons"/>)", {{"titles", "name"}},
            {"selectedObject", "selectedTitle"}},
        {R"(<pickText source="name" target="persons" leftMatchKey1="name" matchKey1="age"/>)", {{"leftMatchKey1", "name"}},
            {"matchKey1", "matchKey2", "matchKey3"}},
        {R"(<pickText source="name" target="persons" matchKey1="name" matchKey3="age"/>)", {{"matchKey1", "name"}, {"matchKey3", "age"}},
            {"leftMatchKey1", "matchKey2"}},
        {R"(<image source="picture" target="persons" key="name"/>)", {{"value", "name"}}, {}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.connector);
        // The same objects are built in each round, so a difference in the outcome comes from the
        // connector text alone.
        load(std::string(personFields) + R"(<popUpButton id="popUp"><popUpButtonItem title="A"/></popUpButton><comboBox id="box"/><imageView id="picture"/>)",
            one.connector);
        auto* association = lastAssociation<FBAssociation>();
        ASSERT_TRUE(association);
        for (const auto& [aspect, key] : one.bound) {
            EXPECT_EQ(association->displayGroupForAspect(*text(aspect)), persons.get()) << aspect;
            String* boundKey = association->displayGroupKeyForAspect(*text(aspect));
            // An unbound aspect has a null key. The "(nil)" text turns that into a readable
            // failure instead of a null dereference, and makes the comparison one of string
            // contents, not of pointers.
            EXPECT_EQ(boundKey ? boundKey->utf8() : "(nil)", key) << aspect;
        }
        for (const char* aspect : one.unbound)
            EXPECT_FALSE(association->displayGroupForAspect(*text(aspect))) << aspect;
        // The next round binds to the same persons group, so this round's associations must have
        // let go of it first.
        carrier->shutdown();
    }
}

TEST_F(ConnectorBinding, ATextViewShowsRichTextOnlyForAKeyStoredAsData)
{
    // "name" stands for a key held as text and "notes" for one held as data. The markup is
    // otherwise identical, so the key alone decides whether the view is rich.
    for (const char* key : {"name", "notes"}) {
        SCOPED_TRACE(key);
        load(R"(<textView id="text" editable="yes"/>)", std::string(R"(<value source="text" target="persons" key=")") + key + R"("/>)");
        auto* view = named<TextView>("text");
        ASSERT_TRUE(lastAssociation<FBTextViewAssociation>());
        EXPECT_EQ(view->isRichText(), std::string(key) == "notes");
        carrier->shutdown();
    }
}

TEST_F(ConnectorBinding, ConnectorsThatCannotBindLogAndLeaveTheControlAlone)
{
    struct Case {
        const char* connector;
        const char* logged; // nullptr: dropped without a word
    };
    // In order, the rows have a target that is no group, no key, a source that is a group and not
    // a control, a source that is no pop-up, a text field as target, no match key, and twice more
    // a target that is no group. The kind named in the message differs between connectors,
    // OVDisplayGroup or FBDisplayGroup, so the texts are not interchangeable.
    const Case cases[] = {
        {R"(<value source="name" target="button" key="name"/>)", "target <GSButton"},
        {R"(<value source="name" target="persons"/>)", nullptr},
        {R"(<value source="persons" target="persons" key="name"/>)", nullptr},
        {R"(<popUpConnector source="name" target="persons" key="name"/>)", nullptr},
        {R"(<comboBoxConnector source="box" target="name" key="name"/>)", "target of value connector must be of kind OVDisplayGroup! _attributes"},
        {R"(<pickText source="name" target="persons"/>)", nullptr},
        {R"(<image source="name" target="button" key="name"/>)", "target of value connector must be of kind FBDisplayGroup"},
        {R"(<enabled source="button" target="name" key="name"/>)", "target of enabled connector must be of kind OVDisplayGroup"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.connector);
        // Made inside the loop and before load(), so a line from an earlier row cannot satisfy
        // this one.
        LogCapture log;
        load(std::string(personFields) + R"(<comboBox id="box"/>)", one.connector);
        // Two outcomes pass: the connector is not in the list, or it is kept but has no
        // association.
        for (const auto& connector : carrier->connectors()) {
            auto* bound = as<GSMarkupAssociationConnector>(connector.get());
            EXPECT_FALSE(bound && bound->association()) << "nothing is bound";
        }
        EXPECT_FALSE(named<TextField>("name")->delegate());
        // Rows with nullptr are judged by the missing binding; their log is not looked at. In the
        // failure text, back() is guarded because the log may be empty.
        if (one.logged)
            EXPECT_TRUE(log.containsText(one.logged)) << (log.lines.empty() ? "" : log.lines.back());
        carrier->shutdown();
    }
}

TEST_F(ConnectorBinding, AValueConnectorWhoseTargetIsATextFieldLogsItsAttributes)
{
    LogCapture log;
    // A value connector from a button to a text field is wrong at its target. Besides the message,
    // the log must show the attributes, so that the faulty element can be found in the markup.
    load(personFields, R"(<value source="button" target="name" key="name"/>)");
    EXPECT_TRUE(log.containsText("of value connector must be of kind OVDisplayGroup! _attributes")) << "the value-connector message";
    EXPECT_TRUE(log.containsText("key = name")) << "with the attributes";
    EXPECT_TRUE(carrier->connectors().empty());
}

TEST_F(ConnectorBinding, ShutdownBreaksTheBinding)
{
    load(personFields, R"(<value source="name" target="persons" key="name"/>)");
    auto* field = named<TextField>("name");
    // Holds the field past shutdown, since the carrier may have been what kept it alive.
    Ref<TextField> kept(field);
    carrier->shutdown();
    // Read after the shutdown, so the later comparison measures the selection change and not
    // anything shutdown does to the text.
    const std::string shown = kept->stringValue()->utf8();
    persons->selectObjectAtIndex(1);
    endOfEvent();
    EXPECT_EQ(kept->stringValue()->utf8(), shown) << "no binding hears the group after shutdown";
    // Had the field already shown "Bert", the equality above would hold even with a live binding.
    EXPECT_NE(shown, "Bert");
}

// Actions.

TEST_F(ConnectorBinding, DisplayGroupActionsAnswerToTheirFormAndTheirPlainNames)
{
    struct Case {
        const char* action;
        int change;
        bool selectsNewPerson;
        int64_t selected; // -1: not looked at
    };
    // The rounds share one group, so their order counts: two persons become 3 and then 4 with the
    // inserts, stay at 4 through the three moves, and go back to 3 and 2 with the deletes. Each
    // delete therefore finds a person to remove.
    const Case cases[] = {{"@insert", 1, true, -1}, {"insert", 1, true, -1}, {"@next", 0, false, 1}, {"selectNext", 0, false, 1},
        {"@previous", 0, false, 0}, {"@delete", -1, false, -1}, {"delete", -1, false, -1}};
    for (const Case& one : cases) {
        SCOPED_TRACE(one.action);
        // Starts at the index the action has to leave: "@previous" goes from 1 to 0, "@next" from
        // 0 to 1. Starting at the expected index would let an action that does nothing pass.
        persons->selectObjectAtIndex(one.selected == 0 ? 1 : 0);
        endOfEvent();
        // Taken anew in each round because earlier rounds change the group, and as an int so that
        // adding a change of -1 stays signed.
        const auto before = static_cast<int>(persons->numberOfDisplayedObjects());
        load(personFields, std::string(R"(<action source="button" target="persons" action=")") + one.action + R"("/>)");
        click();
        EXPECT_EQ(static_cast<int>(persons->numberOfDisplayedObjects()), before + one.change);
        if (one.selected >= 0)
            EXPECT_EQ(persons->selectedIndex(), one.selected);
        // Being an inserted object tells the new person from the one selected before the click.
        if (one.selectsNewPerson)
            EXPECT_TRUE(as<OVObject>(persons->selectedObject())->isInsertedObject()) << "the new person is selected";
        carrier->shutdown();
    }
}

TEST_F(ConnectorBinding, ArgumentsComeFromTheControlOrTheNamedProvider)
{
    // Four connectors share one button, so a single click calls the owner four times, in the order
    // written. The indices into received below depend on that order.
    load(personFields,
        R"(<action source="button" target="NSOwner" action="insertObject:"/>)"
        R"(<action source="button" target="NSOwner" action="showPerson:" argument1="persons.selectedObject"/>)"
        R"(<action source="button" target="NSOwner" action="showPerson:" argument1="persons.@count"/>)"
        R"(<action source="button" target="NSOwner" action="showPerson:" argument1="name.string"/>)");
    // Set after loading and before the click: receiving "typed" proves that arguments are read
    // when the action runs, not when the markup is loaded.
    named<TextField>("name")->setStringValue(*text("typed"));
    click();
    ASSERT_EQ(owner->received.size(), 4u);
    EXPECT_EQ(owner->received[0].get(), named("button")) << "without argument the source control is passed";
    EXPECT_EQ(owner->received[1].get(), persons->selectedObject());
    // The key path ends in a count and not in an object, so the value is compared as text: two
    // persons give "2".
    EXPECT_EQ(textOfValue(owner->received[2].get()), "2");
    EXPECT_EQ(textOfValue(owner->received[3].get()), "typed");
}

TEST_F(ConnectorBinding, AProviderNamingNothingIsLeftOutWithAWarning)
{
    LogCapture log;
    ShownMessages shown;
    load(personFields, R"(<action source="button" target="NSOwner" action="showPerson:" argument1="nobody.selectedObject"/>)");
    // Checked before the click, because the provider is looked up while the markup loads.
    EXPECT_TRUE(log.contains("WARNING: provider nobody selector selectedObject"));
    click();
    EXPECT_TRUE(owner->received.empty()) << "the action lacks its argument and is not called";
    // With its provider left out, "showPerson:" has no value for its one parameter. The count is
    // checked and not the wording.
    EXPECT_EQ(shown.messages.size(), 1u) << "the wrong argument count is shown, not raised";
}

TEST_F(ConnectorBinding, ARaisingActionShowsItsReasonAndTheWindowStays)
{
    ShownMessages shown;
    load(std::string(R"(<window id="window" title="Persons"><vbox>)") + personFields + "</vbox></window>",
        R"(<action source="button" target="NSOwner" action="fail:"/>)");
    auto* window = named<Window>("window");
    ASSERT_TRUE(window);
    // The window must be on screen before the click, or the visibility check at the end would say
    // nothing about the failing action.
    window->makeKeyAndOrderFront(nullptr);
    EXPECT_NO_THROW(click());
    // Exactly one message, and it is the reason itself with nothing put around it.
    EXPECT_EQ(shown.messages, std::vector<std::string>({"The person cannot be archived."}));
    EXPECT_TRUE(window->isVisible());
    window->close();
}

TEST_F(ConnectorBinding, UnknownOrUnansweredActionsAreLoggedOnly)
{
    struct Case {
        const char* action;
        const char* logged;
    };
    // Two different failures: the first name is no known selector, while the second is one that
    // the owner does not answer to.
    const Case cases[] = {
        {"noSuchOperationAnywhere", "Unknown selector noSuchOperationAnywhere"},
        {"awakeFromSleep", "does not respond to selector awakeFromSleep"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.action);
        // In place before loading, so the line is caught whether it is written at load or at the
        // click.
        LogCapture log;
        load(personFields, std::string(R"(<action source="button" target="NSOwner" action=")") + one.action + R"("/>)");
        click();
        EXPECT_TRUE(log.containsText(one.logged));
        carrier->shutdown();
    }
}

TEST_F(ConnectorBinding, ADoubleActionIsMarkedAndAnActionWinsOverIt)
{
    load(personFields,
        R"(<action source="button" target="NSOwner" doubleaction="insertObject:"/>)"
        R"(<action source="button" target="NSOwner" action="showPerson:" doubleaction="insertObject:"/>)");
    // The key "button" leads to the tag object here, while named() gives the control built from
    // it. The tag lists its action connectors in the order written, so index 0 has only a
    // doubleaction and index 1 has both.
    auto* tag = as<GSMarkupTagControl>(carrier->tagObjectForKey("button"_s.get()));
    ASSERT_EQ(tag->actionConnectors().size(), 2u);
    auto* doubleAction = as<GSMarkupActionConnector>(tag->actionConnectors()[0].get());
    auto* action = as<GSMarkupActionConnector>(tag->actionConnectors()[1].get());
    EXPECT_TRUE(doubleAction->isDoubleAction());
    // Asking through a base reference proves that the derived answer is reached by virtual
    // dispatch.
    EXPECT_TRUE(static_cast<const GSMarkupPerformingConnector&>(*doubleAction).isDoubleAction()) << "a table asks through the base";
    EXPECT_EQ(textOfValue(doubleAction->isDoubleActionAsNumber().get()), "1");
    EXPECT_FALSE(action->isDoubleAction());
    // A plain action answers with null and not with a number 0, so a caller has to test for null.
    EXPECT_FALSE(action->isDoubleActionAsNumber());
}

// Outlets and drag handlers.

TEST_F(ConnectorBinding, AnOutletIsSetWeaklyAndOnlyWhenTheClassRegistersIt)
{
    LogCapture log;
    // Two outlets on one source: nameField is registered and is set, retainCount is not and must
    // be refused with a log line.
    load(personFields, R"(<outlet source="NSOwner" target="name" key="nameField"/><outlet source="NSOwner" target="name" key="retainCount"/>)");
    EXPECT_EQ(owner->nameField(), named("name"));
    EXPECT_TRUE(log.containsText("Failure: controllerObject")) << "an outlet the class does not register is refused";
    EXPECT_TRUE(carrier->connectors().empty()) << "outlet connectors are not kept";
    carrier->shutdown();
    // Letting go of the carrier ends the text field's life. A strong outlet would keep the field
    // alive, and the check below would still find it.
    carrier = nullptr;
    EXPECT_FALSE(owner->nameField()) << "an outlet to a dead object reads nil";
}

TEST_F(ConnectorBinding, ADragHandlerIsGivenAndTakenBack)
{
    LogCapture log;
    // The second connector is the first one turned round: the handler object has no method for
    // taking a drag handler, which gives the log line, while the text field has one.
    load(R"(<textField id="name"/><instance id="handler" instanceOf="QuietSpy"/>)",
        R"(<dragHandler source="name" target="handler"/><dragHandler source="handler" target="name"/>)");
    auto* field = named<GSTextField>("name");
    Ref<GSTextField> kept(field);
    EXPECT_TRUE(log.containsText("does not respond to selector setDragAndDropHandler:!"));
    EXPECT_EQ(carrier->connectors().size(), 2u) << "kept either way";
    carrier->shutdown();
    // The field is alive through the extra reference, so a null handler means that shutdown took
    // it back.
    EXPECT_FALSE(kept->dragAndDropHandler());
}
