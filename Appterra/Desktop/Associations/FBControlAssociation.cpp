/*
 * Shows a value of the group's selected object in a text field or button and writes back what the
 * person enters. Text arrives through the delegate calls, which use editing_ to tell a real edit,
 * and clicks of a switch button through buttonClicked; both write to the "value" group without
 * silencing it. On a refresh the value is shown first and the "enabled" binding applied after it.
 * For a dotted key the object holding the last part is followed too, and its changes are passed on
 * as changes of the group.
 */
#include "Appterra/Desktop/Associations/FBControlAssociation.h"

#include "Appterra/Desktop/Controls/GSButton.h"
#include "Baserik/Strings/SRStringExtension.h"
#include "Desivo/DisplayGroups/UIDisplayGroupExtension.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(FBControlAssociation, FBAssociation,
    c.adopts<ControlTextEditingDelegate>();
    c.method("buttonClicked:", &FBControlAssociation::buttonClicked););

namespace {

// Line breaks and tabs become blanks, other control characters go: a field shows one line.
Ref<String> singleLineText(const String& text)
{
    // Has to precede the filter, which drops control characters: "one\ntwo" becomes "one two", not
    // "onetwo". Each character gets its own blank, so "\r\n" turns into two.
    auto blanked = text.stringByReplacingOccurrencesOfString("\n"_key, " "_key)
                       ->stringByReplacingOccurrencesOfString("\r"_key, " "_key)
                       ->stringByReplacingOccurrencesOfString("\t"_key, " "_key);
    return alphanumericCharacterString(*blanked);
}

// Whether a button showing the value is on: a number above 0, a text that is not empty or any
// other object.
bool valueSwitchesOn(Object* value)
{
    if (!value)
        return false;
    // Numbers and texts are tested before the final answer, which would count the number 0 and an
    // empty text as on. The text "0" is on, as only its length matters.
    if (auto* number = as<Number>(value))
        return number->intValue() > 0;
    if (auto* text = as<String>(value))
        return text->length() > 0;
    return true;
}

bool sameValue(Object* shown, Object* value)
{
    // The classes have to agree as well, so the number 1 and the text "1" differ. Nil on either
    // side answers false, which means that a nil value is set again at each refresh.
    return shown && value && &shown->objectClass() == &value->objectClass() && shown->isEqual(value);
}

} // namespace

const Array& FBControlAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"value", "enabled"});
    return *list;
}

void FBControlAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (auto* field = as<TextField>(displayObject()))
        field->setDelegate(this);
    auto* button = as<GSButton>(displayObject());
    // Only a switch button is given this target; other controls keep theirs, which is why
    // breakConnection compares the target before clearing it.
    if (button && button->buttonType() == GSButton::switchButtonType) {
        button->setTarget(this);
        button->setAction(Selector("buttonClicked:"));
    }
}

void FBControlAssociation::breakConnection()
{
    keepAliveUntilEndOfEvent();
    if (auto* field = as<TextField>(displayObject())) {
        field->setDelegate(nullptr);
        field->setStringValue(""_key);
    }
    if (auto* control = as<Control>(displayObject())) {
        if (control->target() == this)
            control->setTarget(nullptr);
        control->setEnabled(true);
    }
    // The closure observing the holder has a bare pointer to this association, so the observation
    // must not outlive the connection.
    followHolder(nullptr);
    FBAssociation::breakConnection();
}

void FBControlAssociation::controlTextDidBeginEditing(Notification*)
{
    editing_ = true;
}

void FBControlAssociation::controlTextDidEndEditing(Notification*)
{
    // An end without a beginning before it writes nothing to the object.
    if (!editing_)
        return;
    auto* control = as<Control>(displayObject());
    Ref<Object> value = control ? Ref<Object>(control->objectValue()) : nullptr;
    if (auto* text = as<String>(value.get()); text && as<TextField>(control)) {
        value = singleLineText(*text);
        // The cleaned text goes back into the field, so that what is shown is what gets stored.
        control->setObjectValue(value.get());
    }
    OVDisplayGroup* displayGroup = displayGroupForAspect("value"_key);
    String* key = displayGroupKeyForAspect("value"_key);
    // Cleared before the write, since the group may call back into this association while it takes
    // the value.
    editing_ = false;
    if (displayGroup && key)
        displayGroup->setSelectedObjectValue(value.get(), *key);
}

