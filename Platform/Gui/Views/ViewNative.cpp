// The native side of views: their widgets, painting, and pictures of a rectangle.

#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Bridge/QtPaintDeviceContext.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Drawing/PDFDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

#include <QPainter>
#include <QPaintEvent>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

int nearestPixel(double coordinate)
{
    return static_cast<int>(std::floor(coordinate + 0.5));
}

// From the view's bounds coordinates to the pixels of the surface it paints on: its widget, which
// may show a part of the view only, or another surface (the viewport of a scrolling widget).
QTransform viewToWidget(const View& view, const QWidget& surface)
{
    const NativeView* native = view.existingNativeView();
    bool whole = native && native->widget == &surface;
    QSize size = whole ? native->wholeSize : surface.size();
    QPoint origin = whole ? native->wholeOrigin : QPoint();
    Rect bounds = view.bounds();
    double scaleX = bounds.size.width > 0 ? size.width() / bounds.size.width : 1;
    double scaleY = bounds.size.height > 0 ? size.height() / bounds.size.height : 1;
    if (view.isFlipped())
        return QTransform(scaleX, 0, 0, scaleY, origin.x() - bounds.origin.x * scaleX, origin.y() - bounds.origin.y * scaleY);
    return QTransform(scaleX, 0, 0, -scaleY, origin.x() - bounds.origin.x * scaleX, origin.y() + size.height() + bounds.origin.y * scaleY);
}

Rect rectFromQt(const QRectF& rect)
{
    return makeRect(rect.x(), rect.y(), rect.width(), rect.height());
}

} // namespace

QRect qtRectForFrame(const Rect& frame, const Rect& superviewBounds, bool superviewFlipped)
{
    int left = nearestPixel(frame.minX() - superviewBounds.origin.x);
    int right = nearestPixel(frame.maxX() - superviewBounds.origin.x);
    int top;
    int bottom;
    if (superviewFlipped) {
        top = nearestPixel(frame.minY() - superviewBounds.origin.y);
        bottom = nearestPixel(frame.maxY() - superviewBounds.origin.y);
    } else {
        top = nearestPixel(superviewBounds.maxY() - frame.maxY());
        bottom = nearestPixel(superviewBounds.maxY() - frame.minY());
    }
    return QRect(left, top, right - left, bottom - top);
}

NativeView::NativeView(QWidget* nativeWidget, ViewWidgetLink* viewLink, bool hasOwnBehaviour)
    : widget(nativeWidget)
    , link(viewLink)
    , ownBehaviour(hasOwnBehaviour)
{
}

