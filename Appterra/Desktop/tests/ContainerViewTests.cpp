/*
 * Runs a container view bound to articles in a temporary database through layout, selection,
 * deletion, dragging and dropping. Input is posted to a shown window, and the tests then compare
 * the item views, the container's selection and the display group. Changes made on the group reach
 * the view at endOfEvent(), so expectations about them come after it, while a selection set on the
 * view is in the group at once. Alerts and system drags would block, so AlertAnswer, CapturedDrag
 * or a test's own drag step must be in place before the action that starts them.
 */
#include "ContainerTestSupport.h"
#include "DesktopTestSupport.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Appterra/Desktop/Containers/FBContainerRow.h"
#include "Appterra/Desktop/Containers/FBItemView.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDatabaseDataSource.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QDrag>
#include <QDropEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The articles' data source, refusing every deletion, with or without its editing context.
class DeleteRefusingSource : public OVDataSource {
    OBJECT_CLASS(DeleteRefusingSource)
public:
    // Leaves articles_ null, so the forwarding methods may be called only on a source made with a
    // context.
    DeleteRefusingSource() : OVDataSource(nullptr) {}
    // The inner source works on the same context as this one, so a deletion that got through would
    // show in the context the tests check.
    explicit DeleteRefusingSource(OVEditingContext* context)
        : OVDataSource(context), articles_(OVDatabaseDataSource::dataSourceWithEditingContext(context, *text("Test_Article")))
    {
    }
    OVEntity* entity() const override { return articles_->entity(); }
    Ref<Array> fetchObjectsWithSortOrderings(const Array* sortOrderings) override { return articles_->fetchObjectsWithSortOrderings(sortOrderings); }
    bool hasObject(OVObject& object) override { return articles_->hasObject(object); }
    // Still forwards the deletion: if the container went on despite the refusal below, the count
    // of articles would drop and the test would notice.
    bool deleteObject(OVObject& object, bool force) override { return articles_->deleteObject(object, force); }
    bool shouldDeleteObjects(const Array&) override
    {
        // The count tells a refused deletion from one never asked about; both leave the articles
        // untouched.
        ++deleteQuestions;
        return false;
    }
    // Hides the context from callers only. articles_ keeps its own, so fetching goes on in both
    // modes.
    OVEditingContext* editingContext() const override { return withoutContext ? nullptr : OVDataSource::editingContext(); }
    int deleteQuestions = 0;
    bool withoutContext = false;

private:
    Ref<OVDatabaseDataSource> articles_;
};

DEFINE_CLASS(DeleteRefusingSource, OVDataSource);

// Counts the container's selection notifications.
struct SelectionNotices {
    explicit SelectionNotices(FBContainerView& view)
        : token(NotificationCenter::defaultCenter().observe(&ContainerViewSelectionDidChangeNotification, &view, [this](Notification&) { ++count; }))
    {
    }
    // Set to 0 before token registers the observer and destroyed after it, because members follow
    // their declaration order. The observer holds this object's address, so a notices object must
    // stay where it was made.
    int count = 0;
    ObserverToken token;
};

// Answers the next alert with the button of that title; the timers end with the object, so none
// reaches a later test's modal run.
class AlertAnswer {
public:
    explicit AlertAnswer(const String& buttonTitle)
    {
        // Copied because the timer fires after the constructor has returned, when the caller's
        // string may be gone.
        std::string title = buttonTitle.utf8();
        answer_ = after(0.05, ModalPanelRunLoopMode, [title] {
            if (QPushButton* button = visiblePushButtonTitled(title.c_str()))
                button->click();
        });
        safety_ = modalRunGuard(99);
    }
    ~AlertAnswer()
    {
        answer_->invalidate();
        safety_->invalidate();
    }

private:
    Ref<Timer> answer_;
    Ref<Timer> safety_;
};

// Button titles are looked up by code, so the tests follow the wording the application uses. In
// the deletion test 14 gives the button that keeps the items and 13 the one that deletes them.
Ref<String> appterraMessage(int code)
{
    return SRErrorManager::messageForErrorCode(code, *text("Appterra"));
}

