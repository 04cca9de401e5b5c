#pragma once

#include "Platform/Gui/Controls/Control.h"

#include <vector>

class BrowserDelegate;
class Color;
class Class;
class Matrix;
class ScrollView;

// The cell of a browser column: a title in its text colour (black unless set) and whether it is a
// leaf or a branch (a branch shows an arrow and opens the next column).
class BrowserCell : public Cell {
    OBJECT_CLASS(BrowserCell)
public:
    using Cell::Cell;
    ~BrowserCell() override;

    bool isLeaf() const { return leaf_; }
    void setLeaf(bool leaf) { leaf_ = leaf; }
    bool isLoaded() const { return loaded_; }
    void setLoaded(bool loaded) { loaded_ = loaded; }
    Color* textColor() const;
    // nil: black.
    void setTextColor(Color* color);
    void drawWithFrame(const Rect& frame, View& view) override;
    Ref<Object> copy() const override;

protected:
    Ref<Cell> emptyCopy() const override;

private:
    Ref<Color> textColor_;
    bool leaf_ = false;
    bool loaded_ = false;
};

// Columns of a hierarchy side by side: each column is a matrix (of the matrix class, in a scroll
// view) of cells (copies of the prototype of the cell class) that the delegate fills lazily, column
// by column: it gives the number of rows and sets up each cell before it is shown. Selecting a
// branch opens the next column; the path is the titles of the selected cells, each after the
// separator.
//
// A click in a column reaches its matrix's mouseDown: (a subclass of the matrix class may take it
// first), which selects the cell and sends doClick: to the browser; the browser then sends its
// action, or its double action on a double click.
//
// Ownership: the browser owns its columns and prototype; the delegate is a back link.
class Browser : public Control {
    OBJECT_CLASS(Browser)
public:
    static constexpr double TitleHeight = 20;

    Browser();
    explicit Browser(Rect frame);
    ~Browser() override;

    // Must adopt BrowserDelegate; another object is refused with a log line.
    Object* delegate() const { return browserDelegate_.get(); }
    void setDelegate(Object* delegate);
    BrowserDelegate* browserDelegate() const;

    // The class of the columns' matrices: Matrix or a subclass; another class is refused (NO).
    const Class& matrixClass() const { return *matrixClass_; }
    bool setMatrixClass(const Class& matrixClass);
    // The class of the cells: Cell or a subclass; its new instance becomes the prototype.
    bool setCellClass(const Class& cellClass);
    Cell* cellPrototype() const { return prototype_.get(); }
    void setCellPrototype(Cell* prototype);

    Ref<String> pathSeparator() const;
    void setPathSeparator(const String& separator);
    // The separator before each selected cell's title, up to the column (exclusive).
    Ref<String> pathToColumn(long column) const;
    Ref<String> path() const;
    // Selects the titled cells column by column; NO, with the browser as it was, when a title is
    // not found in its column.
    bool setPath(const String& path);

    // Columns.
    long lastColumn() const { return static_cast<long>(columns_.size()) - 1; }
    long numberOfColumns() const { return static_cast<long>(columns_.size()); }
    Matrix* matrixInColumn(long column) const;
    long columnOfMatrix(const Matrix* matrix) const;
    void loadColumnZero();
    // Makes the column the last one and fills it again from the delegate.
    void reloadColumn(long column);
    // A new last column, filled from the delegate (for the selection in the column before it).
    void addColumn();
    Cell* loadedCellAtRowColumn(long row, long column) const;
    long maxVisibleColumns() const { return maxVisibleColumns_; }
    void setMaxVisibleColumns(long columns);
    double minColumnWidth() const { return minColumnWidth_; }
    void setMinColumnWidth(double width);
    Rect frameOfColumn(long column) const;
    void tile();

