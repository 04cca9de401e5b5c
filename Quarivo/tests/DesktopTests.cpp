// The desktop over a real SQLite file: items rebuilt from their saved entries or dropped, the
// desktop view's rows, columns, orderings, deletion and mouse loops, the state row per user, and
// viewers opened along the class chain.

#include "Quarivo/tests/DesktopTestSupport.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/Desktop/FileItem.h"
#include "Quarivo/Desktop/IconImageView.h"

#include <cmath>
#include <limits>

// Saved entries name their class as text, so this class must be known under that name. Otherwise
// the entries with bad frames further down would be dropped as unknown classes, and their sizes
// would never be tested.
DEFINE_CLASS(DesktopTestItem, ObjectBrowserItem, );

namespace {

// Goes once round from entry to item and back to an entry, then feeds in entries that must yield
// no item at all.
TEST_F(DesktopTest, SavedEntriesAreRebuiltOrDropped)
{
    Ref<ObjectBrowserItem> item =
        ObjectBrowserItem::objectBrowserItemForPropertyList(entry("EnterpriseObject", "{{120, 80}, {72, 52}}", externalID(*acme).get()).get(), desktop.get());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->anchorRect().origin, makePoint(120, 80));
    auto* object = as<EnterpriseObject>(item.get());
    ASSERT_TRUE(object);
    EXPECT_EQ(object->object(), acme);
    Ref<MutableDictionary> saved = item->propertyList();
    EXPECT_EQ(textOfValue(saved->objectForKey("class")), "EnterpriseObject");
    EXPECT_EQ(textOfValue(saved->objectForKey("objectID")), externalID(*acme)->utf8());
    // Only the origin is compared, because an object's item works out its own size and need not
    // keep the 72 by 52 of the entry.
    EXPECT_EQ(rectFromText(*as<String>(saved->objectForKey("frame"))).origin, makePoint(120, 80)) << "its place, at the size of its parts";

    auto fresh = make<DesktopTestItem>();
    // A null list is accepted here and gives a default item, whereas the factory used below turns
    // away a value that is not a dictionary.
    ASSERT_TRUE(fresh->initWithPropertyList(nullptr));
    EXPECT_EQ(fresh->anchorRect(), makeRect(0, 0, 72, 52)) << "no frame: the image and 40 by 20 more at (0, 0)";

    // The object is saved and its ID taken before the deletion, so the entry names a row that did
    // exist, not an ID that was never valid.
    auto gone = insertObject("Contacts_Firm", "Gone");
    save();
    Ref<String> goneID = externalID(*gone);
    applicationContext().deleteObject(*gone);
    save();
    struct Dropped {
        const char* what;
        // Typed as a plain object so that the last case can be a string where a dictionary is
        // expected.
        Ref<Object> entry;
    };
    // Each dictionary has one fault and is otherwise usable, so a rejection can be pinned on that
    // fault. The cases with a bad size use the test item, which needs no object ID. The limit lies
    // at 1: a height of 0.5 is dropped although it is above 0. If the text nan is read as a NaN, a
    // check of the form width < 1 is false for it and would let it through.
    const std::vector<Dropped> dropped = {
        {"a class that is no item", entry("NSObject", "{{0, 0}, {72, 52}}", externalID(*acme).get())},
        {"a class that does not exist", entry("NoSuchItem", "{{0, 0}, {72, 52}}", externalID(*acme).get())},
        {"a deleted object", entry("EnterpriseObject", "{{0, 0}, {72, 52}}", goneID.get())},
        {"no object at all", entry("EnterpriseObject", "{{0, 0}, {72, 52}}", nullptr)},
        {"width 0", entry("DesktopTestItem", "{{0, 0}, {0, 52}}", nullptr)},
        {"a height below 1", entry("DesktopTestItem", "{{0, 0}, {72, 0.5}}", nullptr)},
        {"a width that is no number", entry("DesktopTestItem", "{{0, 0}, {nan, 52}}", nullptr)},
        {"no dictionary", "EnterpriseObject"_s},
    };
    for (const auto& each : dropped) {
        SCOPED_TRACE(each.what);
        EXPECT_FALSE(ObjectBrowserItem::objectBrowserItemForPropertyList(each.entry.get(), desktop.get()));
    }
}

