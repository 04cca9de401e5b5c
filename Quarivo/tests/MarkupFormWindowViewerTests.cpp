// Viewer windows opened from a markup window over the meta rows of a real SQLite file: the viewer
// form along the class chain and the care owners, stored files, editor applications, one viewer
// per object, and viewers closing with their opener.

#include "Quarivo/tests/FormWindowsTestSupport.h"

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Values/Number.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Tables/GSMarkupTagTableView.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

namespace {

// Opens objects from a persons window and watches where each one ends up. openViewerForObject
// first looks for a viewer form by the object's class chain or its care owner, and returns the
// viewer, which the opener's local form manager keeps. Without a viewer the call returns null and
// the object goes to its desktop item, its editor application or the desktop, all played by the
// recording services object. Further tests cover viewer titles and icons, the reuse of an open
// viewer, and the closing of viewers and desktop items together with the window that opened them.
class MarkupFormWindowViewerTest : public FormWindowsTest {
protected:
    void SetUp() override
    {
        FormWindowsTest::SetUp();
        acme = insertObject("Contacts_Firm", "Acme");
        partner = insertObject("Contacts_Partner", "Beta");
        carl = insertObject("Contacts_Person", "Carl");
        save();
        opener = openSharedForm("F-PERSONS");
        // A fatal failure in SetUp keeps the test body from running, so the tests use the opener
        // without checking it.
        ASSERT_TRUE(opener);
    }

    // Reads the object from the selection of the viewer's anchor group. A viewer that is no markup
    // window, has no anchor group or has nothing selected gives null, which fails the comparison
    // in the test.
    static OVObject* shownObject(FBWindowController* viewer)
    {
        auto* markup = as<FBMarkupController>(viewer);
        return markup && markup->anchorDisplayGroup() ? as<OVObject>(markup->anchorDisplayGroup()->selectedObject()) : nullptr;
    }
    // The form in which the recorded service calls name an object, used to build the expected call
    // texts.
    static std::string idText(OVObject& object) { return object.objectID()->stringRepresentation()->utf8(); }

