/*
 * Shows a hierarchy as columns side by side, each a matrix of cells in a scroll view, filled by
 * the delegate one column at a time. Loading appends a column, asks for its row count, then has
 * the delegate set up each cell. A selection by click, arrow key or path ends in
 * selectionChangedInColumn(), which drops the columns to the right and, for a branch, loads the
 * next one. Paths, titles and the selected column are worked out from the matrices' selections
 * when asked for, so the list of columns is the state they share. Changes to the columns or their
 * measures go through tile(), which places the scroll views and sizes the cells.
 */
#include "Platform/Gui/Lists/Browser.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Events/Event.h"

#include <algorithm>

DEFINE_CLASS(BrowserCell, Cell,
    c.keyAccessor("isLeaf", &BrowserCell::isLeaf);
    c.keySetter("setLeaf:", &BrowserCell::setLeaf););

// doClick: has to be registered here because the column matrices are given it as their action by
// selector name in appendEmptyColumn().
DEFINE_CLASS(Browser, Control,
    c.method("doClick:", &Browser::doClick);
    c.method("doDoubleClick:", &Browser::doDoubleClick);
    c.keyAccessor("path", &Browser::path);
    c.method("setPath:", &Browser::setPath);
    c.keyAccessor("selectedColumn", &Browser::selectedColumn););

namespace {

constexpr double browserRowHeight = 18;
// In points, for both width and height of the arrow; the text of a branch cell is shortened by
// this and a margin.
constexpr double branchArrowSize = 7;

} // namespace

BrowserCell::~BrowserCell() = default;

Ref<Cell> BrowserCell::emptyCopy() const { return make<BrowserCell>(); }

// The default black is stored on the first call, so the getter changes the cell although it is
// const, and the returned pointer stays owned by the cell.
Color* BrowserCell::textColor() const
{
    if (!textColor_)
        const_cast<BrowserCell*>(this)->textColor_ = Color::blackColor();
    return textColor_.get();
}

void BrowserCell::setTextColor(Color* color) { textColor_ = color; }

Ref<Object> BrowserCell::copy() const
{
    Ref<Object> other = Cell::copy();
    if (auto* cell = as<BrowserCell>(other.get()))
        cell->textColor_ = textColor_;
    return other;
}

void BrowserCell::drawWithFrame(const Rect& frame, View& view)
{
    if (isHighlighted()) {
        Color::colorWithDeviceRed(0.22, 0.46, 0.84, 1)->set();
        BezierPath::fillRect(frame);
    }
    // A branch gives up 7 + 6 = 13 points of text width for its arrow. In a frame 100 wide
    // starting at 0 the text ends at 87 and the arrow runs from 89 to 96. The width stops at 0 in
    // a very narrow column.
    Rect text = frame;
    if (!leaf_)
        text.size.width = std::max(0.0, text.size.width - branchArrowSize - 6);
    // On the selection's blue any own colour would be hard to read: text and arrow turn white.
    const Ref<Color> ink = isHighlighted() ? Color::whiteColor() : Ref<Color>(textColor());
    drawImageAndText(text, *ink);
    if (leaf_)
        return;
    double x = frame.maxX() - branchArrowSize - 4;
    // The arrow is centred on the row: in a row 18 high it runs from 5.5 to 12.5, with its tip at
    // 9.
    double top = frame.midY() - branchArrowSize / 2;
    Ref<BezierPath> arrow = BezierPath::bezierPath();
    arrow->moveToPoint(Point {x, top});
    arrow->lineToPoint(Point {x + branchArrowSize, frame.midY()});
    arrow->lineToPoint(Point {x, top + branchArrowSize});
    arrow->closePath();
    (isHighlighted() ? ink : Color::darkGrayColor())->set();
    arrow->fill();
}

Browser::Browser()
    : Browser(Rect {})
{
}

Browser::Browser(Rect frame)
    : Control(frame)
    , matrixClass_(&Matrix::staticClass())
    , prototype_(make<BrowserCell>())
    , separator_("/"_s)
{
}

Browser::~Browser() = default;

// A refused object leaves the former delegate in place; nil passes the test and clears it.
void Browser::setDelegate(Object* delegate)
{
    if (delegate && !dynamic_cast<BrowserDelegate*>(delegate)) {
        writeLogLine(className() + ": " + delegate->className() + " does not adopt BrowserDelegate and is not set as delegate");
        return;
    }
    browserDelegate_ = delegate;
}

