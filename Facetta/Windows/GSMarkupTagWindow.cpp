/*
 * Builds a window from a tag's attributes and its content view. The content is made and measured
 * first, because its minimum size and the directions it can grow in decide the style and the size
 * limits. The window is then created, given its content size, its frame and its limits, and
 * finally centred and named for autosaving. A later step falls back on the title as autosave name,
 * links the key views and shows the window. One process-wide flag switches autosaving off in both
 * steps.
 */
#include "Facetta/Windows/GSMarkupTagWindow.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Layout/GSLayoutGeometry.h"
#include "Facetta/LayoutViews/GSBox.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Facetta/Markup/GSMarkupMessaging.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Gui/Views/View.h"

#include <optional>

DEFINE_CLASS(GSMarkupTagWindow, GSMarkupTagObject, );

namespace {

// Shared by all window tags. Both setters write it, one with the sense reversed, so the last call
// wins.
bool autoSaveFrameSuppressed = false;

constexpr unsigned StandardWindowStyle = TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask | ResizableWindowMask;
constexpr Size ContentSizeWithoutView {162, 100};

// The frame size that holds content of that size in a window of the style.
Size windowFrameSizeForContent(Size contentSize, unsigned styleMask)
{
    // The origin is arbitrary, as only the size is used.
    return Window::frameRectForContentRect(Rect {{0, 0}, contentSize}, styleMask).size;
}

// Where a window whose content cannot grow both ways keeps its size fixed.
struct SizeLocks {
    // True makes the minimum frame width the maximum too, unless the markup gives a "maxWidth".
    bool width = false;
    bool height = false;
};

} // namespace

const Class* GSMarkupTagWindow::defaultPlatformObjectClass() const { return &GSWindow::staticClass(); }

void GSMarkupTagWindow::setUseAutoSaveFrame(bool use) { autoSaveFrameSuppressed = !use; }

void GSMarkupTagWindow::setSuppressAutoSaveFrame(bool suppress) { autoSaveFrameSuppressed = suppress; }

bool GSMarkupTagWindow::isAutoSaveFrameSuppressed() { return autoSaveFrameSuppressed; }

void GSMarkupTagWindow::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier, int kind)
{
    GSMarkupTagObject::initWithContents(element, carrier, kind);
    // The last child supplies the content; a tag without children gets a window with no content
    // view.
    rootTagObject_ = tagObjects().empty() ? nullptr : tagObjects().back();
}