    Ref<OVObject> acme;
    Ref<OVObject> partner;
    Ref<OVObject> carl;
    Ref<FBMarkupController> opener;
};

TEST_F(MarkupFormWindowViewerTest, AnObjectOpensTheViewerOfItsClassChainOrOfItsCareOwner)
{
    auto membership = membershipOf(*acme, *carl);
    ASSERT_TRUE(membership) << "the link row of the many-to-many property";
    ASSERT_FALSE(membership->txclass()) << "a link row has no class row of its own";

    struct Case {
        const char* what;
        OVObject* opened;
        OVObject* shown;
    };
    // In the last case the object opened and the object shown differ: the link row between Acme
    // and Carl has no viewer of its own, so Acme's appears. The partner shows itself, although the
    // viewer comes from the class it derives from.
    const std::vector<Case> cases = {
        {"its own class's viewer", acme.get(), acme.get()},
        {"the viewer of the class it derives from", partner.get(), partner.get()},
        {"its care owner's viewer", membership.get(), acme.get()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        FBWindowController* viewer = opener->openViewerForObject(test.opened, nullptr, false);
        ASSERT_TRUE(viewer);
        EXPECT_EQ(shownObject(viewer), test.shown);
        EXPECT_TRUE(viewer->mainWin() && viewer->mainWin()->isVisible());
        EXPECT_EQ(as<FBMarkupController>(viewer)->editingContext(), opener->editingContext()) << "the opener's context, shared";
    }
    // Two of the three viewers show Acme, one opened for Acme and one for the link row. Viewers
    // are therefore told apart by the object opened, not by the one shown.
    EXPECT_EQ(opener->localFormManager()->numberOfWindowControllers(), 3u) << "one viewer per object opened";
    // As long as a viewer form is found, neither an editor application nor the desktop is asked.
    EXPECT_TRUE(services.calls.empty());
}

// Without title-bar proxy icon a viewer shows the item image as its window icon.
TEST_F(MarkupFormWindowViewerTest, AViewersWindowIconIsTheItemImage)
{
    services.itemImage = make<Image>(BitmapImageRep::imageRepWithPixelsWide(16, 16, true));
    FBWindowController* viewer = opener->openViewerForObject(acme.get(), nullptr, false);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->mainWin()->icon(), services.itemImage.get());
    EXPECT_FALSE(opener->mainWin()->icon()) << "a window without anchor group shows no object";
}

TEST_F(MarkupFormWindowViewerTest, AStartedEditorApplicationGetsTheObjectOnceItRegisters)
{
    // The editor can be started but does not run yet, so the call returns no window and the object
    // has to wait for the registration.
    services.editorsStart = true;
    EXPECT_FALSE(opener->openViewerForObject(carl.get(), nullptr, false));
    EXPECT_TRUE(services.editor.edited.empty());
    // Set before the notification is posted, because the window hands the object over while that
    // notification is being delivered.
    services.editorRuns = true;
    NotificationCenter::defaultCenter().postNotificationName(EditorApplicationDidRegisterPortNotification, nullptr);
    const std::string representation = carl->objectID()->externalRepresentationWithEditingContext(&applicationContext())->utf8();
    EXPECT_EQ(services.editor.edited, std::vector<std::string> {representation});
    NotificationCenter::defaultCenter().postNotificationName(EditorApplicationDidRegisterPortNotification, nullptr);
    EXPECT_EQ(services.editor.edited.size(), 1u) << "the window waits for one registration only";

    // No notification is posted this time. The count rises from 1 to 2 within the call itself.
    opener->openViewerForObject(carl.get(), nullptr, false);
    EXPECT_EQ(services.editor.edited.size(), 2u) << "a running editor gets the object at once";
}

TEST_F(MarkupFormWindowViewerTest, DoubleClicksOpenOneViewerPerObjectAndTheViewersCloseWithTheirOpener)
{
    auto directory = keep(FBMarkupController::initWithSharedEditingContext(&applicationContext(), *formOfRow("F-DIRECTORY")));
    ASSERT_TRUE(directory);
    directory->showMainWin();
    auto* companies = as<OVDisplayGroup>(directory->markupCarrier()->platformObjectForKey(&"1"_key));
    // The table is fetched as its markup tag and not as its platform object, because
    // performDoubleActions is called on the tag.
    auto* table = as<GSMarkupTagTableView>(directory->markupCarrier()->tagObjectForKey(&"5"_key));
    ASSERT_TRUE(companies && table);
    // The double click acts on the group's selection, so the company is selected first.
    ASSERT_TRUE(companies->selectObject(acme.get()));
    table->performDoubleActions();
    table->performDoubleActions();
    ASSERT_TRUE(directory->localFormManager());
    EXPECT_EQ(directory->localFormManager()->numberOfWindowControllers(), 1u);
    // Opening by call gives back the viewer the double clicks made. The count of 2 after the
    // partner's double click confirms that no extra one was added for Acme here.
    FBWindowController* acmeViewer = directory->openViewerForObject(acme.get(), nullptr, false);
    EXPECT_EQ(shownObject(acmeViewer), acme.get());

    ASSERT_TRUE(companies->selectObject(partner.get()));
    table->performDoubleActions();
    EXPECT_EQ(directory->localFormManager()->numberOfWindowControllers(), 2u);

    // The windows are held here, since their viewers go away with the closes below and the windows
    // are still asked for their visibility. Index 0 is Acme's, index 1 the partner's.
    std::vector<Ref<Window>> viewerWindows;
    for (OVObject* object : {acme.get(), partner.get()})
        viewerWindows.emplace_back(directory->openViewerForObject(object, nullptr, false)->mainWin());
    directory->closeViewerForObject(partner.get());
    EXPECT_FALSE(viewerWindows[1]->isVisible());
    EXPECT_EQ(directory->localFormManager()->numberOfWindowControllers(), 1u);

    // Enables closing directly instead of waiting for the timer, so the close succeeds within
    // performClose.
    directory->enableWindowClose();
    directory->mainWin()->performClose(nullptr);
    EXPECT_TRUE(directory->gotCloseWindow());
    EXPECT_FALSE(viewerWindows[0]->isVisible()) << "the viewer closed with its opener";
    EXPECT_TRUE(opener->mainWin()) << "other windows stay";
}

// A new company has no name to title its viewer with until it is saved with one; a title the
// form's own controller gave the window stays.
TEST_F(MarkupFormWindowViewerTest, AViewerTakesItsObjectsNameWhenSavedUnlessTheFormTitledItOtherwise)
{
    // Acme only serves to reach the class row that all companies share. The viewers below are
    // opened for new companies.
    auto* firm = as<TXClass>(acme->txclass());
    TXProperty* name = firm ? firm->propertyWithName(*"name"_s) : nullptr;
    ASSERT_TRUE(name);
    // Marks the name as the property that stands for the object as text, which is what the
    // viewer's title is taken from.
    name->takeValueForKey(Number::numberWithInt(1).get(), &"isStringRepresentationProperty"_key);
    save();

    struct Case {
        const char* what;
        const char* givenByTheForm;
        const char* titleAfterSave;
    };
    const std::vector<Case> cases = {
        {"titled by the saved name", nullptr, "Delta"},
        {"the form's own title kept", "Order", "Order"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // Inserted without a name and not saved, so the viewer has only the class to show in its
        // title.
        auto company = insertObject("Contacts_Firm", nullptr);
        FBWindowController* viewer = opener->openViewerForObject(company.get(), nullptr, false);
        ASSERT_TRUE(viewer && viewer->mainWin());
        EXPECT_EQ(viewer->mainWin()->title()->utf8(), "<Firm>") << "no name yet";
        // The title is changed before the save. In the first case "<Firm>" becomes "Delta". In the
        // second the window already says "Order", and the save leaves that alone although the name
        // is now "Delta" too.
        if (test.givenByTheForm)
            viewer->mainWin()->setTitle(*text(test.givenByTheForm));
        company->takeValueForKey(text("Delta").get(), &"name"_key);
        save();
        EXPECT_EQ(viewer->mainWin()->title()->utf8(), test.titleAfterSave);
    }
}

TEST_F(MarkupFormWindowViewerTest, WithoutViewerAStoredFileOpensItsFileAndOtherObjectsGoToTheirEditorOrTheDesktop)
{
    auto file = insertObject("Contacts_File", "contract.pdf");
    save();
    // A viewer name that matches no form makes the lookup come up empty, which leads to the stored
    // file itself.
    Ref<String> unknownViewer = text("noSuchViewer");
    EXPECT_FALSE(opener->openViewerForObject(file.get(), unknownViewer.get(), false)) << "no window for a stored file";
    ASSERT_EQ(services.fileItems.size(), 1u);
    EXPECT_EQ(services.fileItems[0]->opened, 1);
    EXPECT_EQ(services.fileItems[0]->serviceProvider, opener.get()) << "the window serves its desktop items";
    opener->openViewerForObject(file.get(), unknownViewer.get(), false);
    // The second opening goes to the item made by the first: the list stays at one entry while its
    // opened count goes from 1 to 2.
    EXPECT_EQ(services.fileItems.size(), 1u) << "one desktop item per file";
    EXPECT_EQ(services.fileItems[0]->opened, 2);
    EXPECT_EQ(opener->localFormManager()->numberOfWindowControllers(), 0u);

    services.fileItemsExist = false;
    auto lost = insertObject("Contacts_File", "lost.pdf");
    save();
    // The count runs on through the whole program, so the test compares it with the value from
    // just before the call.
    auto beeps = Application::beepCount();
    opener->openViewerForObject(lost.get(), nullptr, false);
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "a file whose desktop item cannot be made";

    // Drops what the steps above recorded, so that the next comparison covers Carl's calls alone,
    // in their order.
    services.calls.clear();
    EXPECT_FALSE(opener->openViewerForObject(carl.get(), nullptr, false));
    EXPECT_EQ(services.calls, (std::vector<std::string> {"startApplication Contacts_Person", "_openViewerForObjectID " + idText(*carl)}))
        << "no viewer and no running editor: the editor is started and the desktop asked";
    services.calls.clear();
    // With the last argument true the object goes to the desktop even though Acme has a viewer
    // form, which the same call with false would open.
    EXPECT_FALSE(opener->openViewerForObject(acme.get(), nullptr, true));
    EXPECT_EQ(services.calls, std::vector<std::string> {"openViewerForObjectID " + idText(*acme)}) << "object-browser based";
    // A plain string is no model object, so there is nothing to open and the result is null.
    EXPECT_FALSE(opener->openViewerForObject(text("not an object").get(), nullptr, false));

    opener->shutdown();
    EXPECT_EQ(services.fileItems[0]->shutdowns, 1) << "the desktop items end with the window";
}

} // namespace