void FBControlAssociation::buttonClicked(Object* sender)
{
    auto* button = as<GSButton>(displayObject());
    // The click may already have switched the button, so for one that is not editable the refresh
    // brings back the state of the stored value.
    if (!button || !button->isEditable()) {
        subjectChanged();
        return;
    }
    auto* clicked = as<Button>(sender);
    // On is written as the number 1 and off as nil, not 0; valueSwitchesOn reads both back
    // accordingly.
    Ref<Object> value = clicked && clicked->state() > 0 ? Number::numberWithInt(1) : nullptr;
    OVDisplayGroup* displayGroup = displayGroupForAspect("value"_key);
    String* key = displayGroupKeyForAspect("value"_key);
    if (displayGroup && key)
        displayGroup->setSelectedObjectValue(value.get(), *key);
}

bool FBControlAssociation::shouldDisplayGroupChangeSelection(OVDisplayGroup*)
{
    auto* field = as<TextField>(displayObject());
    // Without an open editor there is nothing to save. Otherwise the edit has to end first,
    // because its text is written to whatever object is selected at that moment; if the window
    // refuses, the selection stays.
    if (!field || !field->currentEditor())
        return true;
    Window* window = field->window();
    return window && window->makeFirstResponder(nullptr);
}

void FBControlAssociation::subjectChanged()
{
    showValue();
    // Has to come second: showValue sets the enabled state by the selected object, and a bound
    // "enabled" aspect overrides it.
    showEnabledBinding();
}

void FBControlAssociation::showValue()
{
    OVDisplayGroup* displayGroup = displayGroupForAspect("value"_key);
    String* key = displayGroupKeyForAspect("value"_key);
    auto* control = as<Control>(displayObject());
    if (!displayGroup || !key || !control)
        return;
    Object* selected = displayGroup->selectedObject();
    Ref<Object> value;
    bool enabled = selected != nullptr;
    auto components = key->componentsSeparatedByString("."_key);
    if (components->count() >= 2) {
        // For "customer.address.city" the last dot is at 16: the holder is read with
        // "customer.address" and its value with "city", which starts at 17. Without a holder the
        // control is disabled, even if an object is selected.
        auto lastDot = key->rangeOfString("."_key, BackwardsSearch);
        Ref<Object> holder = selected ? nilForNull(selected->valueForKey(*key->substringToIndex(lastDot.location))) : nullptr;
        value = holder ? holder->valueForKey(*key->substringFromIndex(lastDot.location + 1)) : nullptr;
        enabled = holder != nullptr;
        followHolder(holder.get());
    } else if (key->hasPrefix("@"_key)) {
        // Asked of the group rather than the selected object, so there can be a value with nothing
        // selected; the control is still disabled then.
        value = valueForOutlet(*displayGroup, *key);
    } else if (selected) {
        value = selected->valueForKey(*key);
    }
    value = nilForNull(std::move(value));
    if (!sameValue(control->objectValue(), value.get())) {
        if (as<TextField>(control))
            control->setObjectValue(value.get());
        else if (auto* button = as<Button>(control))
            button->setState(valueSwitchesOn(value.get()) ? 1 : 0);
    }
    control->setEnabled(enabled);
}

void FBControlAssociation::followHolder(Object* holder)
{
    if (holder == followedHolder_.get())
        return;
    // The same holder keeps its running observation; a new one, or nil, ends the old first. A
    // holder that is no OVObject is remembered but not observed.
    followedHolder_ = holder;
    holderChanged_ = {};
    if (!as<OVObject>(holder))
        return;
    holderChanged_ = NotificationCenter::defaultCenter().observe(&OVObjectDidChangeNotification, holder, [this](Notification&) {
        // As a change of the group: the burst of one event is shown once.
        if (OVDisplayGroup* displayGroup = displayGroupForAspect("value"_key)) {
            objectWillChange(displayGroup);
            objectDidChange(displayGroup);
        }
    });
}

void FBControlAssociation::showEnabledBinding()
{
    OVDisplayGroup* displayGroup = displayGroupForAspect("enabled"_key);
    String* key = displayGroupKeyForAspect("enabled"_key);
    auto* control = as<Control>(displayObject());
    if (!displayGroup || !key || !control)
        return;
    Object* selected = displayGroup->selectedObject();
    Ref<Object> value = selected ? selected->valueForKey(*key) : nullptr;
    // The group is asked only when the selected object gives nil. A null value counts as an
    // answer: it skips this step and disables the control.
    if (!value)
        value = valueForOutlet(*displayGroup, *key);
    control->setEnabled(value && !Null::isNull(value.get()));
}

void bindToDisplayGroup(TextField& field, OVDisplayGroup* displayGroup, const String* key)
{
    auto association = FBAssociation::associationWithObject<FBControlAssociation>(&field);
    association->bindAspect(&"value"_key, displayGroup, key);
    // Does not refresh by itself, unlike its combo box counterpart; the field is filled when
    // subjectChanged first runs.
    association->establishConnection();
}