// Covers lining up the selection in rows and columns, then the comparison that sorts items by
// position. Two rectangles matter for each item: the anchor rectangle and the slightly larger
// frame of its tracking view, which starts 2.8125 further left. Gaps are measured between the
// tracking frames.
TEST_F(DesktopTest, RowsColumnsAndOrderingsPlaceTheSelection)
{
    ObjectBrowserView& view = *desktop->objectBrowserView();
    auto alone = testItemAt(makeRect(50, 40, 72, 52));
    view.selectObject(alone.get());
    view.makeRow(nullptr);
    EXPECT_EQ(alone->anchorRect().origin, makePoint(50, 40)) << "one item stays where it is";
    view.makeColumn(nullptr);
    EXPECT_EQ(alone->anchorRect().origin, makePoint(50, 40));

    // Ten points apart, the second lower: a row of selection frames 20 apart on the first one's
    // centre line.
    auto second = testItemAt(makeRect(132, 70, 72, 52));
    // The anchors leave 10 points between neighbours: 50 + 72 = 122 against 132, and 132 + 72 =
    // 204 against 214. The third item is selected before the second, yet the row must run from
    // left to right, so the order of selection does not count.
    auto third = testItemAt(makeRect(214, 10, 72, 52));
    view.selectObject(third.get(), true);
    view.selectObject(second.get(), true);
    view.makeRow(nullptr);
    auto gapBetween = [](ObjectBrowserItem& left, ObjectBrowserItem& right) {
        return right.trackingView()->frame().origin.x - (left.trackingView()->frame().origin.x + left.trackingView()->frame().size.width);
    };
    EXPECT_EQ(alone->anchorRect().origin, makePoint(50, 40));
    EXPECT_EQ(gapBetween(*alone, *second), 20);
    EXPECT_EQ(gapBetween(*second, *third), 20);
    // All three items are 52 high, so a shared centre line means an equal y: 70 and 10 both become
    // 40.
    EXPECT_EQ(second->anchorRect().origin.y, 40);
    EXPECT_EQ(third->anchorRect().origin.y, 40);
    EXPECT_EQ(second->trackingView()->frame().origin.x, second->anchorRect().origin.x - 2.8125) << "the selection frames moved with them";

    view.deselectAllObjects();
    auto wideLeft = testItemAt(makeRect(400, 300, 72, 52));
    // 400 + 72 = 472, and 507 - 472 = 35. The right item is selected first, but the row still
    // takes its height from the left one: y goes from 320 to 300.
    auto wideRight = testItemAt(makeRect(507, 320, 72, 52));
    view.selectObject(wideRight.get());
    view.selectObject(wideLeft.get(), true);
    // Measured before the call, since the width of a tracking frame is not spelled out here; only
    // an unchanged value is asked for.
    const double gap = gapBetween(*wideLeft, *wideRight);
    view.makeRow(nullptr);
    EXPECT_EQ(gapBetween(*wideLeft, *wideRight), gap) << "a gap of 35 is kept";
    EXPECT_EQ(wideRight->anchorRect().origin.y, 300);

    // Frame and anchor are moved separately and must stay 2.8125 apart on both axes, as 600 +
    // 2.8125 = 602.8125. If only one were moved, the column would be worked out from rectangles
    // that disagree.
    wideRight->trackingView()->setFrameOrigin(makePoint(600, 500));
    wideRight->setAnchorOrigin(makePoint(602.8125, 502.8125));
    view.makeColumn(nullptr);
    EXPECT_EQ(wideLeft->anchorRect().origin, makePoint(400, 300));
    EXPECT_EQ(wideRight->anchorRect().origin.x, 400) << "a column on the first one's middle";
    EXPECT_EQ(wideRight->trackingView()->frame().origin.y, 500) << "the gap between the first two, larger than 4, kept";

    struct Order {
        double otherY;
        double otherX;
        ComparisonResult expected;
    };
    // Items less than 8 points apart in height count as one line and are ordered by x. At y 107
    // the difference is 7, so x decides: 100 against 50 is Descending. At y 108 the difference is
    // 8, so height decides and the upper item comes first: Ascending, although its x is larger.
    // The cases at 93 and 92 test the same border from the other side.
    auto mine = testItemAt(makeRect(100, 100, 10, 10));
    for (const Order& order : {Order {107, 50, ComparisonResult::Descending}, Order {93, 150, ComparisonResult::Ascending},
             Order {108, 50, ComparisonResult::Ascending}, Order {92, 150, ComparisonResult::Descending}, Order {100, 100, ComparisonResult::Same}}) {
        SCOPED_TRACE(order.otherY);
        auto other = make<DesktopTestItem>();
        other->setAnchorRect(makeRect(order.otherX, order.otherY, 10, 10));
        EXPECT_EQ(mine->compareVerticalThenHorizontalPosition(*other), order.expected);
    }
}

