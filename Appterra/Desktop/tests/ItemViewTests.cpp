/*
 * Tests how a container's item views are sized, titled, drawn, clicked and dragged, and how an
 * image-text cell places its icon. A test shows the container, chooses its settings or item view
 * class, binds the articles and then reads or operates the item views that result. Those views are
 * cast statically, so each cast holds only while the container makes views of that class. Drawing
 * is checked by rendering a view into an image and reading pixels, clicks and drags by the
 * selection, target or pasteboard they lead to.
 */
#include "ContainerTestSupport.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Appterra/Desktop/Containers/FBImageTextCell.h"
#include "Appterra/Desktop/Containers/FBItemImageView.h"
#include "Appterra/Desktop/Containers/FBItemView.h"
#include "Appterra/Desktop/Interface/NSViewExtension.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Private/QtDragging.h"

#include <QDrag>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Titles the articles by name; article 2's name is long.
class TitledContainerAssociation : public FBContainerViewAssociation {
    OBJECT_CLASS(TitledContainerAssociation)
public:
    using FBContainerViewAssociation::FBContainerViewAssociation;
    Ref<String> containerViewTitleForItem(FBContainerView*, Object* item) override
    {
        // The name is read through the article's key, so nothing here depends on the article's
        // class. Without an item the lookup is skipped.
        Ref<Object> name = item ? item->valueForKey("name"_key) : nullptr;
        return Ref<String>(as<String>(name.get()));
    }
};

DEFINE_CLASS(TitledContainerAssociation, FBContainerViewAssociation);

// The target of an item image view's double action with two arguments.
class OpeningTarget : public Object {
    OBJECT_CLASS(OpeningTarget)
public:
    void openItemWithEvent(Object* item, Event* event)
    {
        // Both arguments are kept in Refs, so they can still be examined after the click has been
        // handled.
        openedItem = item;
        openedEvent = event;
    }
    Ref<Object> openedItem;
    Ref<Event> openedEvent;
};

// The method is registered under its selector name, which is how a target's action is found; the
// string has to match the Selector given to the container.
DEFINE_CLASS(OpeningTarget, Object, c.method("openItem:event:", &OpeningTarget::openItemWithEvent););

// "r g b" of the pixel (from the top left), each rounded to a whole percent.
std::string shownPixel(const Image& image, size_t x, size_t y)
{
    // Alpha is left out, unlike in a full colour reading, as the views compared here paint an
    // opaque background.
    Ref<Color> color = image.bitmap().colorAtX(x, y);
    auto percent = [](double value) { return std::to_string(std::lround(value * 100)); };
    return percent(color->redComponent()) + " " + percent(color->greenComponent()) + " " + percent(color->blueComponent());
}

class ItemViewTest : public ContainerViewTest {
protected:
    // Binds the articles to the container through an association that supplies titles. The
    // container must have been shown before, and when this returns its item views can be read.
    void bindTitledArticles(bool withALongTitle)
    {
        if (withALongTitle) {
            runSQL(*file, "UPDATE TEST_ARTICLE SET NAME = 'An article whose name runs on and on, far wider than any row of a container "
                          "view, so that it must be cut' WHERE ID = 2;");
            // The SQL statement changes the database beneath the objects already loaded, so the
            // articles are fetched again before they are bound.
            articles->fetch();
        }
        auto association = FBAssociation::associationWithObject<TitledContainerAssociation>(container.get());
        association->bindAspect(&"source"_key, articles.get(), nullptr);
        connect(association);
        // The announced change is handled by the time the event ends; both steps are needed here,
        // because callers look at the item views right away.
        OVObserverCenter::notifyObserversObjectWillChange(articles.get());
        endOfEvent();
    }
};

TEST_F(ItemViewTest, TitlesComeFromTheDelegateAndALongOneIsCutToTheRow)
{
    showContainer(300, 300);
    // Set before the binding, so the item views show text rows from the start.
    container->setHasImage(false);
    bindTitledArticles(true);

    // Indexes count from 0, so view 1 shows article 2 with the long name. A row is 290 wide in the
    // 300 wide container: the short title is narrower and starts right of 0, the long one is
    // limited to 290 and starts at 0.
    auto& shortTitle = static_cast<FBItemView&>(itemView(0));
    auto& longTitle = static_cast<FBItemView&>(itemView(1));
    EXPECT_EQ(shortTitle.itemTitle()->utf8(), "Article 1");
    EXPECT_GT(shortTitle.textFrame().origin.x, 0) << "a short title is centred";
    EXPECT_LT(shortTitle.textFrame().size.width, 290);
    EXPECT_EQ(longTitle.textFrame().origin.x, 0);
    EXPECT_EQ(longTitle.textFrame().size.width, 290);
    EXPECT_EQ(longTitle.frame().size.width, 290);
}