    // Titles.
    bool isTitled() const { return titled_; }
    void setTitled(bool titled);
    // The height of the titles above the columns (TitleHeight by default).
    double titleHeight() const { return titleHeight_; }
    void setTitleHeight(double height);
    bool takesTitleFromPreviousColumn() const { return takesTitleFromPreviousColumn_; }
    void setTakesTitleFromPreviousColumn(bool takes) { takesTitleFromPreviousColumn_ = takes; }
    Ref<String> titleOfColumn(long column) const;
    // Draws the column's title in its rectangle above the column; a subclass may show more.
    virtual void drawTitleOfColumn(long column, const Rect& rect);
    void setTitleOfColumn(const String& title, long column);
    bool separatesColumns() const { return separatesColumns_; }
    void setSeparatesColumns(bool separates) { separatesColumns_ = separates; }
    bool hasHorizontalScroller() const { return hasHorizontalScroller_; }
    void setHasHorizontalScroller(bool has) { hasHorizontalScroller_ = has; }

    // Selection.
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    bool allowsBranchSelection() const { return allowsBranchSelection_; }
    void setAllowsBranchSelection(bool allows) { allowsBranchSelection_ = allows; }
    bool allowsEmptySelection() const { return allowsEmptySelection_; }
    void setAllowsEmptySelection(bool allows);
    // The last column with a selected cell, -1 when none.
    long selectedColumn() const;
    long selectedRowInColumn(long column) const;
    Cell* selectedCell() const;
    Cell* selectedCellInColumn(long column) const;
    void selectRowInColumn(long row, long column);

    // Keys: up and down move in the column, right opens the branch's column, left goes back.
    bool acceptsArrowKeys() const { return acceptsArrowKeys_; }
    void setAcceptsArrowKeys(bool accepts) { acceptsArrowKeys_ = accepts; }
    bool sendsActionOnArrowKeys() const { return sendsActionOnArrowKeys_; }
    void setSendsActionOnArrowKeys(bool sends) { sendsActionOnArrowKeys_ = sends; }

    std::optional<Selector> doubleAction() const { return doubleAction_; }
    void setDoubleAction(std::optional<Selector> action) { doubleAction_ = action; }
    // Sent by a column's matrix after a click selected a cell.
    void doClick(Object* sender);
    void doDoubleClick(Object* sender);

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() override { return true; }
    void keyDown(Event* event) override;
    void drawRect(const Rect& dirtyRect) override;
    void setFrame(Rect frame) override;
    // As wide as the most columns shown at their minimum width; the height stays.
    void sizeToFit() override;

private:
    void appendEmptyColumn();
    void removeColumnsAfter(long column);
    void loadColumn(long column);
    // After a cell of the column was selected: the columns right of it go, a branch opens the next.
    void selectionChangedInColumn(long column);
    long firstVisibleColumn() const;

    std::vector<Ref<ScrollView>> columns_;
    std::vector<Ref<String>> titles_;
    const Class* matrixClass_;
    Ref<Cell> prototype_;
    Ref<String> separator_;
    WeakRef<Object> browserDelegate_;
    std::optional<Selector> doubleAction_;
    long maxVisibleColumns_ = 3;
    double titleHeight_ = TitleHeight;
    double minColumnWidth_ = 100;
    bool titled_ = true;
    bool takesTitleFromPreviousColumn_ = true;
    bool separatesColumns_ = true;
    bool hasHorizontalScroller_ = true;
    bool allowsMultipleSelection_ = false;
    bool allowsBranchSelection_ = true;
    bool allowsEmptySelection_ = true;
    bool acceptsArrowKeys_ = true;
    bool sendsActionOnArrowKeys_ = true;
};

// What a browser asks its delegate to fill its columns lazily. Every answer has a default. A class
// adopts it by deriving from it next to Object and registering `c.adopts<BrowserDelegate>()`.
class BrowserDelegate {
public:
    virtual ~BrowserDelegate() = default;

    virtual long browserNumberOfRowsInColumn(Browser* browser, long column) { return 0; }
    // Sets the cell's title and leaf flag (and anything else) before it is shown.
    virtual void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) {}
    // nil: the browser's own title.
    virtual String* browserTitleOfColumn(Browser* browser, long column) { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("browser:numberOfRowsInColumn:", &BrowserDelegate::browserNumberOfRowsInColumn);
        c.method("browser:willDisplayCell:atRow:column:", &BrowserDelegate::browserWillDisplayCellAtRowColumn);
        c.method("browser:titleOfColumn:", &BrowserDelegate::browserTitleOfColumn);
    }
};