// Deletes by key equivalent and checks that the removal stays on the desktop and does not reach
// the database.
TEST_F(DesktopTest, DeletingTakesItemsOffTheDesktopAndKeepsTheirObjects)
{
    bookmark(*acme);
    bookmark(*carl);
    ASSERT_EQ(desktop->items().size(), 2u);
    ObjectBrowserView& view = *desktop->objectBrowserView();
    // Items are kept in the order of their bookmarks, so index 0 is the first firm, and after the
    // deletion index 0 is the person.
    view.selectObject(desktop->items()[0].get());
    auto key = [&](const char* letter) {
        return Event::keyEvent(EventType::KeyDown, Point {}, CommandKeyMask, 0, desktop->mainWin(), *String::withUTF8(letter),
            *String::withUTF8(letter), false, 0);
    };
    EXPECT_TRUE(view.performKeyEquivalent(key("d").get()));
    ASSERT_EQ(desktop->items().size(), 1u);
    EXPECT_EQ(as<EnterpriseObject>(desktop->items()[0].get())->object(), carl);
    // A key the view has no use for must return false, which tells the caller that it was not
    // handled.
    EXPECT_FALSE(view.performKeyEquivalent(key("x").get()));
    // Saving comes before the lookup on purpose: had the view also deleted the object in the
    // context, this would carry the deletion into the database and the lookup would fail.
    save();
    applicationContext().refetch();
    EXPECT_TRUE(applicationContext().objectForObjectID(*acme->objectID())) << "the object stays in the database";
}

