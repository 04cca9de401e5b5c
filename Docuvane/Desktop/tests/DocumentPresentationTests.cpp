// The document window's presentation info on a database file: the frame and drawer widths stored
// in the document after the first activation, read back (bounded, outside input) by the next
// window, and the document renamed through the shared input panel.

#include "Docuvane/Desktop/tests/DocumentControllerTestSupport.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include <string>

namespace {

Ref<Data> dataOf(const std::string& text) { return Data::withString(text); }

// Sorts the keys, so expected lists are written alphabetically and do not depend on the
// dictionary's order. Info that was refused and an empty dictionary both give an empty list.
std::vector<std::string> keysOf(const Dictionary& info)
{
    std::vector<std::string> keys;
    Ref<Array> all = info.allKeys();
    for (const Ref<Object>& key : *all)
        keys.push_back(as<String>(key.get())->utf8());
    std::sort(keys.begin(), keys.end());
    return keys;
}

class PresentationTest : public DocumentModuleControllerTest {
protected:
    // Posts the notification by hand, so each test decides when the window counts as activated.
    void activate() { NotificationCenter::defaultCenter().postNotificationName(WindowDidBecomeKeyNotification, window.get()); }
    // Ends the event after setting the frame, so that work the resize puts off until then is done
    // before the test looks.
    void resizeTo(Rect frame)
    {
        window->setFrame(frame, false);
        endOfEvent();
    }
    // Reads the file itself, so changes not yet saved do not show. SQLite answers IS NOT NULL with
    // 1 or 0; "(none)" would mean that the root has no row.
    std::string storedInfo() const
    {
        return valueInFile("SELECT " + columnOf("SDM_Section", "presentationInfo") + " IS NOT NULL FROM " + tableOf("SDM_Section") + " WHERE "
            + columnOf("SDM_Section", "txobjectId") + " = " + keyOf(*root));
    }
};

} // namespace

// One bad entry discards the whole dictionary, not just its own key: the case with a valid frame
// and a color key yields no keys at all. Callers therefore get either info they can use throughout
// or an empty dictionary.
TEST(PresentationInfo, OnlyADictionaryOfTheFiveKeysWithFiniteSizesCounts)
{
    const std::string whole = "{frame = (10, 20, 500, 400); tocDrawerSize = (200, 100); abstractDrawerSize = (180, 100); "
                              "cloneDrawerSize = (300, 100); contextDrawerSize = (190, 100);}";
    struct Case {
        std::string stored;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {whole, {"abstractDrawerSize", "cloneDrawerSize", "contextDrawerSize", "frame", "tocDrawerSize"}},
        {"{frame = (10, 20, 500, 400);}", {"frame"}},
        {"{}", {}},
        {"(10, 20, 500, 400)", {}},                                   // a list, no dictionary
        {"{frame = (10, 20, 500);}", {}},                              // three numbers
        {"{frame = (10, 20, 500, 400); color = red;}", {}},            // a key of another kind
        {"{frame = (10, 20, nan, 400);}", {}},                         // no finite number
        {"{frame = (10, 20, 1e999, 400);}", {}},                       // overflows
        {"{tocDrawerSize = (-5, 100);}", {}},                          // no width
        {"{frame = \"10 20 500 400\";}", {}},                          // a text for a list
        {"{frame = (10, 20, 500, 400)", {}},                           // cut short
        {"bplist00\x01\x02garbage", {}},                               // broken binary list
        {"{frame = (" + std::string(5000, '1') + ", 2, 3, 4);}", {}}, // beyond the size bound
    };
    for (const Case& each : cases)
        EXPECT_EQ(keysOf(*SDMDocumentController::presentationInfoFromData(dataOf(each.stored).get())), each.keys) << each.stored;
    // Null data is allowed and gives an empty dictionary, not null, so the result can be
    // dereferenced at once.
    EXPECT_TRUE(keysOf(*SDMDocumentController::presentationInfoFromData(nullptr)).empty());
}

TEST(PresentationInfo, AStoredFrameIsFittedOntoTheVisibleScreen)
{
    // The visible area starts at y 40 and ends at x 1024 and y 740; the expected frames below
    // follow from these edges.
    const Rect visible {{0, 40}, {1024, 700}};
    struct Case {
        Rect stored;
        Rect shown;
    };
    // A size larger than the visible area is cut to it first, then the origin is moved until the
    // frame fits. In the third case the right edge 900 + 400 passes 1024, so x becomes 1024 - 400
    // = 624, and 600 + 300 passes 740, so y becomes 440. In the last case only the origin moves,
    // from (-50, 10) to (0, 40).
    const Case cases[] = {
        {{{100, 100}, {600, 500}}, {{100, 100}, {600, 500}}},
        {{{-9000, -9000}, {40000, 40000}}, {{0, 40}, {1024, 700}}},
        {{{900, 600}, {400, 300}}, {{624, 440}, {400, 300}}},
        {{{-50, 10}, {300, 200}}, {{0, 40}, {300, 200}}},
    };
    for (const Case& each : cases) {
        const Rect shown = SDMDocumentController::frameFittedOnScreen(each.stored, visible);
        EXPECT_EQ(shown.origin, each.shown.origin) << each.stored.origin.x;
        EXPECT_EQ(shown.size, each.shown.size) << each.stored.origin.x;
    }
}