TEST_F(ContainerViewTest, ItemViewsFlowIntoRowsOfTheVisibleWidthAndTheViewGrowsToHoldThem)
{
    showContainer(120, 100);
    // The class has to be set before the binding, which creates the item views and lays them out.
    container->setItemViewClass(&FixedSizeItemView::staticClass());
    bindArticles();

    ASSERT_EQ(container->subviews().size(), 5u);
    // The same flow as in the layout test: columns at 5 and 50, rows every 55, height 5 + 3 * 55 =
    // 170. Article 3 narrows itself to 30 in relayout(), so it is centred in its 40 wide cell,
    // which starts at 5, and lands at 5 + 5 = 10.
    const std::vector<Point> expected = {{5, 5}, {50, 5}, {10, 60}, {50, 60}, {5, 115}};
    for (size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(itemView(index).frame().origin.x, expected[index].x) << "item " << index;
        EXPECT_EQ(itemView(index).frame().origin.y, expected[index].y) << "item " << index;
    }
    EXPECT_EQ(itemView(2).frame().size.width, 30) << "article 3 is 30 wide and sits 5 points into its cell";
    EXPECT_EQ(container->frame().size.height, 170);
    EXPECT_EQ(container->frame().size.width, 120);
}

TEST_F(ContainerViewTest, WithoutImagesEachItemIsARowOfTheVisibleWidthLessTen)
{
    showContainer(300, 300);
    container->setHasImage(false);
    bindArticles();

    ASSERT_EQ(container->subviews().size(), 5u);
    double y = 5;
    for (size_t index = 0; index < 5; ++index) {
        // The unchecked cast relies on the container's default item view class; showContainer()
        // sets no other.
        auto& view = static_cast<FBItemView&>(itemView(index));
        EXPECT_EQ(view.frame().size.width, 290) << index;
        EXPECT_EQ(view.frame().origin.x, 5) << index;
        EXPECT_EQ(view.frame().origin.y, y) << index;
        EXPECT_EQ(view.imageCell(), nullptr);
        y += view.frame().size.height + 5;
    }
}

TEST_F(ContainerViewTest, AnItemWithoutTitleOrImageShowsUntitledAndTheUnknownImage)
{
    showContainer();
    // Only the source aspect is bound, so the item views are given neither a title nor an image
    // and fall back to the defaults.
    bindArticles();

    auto& view = static_cast<FBItemView&>(itemView(0));
    EXPECT_EQ(view.itemTitle()->utf8(), "Untitled");
    ASSERT_NE(FBItemView::defaultItemImage(), nullptr) << "the kit's image DBUnknown";
    EXPECT_EQ(view.itemImage().get(), FBItemView::defaultItemImage());
    EXPECT_EQ(FBItemView::defaultItemImage()->size().width, 32);
    EXPECT_EQ(view.backgroundFrame().size.width, 60) << "the background cell shows DBSelectedBackground";
    EXPECT_EQ(view.frame().size.width, 60);
    EXPECT_EQ(view.imageFrame().origin.x, 14);
    EXPECT_EQ(view.imageFrame().origin.y, view.backgroundFrame().origin.y + 14);
}

TEST_F(ContainerViewTest, TheSelectionsOfViewAndGroupFollowEachOther)
{
    showContainer();
    bindArticles();
    SelectionNotices notices(*container);

    // Holding the view keeps its address from being reused, so equal pointers below prove that it
    // is the same view and that no reload replaced it.
    Ref<View> firstItemView(&itemView(0));
    articles->setSelectionIndexes(*indexes({1, 3}));
    endOfEvent();
    EXPECT_EQ(viewSelection(), (std::vector<long long> {1, 3}));
    EXPECT_EQ(&itemView(0), firstItemView.get()) << "a selection change only moves the marks";

    clickItem(4);
    EXPECT_EQ(viewSelection(), (std::vector<long long> {4}));
    EXPECT_EQ(groupSelection(), (std::vector<long long> {4}));
    EXPECT_EQ(container->selectedItem(), articles->displayedObjectAtIndex(4));

    int before = notices.count;
    container->setSelectionIndexes(*indexes({4}));
    EXPECT_EQ(notices.count, before) << "the same selection again posts nothing";
    // Five items have indexes 0 to 4, so 9 and -1 drop out and 0 remains. The group follows
    // without an endOfEvent().
    container->setSelectionIndexes(*indexes({0, 9, -1}));
    EXPECT_EQ(viewSelection(), (std::vector<long long> {0})) << "indexes beyond the items select nothing";
    EXPECT_EQ(groupSelection(), (std::vector<long long> {0}));

    container->selectAll(nullptr);
    EXPECT_EQ(groupSelection(), (std::vector<long long> {0, 1, 2, 3, 4}));
}

