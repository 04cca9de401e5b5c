#pragma once

#include "Docuvane/Formulas/Kinds/SDMStackParts.h"

class SDMFencer;

// A grid of rows by columns whose cells are rows, in row-major order (the cell of row r and column
// c is child r × columns + c). Columns are as wide as their widest cell and a font size apart;
// rows are half a font size apart between the deepest cell of one and the tallest of the next.
// Cells are centred in their column and sit on their row's middle line. A block aligns with its
// neighbours on its middle.
class SDMBlockPart : public SDMSchemePart {
    OBJECT_CLASS(SDMBlockPart)
public:
    SDMBlockPart();
    ~SDMBlockPart() override;

    // That many empty cells.
    void initWithNumberOfRows(int rows, int columns);
    // A row of cells, each cell a list of parts.
    using CellRows = std::vector<std::vector<SDMPartList>>;
    // Rows as many as given, columns as many as the first row has cells; none when a row has
    // another number of cells.
    template <class Kind>
    static Ref<Kind> blockWithMatrixRows(const CellRows& rows)
    {
        Ref<Kind> block = make<Kind>();
        return block->initWithMatrixRows(rows) ? block : nullptr;
    }
    // NO, leaving the block without cells, when a row has another number of cells than the first.
    bool initWithMatrixRows(const CellRows& rows);

    int numberOfRows() const noexcept { return numberOfRows_; }
    int numberOfColumns() const noexcept { return numberOfColumns_; }
    SDMPart* cellAt(int row, int column) const;

    // The row lines of the current cells.
    SDMSuggestedSublines suggestedVectorSublines();
    // Takes the row lines for the block's number of rows and invalidates the size.
    void useVectorSublines(const SDMSuggestedSublines& suggested);
    const std::optional<SDMSublines>& sublines() const noexcept { return sublines_; }
    // A cell whose size became invalid drops the row lines.
    void handleNotification(Notification& notification) override;

    float middleline() override;
    bool hasAscender() override { return false; }
    // The grid, and the fence when the kind has one.
    Size size() override;

    // Matrix and case structure: the fence, shown while the flag is on.
    bool shouldHaveFencer() const noexcept { return shouldHaveFencer_; }
    // Turning it off drops the fence and marks the part modified.
    void setShouldHaveFencer(bool flag);
    // The fence of the kind's style; none without a style or while the flag is off.
    SDMFencer* fencer();

protected:
    // The style of the kind's fence; 0 for none.
    virtual int32_t fenceStyle() const { return 0; }
    // The LaTeX of the rows, each ending with "\\".
    std::u16string latexOfRows();
    // The element around "<matrixrow>" elements of the cells' MathML.
    Ref<String> mathmlOfRows(std::u16string_view element);

private:
    Size layOutGrid();

    int numberOfRows_ = 0;
    int numberOfColumns_ = 0;
    std::optional<SDMSublines> sublines_;
    bool shouldHaveFencer_ = true;
    Ref<SDMFencer> fencer_;
};

// A matrix in round parentheses; 2 × 2, 3 × 3 and 4 × 4 are the standard matrix classes.
class SDMMatrixPart : public SDMBlockPart {
    OBJECT_CLASS(SDMMatrixPart)
public:
    Ref<String> identifierClassName() override;
    Ref<String> latexRepresentation() override;
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject*) override { return mathmlOfRows(u"matrix"); }

protected:
    int32_t fenceStyle() const override { return 1; }
};

// A case distinction: two columns, value and condition, opened by a left brace; a scalar.
class SDMCaseStructurePart : public SDMBlockPart {
    OBJECT_CLASS(SDMCaseStructurePart)
public:
    // That many rows of two columns.
    void initWithNumberOfRows(int rows) { SDMBlockPart::initWithNumberOfRows(rows, 2); }
    Ref<String> identifierClassName() override;
    Ref<String> latexRepresentation() override;
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject*) override { return mathmlOfRows(u"casestruc"); }

protected:
    int32_t fenceStyle() const override { return 4; }
};