// BrowserDelegate does not derive from Object, so the held object is cast across to it on each
// call. The link is weak: the answer is nil once the delegate is gone, and callers must test it.
BrowserDelegate* Browser::browserDelegate() const
{
    return dynamic_cast<BrowserDelegate*>(browserDelegate_.get());
}

bool Browser::setMatrixClass(const Class& matrixClass)
{
    // A factory is required because appendEmptyColumn() creates each matrix from the class alone.
    // Columns already open keep the matrices they have.
    if (!matrixClass.isSubclassOf(Matrix::staticClass()) || !matrixClass.hasFactory()) {
        writeLogLine(className() + ": " + matrixClass.name() + " is no matrix class; the columns keep " + matrixClass_->name());
        return false;
    }
    matrixClass_ = &matrixClass;
    return true;
}

bool Browser::setCellClass(const Class& cellClass)
{
    if (!cellClass.isSubclassOf(Cell::staticClass()) || !cellClass.hasFactory()) {
        writeLogLine(className() + ": " + cellClass.name() + " is no cell class; the columns keep " + prototype_->className());
        return false;
    }
    // The new instance is held only by the temporary until this statement ends; setCellPrototype()
    // takes its own reference before that.
    setCellPrototype(as<Cell>(cellClass.createInstance().get()));
    return true;
}

void Browser::setCellPrototype(Cell* prototype)
{
    // Nil brings back a plain BrowserCell, so the prototype is never nil and appendEmptyColumn()
    // can copy it untested. Open columns keep the copy they were given.
    prototype_ = prototype ? Ref<Cell>(prototype) : Ref<Cell>(make<BrowserCell>());
}

Ref<String> Browser::pathSeparator() const
{
    return separator_;
}

void Browser::setPathSeparator(const String& separator)
{
    separator_ = as<String>(separator.copy());
}

// Columns.

Matrix* Browser::matrixInColumn(long column) const
{
    // Callers rely on this check: selectedCell() passes -1 when nothing is selected, and setPath()
    // may ask for a column beyond the last.
    if (column < 0 || column >= numberOfColumns())
        return nullptr;
    return as<Matrix>(columns_[static_cast<size_t>(column)]->documentView());
}

long Browser::columnOfMatrix(const Matrix* matrix) const
{
    for (long column = 0; column < numberOfColumns(); ++column) {
        if (matrixInColumn(column) == matrix)
            return column;
    }
    return -1;
}

// Sets the matrix up completely before the column joins the list, because tile() and the lookups
// expect every scroll view there to have a matrix as its document view.
void Browser::appendEmptyColumn()
{
    Ref<Object> instance = matrixClass_->createInstance();
    Ref<Matrix> matrix(as<Matrix>(instance.get()));
    matrix->setMode(ListModeMatrix);
    matrix->setAllowsEmptySelection(allowsEmptySelection_);
    matrix->setPrototype(as<Cell>(prototype_->copy().get()));
    matrix->setIntercellSpacing(Size {0, 0});
    matrix->setTarget(this);
    matrix->setAction(Selector("doClick:"));
    auto scrollView = make<ScrollView>();
    scrollView->setHasVerticalScroller(true);
    scrollView->setDocumentView(matrix.get());
    columns_.push_back(scrollView);
    addSubview(*scrollView);
    tile();
}

void Browser::addColumn()
{
    // The column must be in the list before loading, since loadColumn() finds its matrix by index.
    appendEmptyColumn();
    loadColumn(lastColumn());
}

// Passing -1 removes all columns.
void Browser::removeColumnsAfter(long column)
{
    while (lastColumn() > column) {
        columns_.back()->removeFromSuperview();
        columns_.pop_back();
    }
    tile();
}