// Follows the saved desktop through several controllers and log-ons: the first user's place is
// stored, a second user gets a separate row, and an object deleted elsewhere disappears after a
// revert. Controllers opened along the way go into desktops for tear-down.
TEST_F(DesktopTest, EachUserKeepsADesktopOfItsOwnInTheStateRow)
{
    // No item has been placed yet; opening the controller in SetUp was enough to create the row.
    EXPECT_EQ(stateRowCount(applicationContext()), 1u) << "the row is made for a user who has none";
    ASSERT_TRUE(desktop->items().empty());
    bookmark(*acme);
    ASSERT_EQ(desktop->items().size(), 1u);
    Ref<ObjectBrowserItem> item = desktop->items()[0];
    // The item is moved in code, so the change is announced by hand; a drag with the mouse posts
    // this notification itself. The save then puts the new place into the file for the next
    // controller.
    item->setAnchorOrigin(makePoint(300, 200));
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewDidChangeNotification, desktop->objectBrowserView());
    save();

    auto anna = logOnAs("anna");
    ASSERT_TRUE(anna);
    auto annasDesktop = ObjectBrowserController::initWithEditingContext(*anna->editingContext());
    ASSERT_TRUE(annasDesktop);
    endOfEvent();
    desktops.push_back(annasDesktop);
    EXPECT_TRUE(annasDesktop->items().empty()) << "another user's desktop";
    // The person in the fixture belongs to the first user's context. An item on this desktop needs
    // the counterpart from Anna's context, which is found by ID.
    Ref<OVObject> annasCarl = anna->editingContext()->objectForObjectID(*carl->objectID());
    ASSERT_TRUE(annasCarl);
    // Put there by hand: a bookmark would reach every desktop of the process.
    annasDesktop->placeItem(*EnterpriseObject::createEnterpriseObjectForObject(*annasCarl, annasDesktop.get()), makePoint(100, 100));
    ASSERT_EQ(annasDesktop->items().size(), 1u);
    anna->editingContext()->saveChanges();
    endOfEvent();
    Ref<OVObject> annasState = annasDesktop->desktopStateObject();
    Ref<OVObject> rootsState = desktop->desktopStateObject();
    ASSERT_TRUE(annasState && rootsState);
    EXPECT_NE(textOfValue(annasState->valueForKey("userId"_key).get()), textOfValue(rootsState->valueForKey("userId"_key).get()))
        << "one row per user";

    // The next log-on of the first user finds the place again.
    auto again = ObjectBrowserController::initWithEditingContext(applicationContext());
    ASSERT_TRUE(again);
    endOfEvent();
    desktops.push_back(again);
    ASSERT_EQ(again->items().size(), 1u);
    EXPECT_EQ(again->items()[0]->anchorRect().origin, makePoint(300, 200));
    EXPECT_EQ(as<EnterpriseObject>(again->items()[0].get())->object(), acme);

    // Another client deletes the object: a revert takes its item away for good.
    Ref<OVObject> annasAcme = anna->editingContext()->objectForObjectID(*acme->objectID());
    ASSERT_TRUE(annasAcme);
    ASSERT_TRUE(anna->editingContext()->deleteObject(*annasAcme));
    anna->editingContext()->saveChanges();
    endOfEvent();
    // A new log-on has its own context, which has not held the object before, so its lookup shows
    // what the file contains.
    auto third = logOnAs("bert");
    EXPECT_FALSE(third->editingContext()->objectForObjectID(*acme->objectID())) << "deleted in the file";
    // The deletion was made in another context, and this controller still has its item until the
    // revert rebuilds the desktop.
    again->revert(nullptr);
    endOfEvent();
    EXPECT_TRUE(again->items().empty());
    // Announcing and saving stores the list without the item, and the next controller then starts
    // from that row.
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewDidChangeNotification, again->objectBrowserView());
    save();
    auto later = ObjectBrowserController::initWithEditingContext(applicationContext());
    desktops.push_back(later);
    EXPECT_TRUE(later->items().empty());
}

// The window stays open when asked to close, and its edited mark mirrors unsaved changes in the
// context.
TEST_F(DesktopTest, TheCloseBoxDoesNothingAndTheEditedMarkFollowsTheContext)
{
    desktop->showMainWin();
    Window& window = *desktop->mainWin();
    ASSERT_TRUE(window.isVisible());
    window.performClose(nullptr);
    EXPECT_TRUE(window.isVisible());
    // The insertion is left unsaved, and that alone sets the mark; saving through the desktop
    // clears it again.
    insertObject("Contacts_Firm", "Delta");
    EXPECT_TRUE(window.isDocumentEdited());
    desktop->save(nullptr);
    EXPECT_FALSE(window.isDocumentEdited());
}

