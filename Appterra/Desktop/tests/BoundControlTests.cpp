/*
 * Drives text fields and check boxes bound through a control association, in both directions:
 * typed text and clicks must reach the selected article, and stored values must come back to the
 * control with the right enabled state. The fixture fetches two articles and leaves them
 * unselected, so a test picks its row with select, which also ends the event to let the refresh
 * through. Edits are written when the field ends editing, by Return or by losing the focus.
 */
#include "BoundTestSupport.h"

#include "Appterra/Desktop/Associations/FBControlAssociation.h"
#include "Appterra/Desktop/Controls/GSButton.h"
#include "Appterra/Desktop/Controls/TextFieldOutlets.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/TextField.h"

#include <gtest/gtest.h>

namespace {

class BoundControlsTest : public BoundControlTest {
protected:
    void SetUp() override
    {
        BoundControlTest::SetUp();
        // The rows differ on purpose: Anvil has a stock of 0 and no customer, Bolt has a stock of
        // 2 and the customer Smith.
        runSQL(*file, "INSERT INTO TEST_CUSTOMER (ID, NAME) VALUES (7, 'Smith');"
                      "INSERT INTO TEST_ARTICLE (ID, NAME, STOCK, CUSTOMERID) VALUES (1, 'Anvil', 0, NULL), (2, 'Bolt', 2, 7);");
        articles = fetchedGroup("Test_Article", "name");
    }

    // Binds one aspect of a new field to a key of the articles. Only the field is returned; a test
    // that needs the association gets it back with associationOf.
    Ref<TextField> boundField(const char* aspect, const char* key)
    {
        auto field = make<TextField>(makeRect(10, 200, 200, 24));
        auto association = FBAssociation::associationWithObject<FBControlAssociation>(field.get());
        association->bindAspect(text(aspect).get(), articles.get(), text(key).get());
        connect(association);
        return field;
    }

    // The field's association is its delegate.
    static FBControlAssociation& associationOf(TextField& field) { return *as<FBControlAssociation>(field.delegate()); }

    // Ending the event is part of selecting, because the bound controls follow the group only
    // then.
    void select(int64_t index)
    {
        articles->selectObjectAtIndex(index);
        endOfEvent();
    }

    std::string stored(const char* key) const { return textOfValue(articles->selectedObject()->valueForKey(*text(key)).get()); }

    Ref<OVDisplayGroup> articles;
};

} // namespace

TEST_F(BoundControlsTest, AnEditReachesTheObjectAndARefusedOneShowsTheStoredValueAgain)
{
    auto field = boundField("value", "name");
    Window& window = showInWindow(*field);
    select(0);
    EXPECT_EQ(field->stringValue()->utf8(), "Anvil");

    // The field must have the focus before text is posted, since the keys go to the window and
    // from there to its first responder.
    ASSERT_TRUE(window.makeFirstResponder(field.get()));
    postText(window, "Axe");
    deliverPostedInput();
    pressKey(window, Qt::Key_Return);
    EXPECT_EQ(stored("name"), "Axe");

    logic->refusedKeys.insert("name");
    // Selecting all makes the typed text replace the old one instead of adding to it. The field
    // must still have its editor after the first Return.
    field->currentEditor()->selectAll(nullptr);
    postText(window, "Refused");
    deliverPostedInput();
    pressKey(window, Qt::Key_Return);
    EXPECT_EQ(stored("name"), "Axe");
    endOfEvent();
    EXPECT_EQ(field->stringValue()->utf8(), "Axe") << "the refresh after the refused write shows the stored value";
}

TEST_F(BoundControlsTest, APastedTextWithTabsAndLineBreaksIsStoredAndShownOnOneLine)
{
    auto field = boundField("value", "name");
    Window& window = showInWindow(*field);
    select(0);
    ASSERT_TRUE(window.makeFirstResponder(field.get()));
    // One typed letter puts the field into a running edit. The editor's text is then replaced as a
    // whole, which brings in the tab and the line break.
    postText(window, "x");
    deliverPostedInput();
    field->currentEditor()->setString(*text("a\tb\nc"));
    // Taking the focus away ends the edit and writes it. The tab and the line break each become
    // one space, so \"a\tb\nc\" is stored as \"a b c\".
    ASSERT_TRUE(window.makeFirstResponder(nullptr));
    EXPECT_EQ(stored("name"), "a b c");
    EXPECT_EQ(field->stringValue()->utf8(), "a b c");
}

TEST_F(BoundControlsTest, AKeyPathShowsTheValueOfTheHolderAndIsEnabledOnlyWithIt)
{
    auto field = boundField("value", "customer.name");
    select(0);
    EXPECT_EQ(field->objectValue(), nullptr) << "no customer";
    EXPECT_FALSE(field->isEnabled());
    select(1);
    EXPECT_EQ(field->stringValue()->utf8(), "Smith");
    EXPECT_TRUE(field->isEnabled());

    // The customer edited elsewhere (another window on the same context): the group holds only
    // articles, yet the field follows.
    Ref<Object> customer = articles->selectedObject()->valueForKey(*text("customer"));
    // Checked before use, because Anvil has no customer and only the second row leads to one.
    ASSERT_TRUE(customer);
    customer->takeValueForKey(text("Smith & Sons").get(), *text("name"));
    endOfEvent();
    EXPECT_EQ(field->stringValue()->utf8(), "Smith & Sons");
}

