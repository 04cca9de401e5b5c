#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Graphics/Text/TextAttachment.h"

class Font;

// The cell through which the text layout sizes, places and draws a formula: the formula's
// baseline lies on the line's (its bottom edge the baseline offset below it), and the formula
// carrier draws into the frame.
//
// Ownership: the carrier owns its cell; the cell's link to the carrier is weak.
class SDMFormulaCell : public Object, public TextAttachmentCell {
    OBJECT_CLASS(SDMFormulaCell)
public:
    Size cellSize() const override { return size_; }
    void setCellSize(Size size) { size_ = size; }
    // (0, −baseline offset).
    Point cellBaselineOffset() const override { return Point {0, -baselineOffset_}; }
    float offset() const { return -baselineOffset_; }
    float baselineOffset() const { return baselineOffset_; }
    void setBaselineOffset(float offset) { baselineOffset_ = offset; }
    float middleline() const { return middleline_; }
    void setMiddleline(float middleline) { middleline_ = middleline; }
    // The box of the glyph "b" in the font and its point size; a zero box without a font.
    void setFont(const Font* font);
    Rect fontRect() const { return fontRect_; }
    float pointSize() const { return pointSize_; }

    // The carrier draws itself into the frame.
    void drawWithFrame(Rect frame, Object* controlView) override;
    void setAttachment(Object* attachment) { attachment_ = attachment; }

private:
    Size size_ {70, 30};
    float middleline_ = 0;
    float baselineOffset_ = 0;
    Rect fontRect_ {};
    float pointSize_ = 0;
    WeakRef<Object> attachment_;
};
