/*
 * Lays out an icon and a text within one frame and draws both. drawWithFrame first has layoutCell
 * store the two rectangles and the icon's visibility, then draws the text, then the icon.
 * drawImagesWithFrame ignores its arguments and relies on those stored values, so a layout has to
 * come before it.
 */
#include "Appterra/Desktop/Containers/FBImageTextCell.h"

#include "Appterra/Desktop/Containers/ContainerLayout.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/Image.h"

DEFINE_CLASS(FBImageTextCell, ActionCell);

Ref<FBImageTextCell> FBImageTextCell::cell()
{
    return make<FBImageTextCell>();
}

Ref<FBImageTextCell> FBImageTextCell::imageCell(Image*)
{
    return make<FBImageTextCell>(*String::withUTF8("Unknown"));
}

FBImageTextCell::FBImageTextCell() : ActionCell(*String::withUTF8("")) {}

FBImageTextCell::FBImageTextCell(const String& text) : ActionCell(text) {}

FBImageTextCell::~FBImageTextCell() = default;

void FBImageTextCell::setImage(Image* image)
{
    image_ = image;
}

Image* FBImageTextCell::iconImage() const
{
    return image_.get();
}

void FBImageTextCell::setForegroundColor(Color* color)
{
    // The text must be set before the colour: a colour given earlier is dropped, not remembered. A
    // null colour returns drawing to the base class, though the font stays at size 12.
    if (!objectValue())
        return;
    foregroundColor_ = color;
    setFont(Font::systemFontOfSize(12).get());
}

void FBImageTextCell::layoutCell(const Rect& frame)
{
    Image* image = image_.get();
    const Size imageSize = image ? image->size() : Size {};
    // A null size tells the layout there is no icon, which is also the case once the weakly held
    // image has gone.
    ImageTextCellLayout layout = imageTextCellLayout(frame, image ? &imageSize : nullptr);
    iconRect_ = layout.icon;
    textRect_ = layout.text;
    iconVisible_ = layout.iconVisible;
}

void FBImageTextCell::drawWithFrame(const Rect& frame, View& view)
{
    layoutCell(frame);
    if (foregroundColor_) {
        auto attributes = MutableDictionary::dictionary();
        attributes->setObjectForKey(font(), Key::named(FontAttributeName));
        attributes->setObjectForKey(foregroundColor_.get(), Key::named(ForegroundColorAttributeName));
        // Uses just the origin of the text rectangle, so its width sets no limit here. A rectangle
        // starting at x 20 puts the text at 22.
        drawAtPoint(*stringValue(), makePoint(textRect_.origin.x + 2, textRect_.origin.y), attributes.get());
    } else {
        ActionCell::drawWithFrame(textRect_, view);
    }
    drawImagesWithFrame(frame, view);
}

void FBImageTextCell::drawImagesWithFrame(const Rect&, View&)
{
    if (Image* image = image_.get(); image && iconVisible_)
        image->drawInRect(iconRect_, Rect {}, CompositingOperation::SourceOver, 1.0);
}