TEST_F(BoundControlsTest, AnOutletKeyShowsTheGroupsOutletWhileAnObjectIsSelected)
{
    auto field = boundField("value", "@count");
    // Nothing is selected and no change is pending, so the refresh is asked for directly. The
    // outlet counts the two fetched articles, but the field stays disabled until one is selected.
    associationOf(*field).subjectChanged();
    EXPECT_EQ(textOfValue(field->objectValue()), "2");
    EXPECT_FALSE(field->isEnabled());
    select(1);
    EXPECT_TRUE(field->isEnabled());
}

TEST_F(BoundControlsTest, TheEnabledBindingEnablesForAnyValueButNoneAndTheNullValue)
{
    auto field = boundField("enabled", "stock");
    auto byDerivedValue = boundField("enabled", "marker");
    // This is the object that stands for null, not a missing value. It is set before the
    // selection, so that the refresh already meets it.
    logic->derivedValues["marker"] = Null::null();
    select(0);
    EXPECT_TRUE(field->isEnabled()) << "a stock of 0 is a value";
    EXPECT_FALSE(byDerivedValue->isEnabled()) << "the null value";

    articles->setSelectedObjectValue(nullptr, *text("stock"));
    endOfEvent();
    EXPECT_FALSE(field->isEnabled()) << "no value, and no outlet of that name";
}

TEST_F(BoundControlsTest, TextFieldsAnswerTheirOutlets)
{
    struct Case {
        const char* text;
        const char* outlet;
        bool enabled;
        const char* value;
    };
    // Held in a named string because the case keeps only a pointer to its characters.
    const std::string longText(256, 'x');
    // The number outlet is enabled by 12 but not by -3, and the string outlet by the long text but
    // not by the empty one. A disabled outlet still answers its value; the unknown name \"other\"
    // is the one that gives none.
    for (const Case& each : {Case {"-3", "number", false, "-3"}, Case {longText.c_str(), "string", true, longText.c_str()},
             Case {"", "string", false, ""}, Case {"12", "number", true, "12"}, Case {"12", "object", true, "12"}, Case {"12", "other", false, "nil"}}) {
        auto field = make<TextField>();
        field->setStringValue(*text(each.text));
        EXPECT_EQ(enabledForOutlet(*field, *text(each.outlet)), each.enabled) << each.outlet << " on " << each.text;
        auto value = valueForOutlet(*field, *text(each.outlet));
        // A missing value is turned into the word nil, so that one comparison serves both
        // outcomes.
        EXPECT_EQ(value ? textOfValue(value.get()) : "nil", each.value) << each.outlet;
    }
}

TEST_F(BoundControlsTest, ACheckBoxWritesOneOrNoValueAndANonEditableOneKeepsTheValue)
{
    auto box = make<GSButton>(makeRect(10, 100, 120, 24));
    box->setButtonType(GSButton::switchButtonType);
    auto association = FBAssociation::associationWithObject<FBControlAssociation>(box.get());
    association->bindAspect(&"value"_key, articles.get(), text("stock").get());
    connect(association);
    Window& window = showInWindow(*box);
    select(1);
    ASSERT_EQ(box->state(), 1) << "a stock of 2 shows the box on";

    // The box has not been made editable yet, so the click may change neither its state nor the
    // stock.
    clickView(window, *box);
    EXPECT_EQ(box->state(), 1) << "not editable: the click is undone";
    EXPECT_EQ(stored("stock"), "2");

    box->setEditable(true);
    clickView(window, *box);
    EXPECT_EQ(box->state(), 0);
    EXPECT_EQ(articles->selectedObject()->valueForKey(*text("stock")), nullptr) << "off writes no value, not 0";
    // The stock goes from 2 to no value and then to 1: switching on again writes 1 and does not
    // bring back the former 2.
    clickView(window, *box);
    EXPECT_EQ(stored("stock"), "1");
    EXPECT_EQ(box->value() ? textOfValue(box->value().get()) : "nil", "1");
}

TEST_F(BoundControlsTest, BreakingTheConnectionUnhooksAndEmptiesTheField)
{
    auto field = boundField("value", "name");
    select(0);
    // Breaking the connection also gives back a neutral field: no delegate, no text, and enabled.
    associationOf(*field).breakConnection();
    EXPECT_EQ(field->delegate(), nullptr);
    EXPECT_EQ(field->stringValue()->utf8(), "");
    EXPECT_TRUE(field->isEnabled());
    // Bolt would appear in the field now if the association still listened to the group.
    select(1);
    EXPECT_EQ(field->stringValue()->utf8(), "");
}
