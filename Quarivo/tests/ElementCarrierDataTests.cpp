// Element carriers in a carrier form window over the persons file: what connecting them sets on
// the element, how their controls come up in data mode, and what they answer as targets.

#include "Desivo/Elements/UIChoiceElements.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UITextViewElement.h"
#include "Platform/Core/Formatters/Formatter.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Text/TextView.h"
#include "Quarivo/CarrierForms/ComboElementCarrier.h"
#include "Quarivo/CarrierForms/RadioElementCarrier.h"
#include "Quarivo/CarrierForms/SwitchElementCarrier.h"
#include "Quarivo/CarrierForms/TextViewElementCarrier.h"
#include "Quarivo/CarrierForms/ValueElementCarrier.h"
#include "Quarivo/tests/ElementCarrierTestSupport.h"

#include <gtest/gtest.h>

// Checks how a form's elements and the carriers that show them in an open window act on each
// other. Each test fills a form, opens it with openForm and finds the carrier of an element
// through elementCarrierOf, so elements and their items go in before the form is opened. Setting
// session->designing first brings the form up in design mode, where addedConnection writes label,
// format or type back to the element. Tests that leave it alone get data mode, where controls
// receive formatters, targets and actions. Carriers are also asked directly, as targets of value
// and enabled connections.
TEST_F(ElementCarriersInWindow, ConnectingAFieldNamesItAndTakesTheAttributesFormat)
{
    session->designing = true;
    Ref<UIForm> form = newForm("Persons");
    Ref<UIDisplayGroup> persons = addGroup(*form, "Test_Person", "persons");
    Ref<UIValueElement> born = addField(*form, makeRect(100, 20, 120, 22));
    born->setLabel(text("Untitled").get());
    Ref<UIValueElement> last = addField(*form, makeRect(100, 60, 120, 22));
    last->setLabel(text("Untitled").get());
    Ref<UIValueElement> named = addField(*form, makeRect(100, 100, 120, 22));
    named->setLabel(text("Name:").get());
    Ref<FBFormController> controller = openForm(*form);
    // The label and format changes below are checked for design mode, so the test ends here if the
    // form came up otherwise.
    ASSERT_TRUE(controller->designMode());

    // Each row holds a field, the outlet it is connected to and the state expected afterwards. An
    // untitled label is built from the last part of the outlet, with a capital first letter, the
    // rest small and a colon added: "customer.lastName" gives "lastName" and then "Lastname:". A
    // null format means that the field ends up without one.
    struct Case {
        UIValueElement* field;
        const char* outlet;
        const char* label;
        int32_t kind;
        const char* format;
        uint64_t alignment;
    } cases[] = {
        // A date attribute: date kind, the attribute's format and alignment.
        {born.get(), "born", "Born:", UIValueElement::dateType, "%d.%m.%Y", 1},
        // No such attribute: only the untitled label changes.
        {last.get(), "customer.lastName", "Lastname:", UIValueElement::textType, nullptr, 0},
        // A label of its own stays; a number attribute gives the number kind.
        {named.get(), "age", "Name:", UIValueElement::numberType, nullptr, 4},
    };
    for (const Case& c : cases) {
        Ref<UIConnection> made = connect(*c.field, UIValueConnection::staticClass(), persons.get(), "value", c.outlet);
        auto& carrier = elementCarrierOf<ValueElementCarrier>(*controller, c.field);
        // The test passes the new connection to the carrier itself. This call derives label, kind,
        // format and alignment, so all the checks have to come after it.
        carrier.addedConnection(made.get());
        // The label is dereferenced in the next check, so a missing one has to end the test here.
        ASSERT_TRUE(c.field->label()) << c.outlet;
        EXPECT_EQ(c.field->label()->utf8(), c.label);
        // The label field in the window is a control apart from the element's label. It shows
        // "Born:" instead of "Untitled" only if the carrier took over the new label.
        EXPECT_EQ(carrier.labelField()->stringValue()->utf8(), c.label) << "laid out again";
        EXPECT_EQ(c.field->formatterKind(), c.kind) << c.outlet;
        // A missing format becomes "none" on both sides, so null can be compared with null without
        // dereferencing it.
        EXPECT_EQ(c.field->format() ? c.field->format()->utf8() : "none", c.format ? c.format : "none") << c.outlet;
        EXPECT_EQ(c.field->alignment(), c.alignment) << c.outlet;
    }
}