TEST_F(ContainerViewTest, WithoutAnEmptySelectionTheGroupSelectsItsFirstObjectAndTheViewKeepsTheLastSelectedItem)
{
    showContainer();
    // Set before the binding, so that connecting meets an empty group selection that is not
    // allowed and fills it with index 0.
    container->setAllowsEmptySelection(false);
    EXPECT_EQ(articles->numberOfSelectedObjects(), 0u);
    bindArticles();
    EXPECT_EQ(groupSelection(), (std::vector<long long> {0})) << "at connection time";
    EXPECT_EQ(viewSelection(), (std::vector<long long> {0}));

    container->setSelectionIndexes(*indexes({2, 3}));
    SelectionNotices notices(*container);
    container->clearSelection();
    EXPECT_EQ(viewSelection(), (std::vector<long long> {3})) << "the last selected item stays";
    EXPECT_EQ(notices.count, 1) << "and the change is told";
    EXPECT_EQ(groupSelection(), (std::vector<long long> {3}));

    // Clearing the group instead of the view takes another path: the refresh at the end of the
    // event selects the first object, where the view itself kept the last selected one.
    articles->clearSelection();
    endOfEvent();
    EXPECT_EQ(groupSelection(), (std::vector<long long> {0})) << "a refresh that kept the list selects the first object again";
}

TEST_F(ContainerViewTest, ClicksSelectExtendAndTakeBackItems)
{
    struct Case {
        const char* name;
        bool allowsEmptySelection;
        std::vector<int> before;
        size_t clicked;
        Qt::KeyboardModifiers modifiers;
        std::vector<long long> after;
    };
    // Each case goes from before through one click to after. Shift toggles the clicked item: {0,
    // 1} with 3 gives {0, 1, 3} and with 1 gives {0}, but {2} with 2 stays {2} where the selection
    // may not be empty. Without a modifier, a click on an already selected item leaves the others
    // selected. The Control key is Qt::MetaModifier in these tests.
    const std::vector<Case> cases = {
        {"a click on an unselected item selects it alone", true, {0, 1}, 3, Qt::NoModifier, {3}},
        {"Shift extends", true, {0, 1}, 3, Qt::ShiftModifier, {0, 1, 3}},
        {"Shift on a selected item takes it back", true, {0, 1}, 1, Qt::ShiftModifier, {0}},
        {"Shift keeps the only item where the selection may not be empty", false, {2}, 2, Qt::ShiftModifier, {2}},
        {"a plain click on one of three selected keeps them", true, {0, 1, 2}, 1, Qt::NoModifier, {0, 1, 2}},
        {"Control and the release select the clicked one of three alone", true, {0, 1, 2}, 1, Qt::MetaModifier, {1}},
        {"the first click of an empty selection selects", true, {}, 2, Qt::NoModifier, {2}},
    };
    showContainer();
    bindArticles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set first, so that the starting selection is not judged by the rule left over from the
        // previous case: the fourth case forbids an empty selection, the last one starts with it.
        container->setAllowsEmptySelection(c.allowsEmptySelection);
        container->setSelectionIndexes(*indexes(c.before));
        // clickItem() presses the empty corner before the item. The Shift cases rely on that press
        // leaving the selection alone: had it cleared {0, 1}, only 3 would be selected at the end.
        clickItem(c.clicked, c.modifiers);
        EXPECT_EQ(viewSelection(), c.after);
        EXPECT_EQ(groupSelection(), c.after);
    }
}

