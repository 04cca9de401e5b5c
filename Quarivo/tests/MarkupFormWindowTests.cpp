// The markup form window on a real SQLite file: a menu form on its own form context, its edited
// mark through saves and reverts, and the messages it passes to the form's business controller.

#include "Quarivo/tests/FormWindowsTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/FormContexts/OVObjectProxy.h"
#include "Entavo/Model/OVModel.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

namespace {

// Opens forms on a SQLite file and follows one edit from the form's context to the application
// context and back. A form on its own context holds changes until save passes them on, and the
// window's edited mark must agree with that state after an edit, a save, a revert and a failed
// save. Other tests send the window messages it forwards to the business controller, build it from
// a model or with a replaced context, and check that it is not built from nothing. Objects in the
// form are found through the markup carrier by their ids.
class MarkupFormWindowTest : public FormWindowsTest {
protected:
    OVDisplayGroup* companiesGroup(FBMarkupController& window) const
    {
        return as<OVDisplayGroup>(window.markupCarrier()->platformObjectForKey(&"1"_key));
    }
    std::string nameInApplicationContext(OVObject& proxy) const
    {
        auto* standIn = as<OVObjectProxy>(&proxy);
        OVObject* real = standIn ? standIn->realObject() : nullptr;
        return real ? textOfValue(real->valueForKey("name"_key).get()) : "(no real object)";
    }
};

TEST_F(MarkupFormWindowTest, AFormOnItsOwnContextIsEditedUntilSavedOrRevertedAndKeepsTheMarkWhenTheSaveFails)
{
    insertObject("Contacts_Firm", "Acme");
    save();
    auto window = openForm("F-COMPANIES");
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->mainWin());
    EXPECT_EQ(window->mainWin(), window->markupCarrier()->platformObjectForKey(&"mainWin"_key)) << "the form's window of id mainWin";
    EXPECT_EQ(window->mainWin()->delegate(), window.get());
    EXPECT_EQ(textOfValue(window->mainWin()->title().get()), "Companies");
    EXPECT_TRUE(window->editingContext()->isFormContext());
    auto* controller = as<CompaniesTestController>(window->filesOwner());
    ASSERT_TRUE(controller) << "the form's business controller is the files owner";

    auto* group = companiesGroup(*window);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->displayedObjects().count(), 1u);
    Ref<OVObject> company(as<OVObject>(group->displayedObjects().objectAtIndex(0)));
    EXPECT_FALSE(window->isDocumentEdited());

    ASSERT_TRUE(company->takeValueForKey(text("Acme Ltd").get(), &"name"_key));
    EXPECT_TRUE(window->isDocumentEdited()) << "an edit marks the window";
    // The two contexts differ here: the form holds "Acme Ltd" while the application context still
    // has "Acme". The save below brings them together.
    EXPECT_EQ(nameInApplicationContext(*company), "Acme") << "the edit stays in the form until it saves";
    EXPECT_TRUE(window->save());
    EXPECT_FALSE(window->isDocumentEdited());
    EXPECT_EQ(controller->savesPrepared, 1) << "the controller prepares the save";
    EXPECT_EQ(nameInApplicationContext(*company), "Acme Ltd");

    ASSERT_TRUE(company->takeValueForKey(text("Acme Group").get(), &"name"_key));
    EXPECT_TRUE(window->isDocumentEdited());
    // Sent by selector with an empty sender, the way an action message arrives, instead of by a
    // direct call.
    window->perform(Selector("revert:"), {Ref<Object>()});
    EXPECT_FALSE(window->isDocumentEdited()) << "a revert clears the mark";
    ASSERT_EQ(group->displayedObjects().count(), 1u);
    // The object is taken from the group again, so the check covers what the form shows after the
    // revert, whether or not that is the same object as before.
    company = as<OVObject>(group->displayedObjects().objectAtIndex(0));
    EXPECT_EQ(textOfValue(company->valueForKey("name"_key).get()), "Acme Ltd");

    std::string output;
    SRErrorManager::setOutputStep([&output](const String& message) { output += message.utf8(); });
    // The save is refused for this name. Since the last good save stored "Acme Ltd", that is what
    // the application context must still hold afterwards, while the window stays marked.
    ASSERT_TRUE(company->takeValueForKey(text("Refused").get(), &"name"_key));
    EXPECT_FALSE(window->save());
    SRErrorManager::setOutputStep(nullptr);
    EXPECT_TRUE(window->isDocumentEdited()) << "a failed save keeps the mark";
    EXPECT_NE(output.find("A company needs its real name"), std::string::npos) << output;
    EXPECT_EQ(nameInApplicationContext(*company), "Acme Ltd");
    // Ends the test when there is no form manager, because the next line goes through it to count
    // the single viewer.
    ASSERT_TRUE(window->localFormManager()) << "the refused object's viewer is opened";
    EXPECT_EQ(window->localFormManager()->numberOfWindowControllers(), 1u);
}

