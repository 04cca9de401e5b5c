#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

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