void Browser::loadColumn(long column)
{
    Matrix* matrix = matrixInColumn(column);
    if (!matrix)
        return;
    long rows = 0;
    BrowserDelegate* delegate = browserDelegate();
    // A strong reference keeps the delegate alive through the callbacks below, which could
    // otherwise release it while it is running.
    Ref<Object> keep(browserDelegate_.get());
    if (delegate)
        runCatchingExceptions(*keep, "browser:numberOfRowsInColumn:", [&] { rows = delegate->browserNumberOfRowsInColumn(this, column); });
    // The count stays 0 without a delegate or when its answer raises, and a negative count is
    // taken as 0; the column is then empty.
    matrix->renewRowsColumns(std::max(0L, rows), 1);
    // The delegate sets up every row of the column here, not just those scrolled into view.
    // Laziness is by column: deeper levels are not asked for until a branch is selected.
    for (long row = 0; row < matrix->numberOfRows(); ++row) {
        Cell* cell = matrix->cellAtRowColumn(row, 0);
        if (delegate) {
            runCatchingExceptions(*keep, "browser:willDisplayCell:atRow:column:",
                [&] { delegate->browserWillDisplayCellAtRowColumn(this, cell, row, column); });
        }
        if (auto* browserCell = dynamic_cast<BrowserCell*>(cell))
            browserCell->setLoaded(true);
    }
    // The number of rows may have changed, so the matrix has to be sized to its cells again.
    tile();
}

void Browser::loadColumnZero()
{
    removeColumnsAfter(-1);
    addColumn();
}

void Browser::reloadColumn(long column)
{
    if (column < 0 || column > lastColumn())
        return;
    // The columns to the right belong to a selection in the old contents, so they go before the
    // column is filled again.
    removeColumnsAfter(column);
    loadColumn(column);
}

Cell* Browser::loadedCellAtRowColumn(long row, long column) const
{
    Matrix* matrix = matrixInColumn(column);
    return matrix ? matrix->cellAtRowColumn(row, 0) : nullptr;
}

void Browser::setMaxVisibleColumns(long columns)
{
    // At least one column is shown.
    maxVisibleColumns_ = std::max(1L, columns);
    tile();
}

void Browser::setMinColumnWidth(double width)
{
    // The lower bound of 1 keeps the division in frameOfColumn() away from zero.
    minColumnWidth_ = std::max(1.0, width);
    tile();
}

void Browser::setTitled(bool titled)
{
    titled_ = titled;
    tile();
}

void Browser::setTitleHeight(double height)
{
    titleHeight_ = std::max(0.0, height);
    tile();
}

long Browser::firstVisibleColumn() const
{
    return std::max(0L, numberOfColumns() - maxVisibleColumns_);
}

// Shares the width among as many columns as fit at the minimum width, up to the maximum, and shows
// the last ones. With a width of 250, a minimum of 100 and a maximum of 3, two fit at 125 each; of
// four columns, column 2 starts at 0, column 3 at 125, and columns 0 and 1 get an empty rectangle,
// which tile() takes as hidden. A separated column is one point narrower, leaving a gap on its
// right.
Rect Browser::frameOfColumn(long column) const
{
    long shown = std::max(1L, std::min(maxVisibleColumns_, static_cast<long>(bounds().size.width / minColumnWidth_)));
    double width = bounds().size.width / static_cast<double>(shown);
    long position = column - std::max(0L, numberOfColumns() - shown);
    if (position < 0 || position >= shown)
        return Rect {};
    double top = titled_ ? titleHeight_ : 0;
    return makeRect(static_cast<double>(position) * width, top, width - (separatesColumns_ ? 1 : 0), std::max(0.0, bounds().size.height - top));
}

void Browser::tile()
{
    for (long column = 0; column < numberOfColumns(); ++column) {
        ScrollView& scrollView = *columns_[static_cast<size_t>(column)];
        Rect frame = frameOfColumn(column);
        scrollView.setHidden(frame.isEmpty());
        if (frame.isEmpty())
            continue;
        scrollView.setFrame(frame);
        Matrix* matrix = matrixInColumn(column);
        // Read after setFrame(), so that the cells take the width of the content area in its new
        // size.
        matrix->setCellSize(Size {scrollView.contentSize().width, browserRowHeight});
        matrix->sizeToCells();
    }
    setNeedsDisplay(true);
}

void Browser::setFrame(Rect frame)
{
    Control::setFrame(frame);
    tile();
}

void Browser::sizeToFit()
{
    setFrameSize(Size {static_cast<double>(maxVisibleColumns_) * minColumnWidth_, frame().size.height});
}

// Titles.