void GSMarkupTagWindow::platformObjectInit()
{
    const Class* windowClass = platformObjectClass();
    // A class that cannot be instantiated leaves the tag without a window.
    if (!windowClass || !windowClass->hasFactory())
        return;

    unsigned style = StandardWindowStyle;
    if (boolValueForAttribute("titled") == GSMarkupFlag::No)
        style &= ~TitledWindowMask;
    if (boolValueForAttribute("closable") == GSMarkupFlag::No)
        style &= ~ClosableWindowMask;
    if (boolValueForAttribute("miniaturizable") == GSMarkupFlag::No)
        style &= ~MiniaturizableWindowMask;
    // Keeps at most the title and resize bits, so a modal window or panel loses its close and
    // miniaturize buttons whatever those attributes say. A bit cleared above stays cleared.
    if (boolValueForAttribute("modal") == GSMarkupFlag::Yes || windowClass->isSubclassOf(GSPanel::staticClass()))
        style &= TitledWindowMask | ResizableWindowMask;
    // Replaces whatever was gathered so far; an explicit "resizable" below can still add the
    // resize bit.
    if (boolValueForAttribute("borderless") == GSMarkupFlag::Yes)
        style = BorderlessWindowMask;

    Object* content = rootTagObject_ ? rootTagObject_->platformObject() : nullptr;
    if (content) {
        // Passed on before the content is measured below, so the minimum size can take the margin
        // into account.
        bool margin = boolValueForAttribute("suppressMargin") != GSMarkupFlag::Yes;
        if (!sendIfAnswered(content, Selector::existing("setHasWindowMargin:"), {Number::numberWithBool(margin)}))
            SRLog("Warning: [%@] %@ does not respond to setHasWindowMargin:", this, content);
    }
    auto* contentView = as<View>(content);
    Size minimumContentSize = contentView ? minimumSizeForContent(*contentView) : ContentSizeWithoutView;

    SizeLocks locks;
    // An explicit attribute overrides what the content can do and leaves both locks off. Otherwise
    // the content decides: growing neither way removes the resize bit, while growing only
    // horizontally keeps it and locks the height.
    if (std::optional<bool> resizable = setFlagValueForAttribute("resizable")) {
        style = *resizable ? style | ResizableWindowMask : style & ~ResizableWindowMask;
    } else if (contentView) {
        bool horizontally = isWindowContentExpandable(*contentView, GSLayoutHorizontal);
        bool vertically = isWindowContentExpandable(*contentView, GSLayoutVertical);
        if (!horizontally && !vertically)
            style &= ~ResizableWindowMask;
        locks.height = horizontally && !vertically;
        locks.width = vertically && !horizontally;
    }

    Ref<GSWindow> window(as<GSWindow>(windowClass->createInstance().get()));
    // An instance that is not a GSWindow is dropped, and the tag keeps no platform object from
    // this call.
    if (!window)
        return;
    // The instance was created without arguments, so the final style and the content rectangle are
    // applied here.
    window->initWithContentRect(Rect {{20, 20}, minimumContentSize}, style);
    setPlatformObject(window.get());
    if (contentView)
        window->setContentView(contentView);

    if (contentView) {
        Size contentSize = minimumContentSize;
        bool needToSetSize = false;
        // Zero or a negative value leaves the measured width in place.
        if (double width = doubleValueForAttribute("contentWidth"); width > 0) {
            contentSize.width = width;
            needToSetSize = true;
        }
        if (double height = doubleValueForAttribute("contentHeight"); height > 0) {
            contentSize.height = height;
            needToSetSize = true;
        }
        if (needToSetSize) {
            SRLog("needToSetSize TRUE; setContentSize %@", textFromSize(contentSize).get());
            window->setContentSize(contentSize);
        }
    } else {
        SRLog("Warning: no contentView");
    }

    // Read after the content size is set, so parts without an attribute keep their current values.
    // "width" and "height" measure the frame, borders included, and override "contentWidth" and
    // "contentHeight".
    Rect frame = window->frame();
    bool needToSetFrame = false;
    // The position is tested for presence, not sign, since 0 and negative coordinates are valid;
    // sizes must be positive.
    if (valueForAttribute("x")) {
        frame.origin.x = doubleValueForAttribute("x");
        needToSetFrame = true;
    }
    if (valueForAttribute("y")) {
        frame.origin.y = doubleValueForAttribute("y");
        needToSetFrame = true;
    }
    if (double width = doubleValueForAttribute("width"); width > 0) {
        frame.size.width = width;
        needToSetFrame = true;
    }
    if (double height = doubleValueForAttribute("height"); height > 0) {
        frame.size.height = height;
        needToSetFrame = true;
    }
    if (needToSetFrame) {
        SRLog("needToSetFrame TRUE; setFrame %@", textFromRect(frame).get());
        window->setFrame(frame, false);
    }

    Size minimumFrameSize = windowFrameSizeForContent(minimumContentSize, style);
    if (contentView) {
        Size minimum = minimumFrameSize;
        // A positive "minWidth" replaces the measured minimum, even when it is smaller.
        if (double width = doubleValueForAttribute("minWidth"); width > 0)
            minimum.width = width;
        if (double height = doubleValueForAttribute("minHeight"); height > 0)
            minimum.height = height;
        window->setMinSize(minimum);
    }

    // Starts from the window's present maximum, so a direction without attribute or lock keeps its
    // limit.
    Size maximum = window->maxSize();
    bool applyMaximum = false;
    // The attribute displaces the lock even when its value is not positive; in that case the width
    // limit stays as it is. With a measured frame width of 320, a locked width and no attribute,
    // the maximum becomes 320.
    if (valueForAttribute("maxWidth")) {
        double width = doubleValueForAttribute("maxWidth");
        applyMaximum = width > 0;
        if (applyMaximum)
            maximum.width = width;
    } else if (locks.width) {
        maximum.width = minimumFrameSize.width;
        applyMaximum = true;
    }
    if (valueForAttribute("maxHeight")) {
        if (double height = doubleValueForAttribute("maxHeight"); height > 0) {
            maximum.height = height;
            applyMaximum = true;
        }
    } else if (locks.height) {
        maximum.height = minimumFrameSize.height;
        applyMaximum = true;
    }
    if (applyMaximum)
        window->setMaxSize(maximum);

    if (Ref<String> title = localizedStringValueForAttribute("title"))
        window->setTitle(*title);
    // Runs after the frame is set, so centring uses the final size and overrides "x" and "y".
    if (boolValueForAttribute("center") == GSMarkupFlag::Yes)
        window->center();
    // Named after the frame changes above, so that they do not act on a window already tied to a
    // saved frame.
    if (Ref<String> name = valueForAttribute("autosaveName"); name && !autoSaveFrameSuppressed)
        window->setFrameAutosaveName(*name);
    window->setReleasedWhenClosed(boolValueForAttribute("releasedWhenClosed") == GSMarkupFlag::Yes);
    if (Ref<Color> color = colorValueForAttribute("backgroundColor"))
        window->setBackgroundColor(color.get());
}

void GSMarkupTagWindow::platformObjectAfterInit()
{
    auto* window = as<GSWindow>(existingPlatformObject());
    if (!window)
        return;
    // A name given by the markup stays. A window titled "Orders" without one is saved as "Orders";
    // an empty title gives no name.
    if (!autoSaveFrameSuppressed && window->frameAutosaveName()->length() == 0 && window->title()->length() > 0)
        window->setFrameAutosaveName(*window->title());
    // The two box classes are tried in turn; other content views get no chain from here.
    if (auto* box = as<GSBoxView>(window->contentView()))
        box->setupKeyViewChain();
    else if (auto* titledBox = as<GSBox>(window->contentView()))
        titledBox->setupKeyViewChain();
    // Comes last, so the window appears with its autosave name and key views in place.
    if (boolValueForAttribute("visible") == GSMarkupFlag::Yes)
        window->makeKeyAndOrderFront(nullptr);
}
