// A window content of 501 elements nested 6 deep: a vbox with margin of 5 sections, each a vbox
// of a grid (3 rows of 8 cells), an hbox of two vboxes each holding an hbox of 15 leaves, and 36
// leaves of its own: 51 boxes, grids and rows around 450 leaves. Measured: a relayout after the
// whole tree is invalidated (every leaf measured once), a window resize (nothing measured), and
// the relayout with text fields as leaves (font measuring). The anchor lays the same tree out as
// plain structs with a bare two-pass function: minimum sizes up, frames down.

#include "Facetta/Layout/GSLayoutGeometry.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/LayoutViews/GSGridViews.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A leaf of fixed minimum size that counts its measurements.
class BenchLeaf : public View, public GSSizedView {
    OBJECT_CLASS(BenchLeaf)
public:
    BenchLeaf() = default;
    explicit BenchLeaf(Size minimum) : minimum_(minimum) {}
    // Counting before answering shows how often the boxes really ask a leaf instead of reusing a
    // size they already know.
    Size minimumSizeForContent() override
    {
        ++measurements;
        return minimum_;
    }
    long measurements = 0;

private:
    Size minimum_;
};

} // namespace

DEFINE_CLASS(BenchLeaf, View, );

namespace {

enum class Kind { HBox, VBox, Grid, Row, Leaf };

// The tree, built once and turned into views or into plain structs.
struct Shape {
    Kind kind;
    Size minimum;
    int halign = GSAutoLayoutAlignMin;
    int valign = GSAutoLayoutAlignMin;
    std::vector<Shape> children;
};

// A running number shared by all leafShape calls, so a leaf's size and alignment follow from its
// place in the building order.
int leafNumber = 0;

Shape leafShape()
{
    // The number picks size and growth in fixed cycles: widths run from 20 to 79, heights from 14
    // to 23. Leaf 0 is 20 by 14 and grows both ways. Leaf 9 is 23 by 21 (20 + 63 % 60, 14 + 27 %
    // 10) and grows in width only, as 9 divides by 3 but not by 5.
    int n = leafNumber++;
    Shape leaf {Kind::Leaf, makeSize(20 + (n * 7) % 60, 14 + (n * 3) % 10), GSAutoLayoutAlignMin, GSAutoLayoutAlignMin, {}};
    if (n % 3 == 0)
        leaf.halign = GSAutoLayoutAlignExpand;
    if (n % 5 == 0)
        leaf.valign = GSAutoLayoutAlignExpand;
    return leaf;
}

Shape containerShape(Kind kind, int leaves)
{
    // These alignments matter when a container's view is registered with its parent. The struct
    // tree copies them too, but measure derives a container's growth from its children.
    Shape shape {kind, {}, GSAutoLayoutAlignExpand, GSAutoLayoutAlignExpand, {}};
    for (int index = 0; index < leaves; ++index)
        shape.children.push_back(leafShape());
    return shape;
}

Shape windowShape()
{
    // Restarting the numbering gives each call the same tree, so the views and the anchor work on
    // equal sizes and alignments.
    leafNumber = 0;
    Shape root = containerShape(Kind::VBox, 0);
    for (int section = 0; section < 5; ++section) {
        Shape column = containerShape(Kind::VBox, 0);
        Shape grid = containerShape(Kind::Grid, 0);
        for (int row = 0; row < 3; ++row)
            grid.children.push_back(containerShape(Kind::Row, 8));
        // push_back copies the shape, so the grid must have its rows by now; rows added to the
        // local variable later would not reach the tree.
        column.children.push_back(grid);
        Shape line = containerShape(Kind::HBox, 0);
        for (int half = 0; half < 2; ++half) {
            Shape inner = containerShape(Kind::VBox, 0);
            inner.children.push_back(containerShape(Kind::HBox, 15));
            line.children.push_back(inner);
        }
        column.children.push_back(line);
        for (int index = 0; index < 36; ++index)
            column.children.push_back(leafShape());
        root.children.push_back(column);
    }
    return root;
}

// Builds the views by recursion and registers each child with the alignments its own shape
// carries. `leaves` collects plain pointers to the counting leaves, which do not keep them alive;
// with text fields it stays empty.
Ref<View> makeView(const Shape& shape, bool textFields, std::vector<BenchLeaf*>& leaves)
{
    if (shape.kind == Kind::Leaf) {
        if (textFields) {
            auto field = make<TextField>();
            field->setStringValue(*String::withUTF8("Field " + std::to_string(static_cast<int>(shape.minimum.width))));
            return field;
        }
        auto leaf = make<BenchLeaf>(shape.minimum);
        leaves.push_back(leaf.get());
        return leaf;
    }
    Ref<GSBoxView> box;
    switch (shape.kind) {
    case Kind::HBox: box = make<GSHBox>(); break;
    case Kind::VBox: box = make<GSVBox>(); break;
    case Kind::Grid: box = make<GSGrid>(); break;
    // Only a row gets here, since leaves have returned above.
    default: box = make<GSGridRow>(); break;
    }
    for (const auto& child : shape.children)
        box->registerView(*makeView(child, textFields, leaves), child.halign, child.valign);
    return box;
}

// The pointers in `leaves` lead into the tree under `content`, so they may be used only while this
// struct holds it.
struct ShownContent {
    Ref<Window> window;
    Ref<GSVBox> content;
    std::vector<BenchLeaf*> leaves;
};

ShownContent showContent(bool textFields)
{
    // Qt reads this variable when its application object is created, so it must be set before the
    // next line.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application::sharedApplication();
    ShownContent shown;
    auto root = makeView(windowShape(), textFields, shown.leaves);
    shown.content = Ref<GSVBox>(as<GSVBox>(root.get()));
    // The margin has to be on before the minimum is asked, or the window would be made too small
    // by it.
    shown.content->setHasWindowMargin(true);
    // This is the first measurement of each leaf, and both checks on the counts below include it.
    auto minimum = shown.content->minimumSizeForContent();
    shown.window = make<Window>(makeRect(0, 0, minimum.width, minimum.height), TitledWindowMask | ResizableWindowMask);
    shown.window->setContentView(shown.content.get());
    return shown;
}

void relayoutAfterInvalidation(benchmark::State& state, bool textFields)
{
    auto shown = showContent(textFields);
    auto frame = shown.content->frame();
    for (auto _ : state) {
        // The frame handed over is the same each time, so the invalidation is what gives setFrame
        // something to lay out.
        shown.content->invalidateMinimumSizeForContent();
        shown.content->setFrame(frame);
    }
    for (auto* leaf : shown.leaves) {
        // One measurement from showContent plus one per iteration: after 100 iterations a leaf
        // must stand at 101. With text fields the list is empty and the loop checks nothing.
        if (leaf->measurements != static_cast<long>(state.iterations()) + 1) {
            state.SkipWithError("a leaf was not measured exactly once per invalidation");
            break;
        }
    }
}

void BoxRelayoutAfterInvalidation(benchmark::State& state) { relayoutAfterInvalidation(state, false); }
void BoxRelayoutOfTextFieldsAfterInvalidation(benchmark::State& state) { relayoutAfterInvalidation(state, true); }

void BoxWindowResize(benchmark::State& state)
{
    auto shown = showContent(false);
    auto minimum = shown.content->minimumSizeForContent();
    bool wide = false;
    for (auto _ : state) {
        // Alternating between two sizes, both above the minimum, makes each iteration a real
        // change of size.
        wide = !wide;
        shown.window->setContentSize(makeSize(minimum.width + (wide ? 200 : 100), minimum.height + (wide ? 150 : 50)));
    }
    // The 1 is the measurement in showContent; asking for the minimum again above must not add to
    // it either.
    if (shown.leaves.front()->measurements != 1)
        state.SkipWithError("a resize measured a leaf again");
}

// The anchor: the same tree as plain structs. Pass one computes minimum sizes and expandability
// bottom-up (grid columns as the widest cell), pass two hands the surplus to expandable children.
struct PlainNode {
    Kind kind;
    Size leafMinimum;
    int halign;
    int valign;
    std::vector<PlainNode> children;
    // The minimum and the two growth flags are written by measure and read by place, which alone
    // writes the frame.
    Size minimum;
    bool growsX = false;
    bool growsY = false;
    Rect frame;
};

PlainNode plainTree(const Shape& shape)
{
    PlainNode node {shape.kind, shape.minimum, shape.halign, shape.valign, {}, {}, false, false, {}};
    for (const auto& child : shape.children)
        node.children.push_back(plainTree(child));
    return node;
}

bool horizontal(Kind kind) { return kind == Kind::HBox || kind == Kind::Row; }

// Children are measured first, with no margin, because a container's minimum and growth are made
// from theirs. Only the root gets a margin, and place must be given the same one.
void measure(PlainNode& node, double margin)
{
    if (node.kind == Kind::Leaf) {
        node.minimum = node.leafMinimum;
        node.growsX = node.halign == GSAutoLayoutAlignExpand;
        node.growsY = node.valign == GSAutoLayoutAlignExpand;
        return;
    }
    for (auto& child : node.children)
        measure(child, 0);
    if (node.kind == Kind::Grid) {
        std::vector<double> columns;
        for (auto& row : node.children) {
            // Rows may differ in length: resize adds new columns at width 0 and keeps the widths
            // found so far.
            columns.resize(std::max(columns.size(), row.children.size()));
            for (size_t column = 0; column < row.children.size(); ++column)
                columns[column] = std::max(columns[column], row.children[column].minimum.width);
        }
        double width = 0;
        for (double column : columns)
            width += column;
        // Each row's own sum is replaced by the width of the shared columns, so the cross maximum
        // below gives the grid that width.
        for (auto& row : node.children)
            row.minimum.width = width + GSAutoLayoutGap * static_cast<double>(columns.size() - 1);
    }
    bool along = horizontal(node.kind);
    double main = 0;
    double cross = 0;
    bool anyMain = false;
    bool allCross = true;
    for (auto& child : node.children) {
        main += lengthForDirection(child.minimum, along ? GSLayoutHorizontal : GSLayoutVertical);
        cross = std::max(cross, lengthForDirection(child.minimum, along ? GSLayoutVertical : GSLayoutHorizontal));
        anyMain = anyMain || (along ? child.growsX : child.growsY);
        allCross = allCross && (along ? child.growsY : child.growsX);
    }
    // The max keeps the unsigned count from wrapping below zero in a container without children;
    // three children give two gaps.
    main += GSAutoLayoutGap * static_cast<double>(std::max<size_t>(node.children.size(), 1) - 1) + 2 * margin;
    cross += 2 * margin;
    node.minimum = along ? makeSize(main, cross) : makeSize(cross, main);
    // Along its axis a container grows if one child can, across it only if all can. A container
    // without children therefore grows across but not along.
    node.growsX = along ? anyMain : allCross;
    node.growsY = along ? allCross : anyMain;
}

// Needs the minimums from measure. Frames are relative to the parent, so positions start at the
// margin and not at the frame's origin.
void place(PlainNode& node, Rect frame, double margin)
{
    node.frame = frame;
    if (node.kind == Kind::Leaf)
        return;
    bool along = horizontal(node.kind);
    int mainDirection = along ? GSLayoutHorizontal : GSLayoutVertical;
    double length = lengthForDirection(frame.size, mainDirection);
    double crossLength = lengthForDirection(frame.size, along ? GSLayoutVertical : GSLayoutHorizontal);
    int growing = 0;
    for (auto& child : node.children)
        growing += (along ? child.growsX : child.growsY) ? 1 : 0;
    // The surplus is split evenly: 160 points for a minimum of 100 with two growing children gives
    // each 30 more. A frame below the minimum gives 0, and so does a node where nothing grows,
    // which also avoids dividing by zero.
    double surplus = growing ? std::max(0.0, length - lengthForDirection(node.minimum, mainDirection)) / growing : 0;
    double location = margin;
    for (auto& child : node.children) {
        double own = lengthForDirection(child.minimum, mainDirection) + ((along ? child.growsX : child.growsY) ? surplus : 0);
        double across = (along ? child.growsY : child.growsX) ? crossLength - 2 * margin
                                                                : lengthForDirection(child.minimum, along ? GSLayoutVertical : GSLayoutHorizontal);
        Rect rect = along ? makeRect(location, margin, own, across) : makeRect(margin, location, across, own);
        // Only the child's frame is rounded; `location` goes on unrounded, so rounding does not
        // add up along the line.
        place(child, buckledRect(rect), 0);
        location += own + GSAutoLayoutGap;
    }
}

void TwoPassStructAnchor(benchmark::State& state)
{
    PlainNode root = plainTree(windowShape());
    // Measured once ahead of the loop only to learn the root's frame; the loop measures again so
    // that both passes are timed.
    measure(root, GSAutoLayoutWindowMargin);
    Rect frame {{0, 0}, root.minimum};
    for (auto _ : state) {
        measure(root, GSAutoLayoutWindowMargin);
        place(root, frame, GSAutoLayoutWindowMargin);
        benchmark::DoNotOptimize(root.children.back().frame);
    }
}

} // namespace

BENCHMARK(BoxRelayoutAfterInvalidation)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxWindowResize)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxRelayoutOfTextFieldsAfterInvalidation)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoPassStructAnchor)->Unit(benchmark::kMillisecond);
