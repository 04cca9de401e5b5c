#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

class FormImageView;
class Image;
class Object;
class String;
class TextField;
class View;

// The design appearance of the carriers of the non-visual parts (display groups, controllers, the
// editing context): an icon centred at the carrier's top edge and a title field 16 points high
// across its bottom edge. The carrier owns the parts through its subviews and this holder.
class CarrierIcon {
public:
    static constexpr double titleHeight = 16;

    // Out of line: the icon view's class is only declared here.
    CarrierIcon();
    ~CarrierIcon();

    // The frame of a new carrier: origin 0, 0 and the icon's size plus the margins.
    static Rect carrierFrame(Image* icon, double extraWidth, double extraHeight);

    // Makes the title field (not bordered, not bezeled, no background, the delegate when editable)
    // and the icon view on the first call and adds them to the carrier; later calls keep them.
    void install(View& carrier, Image* icon, bool editable, Object* delegate);
    TextField* nameField() const { return nameField_.get(); }
    FormImageView* imageView() const { return imageView_.get(); }

    // The title field's edits: typing marks the title as edited; the end of the edit answers the
    // typed title when it was edited and differs from the current one (nil otherwise).
    void noteTitleTyped() { titleTyped_ = true; }
    Ref<String> endTitleEditing(const String* currentTitle);

    // Shows the title centred across the carrier's width.
    void showTitle(View& carrier, const String& title);
    // Shows the title left aligned when it is wider than the carrier, else centred.
    void showFittedTitle(View& carrier, const String& title);

private:
    Ref<TextField> nameField_;
    Ref<FormImageView> imageView_;
    bool titleTyped_ = false;
};
