// Controllers, files owners and sub-forms, the box access of the logged-on user and the
// translation of labels.

#include "Desivo/Access/UIAuthenticator.h"
#include "Desivo/Access/UITranslator.h"
#include "Desivo/Controllers/UIFilesOwner.h"
#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/tests/FormTestSupport.h"
#include "Platform/Core/Notifications/NotificationCenter.h"

namespace {

// Restores the shared services for the next test.
class SharedServices : public ::testing::Test {
protected:
    // Both services are shared objects that outlive a test, so entries or a dictionary left behind
    // would change the results of later tests. It also runs when an assertion has ended the test
    // early.
    void TearDown() override
    {
        // Null has to be passed here, not an empty array: null opens every box, an empty array
        // opens none.
        UIAuthenticator::sharedAuthenticator().setUserBoxEntries(nullptr);
        UITranslator::sharedTranslator().setDictionary(nullptr);
    }
};

TEST(Controller, NamesItsClassWithTheModulePrefixButStoresTheBareName)
{
    auto controller = UIController::controllerForPropertyList(
        *description("{ identifier = 4; className = OrderController; title = Order; outlets = (mainWin); }"));
    ASSERT_TRUE(controller);
    LogCapture log;
    // Without a module prefix the bare name is returned and the lack of one is logged, so the
    // capture must already exist at this call.
    EXPECT_EQ(textOfValue(controller->controllerClassName().get()), "OrderController");
    EXPECT_TRUE(log.contains("No modulePrefix for OrderController"));

    // The prefix is joined on when the name is read: the class name, the "className" key and the
    // markup all give CRM_OrderController. The record keeps the bare name; if it stored the joined
    // one, the prefix would be added again after the next load.
    controller->setModulePrefix("CRM"_s.get());
    EXPECT_EQ(textOfValue(controller->controllerClassName().get()), "CRM_OrderController");
    EXPECT_EQ(textOfValue(controller->valueForKey(*"className"_s).get()), "CRM_OrderController");
    EXPECT_EQ(textOfValue(controller->propertyList().get()),
        textOfValue(description("{ identifier = 4; className = OrderController; title = Order; outlets = (mainWin); }").get()));
    EXPECT_EQ(textOfValue(controller->markup().get()), R"(<instance instanceOf="CRM_OrderController" id="4"></instance>)");

    // The class name goes into an attribute, so its quote and angle brackets must be escaped
    // there, while the underscore join stays the same.
    controller->setClassName("Odd\"Name<1>"_s.get());
    EXPECT_EQ(textOfValue(controller->markup().get()), R"(<instance instanceOf="CRM_Odd&quot;Name&lt;1&gt;" id="4"></instance>)");

    auto form = UIForm::formWithPropertyList(*description("{ controllers = ({ identifier = 1; className = Lines; }); }"));
    // Setting the prefix on the form after loading also reaches the controllers it already holds.
    // The search compares full names, so "CRM_Lines" is found and the bare "Lines" is not.
    form->setModulePrefix("CRM"_s.get());
    EXPECT_TRUE(form->referencesControllerWithClassName(*"CRM_Lines"_s));
    EXPECT_FALSE(form->referencesControllerWithClassName(*"Lines"_s));
}

TEST(Controller, FilesOwnerIdentifierTexts)
{
    auto owner = UIFilesOwner::controllerForPropertyList(*description("{ className = Window; }"));
    ASSERT_TRUE(owner);
    EXPECT_TRUE(owner->isFilesOwner()) << "a files owner record without identifier keeps -2";
    EXPECT_EQ(textOfValue(owner->prefixedIdentifierString().get()), "NSOwner");
    // Setting a prefix replaces the name "NSOwner" with the number: the prefixed text becomes
    // "0x55d0_-2" and the plain text "-2".
    owner->setFormPrefix("0x55d0"_s.get());
    EXPECT_EQ(textOfValue(owner->prefixedIdentifierString().get()), "0x55d0_-2");
    EXPECT_EQ(textOfValue(owner->identifierString().get()), "-2");
}

TEST(SubForm, ReadsItsEmbeddedFormOrNamesAStoredOne)
{
    // A formIdentifier takes precedence over an embedded form. The embedded one is neither read
    // nor written back, so form() is null for such a sub-form and callers must allow for that.
    auto named = UISubForm::subFormForPropertyList(*description("{ identifier = 3; title = Stored; formIdentifier = F-9; form = { name = Ignored; }; }"));
    ASSERT_TRUE(named);
    EXPECT_FALSE(named->form());
    EXPECT_FALSE(named->propertyList()->objectForKey("form"));

    // The two suppressMargin values disagree on purpose: the outer 0 loses to the embedded 1. The
    // embedded form has no name of its own and takes the title, while instanceOf is read from the
    // embedded form.
    auto embedded = UISubForm::subFormForPropertyList(*description(
        "{ identifier = 5; classname = LinesController; title = Lines; modal = 1; suppressMargin = 0; "
        "form = { identifier = F-L; suppressMargin = 1; instanceOf = Panel; controllers = ({ identifier = 2; }); }; }"));
    ASSERT_TRUE(embedded && embedded->form());
    EXPECT_EQ(textOfValue(embedded->form()->name()), "Lines") << "the embedded form is named after the title";
    EXPECT_TRUE(embedded->isModal());
    EXPECT_TRUE(embedded->suppressMargin()) << "taken from the embedded form";
    EXPECT_EQ(textOfValue(embedded->instanceOf()), "Panel");
    // The title and the embedded form's name are kept equal after loading too, so a new title
    // renames the form.
    embedded->setTitle("Positions"_s.get());
    EXPECT_EQ(textOfValue(embedded->form()->name()), "Positions");

    // Reading the written record and writing it once more must give the same text, and the
    // controller inside the embedded form must still be there.
    auto again = UISubForm::subFormForPropertyList(*embedded->propertyList());
    EXPECT_EQ(textOfValue(again->propertyList().get()), textOfValue(embedded->propertyList().get()));
    EXPECT_EQ(again->form()->numberOfControllers(), 1u);

    // The holder has no controller of its own; the answer comes from controller 2 inside the
    // embedded form.
    auto holder = make<UIForm>();
    holder->addControl(embedded.get());
    EXPECT_TRUE(holder->hasControllers()) << "through the sub-form's form";

    // Here "form" is a plain text instead of a record. The sub-form still gets an empty form named
    // after its title, unlike the formIdentifier case, where there is none.
    auto unreadable = UISubForm::subFormForPropertyList(*description("{ title = Empty; form = broken; }"));
    ASSERT_TRUE(unreadable->form());
    EXPECT_EQ(unreadable->form()->numberOfControllers(), 0u);
    EXPECT_EQ(textOfValue(unreadable->form()->name()), "Empty");
}

TEST(Form, ResizingIsAnnouncedAndFullNamesAreTranslated)
{
    auto form = make<UIForm>();
    // The callback changes this counter by reference. It is declared before the token, and locals
    // are destroyed in reverse order, so it outlives the token.
    int resized = 0;
    auto token = NotificationCenter::defaultCenter().observe(&FormDidResizeNotification, form.get(),
        [&resized](Notification&) { ++resized; });
    form->setSize(makeSize(640, 480));
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(form->size(), makeSize(640, 480));

    form->setName("Order"_s.get());
    EXPECT_EQ(textOfValue(form->fullname().get()), "Order");
    // The group goes in front of the name with a space between them; without a group the name
    // stands alone, with no leading space.
    form->setGroup("Sales"_s.get());
    EXPECT_EQ(textOfValue(form->fullname().get()), "Sales Order");

    auto other = make<UIForm>();
    other->setName("Invoice"_s.get());
    EXPECT_EQ(other->compare(*form), ComparisonResult::Ascending) << "a missing group counts as the empty text";
    // With equal groups the names decide, so Invoice comes before Order, and swapping the two
    // forms reverses the result.
    other->setGroup("Sales"_s.get());
    EXPECT_EQ(other->compare(*form), ComparisonResult::Ascending);
    EXPECT_EQ(form->compare(*other), ComparisonResult::Descending);
}

TEST_F(SharedServices, BoxAccessFollowsTheUsersBoxEntries)
{
    auto& authenticator = UIAuthenticator::sharedAuthenticator();
    EXPECT_TRUE(authenticator.currentUserHasAccessToBox("B-1"_s.get())) << "before any log-on every box";

    // Access is read from a nested entry, a "box" dictionary holding the "identifier", so the
    // helper has to build both levels.
    auto entry = [](const char* identifier) {
        auto box = MutableDictionary::dictionary();
        box->setObjectForKey(String::withUTF8(identifier).get(), "identifier");
        auto userBox = MutableDictionary::dictionary();
        userBox->setObjectForKey(box.get(), "box");
        return userBox;
    };
    authenticator.setUserBoxEntries(Array::withObjects({entry("B-1")}).get());
    EXPECT_TRUE(authenticator.currentUserHasAccessToBox("B-1"_s.get()));
    EXPECT_FALSE(authenticator.currentUserHasAccessToBox("B-2"_s.get()));
    authenticator.setUserBoxEntries(Array::array().get());
    EXPECT_FALSE(authenticator.currentUserHasAccessToBox("B-1"_s.get())) << "an empty list gives no box";
    authenticator.setUserBoxEntries(nullptr);
    EXPECT_TRUE(authenticator.currentUserHasAccessToBox("B-2"_s.get())) << "none gives every box";

    // The prefix comes first and the box identifier second. Both are strings, so swapping them
    // would still compile. A null prefix leaves the box without one.
    authenticator.setModulePrefixForBoxWithIdentifier("CRM"_s.get(), "B-1"_s.get());
    authenticator.setModulePrefixForBoxWithIdentifier(nullptr, "B-2"_s.get());
    EXPECT_EQ(textOfValue(authenticator.modulePrefixForBoxIdentifier("B-1"_s.get())), "CRM");
    EXPECT_FALSE(authenticator.modulePrefixForBoxIdentifier("B-2"_s.get()));
}

TEST_F(SharedServices, LabelsAreTranslatedWithAndWithoutTheirColon)
{
    auto& translator = UITranslator::sharedTranslator();
    EXPECT_EQ(textOfValue(translator.translationForString("Name:"_s.get()).get()), "Name:") << "no dictionary: unchanged";
    // The dictionary holds "Name" without a colon, yet "Name:" must become "Bezeichnung:", so the
    // colon is set aside for the lookup and put back afterwards. Texts without an entry, and a
    // lone colon, come back unchanged.
    translator.setDictionary(Dictionary::withEntries({{"Name"_s, "Bezeichnung"_s}, {"Sales"_s, "Verkauf"_s}}).get());
    struct Case {
        const char* text;
        const char* translation;
    } cases[] = {{"Name:", "Bezeichnung:"}, {"Name", "Bezeichnung"}, {"Street:", "Street:"}, {"Street", "Street"}, {":", ":"}};
    for (const auto& [text, translation] : cases)
        EXPECT_EQ(textOfValue(translator.translationForString(String::withUTF8(text).get()).get()), translation) << text;

    // Group and name are translated separately and then joined, since the dictionary has no entry
    // for "Sales Name" as a whole.
    auto form = make<UIForm>();
    form->setGroup("Sales"_s.get());
    form->setName("Name"_s.get());
    EXPECT_EQ(textOfValue(form->fullname().get()), "Verkauf Bezeichnung");
}

} // namespace
