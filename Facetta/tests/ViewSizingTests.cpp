/*
 * Checks how views are measured for layout: the smallest size a view's content needs, the rounding
 * to whole points, and how spaces share the room of a box. Most tests measure through one fixture
 * helper, which also proves that measuring left the view as it was. Expected sizes come from fixed
 * cells and images or from a control that was sized to fit, so they do not depend on the fonts of
 * the machine.
 */
#include "Facetta/Layout/GSBoxLayout.h"
#include "Facetta/Layout/GSLayoutGeometry.h"
#include "Facetta/LayoutViews/GSSpace.h"
#include "Facetta/LayoutViews/GSViewLayoutContent.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Facetta/tests/LayoutTestSupport.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"

#include <gtest/gtest.h>

namespace {

// A cell of a given size, whatever it shows.
class FixedSizeCell : public Cell {
    OBJECT_CLASS(FixedSizeCell)
public:
    explicit FixedSizeCell(Size size = {}) : size_(size) {}
    Size cellSize() const override { return size_; }

private:
    Size size_;
};

} // namespace

DEFINE_CLASS(FixedSizeCell, Cell, );

namespace {

class ViewSizing : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }

    // Measures the view and checks that the measuring left no trace: same frame, no repaint asked
    // for, no frame notification.
    Size measureWithoutTrace(View& view)
    {
        auto frame = view.frame();
        // Cleared beforehand, so that a set flag after the measuring can only come from the
        // measuring.
        view.setNeedsDisplay(false);
        int notifications = 0;
        // The token is declared after the counter that the callback writes to and is therefore
        // destroyed before it.
        auto token = NotificationCenter::defaultCenter().observe(&ViewFrameDidChangeNotification, &view, [&](Notification&) { ++notifications; });
        auto size = minimumSizeForContent(view);
        EXPECT_EQ(view.frame(), frame);
        EXPECT_FALSE(view.needsDisplay());
        // The frame check above would miss a frame that was changed and then put back; the count
        // is there to show such a detour.
        EXPECT_EQ(notifications, 0);
        return size;
    }
};

TEST_F(ViewSizing, BuckledFramesAreRaisedToWholePoints)
{
    auto view = make<View>(makeRect(0, 0, 10, 10));
    // Each number is raised on its own, the origin too: 10.2 becomes 11 and 99.1 becomes 100, so
    // the right edge lands on 111, although 10.2 + 99.1 is only 109.3.
    setBuckledFrame(*view, makeRect(10.2, 3.0, 99.1, 20.5));
    EXPECT_EQ(view->frame(), makeRect(11, 3, 100, 21));
    // Only the size changes; the origin stays at the (11, 3) set before.
    setBuckledFrameSize(*view, makeSize(0.5, 7));
    EXPECT_EQ(view->frame(), makeRect(11, 3, 1, 7));
}

TEST_F(ViewSizing, APlainViewMeasuresNothing)
{
    auto view = make<View>(makeRect(4, 5, 60, 70));
    // The frame of 60 by 70 does not count, since a plain view has no content to measure.
    EXPECT_EQ(measureWithoutTrace(*view), Size {});
}

TEST_F(ViewSizing, AnEmptyTextFieldIsAsWideAsElevenDigits)
{
    auto sample = make<TextField>(makeRect(0, 0, 10, 10));
    sample->setStringValue(*String::withUTF8("12345678900"));
    sample->sizeToFit();
    auto sampleSize = sample->frame().size;
    ASSERT_GT(sampleSize.width, 0);

    auto field = make<TextField>(makeRect(3, 4, 10, 10));
    auto size = measureWithoutTrace(*field);
    EXPECT_EQ(size, buckledSize(sampleSize));
    // The digits that give the width must not end up as the field's value.
    EXPECT_EQ(field->stringValue()->length(), 0u);

    field->setStringValue(*String::withUTF8("1"));
    // The eleven digits apply to an empty field only; they are no lower limit, so a single digit
    // measures narrower.
    EXPECT_LT(measureWithoutTrace(*field).width, sampleSize.width) << "a field with text fits its text";
}

