// Cells draw without widgets: text and images through the graphics layer, bezels and check marks
// through Qt's style, in device pixels of the current context's painter.

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Bridge/QtFontBridge.h"
#include "Platform/Graphics/Bridge/QtPaintDeviceContext.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Views/View.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

namespace {

// The frame in the painter's device pixels, and the painter reset to draw in them.
class DevicePainting {
public:
    // Maps the frame through the painter's transform while that transform is still in place; after
    // resetTransform the user coordinates could no longer be turned into pixels.
    explicit DevicePainting(const Rect& frame)
        : painter_(painterOfGraphicsContext(GraphicsContext::requireCurrentContext("drawing a cell")))
    {
        QRectF user(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
        // toAlignedRect grows outwards to whole pixels. At a scale of 1.5, a frame at x 1 with
        // width 3 maps to 1.5 up to 6 and becomes x 1 with width 5.
        deviceRect_ = painter_.transform().mapRect(user).toAlignedRect();
        // Saved before the reset, so that restore brings back the transform as well as the font
        // and pen that a cell sets in between.
        painter_.save();
        painter_.resetTransform();
    }
    ~DevicePainting() { painter_.restore(); }
    // A copy would call restore a second time for a single save and unbalance the painter's state
    // stack.
    DevicePainting(const DevicePainting&) = delete;
    DevicePainting& operator=(const DevicePainting&) = delete;

    QPainter& painter() { return painter_; }
    QRect rect() const { return deviceRect_; }

private:
    // Belongs to the current graphics context, so this object must stay a local that ends before
    // the context does.
    QPainter& painter_;
    QRect deviceRect_;
};

Qt::Alignment qtAlignment(int alignment)
{
    // An alignment other than right or center falls back to left; the text is centred vertically
    // in each case.
    switch (alignment) {
    case RightTextAlignment:
        return Qt::AlignRight | Qt::AlignVCenter;
    case CenterTextAlignment:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QString qtText(const String& text)
{
    return QString::fromStdU16String(text.characters());
}

// The option's state and colours as the cell stands; a disabled cell draws with the palette's
// disabled colours, as a disabled widget does.
void setStyleState(QStyleOption& option, const Cell& cell)
{
    QStyle::State state = QStyle::State_None;
    if (cell.isEnabled())
        state |= QStyle::State_Enabled;
    else
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    // Exactly one of sunken and raised is set, and below exactly one of on, no change and off.
    if (cell.isHighlighted())
        state |= QStyle::State_Sunken;
    else
        state |= QStyle::State_Raised;
    if (cell.state() == OnState)
        state |= QStyle::State_On;
    else if (cell.state() == MixedState)
        state |= QStyle::State_NoChange;
    else
        state |= QStyle::State_Off;
    option.state = state;
}

} // namespace

void Cell::drawWithFrame(const Rect& frame, View& view) { drawImageAndText(frame, *Color::blackColor()); }

void Cell::drawImageAndText(const Rect& frame, const Color& textColor)
{
    // The image is drawn before DevicePainting exists, because it takes the frame in user
    // coordinates and needs the transform that DevicePainting resets. A disabled cell shows it at
    // half opacity.
    if (image())
        image()->drawInRect(frame, Rect {}, CompositingOperation::SourceOver, isEnabled() ? 1.0 : 0.5);
    DevicePainting device(frame);
    device.painter().setFont(qtFontForFont(*font()));
    device.painter().setPen(isEnabled() ? qtColorForColor(textColor) : QColor(Qt::gray));
    // The text keeps 2 device pixels free on each side, so a rectangle 100 pixels wide leaves 96
    // for it.
    device.painter().drawText(device.rect().adjusted(2, 0, -2, 0), static_cast<int>(qtAlignment(alignment())), qtText(*stringValue()));
}

void TextFieldCell::drawWithFrame(const Rect& frame, View& view)
{
    DevicePainting device(frame);
    QPainter& painter = device.painter();
    QRect rect = device.rect();
    // A bezeled field is filled even with drawsBackground off. The fill comes first, as the frame
    // and text go on top of it.
    if (drawsBackground() || isBezeled())
        painter.fillRect(rect, qtColorForColor(*backgroundColor()));
    if (isBezeled()) {
        QStyleOptionFrame option;
        option.rect = rect;
        setStyleState(option, *this);
        // Must follow setStyleState, which assigns the whole state and would wipe this flag.
        option.state |= QStyle::State_Sunken;
        option.lineWidth = 1;
        QApplication::style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter);
    } else if (isBordered()) {
        painter.setPen(Qt::black);
        // QPainter's outline with a thin pen is one pixel wider and higher than its rectangle. A
        // field 10 pixels wide is therefore outlined as 9, which keeps the right and bottom lines
        // inside the frame.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    QString text = qtText(*stringValue());
    // One bullet stands for each UTF-16 unit, so the drawn length follows the text while its
    // characters are not drawn.
    if (isSecure())
        text = QString(text.size(), QChar(0x2022));
    painter.setFont(qtFontForFont(*font()));
    painter.setPen(isEnabled() ? qtColorForColor(*textColor()) : QColor(Qt::gray));
    // A frameless field (a label) is its text and 2 points a side, as its cell size measures it.
    int inset = isBezeled() || isBordered() ? 3 : 2;
    painter.drawText(rect.adjusted(inset, 0, -inset, 0), static_cast<int>(qtAlignment(alignment())), text);
}

void ButtonCell::drawWithFrame(const Rect& frame, View& view)
{
    DevicePainting device(frame);
    QStyleOptionButton option;
    option.rect = device.rect();
    setStyleState(option, *this);
    // The alternate title needs both the on state and a title that is set; a mixed button shows
    // its normal title.
    option.text = qtText(state() == OnState && alternateTitle() ? *alternateTitle() : *title());
    // The style measures with the option's metrics but draws with the painter's font, so both are
    // set from the same font.
    option.fontMetrics = QFontMetrics(qtFontForFont(*font()));
    QStyle::ControlElement element = QStyle::CE_PushButton;
    // Switches and radio buttons ignore isBordered; only a push button without a border turns
    // flat.
    if (buttonType() == SwitchButton)
        element = QStyle::CE_CheckBox;
    else if (buttonType() == RadioButton)
        element = QStyle::CE_RadioButton;
    else if (!isBordered())
        option.features |= QStyleOptionButton::Flat;
    device.painter().setFont(qtFontForFont(*font()));
    QApplication::style()->drawControl(element, &option, &device.painter());
}

void ImageCell::drawWithFrame(const Rect& frame, View& view)
{
    if (!image())
        return;
    const Rect rect = imageRectForFrame(frame);
    if (!view.isFlipped()) {
        image()->drawInRect(rect, Rect {}, CompositingOperation::SourceOver, 1.0);
        return;
    }
    // Upright in a flipped view (a table): mirrored about the rectangle's middle line first.
    GraphicsContext::saveGraphicsState();
    // With minY 10 and maxY 30 a point y goes to 40 - y, so 10 and 30 change places and the
    // rectangle lands on itself with its content turned over. The saved state around it keeps the
    // mirroring from later drawing.
    GraphicsContext::requireCurrentContext("draw an image cell").concatTransform(AffineTransformStruct {1, 0, 0, -1, 0, rect.minY() + rect.maxY()});
    image()->drawInRect(rect, Rect {}, CompositingOperation::SourceOver, 1.0);
    GraphicsContext::restoreGraphicsState();
}
