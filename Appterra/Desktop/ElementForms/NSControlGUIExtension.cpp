/*
 * Makes the plain controls of a form, and the labels in front of them, from element dictionaries.
 * Each maker takes its rectangle from shownRectOfElementDic and returns nil without a positive
 * width, so a control and its label appear or stay away together. Labels are sized by a
 * replaceable measuring function that the whole file shares, so a replacement has to be set before
 * the labels are made.
 */
#include "Appterra/Desktop/ElementForms/NSControlGUIExtension.h"

#include "Desivo/Components/UIRecordValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/Menu.h"

#include <algorithm>
#include <optional>

namespace {

Size sizeInMessageFont(const String& text)
{
    auto attributes = MutableDictionary::dictionary();
    attributes->setObjectForKey(Font::messageFontOfSize(12).get(), Key::named(FontAttributeName));
    return sizeWithAttributes(text, attributes.get());
}

// Never nil, since setLabelTextMeasure puts the default back for nil; labelForElementDic calls it
// unchecked.
LabelTextMeasure labelTextMeasure = &sizeInMessageFont;

// The element's rectangle when it has a positive width: only then does the element show.
std::optional<Rect> shownRectOfElementDic(const Dictionary& element)
{
    const Rect rect = rectOfElementDic(element);
    // Negated so that a width that is not a number is turned away as well. The height is not
    // tested.
    if (!(rect.size.width > 0))
        return std::nullopt;
    return rect;
}

} // namespace

Rect rectOfElementDic(const Dictionary& element)
{
    auto numbers = commaJoinedNumbers(textForKey(element, "rect").get(), 4);
    // "10,20,120,22" gives origin 10, 20 and size 120 by 22. Anything other than four numbers
    // gives the empty rectangle, whose zero width makes the makers return nil.
    return numbers ? makeRect((*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]) : Rect {};
}

Ref<TextField> textFieldWithElementDic(const Dictionary& element)
{
    const auto rect = shownRectOfElementDic(element);
    if (!rect)
        return nullptr;
    auto field = make<TextField>(*rect);
    field->setStringValue(*""_s);
    // Read-only unless the description asks for editing.
    field->setEditable(positiveFlagForKey(element, "editable", false));
    field->setAlignment(LeftTextAlignment);
    field->setBordered(false);
    field->setBezeled(true);
    field->setDrawsBackground(true);
    return field;
}

Ref<Button> buttonWithElementDic(const Dictionary& element)
{
    const auto rect = shownRectOfElementDic(element);
    if (!rect)
        return nullptr;
    auto button = make<Button>(*rect);
    auto title = textForKey(element, "title");
    button->setTitle(title ? *title : *"Untitled"_s);
    button->setBezelStyle(RoundedBezelStyle);
    return button;
}

Ref<PopUpButton> popUpButtonWithElementDic(const Dictionary& element)
{
    const auto rect = shownRectOfElementDic(element);
    if (!rect)
        return nullptr;
    auto popUp = make<PopUpButton>(*rect, false);
    auto items = textArrayForKey(element, "items");
    const size_t count = std::min<size_t>(items->count(), 2);
    for (size_t index = 0; index < count; ++index)
        popUp->insertItemWithTitle(*static_cast<const String*>(items->objectAtIndex(index)), index);
    return popUp;
}

Ref<ComboBox> comboBoxWithElementDic(const Dictionary& element)
{
    auto rect = shownRectOfElementDic(element);
    if (!rect)
        return nullptr;
    // The box is made two units taller than described, 24 for a height of 22, with its origin
    // unchanged. The label is placed from the described rectangle.
    rect->size.height += 2;
    return make<ComboBox>(*rect);
}

Ref<TextField> labelForElementDic(const Dictionary& element)
{
    const auto rect = shownRectOfElementDic(element);
    if (!rect)
        return nullptr;
    auto text = textForKey(element, "label");
    // A missing text still yields a label, an empty one; nil comes back only for an element that
    // is not shown.
    if (!text)
        text = ""_s;
    const Size size = labelTextMeasure(*text);
    // The label ends exactly where the control begins. For a control at 100, 20 and a text
    // measuring 50 by 14, the frame is 54 wide and 18 high at 46, 23, so its right edge is at 100.
    auto label = make<TextField>(makeRect(rect->origin.x - (size.width + 4), rect->origin.y + 3, size.width + 4, size.height + 4));
    label->setStringValue(*text);
    // Drawn in the font it was measured in, so the text fills its frame and no more.
    label->setFont(Font::messageFontOfSize(12).get());
    label->setEditable(false);
    // Keeps the text next to the control, with the spare width on the far side.
    label->setAlignment(RightTextAlignment);
    label->setBordered(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    return label;
}

// Affects labels made from now on; existing ones keep their frames. As labels are drawn in the
// message font at 12, a replacement should measure for that font.
void setLabelTextMeasure(LabelTextMeasure measure) { labelTextMeasure = measure ? measure : &sizeInMessageFont; }
