/*
 * Loads small pieces of markup and checks the boxes, grids and titled boxes that come out of them.
 * A test calls load, which parses a document, turns its elements into tags and returns the view
 * made by the first tag. Views deeper in the markup are then fetched with named, through the
 * carrier that the loads of one test share. The checks are arithmetic on minimum sizes and on the
 * frames that follow from setFrame, with five points between neighbouring entries.
 */
#include "Facetta/Desktop/GSMarkupTagBoxes.h"
#include "Facetta/Layout/GSBoxViewInfo.h"
#include "Facetta/Layout/GSLayoutGeometry.h"
#include "Facetta/LayoutViews/GSBox.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/LayoutViews/GSGridViews.h"
#include "Facetta/LayoutViews/GSSpace.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "Facetta/tests/LayoutTestSupport.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/TabView.h"

#include <gtest/gtest.h>

namespace {

// A cell view that keeps the label it is given.
class LabelledCell : public View {
    OBJECT_CLASS(LabelledCell)
public:
    void setPreceedingLabelField(Object* label) { this->label = label; }
    Ref<Object> label;
};

} // namespace

// The selector string is the name under which the label setter can be reached at run time, so it
// has to keep this exact spelling.
DEFINE_CLASS(LabelledCell, View, c.method("setPreceedingLabelField:", &LabelledCell::setPreceedingLabelField););

namespace {

class BoxTags : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
    }

    // The view of the markup's one top element, made as the loader makes it.
    template <class T>
    T& load(const std::string& markup)
    {
        // The document goes into the fixture, so its elements outlive this call, while the list of
        // tags is local and ends with it.
        documents.push_back(std::make_unique<GSMarkupDocument>(String::withUTF8(markup)));
        auto tags = GSMarkupTagObject::objectsForElements(documents.back()->elements(), *carrier);
        // An empty tag list and a view of another type both end as null here, and the throw below
        // then fails the test instead of returning a reference to nothing.
        auto* made = tags.empty() ? nullptr : as<T>(tags.front()->platformObject());
        if (!made)
            throw std::runtime_error("the markup made no " + T::staticClass().name());
        return *made;
    }
    template <class T = View>
    T* named(const char* name)
    {
        return as<T>(carrier->platformObjectForKey(String::withUTF8(name).get()));
    }

    // The carrier lives as long as one test, so ids from several loads gather in it. That is why
    // the label test numbers its labels l1 to l4.
    Ref<GSMarkupCarrier> carrier = GSMarkupCarrier::carrierWithDictionary(nullptr);
    std::vector<std::unique_ptr<GSMarkupDocument>> documents;
};

TEST_F(BoxTags, SpacesTakeTwoAndAHalfPointsAUnitAndGrowAsTheirTagAligns)
{
    // Four units of 2.5 points make the height of 10, and a space without a width adds nothing
    // across.
    auto& column = load<GSVBox>(R"(<vbox><space id="high" height="4"/></vbox>)");
    EXPECT_EQ(column.minimumSizeForContent(), makeSize(0, 10));

    // The widths are 8 * 2.5 = 20 and 4 * 2.5 = 10, which with the gap of 5 give the minimum of
    // 35.
    auto& line = load<GSHBox>(R"(<hbox><space id="wide" width="8" halign="expand"/><space id="fixed" width="4"/></hbox>)");
    EXPECT_EQ(line.minimumSizeForContent(), makeSize(35, 0));
    // Of the 100 points 65 are left over and go to the expanding space, 20 + 65 = 85. The fixed
    // one keeps its 10 and starts after the gap at 90.
    line.setFrame(makeRect(0, 0, 100, 0));
    EXPECT_EQ(named("wide")->frame().size.width, 85);
    EXPECT_EQ(named("fixed")->frame(), makeRect(90, 0, 10, 0));
}

TEST_F(BoxTags, ProportionalBoxesGiveEveryEntryTheLargestMinimum)
{
    struct Case {
        const char* attribute;
        double first;
        double width;
    };
    // The spaces need 10 and 20 points. Proportional, both take 20 and the line needs 20 + 5 + 20
    // = 45; otherwise it needs 10 + 5 + 20 = 35.
    for (const auto& test : {Case {"yes", 20, 45}, Case {"no", 10, 35}, Case {"", 10, 35}}) {
        SCOPED_TRACE(test.attribute);
        auto& line = load<GSHBox>(std::string("<hbox proportional=\"") + test.attribute + R"("><space width="4"/><space width="8"/></hbox>)");
        EXPECT_EQ(line.minimumSizeForContent().width, test.width);
        // The line gets exactly its minimum, so no spare width can blur the first entry's share.
        line.setFrame(makeRect(0, 0, test.width, 0));
        EXPECT_EQ(line.viewAtIndex(0)->frame().size.width, test.first);
    }
}

