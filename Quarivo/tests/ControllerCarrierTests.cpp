// Controller, files-owner and editing-context carriers of a carrier form: the business controller
// made by class name in data mode, woken, given its outlets and actions and let go; the context's
// actions, values and enabled states, and a button that follows the context's changes.

#include "Quarivo/tests/CarrierFormWindowsTestSupport.h"

#include "Desivo/Controllers/UIController.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/CarrierForms/ControllerCarrier.h"
#include "Quarivo/CarrierForms/EditingContextCarrier.h"
#include "Quarivo/tests/CarrierFormsTestSupport.h"

namespace {

// Adds a controller description to the form and returns it, so that tests can still change it or
// look up its carrier. A null prefix or title leaves that property unset, which several tests
// depend on.
Ref<UIController> addController(UIForm& form, const char* prefix, const char* className, const char* title = nullptr)
{
    auto controller = make<UIController>();
    if (prefix)
        controller->setModulePrefix(text(prefix).get());
    controller->setClassName(text(className).get());
    if (title)
        controller->setTitle(text(title).get());
    form.addControl(controller.get());
    return controller;
}

// The cast result is dereferenced without a check, so the description must belong to the opened
// form and have a ControllerCarrier.
ControllerCarrier& controllerCarrierOf(FBFormController& controller, UIController* description)
{
    return *as<ControllerCarrier>(controller.formContent()->controllerCarrierForController(description));
}

// The context has no description in the form. Its carrier is found through the shared element from
// UIControl::editingContext(), the same one that connections aim at.
EditingContextCarrier& contextCarrierOf(FBFormController& controller)
{
    return *as<EditingContextCarrier>(controller.formContent()->controlCarrierForControl(UIControl::editingContext().get()));
}

} // namespace

// Opens one form per case in data mode and looks at the object the carrier made. A class that is
// unknown or of the wrong sort leaves the carrier without an object, while the form itself still
// opens.
TEST_F(CarrierFormWindowTest, ControllersAreMadeOnlyOfBusinessControllerClassesNamedByPrefixAndName)
{
    struct Case {
        const char* prefix;
        const char* className;
        bool made;
    };
    // Prefix and name are joined by an underscore: "Test" and "Business" give "Test_Business", the
    // same class as the full name without a prefix. The last two rows show that naming a class is
    // not enough if it is no business controller.
    const Case cases[] = {
        {"Test", "Business", true},
        {nullptr, "Test_Business", true},
        {"Nope", "Business", false},
        {nullptr, "FBFormController", false},
        {nullptr, "String", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix ? c.prefix : "") + " " + c.className);
        auto form = newForm("Controllers");
        auto description = addController(*form, c.prefix, c.className);
        auto controller = openForm(*form);
        Object* instance = controllerCarrierOf(*controller, description.get()).controllerObject();
        EXPECT_EQ(as<Test_Business>(instance) != nullptr, c.made);
        EXPECT_EQ(instance != nullptr, c.made) << "no other class is made";
    }
}