// Plays whole mouse gestures through posted input: selecting with a rectangle, drawing a link
// between two items, and moving the selection. The steps build on each other, since the selection
// and positions left by one are the starting point of the next.
TEST_F(DesktopTest, TheMouseSelectsMovesAndLinksItems)
{
    desktop->showMainWin();
    Window& window = *desktop->mainWin();
    ObjectBrowserView& view = *desktop->objectBrowserView();
    const Rect inWindow = view.convertRectToView(view.bounds(), nullptr);
    ASSERT_GT(view.bounds().size.width, 500);
    // Points of the view as pixels from the window content's top left.
    const double left = inWindow.origin.x;
    // Window coordinates count upwards from the bottom, the posted ones downwards from the top, so
    // the view's upper edge is subtracted from the content height. With a content height of 600
    // and a view from y 0 to 560, top is 40.
    const double top = window.contentView()->bounds().size.height - (inWindow.origin.y + inWindow.size.height);
    auto press = [&](double x, double y, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { postMousePress(window, left + x, top + y, Qt::LeftButton, modifiers); };
    auto drag = [&](double x, double y) { postMouseMove(window, left + x, top + y, Qt::LeftButton); };
    // Only the release delivers the queued input, so each gesture has to end with it; press and
    // drag alone change nothing yet.
    auto release = [&](double x, double y) {
        postMouseRelease(window, left + x, top + y);
        deliverPostedInput();
    };
    auto first = testItemAt(makeRect(40, 40, 72, 52));
    auto second = testItemAt(makeRect(200, 40, 72, 52));

    // The rectangle from (20, 20) to (130, 100) encloses the first item, which spans 40 to 112 by
    // 40 to 92, and stops short of the second, which begins at x 200.
    press(20, 20);
    drag(130, 100);
    release(130, 100);
    EXPECT_EQ(view.selectedObjects().size(), 1u);
    EXPECT_TRUE(first->isSelected());
    press(150, 20, Qt::ShiftModifier);
    drag(300, 100);
    release(300, 100);
    EXPECT_EQ(view.selectedObjects().size(), 2u) << "Shift adds what the rectangle touches";
    EXPECT_FALSE(view.isSelecting());

    std::vector<std::pair<Object*, Object*>> links;
    // The callback writes to links by reference. Links is declared before the token and so is
    // destroyed after it; keep that order.
    ObserverToken linkObserver = NotificationCenter::defaultCenter().observe(&ObjectBrowserViewDidTrackItemNotification, &view, [&](Notification& n) {
        links.emplace_back(n.userInfo()->objectForKey("origin"), n.userInfo()->objectForKey("target"));
    });
    // With both modifiers held, a drag from an item draws a link line and leaves the item in
    // place. The point (60, 60) lies in the first item and (100, 200) in neither.
    press(60, 60, Qt::MetaModifier | Qt::ShiftModifier);
    drag(100, 200);
    release(100, 200);
    EXPECT_TRUE(links.empty()) << "released over nothing";
    EXPECT_FALSE(view.rubberPath());
    press(60, 60, Qt::MetaModifier | Qt::ShiftModifier);
    drag(70, 70);
    release(70, 70);
    EXPECT_TRUE(links.empty()) << "released over itself";
    press(60, 60, Qt::MetaModifier | Qt::ShiftModifier);
    // The pointer crosses the empty space between the items at x 150 before it reaches the second;
    // only the item under the release counts as the target.
    drag(150, 50);
    drag(230, 60);
    release(230, 60);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].first, first.get());
    EXPECT_EQ(links[0].second, second.get());
    EXPECT_FALSE(view.rubberPath()) << "the desktop handled the link and removed the line";
    int changes = 0;
    // Counting begins only now, so nothing the earlier gestures may have posted is included.
    ObserverToken observer = NotificationCenter::defaultCenter().observe(&ObjectBrowserViewDidChangeNotification, &view, [&](Notification&) { ++changes; });
    // Both items are still selected, and pressing on one of them keeps the selection, so the drag
    // moves the pair.
    press(70, 60);
    drag(80, 70);
    drag(-500, -500);
    release(-500, -500);
    EXPECT_EQ(changes, 1) << "moving posts once";
    // The pointer outside counts as the view's corner: 70, 60 up and left of where it was pressed.
    EXPECT_EQ(first->anchorRect().origin, makePoint(-30, -20));
    EXPECT_EQ(second->anchorRect().origin, makePoint(130, -20)) << "every selected item moves by the same delta";
    press(20, 300);
    release(20, 300);
    EXPECT_TRUE(view.selectedObjects().empty()) << "a click on the background clears the selection";
    // After the move the first item spans -30 to 42 by -20 to 32, so (30, 30) still hits it.
    press(30, 30);
    release(30, 30);
    EXPECT_EQ(changes, 1) << "a click without moving posts nothing";

}

