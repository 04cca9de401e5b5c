#pragma once

// The 200 by 200 test canvas in the formula's flipped space (y downwards), as the document views
// draw formulas.

#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/tests/CanvasTestSupport.h"

class FormulaCanvasTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        auto flip = AffineTransform::transform();
        flip->setTransformStruct(AffineTransformStruct {1, 0, 0, -1, 0, 200});
        context_->concatTransform(flip->transformStruct());
    }
    // The pixel at x and y counted from the top, as the formula's space counts.
    Pixel pixelAt(int x, int yFromTop) const { return at(x, 199 - yFromTop); }
};
