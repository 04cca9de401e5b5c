/*
 * Lays out a grid of cells and writes it as LaTeX and MathML for matrices and case distinctions.
 * Cells are children in row-major order, so cellAt, the layout and both writers depend on the row
 * and column counts agreeing with the child list. Layout runs lazily from size(): column widths
 * come from the cells, row positions from sublines_, which are either supplied through
 * useVectorSublines or computed from the cells when missing. A resized cell drops those lines, and
 * the fence is fitted around the finished grid.
 */
#include "Docuvane/Formulas/Kinds/SDMBlockParts.h"

#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Parts/SDMFencer.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>

DEFINE_CLASS(SDMBlockPart, SDMSchemePart);
DEFINE_CLASS(SDMMatrixPart, SDMBlockPart);
DEFINE_CLASS(SDMCaseStructurePart, SDMBlockPart);

SDMBlockPart::SDMBlockPart() = default;
SDMBlockPart::~SDMBlockPart() = default;

void SDMBlockPart::initWithNumberOfRows(int rows, int columns)
{
    SDMSchemePart::initWithArray(nullptr, nullptr, nullptr);
    // Negative counts become 0, which gives a block without cells.
    numberOfRows_ = std::max(rows, 0);
    numberOfColumns_ = std::max(columns, 0);
    for (int cell = 0; cell < numberOfRows_ * numberOfColumns_; ++cell)
        appendPart(createExpressionPartForIndex(static_cast<unsigned>(cell)));
    // The level is set again once the loop has appended the cells, since they did not exist before
    // it.
    setLevel(level_);
}

bool SDMBlockPart::initWithMatrixRows(const CellRows& rows)
{
    const size_t columns = rows.empty() ? 0 : rows.front().size();
    // The widths are compared before anything is initialised, so a refused list leaves the block
    // as it was. Rows of 2, 2 and 3 cells are refused; an empty list is accepted and gives a block
    // of 0 by 0.
    if (std::any_of(rows.begin(), rows.end(), [&](const std::vector<SDMPartList>& row) { return row.size() != columns; }))
        return false;
    initWithNumberOfRows(static_cast<int>(rows.size()), static_cast<int>(columns));
    for (size_t row = 0; row < rows.size(); ++row) {
        for (size_t column = 0; column < columns; ++column)
            slotAtIndex(static_cast<int32_t>(row * columns + column))->setParts(rows[row][column]);
    }
    return true;
}

SDMPart* SDMBlockPart::cellAt(int row, int column) const
{
    // The column needs its own check, because the index formula alone would run into the next row:
    // with 3 columns, (0, 3) would give index 3, which is cell (1, 0).
    if (row < 0 || column < 0 || row >= numberOfRows_ || column >= numberOfColumns_)
        return nullptr;
    return partAtIndex(row * numberOfColumns_ + column);
}

// Row r's middle line lies below the deepest cell of row r − 1 by half a font size plus the
// tallest reach of row r's cells above their middle lines.
SDMSuggestedSublines SDMBlockPart::suggestedVectorSublines()
{
    // The result holds one distance per row, each measured from the previous middle line (the
    // first from the top edge), plus a last one from the final middle line to the bottom edge.
    // With font size 12, a row reaching 5 up and 7 down and a second reaching 10 both ways give 5,
    // 23 and 10: the second middle is 5 + 7 + 6 + 10 = 28. Their sum, 38, is the grid's height.
    const float halfFontSize = defaultFontSize() / 2;
    float bottom = 0;
    float previous = 0;
    SDMSublines lines;
    for (int row = 0; row < numberOfRows_; ++row) {
        float up = 0;
        float down = 0;
        for (int column = 0; column < numberOfColumns_; ++column) {
            SDMPart& cell = *cellAt(row, column);
            const float height = static_cast<float>(cell.size().height);
            const float middle = cell.middleline();
            up = std::max(up, middle);
            down = std::max(down, height - middle);
        }
        const float middle = bottom + up;
        lines.push_back(middle - previous);
        previous = middle;
        bottom = middle + down + halfFontSize;
    }
    // The loop adds a gap after every row, so the one below the last row is taken off again.
    lines.push_back(bottom - halfFontSize - previous);
    return SDMSuggestedSublines {{static_cast<size_t>(numberOfRows_), std::move(lines)}};
}

void SDMBlockPart::useVectorSublines(const SDMSuggestedSublines& suggested)
{
    sublines_ = sublinesForRows(suggested, static_cast<size_t>(numberOfRows_));
    invalidateSize();
}

void SDMBlockPart::handleNotification(Notification& notification)
{
    // Lines computed from the old cell sizes no longer fit, so the next layout must find none and
    // compute them afresh. The notification still goes on to the base class.
    if (isPostedByResizedPart(notification))
        sublines_.reset();
    SDMSchemePart::handleNotification(notification);
}

// Asking for the middle line goes through size() and so lays the block out when its size is
// invalid.
float SDMBlockPart::middleline() { return static_cast<float>(size().height) / 2; }