// The window answers what it has itself and what the business controller answers; anything else
// is refused as the runtime refuses unknown messages.
TEST_F(MarkupFormWindowTest, AnActionAimedAtTheWindowReachesTheBusinessControllerByForwarding)
{
    auto window = openForm("F-COMPANIES");
    ASSERT_TRUE(window);
    auto* controller = as<CompaniesTestController>(window->filesOwner());
    ASSERT_TRUE(controller);
    auto* approve = as<Button>(window->markupCarrier()->platformObjectForKey(&"4"_key));
    ASSERT_TRUE(approve);
    // The click takes the whole path: the button sends its action to the window, and the window
    // passes it on to the controller, which counts it.
    approve->performClick(nullptr);
    EXPECT_EQ(controller->approvals, 1);

    EXPECT_TRUE(window->respondsToSelector(Selector("approve:")));
    EXPECT_TRUE(window->respondsToSelector(Selector("bookmarkObject:")));
    EXPECT_FALSE(window->respondsToSelector(Selector("noSuchAction:")));
    // Asking and sending must agree: a selector the window says it does not answer throws when it
    // is sent, and the count below shows that it did not reach approve: either.
    EXPECT_THROW(window->perform(Selector("noSuchAction:"), {Ref<Object>()}), UnrecognizedSelectorException);
    EXPECT_EQ(controller->approvals, 1);
}

// A window for a model makes its own database context, which loads the application named.
TEST_F(MarkupFormWindowTest, AWindowForAModelLoadsTheApplicationInAContextOfItsOwn)
{
    insertObject("Contacts_Person", "Carl");
    // The window built below reads through another context, so Carl has to be in the database file
    // and not just in the application context.
    save();
    auto model = OVModel::createObjectStoreModel();
    // Only the connection is taken over from the application's model. The new context thus reads
    // the same file, but has to load the "Shop" application for itself.
    model->setValuesFromConnectionDic(*applicationContext().model()->connectionDictionary());
    auto form = formOfRow("F-PERSONS");
    ASSERT_TRUE(form);
    auto window = keep(FBMarkupController::initWithModel(model.get(), text("Shop").get(), *form));
    ASSERT_TRUE(window);
    EXPECT_NE(window->editingContext(), &applicationContext());
    EXPECT_FALSE(window->editingContext()->isFormContext());
    auto* persons = as<OVDisplayGroup>(window->markupCarrier()->platformObjectForKey(&"1"_key));
    ASSERT_TRUE(persons);
    ASSERT_EQ(persons->displayedObjects().count(), 1u);
    EXPECT_EQ(textOfValue(as<OVObject>(persons->displayedObjects().objectAtIndex(0))->valueForKey("name"_key).get()), "Carl");
}

TEST_F(MarkupFormWindowTest, ANewContextReplacesTheOldOneWhichIsShutDown)
{
    auto window = openForm("F-PERSONS");
    ASSERT_TRUE(window);
    // This reference keeps the old context alive after the window has dropped it, so that it can
    // still be asked whether it was shut down.
    Ref<OVEditingContext> old(window->editingContext());
    auto replacement = OVFormContext::formContextWithApplicationContext(applicationContext());
    window->replaceEditingContext(replacement.get());
    EXPECT_TRUE(old->hasBeenShutdown());
    EXPECT_EQ(window->editingContext(), replacement.get());

    Ref<OVObject> person = replacement->createObjectForEntity(applicationContext().model()->entityNamed(*text("Contacts_Person")).get());
    // The && keeps insertObject from being called when no object was created.
    ASSERT_TRUE(person && replacement->insertObject(*person));
    // The change is made in the replacement only, so the mark can appear only if the window now
    // watches that context.
    person->takeValueForKey(text("Dora").get(), &"name"_key);
    EXPECT_TRUE(window->isDocumentEdited()) << "the window follows the new context";
    EXPECT_TRUE(window->save());
    EXPECT_FALSE(window->isDocumentEdited());
}

TEST_F(MarkupFormWindowTest, NoWindowWithoutContextOrModel)
{
    // The form is a valid one, which leaves the null context or model as the reason for each
    // refusal.
    auto form = formOfRow("F-PERSONS");
    ASSERT_TRUE(form);
    EXPECT_FALSE(FBMarkupController::initWithEditingContext(nullptr, *form));
    EXPECT_FALSE(FBMarkupController::initWithSharedEditingContext(nullptr, *form));
    EXPECT_FALSE(FBMarkupController::initWithModel(nullptr, nullptr, *form));
}

} // namespace