TEST_F(ViewSizing, AButtonIsTenPointsWiderThanItFits)
{
    auto button = make<Button>(makeRect(0, 0, 10, 10));
    button->setTitle(*String::withUTF8("Speichern"));
    // Measured before sizeToFit, which changes the frame that the helper expects to stay put.
    auto size = measureWithoutTrace(*button);
    button->sizeToFit();
    // Measured sizes are whole points, as the frames a box gives.
    EXPECT_EQ(size, buckledSize(makeSize(button->frame().size.width + 10, button->frame().size.height)));
}

TEST_F(ViewSizing, AMatrixTakesItsLargestCellSize)
{
    auto matrix = make<Matrix>(makeRect(0, 0, 10, 10), 0, nullptr, 1, 2);
    auto narrow = make<FixedSizeCell>(makeSize(40, 18));
    auto wide = make<FixedSizeCell>(makeSize(60, 20));
    matrix->putCellAtRowColumn(*narrow, 0, 0);
    matrix->putCellAtRowColumn(*wide, 0, 1);
    auto spacing = matrix->intercellSpacing();
    // Both columns count with the widest cell: 2 * 60 = 120 plus one gap between them, and the
    // height is the larger of 18 and 20.
    EXPECT_EQ(measureWithoutTrace(*matrix), makeSize(120 + spacing.width, 20));
    // Unlike measuring, this call does alter the matrix: the common cell size becomes the largest
    // one.
    sizeToFitContent(*matrix);
    EXPECT_EQ(matrix->cellSize(), makeSize(60, 20));
}

TEST_F(ViewSizing, AnImageViewTakesItsImageSize)
{
    auto imageView = make<ImageView>(makeRect(0, 0, 10, 10));
    // Without an image the size is zero, whatever the frame.
    EXPECT_EQ(measureWithoutTrace(*imageView), Size {});
    auto image = Image::imageWithSize(makeSize(33, 44));
    imageView->setImage(image.get());
    EXPECT_EQ(measureWithoutTrace(*imageView), makeSize(33, 44));
}

TEST_F(ViewSizing, KeyViewsAreTheViewItselfUnlessItNamesOthers)
{
    auto view = make<View>(makeRect(0, 0, 10, 10));
    EXPECT_EQ(&firstKeyView(*view), view.get());
    EXPECT_EQ(&lastKeyView(*view), view.get());
}

} // namespace

namespace {

TEST_F(ViewSizing, SpacesTakePartInBoxesByTheirTagAlignment)
{
    auto tall = make<GSSpace>();
    tall->setHeight(4);
    auto wide = make<GSSpace>();
    wide->setWidth(8);
    // The contents are declared before the box, so they outlive the box they are registered with.
    GSViewLayoutContent tallContent(*tall);
    GSViewLayoutContent wideContent(*wide);
    // One unit of a space is 2.5 points: a height of 4 gives 10, and the width that was not set
    // stays 0.
    EXPECT_EQ(measureWithoutTrace(*tall), makeSize(0, 10));

    GSBoxLayout hbox(GSLayoutHorizontal);
    hbox.registerContent(tallContent, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    hbox.registerContent(wideContent, GSAutoLayoutAlignExpand, GSAutoLayoutAlignMin);
    // The widths 0 and 8 * 2.5 = 20 and a gap of 5 make 25; the height is the larger of 10 and 0.
    EXPECT_EQ(hbox.minimumSizeForContent(), makeSize(25, 10));
    // The box gets 100 points more than its minimum. All of them go to the expanding space, 20 +
    // 100 = 120, which starts at 5 behind the gap and keeps its height of 0.
    ASSERT_TRUE(hbox.setLayoutFrameAndAnswer(makeRect(0, 0, 125, 10)));
    EXPECT_EQ(tall->frame(), makeRect(0, 0, 0, 10));
    EXPECT_EQ(wide->frame(), makeRect(5, 0, 120, 0)) << "the expandable space takes the extra width";
}

} // namespace