TEST_F(ItemViewTest, AnItemImageViewSelectsOnReleaseAndDragsWithoutAModifier)
{
    showContainer();
    // Chosen before the articles are bound, so the five views are made from this class; the cast
    // to FBItemImageView below relies on it.
    container->setItemViewClass(&FBItemImageView::staticClass());
    bindArticles();
    ASSERT_EQ(container->subviews().size(), 5u);
    EXPECT_EQ(itemView(0).frame().size.width, 120);
    EXPECT_EQ(itemView(0).frame().size.height, 90);
    auto& imageView = static_cast<FBItemImageView&>(itemView(1));
    // Frame style 3 marks an unselected view, and 2 a selected one, as the check after the
    // selection shows.
    EXPECT_EQ(imageView.imageFrameStyle(), 3);

    // Three items are selected, so the click on the middle one has to drop items 0 and 2 and not
    // merely keep its own.
    container->setSelectionIndexes(*indexes({0, 1, 2}));
    EXPECT_EQ(imageView.imageFrameStyle(), 2);
    clickItem(1);
    EXPECT_EQ(viewSelection(), (std::vector<long long> {1})) << "the release selects the clicked one alone";
    EXPECT_EQ(groupSelection(), (std::vector<long long> {1}));

    struct CapturedDrags {
        CapturedDrags()
        {
            // Takes the place of the system's drag loop, so a drag in the test returns at once.
            // The object IDs are read during the step, while the drag and its mime data exist.
            setSystemDragStep([this](QDrag& drag, Qt::DropActions) {
                if (auto* data = dynamic_cast<const PasteboardMimeData*>(drag.mimeData()))
                    objectIDs = objectIDsOnPasteboard(data->pasteboard());
                ++drags;
                // Reports that no destination took the drag.
                return Qt::IgnoreAction;
            });
        }
        // The step captures this object, so it has to be removed before the object goes.
        ~CapturedDrags() { setSystemDragStep({}); }
        int drags = 0;
        Ref<Array> objectIDs;
    } captured;
    dragItem(1, Qt::NoModifier);
    EXPECT_EQ(captured.drags, 0) << "dragging not enabled";
    container->setDraggingEnabled(true);
    dragItem(1, Qt::NoModifier);
    ASSERT_EQ(captured.drags, 1);
    ASSERT_NE(captured.objectIDs, nullptr);
    // One ID, because the click above left item 1 as the only selected item.
    ASSERT_EQ(captured.objectIDs->count(), 1u);
    EXPECT_TRUE(captured.objectIDs->objectAtIndex(0)->isEqual(as<OVObject>(articles->displayedObjectAtIndex(1))->objectID()));
}

TEST_F(ItemViewTest, AnItemImageViewsDoubleActionWithTwoColonsReceivesTheItemAndTheEvent)
{
    showContainer();
    container->setItemViewClass(&FBItemImageView::staticClass());
    bindArticles();
    auto target = make<OpeningTarget>();
    container->setTarget(target.get());
    // Each colon stands for one argument, so this action receives the item and the event.
    container->setDoubleAction(Selector("openItem:event:"));

    // The last argument is the click count, which must arrive unchanged in the event given to the
    // target.
    clickItem(2, Qt::NoModifier, 2);
    EXPECT_EQ(target->openedItem.get(), articles->displayedObjectAtIndex(2));
    ASSERT_NE(target->openedEvent, nullptr);
    EXPECT_EQ(target->openedEvent->clickCount(), 2);
}

// A view that draws an image-text cell over its bounds.
class CellCanvas : public View {
    OBJECT_CLASS(CellCanvas)
public:
    using View::View;
    // With y counted from the top, the cell's frame lies where the picture's pixel rows, also
    // counted from the top, expect it.
    bool isFlipped() const override { return true; }
    void drawRect(const Rect&) override
    {
        // A white ground makes a missing icon readable: its place then shows "100 100 100".
        Color::whiteColor()->set();
        BezierPath::fillRect(bounds());
        cell->drawWithFrame(makeRect(4, 2, 200, 20), *this);
    }
    Ref<FBImageTextCell> cell = make<FBImageTextCell>(*String::withUTF8("Invoice"));
};

DEFINE_CLASS(CellCanvas, View);

