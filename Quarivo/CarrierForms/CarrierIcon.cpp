/*
 * Puts an icon view and a title field on a carrier and reports the title's edits. install has to
 * run first: until it has made the title field, both show methods do nothing and endTitleEditing
 * answers nil. Typing only sets a flag; endTitleEditing reads and clears it, so one edit is
 * answered at most once.
 */
#include "Quarivo/CarrierForms/CarrierIcon.h"

#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/FormViews/FormImageViews.h"

CarrierIcon::CarrierIcon() = default;

CarrierIcon::~CarrierIcon() = default;

Rect CarrierIcon::carrierFrame(Image* icon, double extraWidth, double extraHeight)
{
    // Without an icon the frame is just the margins. A 48 by 48 icon with extras of 40 and 16
    // gives 88 by 64.
    const Size size = icon ? icon->size() : Size {};
    return makeRect(0, 0, size.width + extraWidth, size.height + extraHeight);
}

void CarrierIcon::install(View& carrier, Image* icon, bool editable, Object* delegate)
{
    // The title field alone tells whether the parts exist, so a second call ignores even a
    // different icon or delegate.
    if (nameField_)
        return;
    const Rect bounds = carrier.bounds();
    nameField_ = make<TextField>(makeRect(0, 0, bounds.size.width, titleHeight));
    nameField_->setBordered(false);
    nameField_->setBezeled(false);
    nameField_->setDrawsBackground(false);
    nameField_->setEditable(editable);
    nameField_->setSelectable(editable);
    nameField_->setAlignment(CenterTextAlignment);
    // The small size lets the usual titles ("File's Owner", an entity's name) fit under the icon.
    nameField_->setFont(Font::systemFontOfSize(Font::smallSystemFontSize()).get());
    if (delegate)
        nameField_->setDelegate(delegate);
    const Size iconSize = icon ? icon->size() : Size {};
    // Centred, and flush with the upper edge in unflipped coordinates: in bounds of 88 by 64 a 48
    // by 48 icon goes to x 20, y 16, right on top of the title field. An icon wider than the
    // carrier gets a negative x and sticks out equally on both sides.
    imageView_ = make<FormImageView>(
        makeRect((bounds.size.width - iconSize.width) / 2, bounds.size.height - iconSize.height, iconSize.width, iconSize.height));
    imageView_->setImage(icon);
    carrier.addSubview(*nameField_);
    carrier.addSubview(*imageView_);
}

Ref<String> CarrierIcon::endTitleEditing(const String* currentTitle)
{
    // The flag is cleared before any return, so an edit that ends without a new title does not
    // count towards the next one.
    const bool typed = titleTyped_;
    titleTyped_ = false;
    if (!typed || !nameField_)
        return nullptr;
    Ref<String> title = nameField_->stringValue();
    // With no current title, whatever was typed counts as a change, an empty string included.
    return currentTitle && currentTitle->isEqualToString(title.get()) ? nullptr : title;
}

void CarrierIcon::showTitle(View& carrier, const String& title)
{
    if (!nameField_)
        return;
    nameField_->setStringValue(title);
    nameField_->setFrame(makeRect(0, 0, carrier.bounds().size.width, titleHeight));
}

void CarrierIcon::showFittedTitle(View& carrier, const String& title)
{
    if (!nameField_)
        return;
    nameField_->setStringValue(title);
    // Sizing to fit serves only to measure the text; the width must be read before the last line
    // stretches the field across the carrier again.
    nameField_->sizeToFit();
    const bool wider = nameField_->frame().size.width > carrier.bounds().size.width;
    nameField_->setAlignment(wider ? LeftTextAlignment : CenterTextAlignment);
    nameField_->setFrame(makeRect(0, 0, carrier.bounds().size.width, titleHeight));
}