// Follows one business controller through its life: made and woken at power-up, wired to outlets
// and actions, told to power down, then released, with a second instance taking its place.
TEST_F(CarrierFormWindowTest, EachPowerUpMakesANewControllerThatIsWokenWithItsSessionAndToldPowerdownBeforeItGoes)
{
    auto form = newForm("Controllers");
    auto description = addController(*form, "Test", "Business", "Logic");
    // Outlets and actions are declared on the description by name. The connection to "undeclared"
    // below names an outlet that is missing here; the carrier's aspects list "cityField" alone,
    // and the form opens all the same.
    description->outlets().addObject(text("cityField").get());
    description->actions().addObject(text("approve:").get());
    auto field = addField(*form, makeRect(10, 10, 120, 22));
    connect(*description, UIOutletConnection::staticClass(), field.get(), "cityField", nullptr);
    connect(*description, UIOutletConnection::staticClass(), field.get(), "undeclared", nullptr);
    // The direction is the reverse of the outlets: here the field owns the connection and the
    // controller is its target, so the controller's carrier is asked for receiver and selector.
    auto approve = connect(*field, UIActionConnection::staticClass(), description.get(), "action", "approve:");
    auto controller = openForm(*form);
    ControllerCarrier& carrier = controllerCarrierOf(*controller, description.get());
    EXPECT_EQ(textsOf(carrier.aspects().get()), (std::vector<std::string> {"cityField"}));
    // Mask 2 asks for the actions. For mask 8 this carrier has no list at all, which is null and
    // not an empty array; the context's carrier does answer that mask.
    EXPECT_EQ(textsOf(carrier.outletsForMask(2, nullptr, nullptr).get()), (std::vector<std::string> {"approve:"}));
    EXPECT_EQ(carrier.outletsForMask(8, nullptr, nullptr), nullptr);

    // Holding a reference lets the instance be inspected after the carrier has dropped it. It also
    // delays the release, so it has to be cleared before the releases are counted.
    Ref<Test_Business> first(as<Test_Business>(carrier.controllerObject()));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->awakenings, 1);
    EXPECT_EQ(first->sessionController(), static_cast<FBSessionControllerProtocol*>(session.get()));
    EXPECT_EQ(first->cityField.get(), &elementCarrierOf<TestValueCarrier>(*controller, field.get())) << "the outlet holds the field's carrier";
    EXPECT_EQ(carrier.receiverForConnection(approve.get()).get(), first.get());
    Ref<String> selector = carrier.selectorForConnection(approve.get());
    ASSERT_TRUE(selector);
    // The selector ends in a colon and takes one argument, so a single null is passed as the
    // sender.
    carrier.receiverForConnection(approve.get())->perform(Selector(selector->utf8()), {nullptr});
    EXPECT_EQ(first->approvals, 1);

    controller->powerdownForDesignMode();
    EXPECT_EQ(carrier.controllerObject(), nullptr);
    EXPECT_EQ(first->powerdowns, 1);
    first = nullptr;
    controller->powerup();
    // Two instances and one release mean that the second power-up made a new object while the
    // first one went. The recorded 1 is the number of powerdown calls the first had received by
    // the time it was released.
    EXPECT_EQ(Test_Business::instances(), 2);
    EXPECT_EQ(Test_Business::releases(), 1);
    EXPECT_EQ(Test_Business::powerdownsAtRelease(), (std::vector<int> {1})) << "told powerdown before it went";
    EXPECT_NE(carrier.controllerObject(), nullptr);
}

// A single press and release with Shift held is enough to post the notification, in spite of the
// "DoubleClicked" in its name. Design mode is needed for the carrier to be shown with its icon and
// title.
TEST_F(CarrierFormWindowTest, AShiftClickOnAControllerCarrierPostsItsClassName)
{
    auto form = newForm("Controllers");
    auto description = addController(*form, "Test", "Business", "Logic");
    session->designing = true;
    auto controller = openForm(*form);
    ControllerCarrier& carrier = controllerCarrierOf(*controller, description.get());
    EXPECT_EQ(textOfValue(carrier.icon().nameField() ? carrier.icon().nameField()->stringValue().get() : nullptr), "Logic");
    PostedNotifications posted(ControllerCarrierDoubleClickedNotification);
    Ref<Dictionary> userInfo;
    // The observer is limited to this carrier and copies the user info out, since the notification
    // itself is not kept. `userInfo` stays null if nothing arrives or the notification carries
    // none.
    auto token = NotificationCenter::defaultCenter().observe(
        &ControllerCarrierDoubleClickedNotification, &carrier, [&](Notification& notification) { userInfo = notification.userInfo(); });
    const Rect frame = carrier.controlRect();
    postMousePress(*controller->mainWin(), frame.midX(), frame.midY(), Qt::LeftButton, Qt::ShiftModifier);
    postMouseRelease(*controller->mainWin(), frame.midX(), frame.midY(), Qt::LeftButton, Qt::ShiftModifier);
    deliverPostedInput();
    ASSERT_EQ(posted.count(), 1u);
    EXPECT_EQ(posted.objects[0].get(), &carrier);
    ASSERT_TRUE(userInfo);
    // The posted name is the joined class name, although the description holds prefix and name
    // separately.
    EXPECT_EQ(textOfValue(userInfo->objectForKey("className")), "Test_Business");
}

