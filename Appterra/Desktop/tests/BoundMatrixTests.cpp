/*
 * Checks how matrices and a search field work with a display group in both directions: a value of
 * the selected object turns cells on, a click on a cell stores a value, and typed text narrows the
 * objects the group displays. The tests bind a control to the group fetched in SetUp, establish
 * the association and then select, click or type. Input is posted to a shown window and delivered
 * before results are read. Rows are addressed by their position in the name order, not by their
 * ID.
 */
#include "BoundTestSupport.h"

#include "Appterra/Desktop/Associations/FBMatrixAssociations.h"
#include "Appterra/Desktop/Associations/FBPickTextAssociation.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"

#include <gtest/gtest.h>

namespace {

class BoundMatrixTest : public BoundControlTest {
protected:
    void SetUp() override
    {
        BoundControlTest::SetUp();
        // One row has only FLAGS, one only STOCK, and two have neither, so both a value and its
        // absence can be shown. The rows must be in the file before the group fetches. The name
        // order has to ignore case: the radio test expects 'abstract' at index 1, ahead of 'Axle'.
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME, FLAGS, STOCK) VALUES (1, 'Abacus', 5, NULL), (2, 'abstract', NULL, 20), (3, 'Cab', NULL, NULL),"
                      " (4, 'Axle', NULL, NULL);");
        articles = fetchedGroup("Test_Article", "name");
    }

    // A column of three cells of the button type, tagged from the first tag on by the step,
    // titled "Option 1" to "Option 3".
    Ref<Matrix> matrixOf(int buttonType, int mode, int firstTag, int tagStep)
    {
        auto prototype = make<ButtonCell>();
        prototype->setButtonType(buttonType);
        auto matrix = make<Matrix>(makeRect(10, 100, 120, 62), mode, prototype.get(), 3, 1);
        matrix->setCellSize(Size {120, 20});
        for (long row = 0; row < 3; ++row) {
            Cell* cell = matrix->cellAtRowColumn(row, 0);
            cell->setTag(firstTag + static_cast<int>(row) * tagStep);
            cell->setTitle(*String::format("Option %ld", row + 1));
        }
        return matrix;
    }

    // Clicks the cell's mark in the window the matrix is shown in.
    void clickCell(Window& window, Matrix& matrix, long row)
    {
        // The cell's frame counts down from the matrix's top, the matrix's frame up from the
        // bottom of the content view, and the posted point down from the top of the 300 points of
        // content. For the frame (10, 100, 120, 62) the matrix's top is at 300 - 100 - 62 = 138,
        // so a cell 20 points high at origin 0 is clicked at y = 148.
        Rect cell = matrix.cellFrameAtRowColumn(row, 0);
        Rect frame = matrix.frame();
        double x = frame.origin.x + cell.origin.x + 8;
        double y = 300 - frame.origin.y - frame.size.height + cell.origin.y + cell.size.height / 2;
        postMousePress(window, x, y);
        postMouseRelease(window, x, y);
        deliverPostedInput();
    }

    // Keeps the order of the matrix's cells, so a test can compare the whole list. A cell with a
    // negative state does not count as on.
    static std::vector<int> onTags(const Matrix& matrix)
    {
        std::vector<int> tags;
        for (const Ref<Cell>& cell : matrix.cells())
            if (cell->state() > 0)
                tags.push_back(cell->tag());
        return tags;
    }

    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> names;
        for (const auto& object : articles->displayedObjects())
            names.push_back(textOfValue(object->valueForKey(*text("name")).get()));
        return names;
    }

    // The event is ended here so that the refresh caused by the selection is done before the
    // caller reads the control.
    void select(int64_t index)
    {
        articles->selectObjectAtIndex(index);
        endOfEvent();
    }

    Ref<OVDisplayGroup> articles;
};

} // namespace