TEST_F(ItemViewTest, AnImageTextCellDrawsItsIconLeftOfItsText)
{
    Ref<Image> icon = Image::imageWithSize(Size {16, 16});
    icon->lockFocus();
    Color::colorWithDeviceRed(1, 0, 0, 1)->set();
    BezierPath::fillRect(makeRect(0, 0, 16, 16));
    icon->unlockFocus();

    auto canvas = make<CellCanvas>(makeRect(0, 0, 220, 24));
    showInWindow(*canvas);
    canvas->cell->setImage(icon.get());
    EXPECT_EQ(canvas->cell->image(), nullptr) << "the icon is not the cell's own image";
    Ref<Image> picture = imageForRect(*canvas, canvas->bounds());
    ASSERT_NE(picture, nullptr);
    // The frame starts at (4, 2), so pixel (10, 8) is 6 right of and 6 below its corner, well
    // within the 16 wide icon.
    EXPECT_EQ(shownPixel(*picture, 10, 8), "100 0 0") << "the icon at the frame's left";
    EXPECT_EQ(canvas->cell->iconRect().size.width, 16);
    // The text follows directly after the icon: 4 for the frame's left edge plus 16 for the icon's
    // width.
    EXPECT_EQ(canvas->cell->textRect().origin.x, 20);

    // Gives up the test's own reference. As the cell does not keep the icon alive, a caller has to
    // hold it for as long as it should be drawn.
    icon = nullptr;
    EXPECT_EQ(canvas->cell->iconImage(), nullptr) << "the cell does not hold its icon";
    picture = imageForRect(*canvas, canvas->bounds());
    EXPECT_EQ(shownPixel(*picture, 10, 8), "100 100 100");
    EXPECT_FALSE(canvas->cell->iconVisible());
}

TEST_F(ItemViewTest, TheContainerDrawsItsBackgroundIconsTitlesAndTheSelection)
{
    showContainer(400, 300);
    bindTitledArticles(false);
    container->setSelectionIndexes(*indexes({2}));

    Ref<Image> picture = imageForRect(*container, container->bounds());
    ASSERT_NE(picture, nullptr);
    Ref<Data> png = PNGRepresentation(*picture);
    const std::string folder = std::string(TEST_BINARY_DIR) + "/pictures";
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*String::withUTF8(folder), true));
    // The picture stays in the build folder to be looked at; no check reads it back.
    ASSERT_TRUE(png->writeToFile(*String::withUTF8(folder + "/ContainerView.png"), true));

    EXPECT_EQ(shownPixel(*picture, 2, 2), "80 84 100") << "the light blue background";
    auto& selected = static_cast<FBItemView&>(itemView(2));
    auto& unselected = static_cast<FBItemView&>(itemView(3));
    // The item views are not flipped: a frame's y counts from the item's bottom.
    // A pixel of the rectangle, right of and below its top left corner; the frame's y counts from
    // the item view's bottom, as the item view is not flipped.
    auto pixelIn = [&](const FBItemView& view, const Rect& rect, double right, double down) {
        double x = view.frame().origin.x + rect.origin.x + right;
        // Turns the rectangle's bottom-up y into the picture's top-down one. With a view at y 100
        // and 90 high, a rectangle at y 10 and 20 high has its top at 100 + 90 - 10 - 20 = 160,
        // and down 1 reads row 161.
        double y = view.frame().origin.y + view.frame().size.height - rect.origin.y - rect.size.height + down;
        // The picture is captured by reference, so after it is drawn anew for the text rows the
        // same lambda reads the new one.
        return shownPixel(*picture, static_cast<size_t>(x), static_cast<size_t>(y));
    };
    EXPECT_EQ(pixelIn(selected, selected.textFrame(), 1, 1), "100 100 100") << "a selected title lies on white";
    EXPECT_EQ(pixelIn(unselected, unselected.textFrame(), 1, 1), "80 84 100") << "an unselected one on the background";
    const double middle = selected.backgroundFrame().size.height / 2;
    EXPECT_NE(pixelIn(selected, selected.backgroundFrame(), 4, middle), "80 84 100") << "the selection background behind the icon";
    EXPECT_EQ(pixelIn(unselected, unselected.backgroundFrame(), 4, middle), "80 84 100");

    // Without images every item is a text row drawn as a bezel: white when selected, grey otherwise.
    container->setHasImage(false);
    // The reload applies the new setting to the item views. The selection is set and the views are
    // looked up again afterwards, as the references taken above belong to the earlier layout.
    container->reloadData();
    container->setSelectionIndexes(*indexes({1}));
    picture = imageForRect(*container, container->bounds());
    ASSERT_TRUE(PNGRepresentation(*picture)->writeToFile(*String::withUTF8(folder + "/ContainerRows.png"), true));
    auto& selectedRow = static_cast<FBItemView&>(itemView(1));
    auto& otherRow = static_cast<FBItemView&>(itemView(2));
    EXPECT_EQ(pixelIn(selectedRow, selectedRow.textFrame(), 4, 4), "100 100 100");
    EXPECT_EQ(pixelIn(otherRow, otherRow.textFrame(), 4, 4), "85 85 85");
}

} // namespace
