#include "Quarivo/CarrierForms/ElementLabelLayout.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/TextField.h"

namespace {

Ref<Font> elementLabelFont() { return Font::messageFontOfSize(12); }

} // namespace

Size elementLabelSize(const String* label)
{
    Ref<String> text = label ? Ref<String>(const_cast<String*>(label)) : ""_s;
    auto attributes = Dictionary::withEntries({{String::withUTF8(FontAttributeName), elementLabelFont()}});
    Size size = sizeWithAttributes(*text, attributes.get());
    return makeSize(size.width + 4, size.height + 4);
}

LabelledControlLayout labelledControlLayout(LabelledControlShape shape, const Rect& anchor, Size labelSize)
{
    const double x = anchor.origin.x, y = anchor.origin.y, w = anchor.size.width, h = anchor.size.height;
    Rect control = anchor;
    Rect labelRect = makeRect(x - labelSize.width, y + 3, labelSize.width, labelSize.height);
    switch (shape) {
    case LabelledControlShape::Field: break;
    case LabelledControlShape::Combo: control = makeRect(x, y - 2, w + 3, h + 4); break;
    case LabelledControlShape::PopUp:
        control = makeRect(x - 2, y - 2, w + 5, h + 4);
        labelRect = makeRect(x - 2 - labelSize.width, y + 1, labelSize.width, labelSize.height);
        break;
    }
    const Rect carrier = unionRect(labelRect, control);
    const Point origin = carrier.origin;
    return {carrier, makeRect(labelRect.origin.x - origin.x, labelRect.origin.y - origin.y, labelSize.width, labelSize.height),
        makeRect(labelRect.origin.x - origin.x + labelSize.width, 0, control.size.width, control.size.height)};
}

Ref<TextField> makeElementLabelField(const Rect& frame, Object& delegate)
{
    auto field = make<TextField>(frame);
    field->setBordered(false);
    field->setBezeled(false);
    field->setEditable(false);
    field->setDrawsBackground(false);
    field->setAlignment(1);
    field->setFont(elementLabelFont().get());
    field->setDelegate(&delegate);
    return field;
}

Ref<String> typedLabel(const TextField& labelField)
{
    FieldEditor* editor = labelField.currentEditor();
    return editor ? editor->string() : nullptr;
}