TEST_F(BoundMatrixTest, ASwitchMatrixShowsTheBitsOfItsNumberAndStoresNoValueForNoBox)
{
    auto matrix = matrixOf(SwitchButton, HighlightModeMatrix, 0, 1);
    auto association = FBAssociation::associationWithObject<FBSwitchMatrixAssociation>(matrix.get());
    association->bindAspect(&"value"_key, articles.get(), text("flags").get());
    connect(association);
    Window& window = showInWindow(*matrix);
    // The group has not changed since the association was connected, so the refresh is asked for
    // by hand to see the state without a selection.
    association->subjectChanged();
    EXPECT_FALSE(matrix->cellWithTag(0)->isEnabled()) << "nothing selected";

    // The stored 5 is 1 + 4, bits 0 and 2, which turns on the cells tagged 0 and 2. The click on
    // the cell tagged 1 then adds 2 and stores 7.
    select(0);
    EXPECT_EQ(onTags(*matrix), (std::vector<int> {0, 2}));
    EXPECT_TRUE(matrix->cellWithTag(1)->isEnabled());

    clickCell(window, *matrix, 1);
    EXPECT_EQ(textOfValue(articles->selectedObject()->valueForKey(*text("flags")).get()), "7");
    // All three cells are on by now, so one click on each turns its bit off: 7, 6, 4 and then
    // none.
    for (long row : {0, 1, 2})
        clickCell(window, *matrix, row);
    EXPECT_EQ(onTags(*matrix), (std::vector<int> {}));
    EXPECT_EQ(articles->selectedObject()->valueForKey(*text("flags")), nullptr) << "no box on stores no value, not 0";
}

TEST_F(BoundMatrixTest, ARadioMatrixShowsTheCellOfTheTagOrTitleAndNoneWithoutAValue)
{
    // The tags are 10, 20 and 30, so a stock of 20 picks the second cell and a click on row 2
    // stores 30.
    auto matrix = matrixOf(RadioButton, RadioModeMatrix, 10, 10);
    auto association = FBAssociation::associationWithObject<FBRadioMatrixAssociation>(matrix.get());
    association->bindAspect(&"selectedTag"_key, articles.get(), text("stock").get());
    connect(association);
    Window& window = showInWindow(*matrix);

    select(0);
    EXPECT_EQ(onTags(*matrix), (std::vector<int> {})) << "no tag and no title binding: no radio button is on";
    select(1);
    EXPECT_EQ(onTags(*matrix), (std::vector<int> {20}));

    clickCell(window, *matrix, 2);
    EXPECT_EQ(textOfValue(articles->selectedObject()->valueForKey(*text("stock")).get()), "30");
    EXPECT_EQ(onTags(*matrix), (std::vector<int> {30}));

    // This matrix is only refreshed, not clicked, and so needs no window. 'abstract' is still
    // selected, and its new code equals the title of the third cell, tagged 30.
    auto byTitle = matrixOf(RadioButton, RadioModeMatrix, 10, 10);
    auto titleAssociation = FBAssociation::associationWithObject<FBRadioMatrixAssociation>(byTitle.get());
    titleAssociation->bindAspect(&"selectedTitle"_key, articles.get(), text("code").get());
    connect(titleAssociation);
    articles->setSelectedObjectValue(text("Option 3").get(), *text("code"));
    endOfEvent();
    EXPECT_EQ(onTags(*byTitle), (std::vector<int> {30}));
}

TEST_F(BoundMatrixTest, ASearchFieldFiltersTheGroupWhileThePersonTypes)
{
    struct Case {
        const char* aspect;
        std::vector<std::string> shown;
    };
    // 'ab' begins Abacus and abstract when case is ignored; the second aspect also finds it inside
    // Cab. Axle matches neither.
    for (const Case& each : {Case {"leftMatchKey1", {"Abacus", "abstract"}}, Case {"matchKey1", {"Abacus", "abstract", "Cab"}}}) {
        auto field = make<TextField>(makeRect(10, 200, 200, 24));
        auto association = FBAssociation::associationWithObject<FBPickTextAssociation>(field.get());
        association->bindAspect(text(each.aspect).get(), articles.get(), text("name").get());
        connect(association);
        Window& window = showInWindow(*field);
        ASSERT_TRUE(window.makeFirstResponder(field.get()));
        postText(window, "ab");
        deliverPostedInput();
        EXPECT_EQ(shownNames(), each.shown) << each.aspect;
        pressKey(window, Qt::Key_Backspace);
        pressKey(window, Qt::Key_Backspace);
        EXPECT_EQ(articles->displayedObjects().count(), 4u) << "an empty field shows every object";
        // Both cases filter the same group, so the first field is disconnected before the second
        // one is bound. TearDown breaks the connection and closes the window once more.
        association->breakConnection();
        window.close();
    }
}
