/*
 * Measures and fits views, and links them into the key-view loop. Each question goes first to the
 * view's GSSizedView side, if it has one; otherwise a rule for the view's kind applies. Measuring
 * by kind really resizes the view, reads the result and puts the old frame back, so fitting and
 * measuring share one set of rules.
 */
#include "Facetta/LayoutViews/GSViewSizing.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Layout/GSLayoutGeometry.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"

#include <algorithm>

namespace {

// Text that makes an empty field wide enough for an eleven-digit number.
constexpr const char* EmptyFieldWidthSample = "12345678900";

void fitControl(Control& control)
{
    control.sizeToFit();
    auto fitted = control.frame().size;
    // A height of exactly 10000 is still accepted; above that the fitted width is kept and just
    // the height is replaced.
    if (fitted.height <= 10000)
        return;
    SRLog("Got height %f. We correct this ...", fitted.height);
    control.setFrameSize(makeSize(fitted.width, 24));
}

void fitTextField(TextField& field)
{
    auto text = field.stringValue();
    if (text->length() > 0) {
        fitControl(field);
        return;
    }
    // The sample is in the field just while it is fitted, and the empty text is put back
    // afterwards, so the field must not be read in between.
    field.setStringValue(*String::withUTF8(EmptyFieldWidthSample));
    fitControl(field);
    field.setStringValue(*String::withUTF8(""));
}

// Width and height are maximised separately: cells of 30 by 10 and 20 by 15 give a cell size of 30
// by 15. A matrix without cells gets a zero cell size.
void fitMatrix(Matrix& matrix)
{
    Size largest;
    for (auto& cell : matrix.cells()) {
        auto size = cell->cellSize();
        largest.width = std::max(largest.width, size.width);
        largest.height = std::max(largest.height, size.height);
    }
    matrix.setCellSize(largest);
    matrix.sizeToCells();
}

} // namespace

void setBuckledFrame(View& view, Rect frame)
{
    view.setFrame(buckledRect(frame));
}

void setBuckledFrameSize(View& view, Size size)
{
    view.setFrameSize(buckledSize(size));
}

void sizeToFitContent(View& view)
{
    if (auto* sized = dynamic_cast<GSSizedView*>(&view)) {
        sized->sizeToFitContent();
        return;
    }
    sizeToFitByKind(view);
}

// The first matching kind wins, so the order matters: a text field is also a control, and testing
// Control earlier would skip the sample text for empty fields.
void sizeToFitByKind(View& view)
{
    if (auto* matrix = dynamic_cast<Matrix*>(&view)) {
        fitMatrix(*matrix);
        return;
    }
    if (auto* field = dynamic_cast<TextField*>(&view)) {
        fitTextField(*field);
        return;
    }
    if (auto* imageView = dynamic_cast<ImageView*>(&view)) {
        auto* image = imageView->image();
        imageView->setFrameSize(image ? image->size() : Size {});
        return;
    }
    if (auto* control = dynamic_cast<Control*>(&view)) {
        fitControl(*control);
        return;
    }
    if (auto* box = dynamic_cast<Box*>(&view)) {
        box->sizeToFit();
        return;
    }
    // A bar has no content to fit: it keeps the size its place gave it.
    if (dynamic_cast<ProgressIndicator*>(&view))
        return;
    view.setFrameSize(Size {});
}

namespace {

// The size the view fits to by its kind, measured without a trace.
Size measureByFitting(View& view)
{
    Size fitted;
    {
        // Both the fitting and the restoring of the frame must happen inside this scope, or the
        // temporary size would be noticed.
        View::QuietChanges quiet(view);
        auto frame = view.frame();
        // Goes by kind even for a GSSizedView, so that such a view can ask for its natural size
        // without being sent back to its own answer.
        sizeToFitByKind(view);
        fitted = view.frame().size;
        view.setFrame(frame);
    }
    // This is merely logged; the size is returned unchanged.
    if (fitted.height > 100000)
        SRLog("%@::sizeToFitContent produced bullshit %@", &view, String::format("{%g, %g}", fitted.width, fitted.height));
    return fitted;
}

} // namespace

Size minimumSizeForContent(View& view)
{
    return minimumSizeForContent(view, dynamic_cast<GSSizedView*>(&view));
}

Size minimumSizeForContent(View& view, GSSizedView* sized)
{
    return sized ? sized->minimumSizeForContent() : measuredSizeByKind(view);
}

Size measuredSizeByKind(View& view)
{
    auto fitted = measureByFitting(view);
    // The extra width is added before rounding up: a fitted width of 61.2 becomes 71.2 and is
    // returned as 72.
    if (dynamic_cast<Button*>(&view))
        fitted.width += 10;
    // Frames are placed on whole points; a box summing fractional sizes would come out smaller
    // than the whole frames of its content and cut its last view.
    return buckledSize(fitted);
}

void callSizeToFitOnTableViews(View& view)
{
    if (auto* sized = dynamic_cast<GSSizedView*>(&view))
        sized->callSizeToFitOnTableViews();
}

View& firstKeyView(View& view)
{
    return firstKeyView(view, dynamic_cast<GSSizedView*>(&view));
}

View& firstKeyView(View& view, GSSizedView* sized)
{
    View* first = sized ? sized->firstKeyView() : nullptr;
    return first ? *first : view;
}

View& lastKeyView(View& view)
{
    return lastKeyView(view, dynamic_cast<GSSizedView*>(&view));
}

View& lastKeyView(View& view, GSSizedView* sized)
{
    View* last = sized ? sized->lastKeyView() : nullptr;
    return last ? *last : view;
}

void chainNextKeyView(View& view, View* next)
{
    chainNextKeyView(view, dynamic_cast<GSSizedView*>(&view), next);
}

// The view's own link is set when it is no GSSizedView or when it answers false, as an empty box
// does. After a true answer the view itself is left out of the chain.
void chainNextKeyView(View& view, GSSizedView* sized, View* next)
{
    if (!sized || !sized->chainNextKeyView(next))
        view.setNextKeyView(next);
}
