/*
 * Puts views of its own in place of column titles, draws relationship arrows and connection balls
 * in browser cells, and passes clicks in the browser and the connections table on to their
 * delegates. Header views are positioned both when a title is drawn and when the browser is
 * resized. Drawing a cell and testing a click on its arrow both go through layoutCell, so the
 * picture and the clickable area agree. The browser matrix tells the delegate before the normal
 * click handling, the table after it.
 */
#include "Quarivo/Designer/ConnectionBrowser.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Events/Event.h"
#include "Quarivo/FormViews/Quarivo.h"

DEFINE_CLASS(HeaderBrowser, GSBrowser, );
DEFINE_CLASS(ConnectionBrowserCell, BrowserCell, );
DEFINE_CLASS(ConnectionBrowser, HeaderBrowser, );
DEFINE_CLASS(ConnectionBrowserMatrix, GSBrowserMatrix, );
DEFINE_CLASS(ConnectionTableView, GSTableView, );

HeaderBrowser::~HeaderBrowser() = default;

void HeaderBrowser::setHeaderViewForColumn(View* view, long column)
{
    // Only a different view pushes the old one out of the browser, so setting the same view again
    // leaves it in place. The map still holds the old view during removeFromSuperview; its
    // reference goes with the assignment or erase below.
    if (auto old = headerViewDic_.find(column); old != headerViewDic_.end() && old->second.get() != view)
        old->second->removeFromSuperview();
    if (view)
        headerViewDic_[column] = view;
    else
        headerViewDic_.erase(column);
    setNeedsDisplay(true);
}

View* HeaderBrowser::headerViewForColumn(long column) const
{
    auto found = headerViewDic_.find(column);
    return found == headerViewDic_.end() ? nullptr : found->second.get();
}

void HeaderBrowser::refresh()
{
    // Taken before column 0 is loaded again, because it is the selection to put back afterwards.
    // An empty path means there is nothing to restore.
    Ref<String> previous = path();
    loadColumnZero();
    if (previous && previous->length() > 0)
        setPath(*previous);
}

void HeaderBrowser::placeHeaderView(View& view, const Rect& rect)
{
    // Titles are told apart by their x position cut to a whole number, not by column: 180.6 and
    // 180.2 both give the key 180.
    const long x = static_cast<long>(rect.minX());
    if (view.superview() != this) {
        addSubview(view);
        subviewViewDic_[x] = &view;
    } else if (auto other = subviewViewDic_.find(x); other != subviewViewDic_.end() && other->second && other->second.get() != &view) {
        // The view that stood at this x is parked outside the visible area instead of being
        // removed. It stays a subview, and the frame check below brings it back when its own title
        // is placed again.
        Ref<View> moved = other->second.get();
        moved->setFrameOrigin(makePoint(0, -100));
        other->second = &view;
    }
    // Drawing a title ends up here, so an unchanged frame is not set again on each draw.
    if (view.frame() != rect)
        view.setFrame(rect);
}

void HeaderBrowser::drawTitleOfColumn(long column, const Rect& rect)
{
    View* view = headerViewForColumn(column);
    if (!view) {
        SRLog("No header view for column %d", static_cast<int>(column));
        GSBrowser::drawTitleOfColumn(column, rect);
        return;
    }
    placeHeaderView(*view, rect);
}

void HeaderBrowser::setFrame(Rect frame)
{
    // The superclass must lay out the columns first, since frameOfColumn is read for the new size
    // below. A column at x 200, 150 wide, with titles 26 high puts its header view at (200, 0),
    // 150 by 26.
    GSBrowser::setFrame(frame);
    if (!isTitled())
        return;
    for (long column = 0; column < numberOfColumns(); ++column) {
        const Rect columnFrame = frameOfColumn(column);
        if (View* view = headerViewForColumn(column); view && !columnFrame.isEmpty())
            placeHeaderView(*view, makeRect(columnFrame.minX(), 0, columnFrame.size.width, titleHeight()));
    }
}

namespace {

Ref<Image> connectionPageImage(const char* name)
{
    Ref<String> path = pathForResource(*String::withUTF8(name), "tiff"_s.get(), Quarivo::projectKey());
    Ref<Image> image = path ? Image::imageWithContentsOfFile(*path) : nullptr;
    if (!image)
        SRLog("The image %s of the connections page is missing", name);
    return image;
}

} // namespace

ConnectionBrowserCell::ConnectionBrowserCell() { setStringValue(*"Unknown"_s); }

ConnectionBrowserCell::~ConnectionBrowserCell() = default;

Ref<ConnectionBrowserCell> ConnectionBrowserCell::cell()
{
    auto cell = make<ConnectionBrowserCell>();
    cell->setStringValue(*String::string());
    return cell;
}

Image* ConnectionBrowserCell::arrowImage()
{
    // Loaded once on first use. A failed load is kept as well: it is logged a single time, and
    // from then on cells are laid out and drawn without the image.
    static Ref<Image> image = connectionPageImage("RelationshipArrow");
    return image.get();
}