// The target of double clicks: the modifier flags of item views, the item and event of item image
// views' double action.
class DoubleClickTarget : public Object, public FBContainerViewDoubleClickTarget {
    OBJECT_CLASS(DoubleClickTarget)
public:
    // Appends instead of overwriting, so the test can tell that two clicks sent one action.
    void performDoubleActionsWithFlags(Number* flags) override { receivedFlags.push_back(flags->unsignedLongLongValue()); }
    void openItemWithEvent(Object* item, Event* event)
    {
        openedItem = item;
        openedEvent = event;
    }
    std::vector<unsigned long long> receivedFlags;
    Ref<Object> openedItem;
    Ref<Event> openedEvent;
};

DEFINE_CLASS(DoubleClickTarget, Object,
    c.adopts<FBContainerViewDoubleClickTarget>();
    c.method("openItem:event:", &DoubleClickTarget::openItemWithEvent););

TEST_F(ContainerViewTest, ADoubleClickSendsTheModifierFlagsToTheTarget)
{
    showContainer();
    bindArticles();
    auto target = make<DoubleClickTarget>();
    container->setTarget(target.get());
    clickItem(1, Qt::ShiftModifier, 2);
    ASSERT_EQ(target->receivedFlags.size(), 1u);
    EXPECT_NE(target->receivedFlags[0] & ShiftKeyMask, 0u);
}

// Answers the drag with no drop and keeps what the drag pasteboard held.
struct CapturedDrag {
    // The drag step is a shared hook that holds this object's address, so the destructor has to
    // take it out before the object goes.
    CapturedDrag()
    {
        setSystemDragStep([this](QDrag& drag, Qt::DropActions) {
            ++drags;
            auto* data = dynamic_cast<const PasteboardMimeData*>(drag.mimeData());
            // Everything is read while the drag is running, since reading the identities is what
            // makes the association provide them. Mime data of another kind leaves the fields
            // null.
            if (data) {
                types = data->pasteboard().types();
                objectIDs = objectIDsOnPasteboard(data->pasteboard());
                objectTexts = data->pasteboard().propertyListForType(*text("OVObjectsPboardType"));
                source = data->source();
            }
            return Qt::IgnoreAction;
        });
    }
    ~CapturedDrag() { setSystemDragStep({}); }
    int drags = 0;
    Ref<Array> types;
    Ref<Array> objectIDs;
    Ref<Object> objectTexts;
    Object* source = nullptr;
};

TEST_F(ContainerViewTest, DraggingOutWithControlCarriesTheArchivedIdentitiesOfTheSelectedObjects)
{
    showContainer();
    bindArticles();
    container->setDraggingEnabled(true);
    container->setSelectionIndexes(*indexes({1, 3}));
    CapturedDrag captured;

    dragItem(3, Qt::NoModifier);
    EXPECT_EQ(captured.drags, 0) << "an item view drags only with Control held";

    // Set again so that the second drag starts from 1 and 3, whatever the plain one did to the
    // selection.
    container->setSelectionIndexes(*indexes({1, 3}));
    dragItem(3, Qt::MetaModifier);
    ASSERT_EQ(captured.drags, 1);
    EXPECT_EQ(captured.source, &itemView(3));
    ASSERT_NE(captured.types, nullptr);
    // The whole list is compared, so an additional type would fail. Dragging item 3 carries both
    // selected objects, in display order.
    EXPECT_TRUE(captured.types->isEqual(Array::withObjects({text(OVObjectIDPboardType)}).get()));
    ASSERT_NE(captured.objectIDs, nullptr) << "the association provided the archive when it was read";
    ASSERT_EQ(captured.objectIDs->count(), 2u);
    EXPECT_TRUE(captured.objectIDs->objectAtIndex(0)->isEqual(as<OVObject>(articles->displayedObjectAtIndex(1))->objectID()));
    EXPECT_TRUE(captured.objectIDs->objectAtIndex(1)->isEqual(as<OVObject>(articles->displayedObjectAtIndex(3))->objectID()));

    container->setDraggingEnabled(false);
    dragItem(3, Qt::MetaModifier);
    EXPECT_EQ(captured.drags, 1) << "dragging not enabled";
}