// Puts questions to the context's carrier directly, with connections made for the purpose, first
// while the context is clean and then after an edit. The save and refetch actions are finally
// performed and checked against the database file.
TEST_F(CarrierFormWindowTest, TheContextCarrierSavesRefetchesAndAnswersItsStateByOutlet)
{
    storePersons();
    auto form = newForm("Persons");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    auto field = addField(*form, makeRect(10, 10, 120, 22));
    // These connections are made after the form was opened, or handed over one by one, so the
    // carrier must answer from the connection it is given. Aspect and outlet together decide the
    // answer.
    auto connectionOf = [&](const Class& kind, const char* aspect, const char* outlet) {
        return connect(*field, kind, UIControl::editingContext().get(), aspect, outlet);
    };
    // Level 1 is the right without deletion, which is why "isDeleteEnabled" is expected to be "0"
    // in both states below.
    auto controller = openForm(*form, 1);
    EditingContextCarrier& carrier = contextCarrierOf(*controller);
    OVEditingContext& context = contextOf(*controller);
    ASSERT_EQ(carrier.editingContext(), &context);

    auto save = connectionOf(UIActionConnection::staticClass(), "action", "save");
    auto refetch = connectionOf(UIActionConnection::staticClass(), "action", "refetch");
    auto other = connectionOf(UIActionConnection::staticClass(), "action", "commit");
    auto argument = connectionOf(UIActionConnection::staticClass(), "argument", "save");
    EXPECT_EQ(carrier.receiverForConnection(save.get()).get(), &context);
    // The outlet "save" is translated to the context's "saveChanges", while "refetch" keeps its
    // name. "commit" is not an offered action and gets no selector.
    EXPECT_EQ(textOfValue(carrier.selectorForConnection(save.get()).get()), "saveChanges");
    EXPECT_EQ(textOfValue(carrier.selectorForConnection(refetch.get()).get()), "refetch");
    EXPECT_EQ(carrier.selectorForConnection(other.get()), nullptr);
    EXPECT_EQ(carrier.selectorForConnection(argument.get()), nullptr) << "an argument is no action";
    EXPECT_EQ(carrier.receiverForConnection(argument.get()), nullptr);
    EXPECT_EQ(textsOf(carrier.outletsForMask(2, nullptr, nullptr).get()), (std::vector<std::string> {"save", "refetch"}));
    // Eight matches the seven known outlets in the table below plus "calendarDate", which is
    // checked separately.
    EXPECT_EQ(carrier.outletsForMask(8, nullptr, nullptr)->count(), 8u);

    struct Case {
        const char* outlet;
        std::string clean;
        std::string edited;
        bool enabledClean;
        bool enabledEdited;
    };
    // The two texts are the outlet's value when clean and when edited, and the two flags the
    // enabled state in the same order. "hasChanges" thus goes from "0" and disabled to "1" and
    // enabled. An unknown outlet answers null, written here as an empty text.
    const Case cases[] = {
        {"hasChanges", "0", "1", false, true},
        {"hasNoChanges", "1", "0", true, false},
        {"true", "1", "1", true, true},
        {"false", "0", "0", false, false},
        {"isUpdateEnabled", "1", "1", true, true},
        {"isInsertEnabled", "1", "1", true, true},
        {"isDeleteEnabled", "0", "0", false, false},
        {"unknown", "", "", false, false},
    };
    auto check = [&](bool edited) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.outlet) + (edited ? " edited" : " clean"));
            auto value = connectionOf(UIValueConnection::staticClass(), "value", c.outlet);
            Ref<Object> answer = carrier.valueForConnection(value.get());
            EXPECT_EQ(answer ? textOfValue(answer.get()) : std::string(), edited ? c.edited : c.clean);
            EXPECT_EQ(carrier.enabledForConnection(value.get()), edited ? c.enabledEdited : c.enabledClean);
        }
        // The date is the current time and cannot stand in the table, so it is accepted within 60
        // seconds of now. A failed ASSERT_TRUE leaves this lambda, not the whole test.
        auto date = connectionOf(UIValueConnection::staticClass(), "value", "calendarDate");
        Ref<Object> answer = carrier.valueForConnection(date.get());
        auto* now = as<Date>(answer.get());
        ASSERT_TRUE(now);
        EXPECT_LT(std::abs(now->timeIntervalSinceDate(*Date::date())), 60.0);
        EXPECT_TRUE(carrier.enabledForConnection(date.get()));
    };
    check(false);
    OVDisplayGroup& group = groupOf(*controller, persons.get());
    ASSERT_TRUE(group.setSelectedObjectValue(text("Anke").get(), *text("name")));
    check(true);

    carrier.receiverForConnection(save.get())->perform(Selector("saveChanges"));
    EXPECT_FALSE(context.hasChanges());
    // Reads the file itself, so the name must have been written there and not just cleared from
    // the context's changes.
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_PERSON WHERE ID = 1"), (std::vector<std::vector<std::string>> {{"Anke"}}));
    // Changes the row behind the context's back. The group can show "Antje" only if the refetch
    // really reads the row again instead of keeping the saved "Anke".
    runSQL(*file, "UPDATE TEST_PERSON SET NAME = 'Antje' WHERE ID = 1;");
    carrier.receiverForConnection(refetch.get())->perform(Selector("refetch"));
    endOfEvent();
    EXPECT_EQ(textOfValue(group.selectedObjectValueForKey(*text("name")).get()), "Antje");
}