Image* ConnectionBrowserCell::ballImage()
{
    static Ref<Image> image = connectionPageImage("ConnectedBall");
    return image.get();
}

// With a frame of 200 by 20 at the origin, an arrow of 16 by 16 and a ball of 10 by 10, the arrow
// goes to (0, 2), the text to x 16 with width 184, and the ball to (190, 5). The text is not
// shortened for the ball, which is drawn over its right end.
void ConnectionBrowserCell::layoutCell(const Rect& frame)
{
    ballRect_ = arrowRect_ = Rect {};
    if (Image* ball = hasBall_ ? ballImage() : nullptr) {
        const Size size = ball->size();
        ballRect_ = makeRect(frame.minX() + frame.size.width - size.width, frame.minY() + (frame.size.height - size.height) / 2, size.width, size.height);
    }
    textRect_ = frame;
    // Shifted text reserves the arrow's width without showing an arrow, so it lines up with cells
    // that have one. Without the image the text keeps the whole frame; in a cell narrower than the
    // arrow its width stops at 0.
    if (Image* arrow = (hasArrow_ || shiftText_) ? arrowImage() : nullptr) {
        const Size size = arrow->size();
        arrowRect_ = makeRect(frame.minX(), frame.minY() + (frame.size.height - size.height) / 2, size.width, size.height);
        textRect_ = makeRect(frame.minX() + size.width, frame.minY(), std::max(0.0, frame.size.width - size.width), frame.size.height);
    }
}

void ConnectionBrowserCell::drawWithFrame(const Rect& frame, View& view)
{
    layoutCell(frame);
    // The superclass is given only the text rectangle, so the strip left of it needs its own
    // highlight. It is filled before the arrow is drawn, which it would otherwise cover.
    if ((hasArrow_ || shiftText_) && isHighlighted()) {
        Color::colorWithDeviceRed(0.22, 0.46, 0.84, 1)->set();
        BezierPath::fillRect(makeRect(frame.minX(), frame.minY(), arrowRect_.size.width, frame.size.height));
    }
    BrowserCell::drawWithFrame(textRect_, view);
    // Upright in the flipped column: the bottom left corner lies at the rectangle's greatest y.
    if (Image* arrow = hasArrow_ ? arrowImage() : nullptr)
        arrow->compositeToPoint(makePoint(arrowRect_.minX(), arrowRect_.maxY()), CompositingOperation::SourceOver);
    if (Image* ball = hasBall_ ? ballImage() : nullptr)
        ball->compositeToPoint(makePoint(ballRect_.minX(), ballRect_.maxY()), CompositingOperation::SourceOver);
}

ConnectionBrowser::ConnectionBrowser()
    : ConnectionBrowser(Rect {})
{
}

ConnectionBrowser::ConnectionBrowser(Rect frame)
    : HeaderBrowser(frame)
{
    // The matrix below casts its cells to ConnectionBrowserCell; with another prototype the cast
    // gives nil and arrow clicks would go unnoticed.
    setCellPrototype(ConnectionBrowserCell::cell().get());
    setMatrixClass(ConnectionBrowserMatrix::staticClass());
    setTitleHeight(26);
}

ConnectionBrowser::~ConnectionBrowser() = default;

ConnectionBrowserMatrix::~ConnectionBrowserMatrix() = default;

void ConnectionBrowserMatrix::mouseDown(Event* event)
{
    // The delegate may reload the browser and let go of this matrix while the click is still being
    // handled.
    Ref<ConnectionBrowserMatrix> keep(this);
    const Point point = convertPointFromView(event->locationInWindow(), nullptr);
    long row = -1;
    long column = -1;
    auto* cell = getRowColumnForPoint(&row, &column, point) ? as<ConnectionBrowserCell>(cellAtRowColumn(row, column)) : nullptr;
    Ref<Browser> browser = this->browser();
    if (cell && cell->hasArrow() && browser) {
        // The cell's rectangles date from its last layout, which may have used another frame or
        // not have happened yet, so they are computed again before the test.
        cell->layoutCell(cellFrameAtRowColumn(row, column));
        if (pointInRect(point, cell->arrowRect())) {
            SRLog("browser %@", browser.get());
            Ref<String> name = cell->stringValue();
            if (auto* delegate = dynamic_cast<ConnectionBrowserDelegate*>(browser->delegate()))
                delegate->browserArrowClicked(browser.get(), name.get());
        }
    }
    GSBrowserMatrix::mouseDown(event);
}

ConnectionTableView::~ConnectionTableView() = default;

void ConnectionTableView::mouseDown(Event* event)
{
    Ref<ConnectionTableView> keep(this);
    GSTableView::mouseDown(event);
    // The superclass has handled the click by now, so the delegate reads the selection it left. A
    // delegate that does not adopt the protocol is passed over.
    if (auto* delegate = dynamic_cast<ConnectionTableViewDelegate*>(this->delegate())) {
        delegate->populateSelectionFromTableViewToBrowser();
        delegate->updateBrowserPath();
        delegate->createRubberband();
    }
}