NativeView::~NativeView()
{
    // The link is the widget itself: when Qt deleted the widget along with a parent (its window
    // went while something else still held the view), both are gone.
    if (!widget)
        return;
    link->linkedView = nullptr;
    // The widget may be delivering the event that ends its view: it goes once that is done.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

std::unique_ptr<NativeView> View::makeNativeView()
{
    ensureQtApplication();
    auto* widget = new ViewWidget<QWidget>();
    return std::make_unique<NativeView>(widget, widget, false);
}

NativeView& View::nativeView()
{
    if (native_ && native_->widget)
        return *native_;
    // In a window whose content has no widgets yet, they are made together, from the content down.
    if (Window* window = this->window(); window && window->contentView() != this) {
        if (View* content = window->contentView(); content && !content->existingNativeView()) {
            attachContentNative(*window);
            if (native_ && native_->widget)
                return *native_;
        }
    }
    native_ = makeNativeView();
    native_->link->linkedView = this;
    native_->wholeSize = qtRectForFrame(frame_, Rect {{0, 0}, frame_.size}, false).size();
    native_->widget->resize(native_->wholeSize.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
    nativeViewMade();
    attachNativeToSuperview();
    for (auto& subview : subviews_)
        subview->attachNativeToSuperview();
    return *native_;
}

void View::remakeNativeView()
{
    if (!native_)
        return;
    std::unique_ptr<NativeView> old = std::move(native_);
    bool hadFocus = old->widget && old->widget->hasFocus();
    nativeView();
    for (auto& subview : subviews_) {
        if (subview->native_)
            subview->attachNativeToSuperview();
    }
    if (hadFocus)
        native_->widget->setFocus(Qt::OtherFocusReason);
}

void View::attachNativeToSuperview()
{
    View* superview = this->superview();
    if (!superview || !superview->native_)
        return;
    NativeView& native = nativeView();
    QWidget* parent = superview->native_->widget;
    if (native.widget->parentWidget() != parent)
        native.widget->setParent(parent);
    placeNativeWidget();
    // Qt stacks children in the order of raise(): the subviews' order, back to front. Those below
    // this view are stacked already; it and those above it are raised in order (for a view added
    // last, only itself: adding many views stays linear).
    auto& siblings = superview->subviews_;
    auto self = std::find_if(siblings.begin(), siblings.end(), [this](const auto& sibling) { return sibling.get() == this; });
    for (auto sibling = self == siblings.end() ? siblings.begin() : self; sibling != siblings.end(); ++sibling) {
        if ((*sibling)->native_ && (*sibling)->native_->widget)
            (*sibling)->native_->widget->raise();
    }
    native.widget->setVisible(!hidden_);
}

void View::placeNativeWidget()
{
    if (!native_ || !native_->widget)
        return;
    // A content view's superview is its window, whose base coordinates put the content at the origin.
    Rect superviewBounds = superview() ? superview()->bounds() : Rect {{0, 0}, frame_.size};
    QRect whole = qtRectForFrame(frame_, superviewBounds, superview() && superview()->isFlipped());
    if (NativeView* parent = superview() ? superview()->native_.get() : nullptr)
        whole.translate(parent->wholeOrigin);
    QRect placed = whole;
    // Qt's widgets are at most QWIDGETSIZE_MAX long: a longer view's widget covers what the
    // superview's widget shows of it, and moves along as the view scrolls.
    if (whole.width() > QWIDGETSIZE_MAX || whole.height() > QWIDGETSIZE_MAX) {
        QWidget* parentWidget = native_->widget->parentWidget();
        QRect shown = parentWidget ? QRect(QPoint(0, 0), parentWidget->size()) : QRect(whole.topLeft(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        placed = whole.intersected(shown);
        if (placed.isEmpty())
            placed = QRect(shown.topLeft(), QSize(0, 0));
    }
    QPoint origin = whole.topLeft() - placed.topLeft();
    bool shifted = origin != native_->wholeOrigin;
    native_->wholeOrigin = origin;
    native_->wholeSize = whole.size();
    native_->widget->setGeometry(placed);
    if (!shifted)
        return;
    for (auto& subview : subviews_)
        subview->placeNativeWidget();
    native_->widget->update();
}

QWidget* nativeWidgetOfView(View& view)
{
    return view.nativeView().widget;
}

void View::setNeedsDisplay(bool needsDisplay)
{
    if (quietChanges_ > 0)
        return;
    needsDisplay_ = needsDisplay;
    if (needsDisplay && native_ && native_->widget)
        native_->widget->update();
}

void View::setNeedsDisplayInRect(const Rect& rect)
{
    if (rect.isEmpty() || quietChanges_ > 0)
        return;
    needsDisplay_ = true;
    if (native_ && native_->widget)
        native_->widget->update(qtRectForFrame(rect, bounds_, isFlipped()).translated(native_->wholeOrigin));
}

void View::display()
{
    QWidget* widget = nativeView().widget;
    widget->repaint();
}

void View::displayIfNeeded()
{
    if (native_ && native_->widget && needsDisplay_)
        native_->widget->repaint();
    for (auto& subview : std::vector<Ref<View>>(subviews_))
        subview->displayIfNeeded();
}

void View::drawInCurrentContext(const Rect& dirtyRect)
{
    needsDisplay_ = false;
    runCatchingExceptions(*this, "drawRect:", [&] { drawRect(dirtyRect); });
}

void paintView(View& view, QWidget& widget, const QRect& dirty)
{
    QTransform base = viewToWidget(view, widget);
    Ref<GraphicsContext> context = graphicsContextWithPaintDevice(widget, base, view.isFlipped());
    QRectF dirtyInView = base.inverted().mapRect(QRectF(dirty));
    painterOfGraphicsContext(*context).setClipRect(dirtyInView);
    {
        CurrentGraphicsContext current(*context);
        view.drawInCurrentContext(rectFromQt(dirtyInView));
    }
    context->flushGraphics();
}

namespace {

// Lets Qt render the view's widget and its children, the part showing the rectangle, into the
// current context's device at its top left.
void renderWidgetRect(View& view, const Rect& rect)
{
    QWidget* widget = view.nativeView().widget;
    QPainter& painter = painterOfGraphicsContext(GraphicsContext::requireCurrentContext("rendering a view"));
    painter.save();
    painter.resetTransform();
    QRect source = qtRectForFrame(rect, view.bounds(), view.isFlipped()).translated(view.nativeView().wholeOrigin);
    widget->render(&painter, QPoint(0, 0), QRegion(source), QWidget::DrawChildren);
    painter.restore();
}

} // namespace

Ref<Data> View::dataWithPDFInsideRect(const Rect& rect)
{
    return ::dataWithPDFInsideRect(Rect {{0, 0}, rect.size}, [&] { renderWidgetRect(*this, rect); });
}

Ref<BitmapImageRep> View::bitmapImageRepForCachingDisplayInRect(const Rect& rect)
{
    QRect pixels = qtRectForFrame(rect, bounds_, isFlipped());
    return BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(std::max(pixels.width(), 1)),
        static_cast<size_t>(std::max(pixels.height(), 1)), true);
}

void View::cacheDisplayInRect(const Rect& rect, BitmapImageRep& bitmap)
{
    Ref<GraphicsContext> context = GraphicsContext::graphicsContextWithBitmapImageRep(bitmap);
    {
        CurrentGraphicsContext current(*context);
        renderWidgetRect(*this, rect);
    }
    context->flushGraphics();
}