// The enabled connection aims at the context, not at a group, so the button has to follow changes
// of the context as a whole: off when opened, on after an edit, off once saved.
TEST_F(CarrierFormWindowTest, AButtonEnabledThroughHasChangesTurnsOnAtAnEditAndOffAfterTheSave)
{
    storePersons();
    auto form = newForm("Persons");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    auto button = make<UIButtonElement>();
    button->setAnchorRect(makeRect(10, 40, 80, 24));
    form->addControl(button.get());
    connect(*button, UIEnabledConnection::staticClass(), UIControl::editingContext().get(), "enabled", "hasChanges");
    auto controller = openForm(*form);
    FormButton& saveButton = *elementCarrierOf<TestButtonCarrier>(*controller, button.get()).button;
    EXPECT_FALSE(saveButton.isEnabled());

    OVDisplayGroup& group = groupOf(*controller, persons.get());
    ASSERT_TRUE(group.setSelectedObjectValue(text("Anke").get(), *text("name")));
    // The button is checked after the event has ended, both here and after the save, because its
    // state follows the context's changes at that point.
    endOfEvent();
    EXPECT_TRUE(saveButton.isEnabled());
    EXPECT_TRUE(controller->save());
    endOfEvent();
    EXPECT_FALSE(saveButton.isEnabled());
}

// Covers titles that were given, left out and fixed. A controller or group without a title shows
// "Untitled", while the files owner and the context have names of their own.
TEST_F(CarrierFormWindowTest, TheNonVisualCarriersShowTheirTitlesInDesignMode)
{
    auto form = newForm("Titles");
    auto titled = addController(*form, "Test", "Business", "Logic");
    auto untitled = addController(*form, "Test", "Business");
    auto group = addGroup(*form, "Test_Person");
    form->filesOwnerCreateIfNotExists(true);
    session->designing = true;
    auto controller = openForm(*form);
    // Answers "none" when the icon has no name field, so a missing field is not mistaken for an
    // empty title.
    auto titleOf = [](CarrierIcon& icon) { return icon.nameField() ? textOfValue(icon.nameField()->stringValue().get()) : std::string("none"); };
    EXPECT_EQ(titleOf(controllerCarrierOf(*controller, titled.get()).icon()), "Logic");
    EXPECT_EQ(titleOf(controllerCarrierOf(*controller, untitled.get()).icon()), "Untitled");
    auto* filesOwner = as<FilesOwnerCarrier>(controller->formContent()->controlCarrierForControl(form->filesOwner()));
    ASSERT_TRUE(filesOwner);
    EXPECT_EQ(titleOf(filesOwner->icon()), "File's Owner");
    EXPECT_FALSE(filesOwner->icon().nameField()->isEditable());
    EXPECT_TRUE(controllerCarrierOf(*controller, titled.get()).icon().nameField()->isEditable());
    EXPECT_EQ(titleOf(contextCarrierOf(*controller).icon()), "Context");
    EXPECT_EQ(titleOf(carrierOf(*controller, group.get()).icon()), "Untitled");
    // Both carriers are 52 points high, but the context is 20 points narrower than a group.
    EXPECT_EQ(carrierOf(*controller, group.get()).frame().size, makeSize(72, 52));
    EXPECT_EQ(contextCarrierOf(*controller).frame().size, makeSize(52, 52));
}