Ref<String> Browser::titleOfColumn(long column) const
{
    // The delegate's title comes first; nil or an exception falls through to the browser's own.
    if (BrowserDelegate* delegate = browserDelegate()) {
        Ref<String> title;
        Ref<Object> keep(browserDelegate_.get());
        runCatchingExceptions(*keep, "browser:titleOfColumn:", [&] { title = delegate->browserTitleOfColumn(const_cast<Browser*>(this), column); });
        if (title)
            return title;
    }
    // While this is on, titles set by setTitleOfColumn() show only for column 0: later columns
    // take the title selected before them, or an empty one when nothing is selected there.
    if (takesTitleFromPreviousColumn_ && column > 0) {
        Cell* previous = selectedCellInColumn(column - 1);
        return previous ? previous->stringValue() : String::string();
    }
    if (column >= 0 && column < static_cast<long>(titles_.size()) && titles_[static_cast<size_t>(column)])
        return titles_[static_cast<size_t>(column)];
    return String::string();
}

void Browser::setTitleOfColumn(const String& title, long column)
{
    if (column < 0)
        return;
    // A title may be set before its column exists. The entries skipped over are nil, which
    // titleOfColumn() tests for.
    if (static_cast<long>(titles_.size()) <= column)
        titles_.resize(static_cast<size_t>(column) + 1);
    titles_[static_cast<size_t>(column)] = as<String>(title.copy());
    setNeedsDisplay(true);
}

// Paths.

Ref<String> Browser::pathToColumn(long column) const
{
    std::string path;
    // Stops at the first column without a selection. With "usr" and "lib" selected and the
    // separator "/", the result is "/usr/lib"; with nothing selected it is the separator alone.
    for (long each = 0; each < std::min(column, numberOfColumns()); ++each) {
        Cell* cell = selectedCellInColumn(each);
        if (!cell)
            break;
        path += separator_->utf8() + cell->stringValue()->utf8();
    }
    return String::withUTF8(path.empty() ? separator_->utf8() : path);
}

Ref<String> Browser::path() const
{
    return pathToColumn(numberOfColumns());
}

bool Browser::setPath(const String& path)
{
    std::string text = path.utf8();
    std::string separator = separator_->utf8();
    std::vector<std::string> titles;
    // Empty pieces are dropped, so leading, doubled and trailing separators do not matter:
    // "/usr//lib/" gives "usr" and "lib". An empty separator makes the whole text one title.
    for (size_t start = 0; start <= text.size();) {
        size_t end = separator.empty() ? std::string::npos : text.find(separator, start);
        std::string title = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!title.empty())
            titles.push_back(title);
        if (end == std::string::npos)
            break;
        start = end + separator.size();
    }
    // Check the whole path before changing anything: a missing title leaves the browser as it was.
    std::vector<long> before;
    for (long column = 0; column < numberOfColumns(); ++column)
        before.push_back(selectedRowInColumn(column));
    // Each title can be looked up only after the one before it is selected, as that selection
    // loads the next column. A path that goes on past a leaf finds no matrix and fails like an
    // unknown title.
    loadColumnZero();
    for (size_t index = 0; index < titles.size(); ++index) {
        auto column = static_cast<long>(index);
        Matrix* matrix = matrixInColumn(column);
        long found = -1;
        for (long row = 0; matrix && row < matrix->numberOfRows() && found < 0; ++row) {
            if (matrix->cellAtRowColumn(row, 0)->stringValue()->utf8() == titles[index])
                found = row;
        }
        if (found < 0) {
            loadColumnZero();
            // The former selection is replayed by row number from the left, each step reopening
            // the next column, up to the first column that had none.
            for (size_t kept = 0; kept < before.size() && before[kept] >= 0; ++kept)
                selectRowInColumn(before[kept], static_cast<long>(kept));
            return false;
        }
        selectRowInColumn(found, column);
    }
    return true;
}

// Selection.

void Browser::setAllowsEmptySelection(bool allows)
{
    allowsEmptySelection_ = allows;
    // Columns added later get the setting in appendEmptyColumn().
    for (long column = 0; column < numberOfColumns(); ++column)
        matrixInColumn(column)->setAllowsEmptySelection(allows);
}

long Browser::selectedRowInColumn(long column) const
{
    Matrix* matrix = matrixInColumn(column);
    return matrix ? matrix->selectedRow() : -1;
}

Cell* Browser::selectedCellInColumn(long column) const
{
    Matrix* matrix = matrixInColumn(column);
    return matrix ? matrix->selectedCell() : nullptr;
}

long Browser::selectedColumn() const
{
    // Searches from the right because a column just opened for a branch has no selection yet; the
    // branch's own column is then the answer.
    for (long column = lastColumn(); column >= 0; --column) {
        if (selectedCellInColumn(column))
            return column;
    }
    return -1;
}