// A form's container view: its drags carry the selection of its display group.
class GroupContainerView : public FBContainerView {
    OBJECT_CLASS(GroupContainerView)
public:
    using FBContainerView::FBContainerView;
    OVDisplayGroup* displayGroup() const override
    {
        // The group is reached through the association, which is the container's delegate once it
        // is bound; with no delegate or one of another class the answer is null.
        auto* association = as<FBContainerViewAssociation>(delegate());
        return association ? association->displayGroupForAspect("source"_key) : nullptr;
    }
    Ref<String> pboardType() const override { return String::withUTF8(OVObjectIDPboardType); }
};

DEFINE_CLASS(GroupContainerView, FBContainerView);

TEST_F(ContainerViewTest, AContainerOfADisplayGroupAlsoWritesTheObjectIdentityTexts)
{
    // Built by hand because showContainer() makes a plain FBContainerView. The frame must stay 400
    // by 300 at the origin: dragItem() first presses at 395, 295 and expects empty container
    // there.
    scrollView = make<ScrollView>(makeRect(0, 0, 400, 300));
    container = make<GroupContainerView>(makeRect(0, 0, 400, 300));
    scrollView->setDocumentView(container.get());
    window = &showInWindow(*scrollView);
    bindArticles();
    container->setDraggingEnabled(true);
    container->setSelectionIndexes(*indexes({0, 4}));
    CapturedDrag captured;

    dragItem(0, Qt::MetaModifier);
    ASSERT_EQ(captured.drags, 1);
    EXPECT_TRUE(captured.types->isEqual(Array::withObjects({text(OVObjectIDPboardType), text("OVObjectsPboardType")}).get()))
        << "no map presentable type: articles have no presentable objects";
    Ref<Array> expectedTexts = Array::withObjects({as<OVObject>(articles->displayedObjectAtIndex(0))->objectID()->stringRepresentation(),
        as<OVObject>(articles->displayedObjectAtIndex(4))->objectID()->stringRepresentation()});
    ASSERT_NE(captured.objectTexts, nullptr);
    EXPECT_TRUE(captured.objectTexts->isEqual(expectedTexts.get()));
    ASSERT_NE(captured.objectIDs, nullptr);
    EXPECT_EQ(captured.objectIDs->count(), 2u);
}

TEST_F(ContainerViewTest, DeletingAsksFirstAndTheDefaultButtonKeepsTheItems)
{
    showContainer();
    bindArticles();
    container->setSelectionIndexes(*indexes({1, 2}));

    {
        // Must exist before deleteItems(), which blocks in the alert until a button is clicked;
        // the scope ends its timers before the next step.
        AlertAnswer keep(*appterraMessage(14));
        container->deleteItems(nullptr);
    }
    endOfEvent();
    EXPECT_EQ(articles->displayedObjects().count(), 5u) << "the default button keeps them";
    EXPECT_FALSE(context->hasDeletedObjects());

    container->setAllowsDeletion(false);
    container->deleteItems(nullptr);
    endOfEvent();
    EXPECT_EQ(articles->displayedObjects().count(), 5u) << "deletion not allowed";

    container->setAllowsDeletion(true);
    {
        AlertAnswer remove(*appterraMessage(13));
        container->deleteItems(nullptr);
    }
    endOfEvent();
    EXPECT_EQ(articles->displayedObjects().count(), 3u);
    EXPECT_TRUE(context->hasDeletedObjects());
    EXPECT_EQ(container->subviews().size(), 3u) << "the view reloaded";
}