TEST_F(ElementCarriersInWindow, FieldsTakeTheirFormatterWhenTheFormComesUp)
{
    Ref<UIForm> form = newForm("Persons");
    addGroup(*form, "Test_Person");
    // A formatter takes both a format and a kind that uses one. Number and date fields without a
    // format stay plain, and a text field ignores its "%d".
    struct Case {
        int32_t kind;
        const char* format;
        bool formatted;
    } cases[] = {{UIValueElement::numberType, "#,##0.00", true}, {UIValueElement::numberType, nullptr, false},
        {UIValueElement::dateType, "%d.%m.%Y", true}, {UIValueElement::dateType, nullptr, false}, {UIValueElement::textType, "%d", false}};
    std::vector<Ref<UIValueElement>> fields;
    double y = 10;
    for (const Case& c : cases) {
        fields.push_back(addField(*form, makeRect(100, y, 120, 22)));
        fields.back()->setFormatterKind(c.kind);
        fields.back()->setFormat(c.format ? text(c.format).get() : nullptr);
        // The fields are 22 high and start at 10, 40, 70, 100 and 130, which leaves 8 points
        // between them.
        y += 30;
    }
    Ref<FBFormController> controller = openForm(*form);
    ASSERT_TRUE(controller->dataMode());
    // Fields were added in the order of the cases, so one index finds both the carrier and its
    // expectation.
    for (size_t index = 0; index < fields.size(); ++index) {
        TextField* field = elementCarrierOf<ValueElementCarrier>(*controller, fields[index].get()).valueField();
        EXPECT_EQ(field->formatter() != nullptr, cases[index].formatted) << index;
    }
    TextField* number = elementCarrierOf<ValueElementCarrier>(*controller, fields[0].get()).valueField();
    // The number is set as an object value, because a ready-made string would not show whether the
    // formatter is used. The check only rules out the unformatted "1234.5" and does not fix the
    // exact text.
    number->setObjectValue(Number::numberWithDouble(1234.5).get());
    EXPECT_NE(number->stringValue()->utf8(), "1234.5") << "the number goes through its formatter";
}

TEST_F(ElementCarriersInWindow, TextViewsFollowTheTypeOfTheirAttribute)
{
    session->designing = true;
    Ref<UIForm> form = newForm("Persons");
    Ref<UIDisplayGroup> persons = addGroup(*form, "Test_Person", "persons");
    // The attribute chooses between plain and rich text: "age" makes a plain view rich, and "name"
    // makes a rich view plain. A view that already allows graphics keeps its type on "age", and a
    // key without an attribute changes nothing.
    struct Case {
        int32_t type;
        const char* outlet;
        int32_t after;
    } cases[] = {{TextViewElementCarrier::plainText, "age", TextViewElementCarrier::richText},
        {TextViewElementCarrier::richText, "name", TextViewElementCarrier::plainText},
        {TextViewElementCarrier::richTextWithGraphics, "age", TextViewElementCarrier::richTextWithGraphics},
        {TextViewElementCarrier::richText, "noSuchKey", TextViewElementCarrier::richText}};
    std::vector<Ref<UITextViewElement>> views;
    double x = 10;
    for (const Case& c : cases) {
        views.push_back(addElement<UITextViewElement>(*form, makeRect(x, 10, 80, 80)));
        views.back()->setType(c.type);
        x += 90;
    }
    Ref<FBFormController> controller = openForm(*form);
    for (size_t index = 0; index < views.size(); ++index) {
        Ref<UIConnection> made = connect(*views[index], UITextViewConnection::staticClass(), persons.get(), "value", cases[index].outlet);
        // The type changes on the element itself, so the next check reads it there and not from
        // the text view.
        elementCarrierOf<TextViewElementCarrier>(*controller, views[index].get()).addedConnection(made.get());
        EXPECT_EQ(views[index]->type(), cases[index].after) << index;
    }

    // As an enabled target: any text counts, an empty one does not.
    auto& carrier = elementCarrierOf<TextViewElementCarrier>(*controller, views[0].get());
    // One connection is asked first with "x" and then with "" in the view, so the text alone makes
    // the difference between enabled and not enabled.
    Ref<UIConnection> string = connection(UIEnabledConnection::staticClass(), "enabled", "string");
    carrier.textView()->setString(*text("x"));
    EXPECT_TRUE(carrier.enabledForConnection(string.get()));
    EXPECT_EQ(carrier.valueForConnection(string.get())->description()->utf8(), "x");
    carrier.textView()->setString(*text(""));
    EXPECT_FALSE(carrier.enabledForConnection(string.get()));
    EXPECT_FALSE(carrier.enabledForConnection(connection(UIEnabledConnection::staticClass(), "enabled", "text").get()));
}

