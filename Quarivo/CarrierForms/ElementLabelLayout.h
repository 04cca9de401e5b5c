#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>

class Array;
class ElementCarrier;
class Notification;
class Object;
class String;
class TextField;

// Where the labelled element carriers (value, upload, combo, pop-up, slider) put their label and
// control: the label stands left of the anchor rectangle, which stays the control's place, and the
// carrier covers both.
enum class LabelledControlShape {
    // The control is the anchor rectangle (value and upload fields).
    Field,
    // The control grows by 3 × 4 around the anchor, 2 above it (combo box, slider).
    Combo,
    // The control grows by 5 × 4, 2 left of and above the anchor (pop-up button).
    PopUp,
};

struct LabelledControlLayout {
    // The carrier's frame in the coordinates of the surface it lies on.
    Rect carrier;
    // Both in the carrier's coordinates.
    Rect label;
    Rect control;
};

// The label text measured in the font the label field draws it in, plus 4 in each dimension; an
// absent label measures as "".
Size elementLabelSize(const String* label);
// The layout for a label of that size (elementLabelSize).
LabelledControlLayout labelledControlLayout(LabelledControlShape shape, const Rect& anchor, Size labelSize);

// The label field: borderless, right-aligned, drawing no background, not editable (the carriers
// make it editable while they are selected), with the carrier as its text delegate.
Ref<TextField> makeElementLabelField(const Rect& frame, Object& delegate);
// What is being typed into the label field (its field editor's text); nil when it is not edited.
Ref<String> typedLabel(const TextField& labelField);

// The label field of a labelled carrier and its editing in place: the field is made at the first
// layout, typed into while the carrier is selected, and each keystroke is handed to the element;
// the end of the edit lays the carrier out anew.
class ElementLabelField {
public:
    // Sets the carrier's control rectangle for the shape around its anchor and places the label
    // field (made at the first call, the carrier its delegate) showing the label; answers the
    // control's frame in the carrier.
    Rect layOut(ElementCarrier& carrier, LabelledControlShape shape, const String* label);
    TextField* field() const { return field_.get(); }
    // Editable exactly while the carrier is selected.
    void setEditable(bool editable);
    bool isSender(const Notification* notification) const;
    // What is being typed, when the notification comes from the label field; nil otherwise.
    Ref<String> typedText(const Notification* notification) const;
    // When the notification comes from the label field: the carrier is laid out again and its
    // surface redisplayed; answers whether it came from there.
    bool endEditing(ElementCarrier& carrier, const Notification* notification) const;

private:
    Ref<TextField> field_;
};

// The label an "Untitled" element takes when a connection to the outlet is added: the outlet's last
// "."-separated part, capitalised, and ":" ("customer.lastName" gives "Lastname:"); nil for any
// other label, which stays.
Ref<String> labelForUntitledElement(const String* label, const String* outlet);

// The outlets a carrier of titled items (combo, pop-up) offers: "selectedTitle" to a to-one aspect,
// "titles" to a to-many one.
Ref<Array> itemTitleOutletsForMask(uint32_t mask);
// The one outlet a carrier of a single value offers (radio, switch: "value"; text view: "string")
// to a single-value aspect that is not to-many; nil outlet: an empty list (images, placeholders).
Ref<Array> singleValueOutletsForMask(uint32_t mask, const char* outlet);

// The aspect mask bits of a single (to-one) and a multiple (to-many) value.
constexpr uint32_t toOneAspectMask = 0x10;
constexpr uint32_t toManyAspectMask = 0x20;