TEST_F(ContainerViewTest, AnItemViewsDeleteActionDeletesInTheNextTurnOnlyWhenTheGroupMayDelete)
{
    showContainer();
    container->setConfirmDeletion(false);
    bindArticles();
    container->setSelectionIndexes(*indexes({0}));
    auto& first = static_cast<FBItemView&>(itemView(0));

    first.deleteItems(nullptr);
    EXPECT_EQ(articles->displayedObjects().count(), 5u) << "not before the next turn";
    EXPECT_EQ(window->firstResponder(), container.get());
    endOfEvent();
    EXPECT_EQ(articles->displayedObjects().count(), 4u);

    // The reference keeps the view alive once it has left the container. Item 0 is selected before
    // that, so the unchanged 4 comes from the missing container and not from an empty selection.
    Ref<View> detached(&itemView(0));
    container->setSelectionIndexes(*indexes({0}));
    detached->removeFromSuperview();
    static_cast<FBItemView&>(*detached).deleteItems(nullptr);
    endOfEvent();
    EXPECT_EQ(articles->displayedObjects().count(), 4u) << "an item view outside a container beeps";

    // A container gone before the turn deletes nothing.
    auto& second = static_cast<FBItemView&>(itemView(0));
    Ref<FBItemView> keptItemView(&second);
    second.deleteItems(nullptr);
    // Association, scroll view and fixture let go of the container one after the other, after the
    // deletion was requested and before the turn that would carry it out.
    destroyAssociations(*container);
    scrollView->setDocumentView(nullptr);
    container = nullptr;
    endOfEvent();
    EXPECT_EQ(articles->displayedObjects().count(), 4u);
}

// Takes what is dropped on a container view: the identities of dropped objects.
class IdentityDropHandler : public Object, public FBContainerViewDropHandler {
    OBJECT_CLASS(IdentityDropHandler)
public:
    // Reads the pasteboard within the call and keeps the result, so the test does not need the
    // dragging info after the drag is over.
    void concludeDragOperationContainerView(DraggingInfo* info, FBContainerView* view) override
    {
        dropped = objectIDsOnPasteboard(*info->draggingPasteboard());
        droppedOn = view;
    }
    Ref<Array> dropped;
    FBContainerView* droppedOn = nullptr;
};

DEFINE_CLASS(IdentityDropHandler, Object, c.adopts<FBContainerViewDropHandler>(););

TEST_F(ContainerViewTest, DropsOfAnAcceptedTypeGoToTheDropHandlerAndTheViewReloads)
{
    showContainer();
    bindArticles();
    auto handler = make<IdentityDropHandler>();
    container->setDropHandler(handler.get());
    EXPECT_EQ(container->registeredDraggedTypes(), (std::vector<std::string> {OVObjectIDPboardType})) << "its own types by default";

    // The drag goes to the middle of the container.
    setSystemDragStep([this](QDrag& drag, Qt::DropActions supported) {
        QPoint point = topLevelPosition(*window, 200, 150).toPoint();
        QWidget* top = topLevelWidgetOfWindow(*window);
        QDragEnterEvent enter(point, supported, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &enter);
        // The drop follows an enter event at the same point, as in a real Qt drag. Its accepted
        // action becomes the result of the drag, and a drop nobody accepts counts as ignored.
        QDropEvent drop(point, supported, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    });
    // Takes the step out on every return from the test, a failed ASSERT included, because the step
    // refers to the fixture.
    struct DragStepReset {
        ~DragStepReset() { setSystemDragStep({}); }
    } reset;
    Ref<Array> dragged = Array::withObjects({Ref<Object>(articles->displayedObjectAtIndex(4))});
    auto dragFrom = [&](const char* type, Ref<Data> data) {
        Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*text(PasteboardName::Drag));
        pasteboard->declareTypes(*Array::withObjects({text(type)}), nullptr);
        pasteboard->setData(data.get(), *text(type));
        return window->contentView()->dragImage(*FBItemView::defaultItemImage(), Point {10, 10}, Size {}, nullptr, *pasteboard, nullptr, true);
    };

    // The data is the same as in the accepted drag below, so the refusal rests on the type alone.
    dragFrom("SomeOtherType", archivedObjectIDsOfObjects(*dragged));
    EXPECT_EQ(handler->droppedOn, nullptr) << "a type the view does not accept is refused";

    const size_t subviewsBefore = container->subviews().size();
    // The reload builds the same number of item views, so the count cannot show it. The old first
    // view, held here, does: it has lost its superview.
    Ref<View> firstItemView(&itemView(0));
    EXPECT_NE(dragFrom(OVObjectIDPboardType, archivedObjectIDsOfObjects(*dragged)), unsigned(DragOperationNone));
    EXPECT_EQ(handler->droppedOn, container.get());
    ASSERT_NE(handler->dropped, nullptr);
    EXPECT_TRUE(handler->dropped->objectAtIndex(0)->isEqual(as<OVObject>(dragged->objectAtIndex(0))->objectID()));
    EXPECT_EQ(container->subviews().size(), subviewsBefore);
    EXPECT_EQ(firstItemView->superview(), nullptr) << "the view reloaded after the drop";

    container->setDropHandler(nullptr);
    EXPECT_TRUE(container->registeredDraggedTypes().empty());
}

