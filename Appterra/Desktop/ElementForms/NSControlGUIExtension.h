#pragma once

// Plain controls made from the element dictionaries of a form description (the keys "rect",
// "label", "editable", "title" and "items"), and the labels placed in front of them. Each maker
// answers nil when the element's rectangle has no positive width: such an element shows nothing.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

class Button;
class ComboBox;
class Dictionary;
class PopUpButton;
class String;
class TextField;

// The element's "rect": x, y, width and height joined by ",", each read in single precision; the
// zero rectangle for any other number of parts.
Rect rectOfElementDic(const Dictionary& element);

// A bezeled, borderless text field drawing its background, empty, left-aligned and editable when
// "editable" is greater than 0.
Ref<TextField> textFieldWithElementDic(const Dictionary& element);
// A push button titled "title", else "Untitled".
Ref<Button> buttonWithElementDic(const Dictionary& element);
// A pop-up button with the first two texts of "items" (those there are, when fewer).
Ref<PopUpButton> popUpButtonWithElementDic(const Dictionary& element);
// A combo box 2 points higher than the rectangle.
Ref<ComboBox> comboBoxWithElementDic(const Dictionary& element);

// A right-aligned label showing "label", ending where the control begins and 3 points lower in
// the flipped content view: (x − (w + 4), y + 3, w + 4, h + 4) for the text's size w × h.
Ref<TextField> labelForElementDic(const Dictionary& element);

// How the size of a label's text is measured: by default in the message font of size 12. Tests
// replace it to place labels by known sizes; nullptr restores the default.
using LabelTextMeasure = Size (*)(const String& text);
void setLabelTextMeasure(LabelTextMeasure measure);