// Bit n of the answer stands for the cell with tag n. A radio matrix sets at most one bit, while
// switches may set several. The second half follows what data mode does to the matrices and what
// powerdown takes back.
TEST_F(ElementCarriersInWindow, ChoicesAnswerOneBitPerItemThatIsOn)
{
    Ref<UIForm> form = newForm("Persons");
    addGroup(*form, "Test_Person");
    auto radio = addElement<UIRadioElement>(*form, makeRect(10, 10, 100, 60));
    setItems(*radio, {"Small", "Medium", "Large"});
    auto toggles = addElement<UISwitchElement>(*form, makeRect(150, 10, 100, 60));
    setItems(*toggles, {"Mail", "Phone", "Letter"});
    auto readOnly = addElement<UISwitchElement>(*form, makeRect(300, 10, 100, 60));
    setItems(*readOnly, {"Archived"});
    // Being read-only has to be set before the form opens, because the matrix is disabled when the
    // form comes up.
    readOnly->setEditable(false);
    Ref<FBFormController> controller = openForm(*form);
    ASSERT_TRUE(controller->dataMode());
    auto& radioCarrier = elementCarrierOf<RadioElementCarrier>(*controller, radio.get());
    auto& switchCarrier = elementCarrierOf<SwitchElementCarrier>(*controller, toggles.get());
    Ref<UIConnection> value = connection(UIValueConnection::staticClass(), "value", "value");
    // Asks a carrier through the value target protocol. The cast to a reference throws if the
    // carrier does not implement it, and an answer that is not a number gives -1, which cannot be
    // mistaken for 0, "nothing is on".
    auto bits = [&](ElementCarrier& carrier) {
        Ref<Object> answer = dynamic_cast<UIValueConnectionTargetProtocol&>(carrier).valueForConnection(value.get());
        return as<Number>(answer.get()) ? as<Number>(answer.get())->intValue() : -1;
    };

    // Both matrices are cleared first, so the answers do not depend on the state in which they
    // came up.
    radioCarrier.radioMatrix()->deselectAllCells();
    for (const Ref<Cell>& cell : switchCarrier.switchMatrix()->cells())
        cell->setState(0);
    EXPECT_EQ(bits(radioCarrier), 0);
    EXPECT_EQ(bits(switchCarrier), 0);
    // Tag 1 alone gives 1 << 1 = 2. The switches with tags 0 and 2 give 1 + 4 = 5.
    radioCarrier.radioMatrix()->selectCellWithTag(1);
    switchCarrier.switchMatrix()->cellWithTag(0)->setState(1);
    switchCarrier.switchMatrix()->cellWithTag(2)->setState(1);
    EXPECT_EQ(bits(radioCarrier), 2);
    EXPECT_EQ(bits(switchCarrier), 5);

    EXPECT_TRUE(switchCarrier.switchMatrix()->isEnabled());
    EXPECT_FALSE(elementCarrierOf<SwitchElementCarrier>(*controller, readOnly.get()).switchMatrix()->isEnabled()) << "a read-only choice";
    ASSERT_TRUE(radioCarrier.radioMatrix()->action());
    EXPECT_EQ(radioCarrier.radioMatrix()->target(), &radioCarrier) << "a choice announces the carrier's state";
    // The form goes down for design mode, comes up again and then goes down fully. The checks
    // after this need the last step: the read-only matrix is enabled again and the radio matrix no
    // longer points to its carrier.
    controller->powerdownForDesignMode();
    controller->powerup();
    controller->powerdown();
    EXPECT_TRUE(elementCarrierOf<SwitchElementCarrier>(*controller, readOnly.get()).switchMatrix()->isEnabled()) << "enabled again";
    EXPECT_FALSE(radioCarrier.radioMatrix()->target());
}

TEST_F(ElementCarriersInWindow, AComboRunsItsActionElseOnlyAnnouncesItsChoice)
{
    Ref<UIForm> form = newForm("Persons");
    addGroup(*form, "Test_Person");
    Ref<UIValueElement> note = addField(*form, makeRect(100, 10, 120, 22));
    note->setEditable(true);
    auto acting = addElement<UIComboElement>(*form, makeRect(100, 50, 120, 22));
    auto plain = addElement<UIComboElement>(*form, makeRect(100, 90, 120, 22));
    for (UIComboElement* combo : {acting.get(), plain.get()})
        combo->items().addObject(text("Berlin").get());
    // Choosing in the first combo empties the field ("setObject" names no argument).
    connect(*acting, UIActionConnection::staticClass(), note.get(), "action", "setObject");
    // The action connection is made before the form opens, unlike in the design mode tests, where
    // connecting is itself under test.
    Ref<FBFormController> controller = openForm(*form);
    ASSERT_TRUE(controller->dataMode());
    TextField* field = elementCarrierOf<ValueElementCarrier>(*controller, note.get()).valueField();
    // Stands in for a user's choice: it sets the value and then sends the box's action to its
    // target. The assertion protects the dereference of the action, but it leaves only this
    // lambda, so the test goes on after a failure.
    auto choose = [&](UIComboElement* combo) {
        ComboBox* box = elementCarrierOf<ComboElementCarrier>(*controller, combo).comboBox();
        box->setObjectValue(text("Berlin").get());
        ASSERT_TRUE(box->action());
        Application::sharedApplication().sendAction(*box->action(), box->target(), box);
    };

    // The field gets a text first, so that an action run by mistake would show as an emptied
    // field. The plain combo goes first because the acting one clears that text.
    field->setStringValue(*text("typed"));
    // Created after the form is open and just before the choice. The check asks for at least one
    // notification, so further ones do no harm.
    PostedNotifications changes(ControlCarrierDidChangeStateNotification);
    choose(plain.get());
    EXPECT_EQ(field->stringValue()->utf8(), "typed") << "a choice without action runs nothing";
    EXPECT_GE(changes.count(), 1u) << "it announces the combo's state";
    choose(acting.get());
    EXPECT_EQ(field->stringValue()->utf8(), "") << "the action ran";
}