TEST_F(ContainerViewTest, WithoutTheDeleteRightNothingIsDeletedWithOrWithoutAnEditingContext)
{
    // The fixture's group is replaced before the binding, since bindArticles() binds whatever
    // articles refers to at that time.
    auto source = make<DeleteRefusingSource>(context.get());
    articles = make<OVDisplayGroup>();
    articles->setDataSource(source.get());
    articles->fetch();
    ASSERT_EQ(articles->displayedObjects().count(), 5u);
    showContainer();
    container->setConfirmDeletion(false);
    auto association = bindArticles();
    association->setEditingContextEditable(true);

    for (bool withoutContext : {false, true}) {
        SCOPED_TRACE(withoutContext ? "without an editing context" : "with an editing context");
        source->withoutContext = withoutContext;
        int questions = source->deleteQuestions;
        container->setSelectionIndexes(*indexes({0, 1}));
        container->deleteItems(nullptr);
        endOfEvent();
        EXPECT_GT(source->deleteQuestions, questions) << "the right was asked";
        EXPECT_EQ(articles->displayedObjects().count(), 5u);
        EXPECT_FALSE(context->hasDeletedObjects());
    }
}

TEST_F(ContainerViewTest, SettingsRowsAndTheBackgroundColour)
{
    showContainer();
    EXPECT_FALSE(container->draggingEnabled());
    EXPECT_TRUE(container->allowsEmptySelection());
    EXPECT_TRUE(container->allowsMultipleSelection());
    EXPECT_TRUE(container->allowsDeletion());
    EXPECT_TRUE(container->confirmDeletion());
    EXPECT_TRUE(container->hasImage());

    container->setBackgroundColor(Color::colorWithDeviceRed(1, 0, 0, 1).get());
    EXPECT_TRUE(scrollView->contentView().backgroundColor()->isEqual(container->backgroundColor()));
    container->setBackgroundColor(nullptr);
    // Null brings back the default colour, 204, 214 and 255 out of 255; 214 / 255 is the long
    // fraction.
    EXPECT_TRUE(container->backgroundColor()->isEqual(Color::colorWithDeviceRed(0.8, 0.8392156862745098, 1, 1).get())) << "light blue";
    EXPECT_TRUE(scrollView->contentView().backgroundColor()->isEqual(container->backgroundColor()));

    auto row = make<FBContainerRow>(*text("price"));
    auto format = MutableString::withString(*text("#,##0.00"));
    row->setFormatterForKind(1, format.get());
    // The string is changed after it was handed over; a row that kept the reference would show the
    // added mark.
    format->appendString(*text("!"));
    container->addContainerRow(*row);
    EXPECT_EQ(row->containerView(), container.get());
    EXPECT_EQ(row->format()->utf8(), "#,##0.00") << "the row keeps a copy";
    EXPECT_EQ(container->containerRows()->count(), 1u);

    Ref<ScrollView> made = FBContainerView::scrollViewWithRect(makeRect(0, 0, 200, 100), FBContainerView::staticClass());
    EXPECT_EQ(made->borderType(), BezelBorder);
    auto* document = as<FBContainerView>(made->documentView());
    ASSERT_NE(document, nullptr);
    // Compared with the content size and not with 200, because the bezel border takes its share of
    // the width.
    EXPECT_EQ(document->frame().size.width, made->contentSize().width);
}

} // namespace