TEST_F(BoxTags, ACellAfterALabelLearnsTheLabel)
{
    // In the first row only the direct neighbour of the label may learn it. In the second row the
    // neighbour is itself a row, and the label has to reach the cell inside it.
    load<GSGrid>(R"(<grid><gridrow><label id="l1"/><instance id="cell" instanceOf="LabelledCell"/><instance id="next" instanceOf="LabelledCell"/></gridrow>)"
                 R"(<gridrow><label id="l2"/><gridrow><instance id="inner" instanceOf="LabelledCell"/></gridrow></gridrow></grid>)");
    ASSERT_TRUE(named("l1"));
    EXPECT_EQ(named<LabelledCell>("cell")->label.get(), named("l1")) << "on the cell's view";
    EXPECT_EQ(named<LabelledCell>("next")->label.get(), nullptr);
    EXPECT_EQ(named<LabelledCell>("inner")->label.get(), named("l2")) << "through the cell's tag";

    load<GSHBox>(R"(<hbox><label id="l3"/><instance id="boxed" instanceOf="LabelledCell"/></hbox>)");
    EXPECT_EQ(named<LabelledCell>("boxed")->label.get(), named("l3"));
    load<GSVBox>(R"(<vbox><label id="l4"/><instance id="stacked" instanceOf="LabelledCell"/></vbox>)");
    EXPECT_EQ(named<LabelledCell>("stacked")->label.get(), nullptr) << "a vbox hands no label over";
}

TEST_F(BoxTags, AGridRegistersItsRowsAndLinesTheirCellsUp)
{
    // The first row sets columns of 10 and 20 points. The second row's single cell needs 30 and
    // spans both, which fits into 10 + 5 + 20 = 35.
    auto& grid = load<GSGrid>(R"(<grid><gridrow id="first"><space width="4"/><space width="8"/></gridrow>)"
                              R"(<gridrow id="second"><space width="12"/></gridrow></grid>)");
    ASSERT_EQ(grid.numberOfRows(), 2u);
    EXPECT_EQ(grid.rowAtIndex(1), named("second"));
    EXPECT_EQ(grid.numberOfColumns(), 2u);
    EXPECT_EQ(grid.minimumSizeForContent().width, 35) << "the spanning cell widens no column";
    EXPECT_EQ(grid.columnWidths(), (std::vector<float> {10, 20}));
    // The second row has no cell of its own in the second column, and -1 says so, where 0 could be
    // taken for a real width.
    EXPECT_EQ(grid.minimumWidthForRow(1, 1), -1);
    EXPECT_TRUE(grid.isExpandableInDirection(GSLayoutHorizontal, 1, 1));
}

TEST_F(BoxTags, AVerticalBoxLeavesOutATabViewWithoutPages)
{
    // The capture has to exist before the load, because the message about the skipped view is
    // logged while the box is being filled.
    LogCapture log;
    auto& column = load<GSVBox>(R"(<vbox><instance id="tabs" instanceOf="TabView"/><space height="2"/></vbox>)");
    EXPECT_EQ(column.viewInfos().size(), 1u);
    // The tab view is still made and registered under its id; it is only left out of the box.
    EXPECT_EQ(named("tabs")->superview(), nullptr);
    EXPECT_TRUE(log.containsText("Skipping "));
    EXPECT_TRUE(log.containsText(" platformObject since no viewInfos found"));
}

TEST_F(BoxTags, ATitledBoxGrowsOnlyWhereItsClientCanUnlessSetByHand)
{
    struct Case {
        // With resizable="no" the box keeps its minimum although its tag says expand: 20 + 2 * 6 =
        // 32, or 30 without the border's point on either side. Without the attribute it follows
        // its growing client and fills the column's 300 by 200.
        const char* attributes;
        Size size;
    };
    // The client box is 20 by 20 and grows both ways; border and margin add 6 on every side.
    for (const auto& test : {Case {R"(resizable="no")", makeSize(32, 32)}, Case {"", makeSize(300, 200)},
             Case {R"(resizable="no" hasBorder="no")", makeSize(30, 30)}}) {
        SCOPED_TRACE(test.attributes);
        auto& column = load<GSVBox>(std::string("<vbox><box id=\"framed\" halign=\"expand\" valign=\"expand\" ") + test.attributes
            + R"(><vbox><space width="8" height="8" halign="expand" valign="expand"/></vbox></box></vbox>)");
        column.setFrame(makeRect(0, 0, 300, 200));
        // The same id is loaded again in each round, so the lookup has to answer with the newest
        // box. The three expected sizes differ, which would expose a stale one.
        auto* box = named<GSBox>("framed");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->frame().size, test.size);
        EXPECT_EQ(box->titlePosition(), NoTitle);
        EXPECT_TRUE(as<GSVBox>(box->clientView()));
    }
}

TEST_F(BoxTags, ATitledBoxShowsItsTitleAtTheTop)
{
    auto& box = load<GSBox>(R"(<box title="Address"><space/></box>)");
    EXPECT_EQ(box.title()->utf8(), "Address");
    EXPECT_EQ(box.titlePosition(), AtTop);
    EXPECT_EQ(box.autoresizingMask(), unsigned(ViewWidthSizable | ViewHeightSizable));
    EXPECT_TRUE(as<GSSpace>(box.clientView()));
}

} // namespace