TEST_F(PresentationTest, TheFirstResizeAfterActivationStoresFrameAndDrawerWidthsWhichTheNextWindowTakes)
{
    makeThreeLevelDocument();
    // Saved before the window opens, so a later hasChanges can only come from the presentation
    // info.
    context->saveChanges();
    showThroughController({root.get()});
    resizeTo(Rect {{120, 130}, {500, 420}});
    EXPECT_EQ(storedInfo(), "0") << "a resize before the first activation stores nothing";
    EXPECT_FALSE(context->hasChanges());

    activate();
    controller->showTOC(nullptr);
    ASSERT_TRUE(controller->tocDrawer());
    // Nothing is stored yet for this drawer, so it opens at the least width.
    EXPECT_EQ(controller->tocDrawer()->contentSize().width, SDMLeastDrawerWidth);
    // Differs from the frame set before activation, so a value kept from that earlier resize would
    // be noticed.
    const Rect frame {{140, 150}, {520, 430}};
    resizeTo(frame);
    ASSERT_TRUE(controller->presentationInfo());
    // Only the contents drawer has been opened, so the sizes of the other three are absent.
    EXPECT_EQ(keysOf(*controller->presentationInfo()), (std::vector<std::string> {"frame", "tocDrawerSize"}));
    EXPECT_TRUE(context->hasChanges()) << "the document keeps its presentation";
    context->saveChanges();
    EXPECT_EQ(storedInfo(), "1");

    // The next window of the document opens with that frame.
    showThroughController({root.get()});
    // Moves the new window away from the stored frame first, so the match below shows that
    // activation applied it.
    resizeTo(Rect {{10, 10}, {300, 200}});
    activate();
    EXPECT_EQ(window->frame().origin, frame.origin);
    EXPECT_EQ(window->frame().size, frame.size);
}

// A person drags the contents drawer's outer (left) edge 60 pixels outwards.
TEST_F(PresentationTest, ADrawerDraggedWiderIsStoredRightAfterwardsAndTheNextWindowOpensItThatWide)
{
    makeThreeLevelDocument();
    context->saveChanges();
    showThroughController({root.get()});
    activate();
    controller->showTOC(nullptr);
    ASSERT_TRUE(controller->tocDrawer());
    Window& drawerWindow = controller->tocDrawer()->window();
    // The press lands 2 pixels inside the left edge and the release at -58, so the edge travels 60
    // pixels outwards and the width grows by the same amount.
    postMousePress(drawerWindow, 2, 100);
    postMouseMove(drawerWindow, -58, 100, Qt::LeftButton);
    postMouseRelease(drawerWindow, -58, 100);
    deliverPostedInput();
    const double dragged = SDMLeastDrawerWidth + 60;
    EXPECT_EQ(controller->tocDrawer()->contentSize().width, dragged) << "the proposed size is taken unchanged";
    // Gives 0 while the info, the key or a list of two numbers is missing, so it can be polled
    // before anything is stored.
    auto storedWidth = [&] {
        Dictionary* info = controller->presentationInfo();
        auto* size = info ? as<Array>(info->objectForKey(*text("tocDrawerSize"))) : nullptr;
        return size && size->count() == 2 ? as<Number>(size->objectAtIndex(0))->doubleValue() : 0.0;
    };
    // Polls instead of checking once, as the width may reach the info only after the mouse events
    // have been handled.
    EXPECT_TRUE(runUntil([&] { return storedWidth() == dragged; })) << storedWidth();
    EXPECT_TRUE(context->hasChanges());
    context->saveChanges();
    EXPECT_EQ(storedInfo(), "1");

    showThroughController({root.get()});
    activate();
    controller->showTOC(nullptr);
    EXPECT_EQ(controller->tocDrawer()->contentSize().width, dragged);
}

TEST_F(PresentationTest, StoredDrawerWidthsBelowTheLeastGiveTheLeastAndTheCloneIsAsWideAsTheText)
{
    makeThreeLevelDocument();
    // One width lies below the least and one above it: 120 is raised to the least, 260 is kept. No
    // clone size is stored, so that drawer takes the width of the text view.
    root->takeValueForKey(dataOf("{tocDrawerSize = (120, 100); abstractDrawerSize = (260, 100);}").get(), text("presentationInfo").get());
    context->saveChanges();
    showThroughController({root.get()});
    activate();
    controller->showTOC(nullptr);
    controller->showAbstract(nullptr);
    controller->showClone(nullptr);
    EXPECT_EQ(controller->tocDrawer()->contentSize().width, SDMLeastDrawerWidth);
    EXPECT_EQ(controller->abstractDrawer()->contentSize().width, 260);
    EXPECT_EQ(controller->cloneDrawer()->contentSize().width, view().frame().size.width);
}

TEST_F(PresentationTest, RenameTakesTheConfirmedTitleAndCancellingChangesNothing)
{
    makeThreeLevelDocument();
    root->takeValueForKey(text("Draft").get(), text("title").get());
    context->saveChanges();
    showThroughController({root.get()});
    struct Case {
        const char* typed;
        bool confirm;
        const char* title; // "(null)" for no title
    };
    // The cases run in order on one document, so the cancelled one still expects the title
    // confirmed before it. Confirming an empty text removes the title, which the file shows as
    // NULL.
    const Case cases[] = {{"Final report", true, "Final report"}, {"Ignored", false, "Final report"}, {"", true, "(null)"}};
    for (const Case& each : cases) {
        // Must be set up before rename is called, because the answer is given while the panel is
        // running.
        ModalAnswer answer([&] {
            GetObjectNameController& panel = GetObjectNameController::controller();
            panel.nameField()->setStringValue(*text(each.typed));
            if (each.confirm)
                panel.okButton()->performClick(nullptr);
            else
                panel.abortModal();
        });
        controller->rename(nullptr);
        // Saves after a cancelled panel as well, so a title changed by mistake would reach the
        // file and be seen.
        context->saveChanges();
        EXPECT_EQ(valueInFile(selectOf("SDM_Section", "title", *root)), each.title) << each.typed;
    }
}