Size SDMBlockPart::layOutGrid()
{
    clearLayout();
    const float d = defaultFontSize();
    // A block without cells, or whose child count disagrees with the grid, gets a placeholder
    // size, 8 by 12 at font size 12. Past this point cellAt can be dereferenced without a test for
    // a cell outside the grid.
    if (numberOfRows_ == 0 || numberOfColumns_ == 0 || parts_.size() != static_cast<size_t>(numberOfRows_ * numberOfColumns_)) {
        setSize(Size {2 * d / 3, d});
        return size_;
    }
    std::vector<double> columnStarts;
    std::vector<double> columnWidths;
    double x = 0;
    for (int column = 0; column < numberOfColumns_; ++column) {
        double width = 0;
        for (int row = 0; row < numberOfRows_; ++row)
            width = std::max(width, cellAt(row, column)->size().width);
        columnStarts.push_back(x);
        columnWidths.push_back(width);
        x += width + d;
    }
    // Lines set earlier are kept as long as they match the row count: 2 rows need 3 entries.
    // Otherwise the block falls back on its own suggestion.
    if (!sublines_ || sublines_->size() != static_cast<size_t>(numberOfRows_) + 1)
        useVectorSublines(suggestedVectorSublines());
    const SDMSublines& lines = *sublines_;
    float rowLine = 0;
    for (int row = 0; row < numberOfRows_; ++row) {
        rowLine += lines[static_cast<size_t>(row)];
        for (int column = 0; column < numberOfColumns_; ++column) {
            SDMPart& cell = *cellAt(row, column);
            const Size cellSize = cell.size();
            // Half the spare width goes to the left: a cell 8 wide in a column 20 wide starts 6 to
            // the right of the column's start.
            const double cellX = columnStarts[static_cast<size_t>(column)] + (columnWidths[static_cast<size_t>(column)] - cellSize.width) / 2;
            // Rectangles are added in the same row-major order as the cells, so rectangle and
            // child share an index.
            rects_.push_back(make<SDMRectObject>(Rect {Point {cellX, rowLine - cell.middleline()}, cellSize}));
        }
    }
    // The width ends at the last column rather than at x, which already includes one more gap.
    // Columns of 20 and 10 at font size 12 start at 0 and 32 and give 42, not 54.
    setSize(Size {columnStarts.back() + columnWidths.back(), rowLine + lines.back()});
    return size_;
}

Size SDMBlockPart::size()
{
    if (isSizeValid())
        return size_;
    const Size grid = layOutGrid();
    if (SDMFencer* fence = fencer())
        fence->correctSizeForPart(*this, grid);
    // Validation comes last because layOutGrid may call useVectorSublines, which invalidates the
    // size.
    validateSize();
    return size_;
}

void SDMBlockPart::setShouldHaveFencer(bool flag)
{
    shouldHaveFencer_ = flag;
    if (flag)
        return;
    // This part also runs when the flag was off before, so each call with NO marks the block
    // modified.
    fencer_ = nullptr;
    partModified(true);
}

SDMFencer* SDMBlockPart::fencer() { return SDMFencer::onDemand(fencer_, shouldHaveFencer_ && fenceStyle() != 0, fenceStyle()); }

std::u16string SDMBlockPart::latexOfRows()
{
    std::u16string rows;
    for (int row = 0; row < numberOfRows_; ++row) {
        // Separators are written even for an absent cell, so later cells keep their column. Each
        // row, the last included, gets the row end.
        for (int column = 0; column < numberOfColumns_; ++column) {
            if (column > 0)
                rows += u" & ";
            if (SDMPart* cell = cellAt(row, column))
                rows += cell->latexRepresentation()->characters();
        }
        rows += u"\\\\";
    }
    return rows;
}

// Matrices.

Ref<String> SDMMatrixPart::identifierClassName()
{
    // A 3 × 3 matrix is named "Standard3x3Matrix"; 2 × 3 or 5 × 5 takes the base class's name.
    if (numberOfRows() == numberOfColumns() && numberOfRows() >= 2 && numberOfRows() <= 4)
        return String::format("Standard%dx%dMatrix", numberOfRows(), numberOfColumns());
    return SDMBlockPart::identifierClassName();
}

Ref<String> SDMMatrixPart::latexRepresentation()
{
    // With the flag off the parentheses are left out, so a matrix inside another fence is not
    // written with two.
    const bool fenced = shouldHaveFencer();
    // One "c" per column: three columns give "ccc".
    const std::u16string columns(static_cast<size_t>(numberOfColumns()), u'c');
    return String::format("%@ \\begin{array}{%@}\n%@\n\\end{array}%@", fenced ? "\\left("_s : ""_s, String::withCharacters(columns),
        String::withCharacters(latexOfRows()), fenced ? "\\right)"_s : ""_s);
}

// Case distinctions.

Ref<String> SDMCaseStructurePart::identifierClassName() { return standardScalarName(); }

Ref<String> SDMCaseStructurePart::latexRepresentation()
{
    const bool fenced = shouldHaveFencer();
    // The column specification puts the colon between value and condition, so the rows carry just
    // the usual separator. LaTeX requires a closing partner for the left brace, and "\right."
    // supplies an invisible one.
    return String::format("%@ \\begin{array}{r@{\\quad:\\quad}l}\n%@\n\\end{array}%@", fenced ? "\\left\\{"_s : ""_s,
        String::withCharacters(latexOfRows()), fenced ? "\\right."_s : ""_s);
}

Ref<String> SDMBlockPart::mathmlOfRows(std::u16string_view element)
{
    std::u16string text = u"<" + std::u16string(element) + u">";
    for (int row = 0; row < numberOfRows_; ++row) {
        text += u"<matrixrow>";
        for (int column = 0; column < numberOfColumns_; ++column) {
            SDMPart* cell = cellAt(row, column);
            // An absent cell is written as an empty mrow, which keeps the number of cells per row
            // constant.
            text += cell ? cell->mathmlOfCell()->characters() : u"<mrow/>";
        }
        text += u"</matrixrow>";
    }
    return String::withCharacters(text + u"</" + std::u16string(element) + u">");
}