Cell* Browser::selectedCell() const
{
    return selectedCellInColumn(selectedColumn());
}

void Browser::selectRowInColumn(long row, long column)
{
    Matrix* matrix = matrixInColumn(column);
    // A row without a cell leaves the selection and the columns unchanged.
    if (!matrix || !matrix->cellAtRowColumn(row, 0))
        return;
    matrix->selectCellAtRowColumn(row, 0);
    selectionChangedInColumn(column);
}

void Browser::selectionChangedInColumn(long column)
{
    // The old columns must go first, as addColumn() appends at the end and its column has to land
    // directly after this one. A cell that is no BrowserCell opens nothing, like a leaf.
    removeColumnsAfter(column);
    auto* cell = dynamic_cast<BrowserCell*>(selectedCellInColumn(column));
    if (cell && !cell->isLeaf())
        addColumn();
    setNeedsDisplay(true);
}

void Browser::doClick(Object* sender)
{
    // Holds the browser through the action, whose receiver may release it.
    Ref<Browser> keep(this);
    long column = columnOfMatrix(dynamic_cast<Matrix*>(sender));
    if (column < 0)
        return;
    auto* cell = dynamic_cast<BrowserCell*>(selectedCellInColumn(column));
    // With branch selection off, a click on a branch deselects it, opens no column and sends no
    // action.
    if (cell && !cell->isLeaf() && !allowsBranchSelection_) {
        matrixInColumn(column)->deselectAllCells();
        return;
    }
    selectionChangedInColumn(column);
    Event* event = Application::sharedApplication().currentEvent();
    // The second click of a double click sends the double action in place of the action.
    if (event && event->type() == EventType::LeftMouseDown && event->clickCount() >= 2) {
        doDoubleClick(sender);
        return;
    }
    sendAction(action(), target());
}

void Browser::doDoubleClick(Object* sender)
{
    sendAction(doubleAction_, target());
}

void Browser::keyDown(Event* event)
{
    if (!event || !event->isKeyEvent() || !acceptsArrowKeys_ || columns_.empty()) {
        Control::keyDown(event);
        return;
    }
    Ref<Browser> keep(this);
    long column = std::max(0L, selectedColumn());
    long row = selectedRowInColumn(column);
    switch (event->keyCode()) {
    case KeyCodeUpArrow:
    case KeyCodeDownArrow: {
        Matrix* matrix = matrixInColumn(column);
        long step = event->keyCode() == KeyCodeUpArrow ? -1 : 1;
        // Without a selection either key picks row 0. Otherwise the step stops at the ends: in
        // five rows, down from row 4 gives 4 again, and the return below then sends no action. A
        // selected row also means there is at least one row, so the upper bound of the clamp is
        // not negative.
        long next = row < 0 ? 0 : std::clamp(row + step, 0L, matrix->numberOfRows() - 1);
        if (next == row || !matrix->cellAtRowColumn(next, 0))
            return;
        selectRowInColumn(next, column);
        break;
    }
    case KeyCodeRightArrow:
        // The next column exists only if the selected cell is a branch; an empty one has no row 0
        // to move to.
        if (column + 1 > lastColumn() || !matrixInColumn(column + 1)->cellAtRowColumn(0, 0))
            return;
        selectRowInColumn(0, column + 1);
        break;
    case KeyCodeLeftArrow:
        if (column == 0)
            return;
        // The column itself stays open without a selection, so the selected column becomes the
        // nearest one to the left that has one.
        matrixInColumn(column)->deselectAllCells();
        removeColumnsAfter(column);
        break;
    default:
        Control::keyDown(event);
        return;
    }
    if (sendsActionOnArrowKeys_)
        sendAction(action(), target());
}

void Browser::drawRect(const Rect& dirtyRect)
{
    // Only the titles are drawn here; the columns are subviews and draw themselves. Hidden columns
    // have an empty frame and get no title.
    if (!titled_)
        return;
    for (long column = 0; column < numberOfColumns(); ++column) {
        Rect frame = frameOfColumn(column);
        if (frame.isEmpty())
            continue;
        drawTitleOfColumn(column, makeRect(frame.minX(), 0, frame.size.width, titleHeight_));
    }
}

void Browser::drawTitleOfColumn(long column, const Rect& rect)
{
    auto title = make<Cell>(*titleOfColumn(column));
    title->setAlignment(CenterTextAlignment);
    title->drawWithFrame(rect, *this);
}
