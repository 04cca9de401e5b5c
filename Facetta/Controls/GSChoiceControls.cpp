#include "Facetta/Controls/GSChoiceControls.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Markup/GSMarkupMessaging.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/Value.h"

DEFINE_CLASS(GSPopUpButton, PopUpButton, c.method("setPreceedingLabelField:", &GSPopUpButton::setPreceedingLabelField););
DEFINE_CLASS(GSComboBox, ComboBox,
    c.method("setPreceedingLabelField:", &GSComboBox::setPreceedingLabelField);
    c.method("setMode:", &GSComboBox::setMode););
DEFINE_CLASS(GSComboBoxCell, ComboBoxCell, c.method("setMode:", &GSComboBoxCell::setMode););
DEFINE_CLASS(GSMatrix, Matrix, c.keySetter("setEditable:", &GSMatrix::setEditable); c.keyAccessor("isEditable", &GSMatrix::isEditable););

namespace {

constexpr const char* ModifierClickSelector = "mouseDownWithCommandAndControl";
constexpr const char* ModifierClickAtPointSelector = "mouseDownWithCommandAndControlAtPoint:";

bool isTypingMode(int mode)
{
    return mode == 1 || mode == 2;
}

// Sends the modifier click by name when the receiver answers it, else logs the warning.
void sendModifierClick(Object* receiver, const char* selectorName, const std::vector<Ref<Object>>& arguments)
{
    if (sendIfAnswered(receiver, Selector::existing(selectorName), arguments))
        return;
    SRLog("Warning: %@ does not respond to selector %@!", receiver, String::withUTF8(selectorName).get());
}

} // namespace

GSPopUpButton::~GSPopUpButton() = default;

void GSPopUpButton::setEnabled(bool enabled)
{
    PopUpButton::setEnabled(enabled);
    showPreceedingLabelEnabled(enabled);
}

void GSPopUpButton::mouseDown(Event* event)
{
    if (!isModifierClick(event)) {
        PopUpButton::mouseDown(event);
        return;
    }
    sendIfAnswered(target(), Selector::existing(ModifierClickSelector));
}

GSComboBox::~GSComboBox() = default;

void GSComboBox::setEnabled(bool enabled)
{
    ComboBox::setEnabled(enabled);
    showPreceedingLabelEnabled(enabled);
}

void GSComboBox::mouseDown(Event* event)
{
    if (!isModifierClick(event)) {
        ComboBox::mouseDown(event);
        return;
    }
    sendModifierClick(delegate(), ModifierClickSelector, {});
}

void GSComboBox::setMode(int mode)
{
    bool typing = isTypingMode(mode);
    setEditable(typing);
    setSelectable(typing);
    setCompletes(typing);
    sendIfAnswered(delegate(), Selector::existing("setMode:"), {Number::numberWithInt(mode)});
}

GSComboBoxCell::~GSComboBoxCell() = default;

Ref<Cell> GSComboBoxCell::emptyCopy() const
{
    auto copy = make<GSComboBoxCell>();
    copySettingsTo(*copy);
    return copy;
}

void GSComboBoxCell::setMode(int mode)
{
    bool typing = isTypingMode(mode);
    setEditable(typing);
    setSelectable(typing);
}

void GSComboBoxCell::noteMouseDown(Event* event, Rect cellFrame, View* controlView)
{
    if (!isModifierClick(event))
        return;
    sendModifierClick(controlView, ModifierClickAtPointSelector, {Value::valueWithPoint(cellFrame.origin)});
}

GSMatrix::~GSMatrix() = default;

void GSMatrix::mouseDown(Event* event)
{
    if (editable_)
        Matrix::mouseDown(event);
}
