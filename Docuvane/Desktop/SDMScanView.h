#pragma once

#include "Facetta/Controls/GSValueViews.h"

class Font;

// The glyph table of a font: every glyph index from 1 to 255 that the font encodes, in order, one
// cell of 40 by 40 points each, column by column and then the next row, as many columns as whole
// cells fit the width. A cell shows the index as a decimal number at its top-left corner and the
// glyph, by its index, 25 points below. The font is shared by every such view ("Symbol" at 16
// points at first). Main thread only.
class SDMScanView : public GSImageView {
    OBJECT_CLASS(SDMScanView)
public:
    static constexpr double CellSide = 40;
    static constexpr double GlyphDrop = 25;

    explicit SDMScanView(Rect frame);
    SDMScanView();
    ~SDMScanView() override;

    static Font* font();
    static void setFont(Font* font);
    // Whole cells across the view's bounds.
    long numberOfColumns() const;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() override { return true; }
    void drawRect(const Rect& dirtyRect) override;
};