// Opens viewers for objects with a viewer of their own, with one inherited from a superclass, with
// one reached through an owner, and with none at all.
TEST_F(DesktopTest, ViewersOpenAlongTheClassChainOnePerObject)
{
    auto membership = membershipOf(*acme, *carl);
    ASSERT_TRUE(membership);
    // Gives the object a viewer has selected, or null when the viewer is missing, is of another
    // kind or has no display group, so that a failed opening shows up as a mismatch.
    auto shown = [](FBWindowController* viewer) {
        auto* markup = as<FBMarkupController>(viewer);
        return markup && markup->anchorDisplayGroup() ? as<OVObject>(markup->anchorDisplayGroup()->selectedObject()) : nullptr;
    };
    FBWindowController* acmeViewer = desktop->openViewerForObjectID(*acme->objectID());
    ASSERT_TRUE(acmeViewer);
    EXPECT_EQ(shown(acmeViewer), acme.get()) << "its own class's viewer";
    EXPECT_TRUE(acmeViewer->mainWin()->isVisible());
    EXPECT_EQ(shown(desktop->openViewerForObjectID(*partner->objectID())), partner.get()) << "the viewer of its superclass";
    FBWindowController* careViewer = desktop->openViewerForObjectID(*membership->objectID());
    ASSERT_TRUE(careViewer);
    EXPECT_EQ(shown(careViewer), acme.get()) << "the care owner's viewer";
    auto* group = as<FBMarkupController>(careViewer)->anchorDisplayGroup();
    EXPECT_EQ(group->displayedObjects().count(), 1u) << "that object alone";

    // The title serves as a marker. Had the notification opened a second window, this one would
    // still be called Renamed; reusing it sets the title afresh.
    acmeViewer->mainWin()->setTitle(*"Renamed"_s);
    auto userInfo = Dictionary::withEntries({{"objectID"_s, Ref<Object>(acme->objectID())}});
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewOpenViewerNotification, nullptr, userInfo.get());
    EXPECT_NE(acmeViewer->mainWin()->title()->utf8(), "Renamed") << "the same window, titled again";

    // Without viewer: the editor application, started and then given the object.
    services.editorsStart = true;
    // Nothing can be shown for the person, so the result is null. The request is kept until an
    // editor has registered, which is why the list of edited objects is still empty here.
    EXPECT_FALSE(desktop->openViewerForObjectID(*carl->objectID()));
    EXPECT_TRUE(services.editor.edited.empty());
    // The editor has to count as running before the notification is posted, because that is the
    // moment the waiting object is handed over.
    services.editorRuns = true;
    NotificationCenter::defaultCenter().postNotificationName(EditorApplicationDidRegisterPortNotification, nullptr);
    EXPECT_EQ(services.editor.edited, std::vector<std::string> {externalID(*carl)->utf8()});
    desktop->openViewerForObjectID(*carl->objectID());
    EXPECT_EQ(services.editor.edited.size(), 2u) << "a running editor gets it at once";
}

} // namespace

namespace {

// Checks the parts an item is built from, and that ending an edit of the name changes a stored
// file but not other objects.
TEST_F(DesktopTest, ItemsShowTheirObjectAndAFileItemRenamesItsFile)
{
    auto item = EnterpriseObject::createEnterpriseObjectForObject(*acme, desktop.get());
    ASSERT_TRUE(item);
    EXPECT_FALSE(as<FileItem>(item.get()));
    ASSERT_TRUE(item->classNameField());
    EXPECT_EQ(item->classNameField()->stringValue()->utf8(), "[Firm]");
    // The anchor height must equal the sum of the three parts exactly, so there is no room for
    // spacing between them.
    const double parts = item->nameField()->frame().size.height + item->classNameField()->frame().size.height + item->imageView()->frame().size.height;
    EXPECT_EQ(item->anchorRect().size.height, parts) << "the icon, the class line and the name stacked";

    auto file = insertObject("Contacts_File", "draft");
    file->takeValueForKey(text("draft.pdf").get(), &"filename"_key);
    save();
    auto fileItem = EnterpriseObject::createEnterpriseObjectForObject(*file, desktop.get());
    ASSERT_TRUE(as<FileItem>(fileItem.get())) << "a stored file gets a file item";
    fileItem->nameField()->setStringValue(*"report.pdf"_s);
    // The end of editing is called directly, with no notification, so the item must take the new
    // text from its name field. The typed report.pdf becomes report.
    fileItem->controlTextDidEndEditing(nullptr);
    EXPECT_EQ(textOfValue(file->valueForKey("name"_key).get()), "report") << "stored without its extension";

    item->nameField()->setStringValue(*"Renamed"_s);
    // The same call on an ordinary item: the field now reads Renamed, but the object must not take
    // that over.
    item->controlTextDidEndEditing(nullptr);
    EXPECT_EQ(textOfValue(acme->valueForKey("name"_key).get()), "Acme") << "other objects keep their names";
}

} // namespace
