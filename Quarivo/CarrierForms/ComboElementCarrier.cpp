#include "Quarivo/CarrierForms/ComboElementCarrier.h"

#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Elements/UIListElements.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/FormViews/FormControls.h"

DEFINE_CLASS(ComboElementCarrier, ActionElementCarrier,
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<UIActionConnectionOwnerProtocol>();
    c.adopts<UIEnabledConnectionOwnerProtocol>();
    c.adopts<UIComboConnectionOwnerProtocol>();
    c.adopts<UIValueConnectionTargetProtocol>(););

ComboElementCarrier::ComboElementCarrier() = default;

ComboElementCarrier::~ComboElementCarrier() = default;

UIComboElement* ComboElementCarrier::comboElement() const { return as<UIComboElement>(element()); }

TextField* ComboElementCarrier::labelField() const { return labelField_.get(); }

ComboBox* ComboElementCarrier::comboBox() const { return comboBox_.get(); }

void ComboElementCarrier::updateForDesign()
{
    UIComboElement* element = comboElement();
    String* label = element ? element->label() : nullptr;
    const LabelledControlLayout layout = labelledControlLayout(LabelledControlShape::Combo, anchorRect(), elementLabelSize(label));
    setControlRect(layout.carrier);
    if (!labelField_) {
        labelField_ = makeElementLabelField(layout.label, *this);
        addSubview(*labelField_);
        comboBox_ = make<FormCombo>(layout.control);
        comboBox_->setFont(Font::systemFontOfSize(12).get());
        comboBox_->setNumberOfVisibleItems(8);
        comboBox_->setSelectable(true);
        addSubview(*comboBox_);
    }
    labelField_->setFrame(layout.label);
    comboBox_->setFrame(layout.control);
    labelField_->setStringValue(label ? *label : *""_s);
    comboBox_->removeAllItems();
    if (element)
        comboBox_->addItemsWithObjectValues(element->items().elements());
}

void ComboElementCarrier::setSelected(bool selected)
{
    ActionElementCarrier::setSelected(selected);
    if (labelField_)
        labelField_->setEditable(selected);
}

View* ComboElementCarrier::firstKeyView() { return comboBox_.get(); }

View* ComboElementCarrier::lastKeyView() { return comboBox_.get(); }

void ComboElementCarrier::powerup()
{
    if (comboBox_) {
        comboBox_->setTarget(this);
        comboBox_->setAction(Selector("notifyObservers"));
    }
    ActionElementCarrier::powerup();
}

void ComboElementCarrier::powerdown()
{
    ActionElementCarrier::powerdown();
    if (!comboBox_)
        return;
    comboBox_->setTarget(nullptr);
    comboBox_->setEnabled(true);
}

void ComboElementCarrier::setAction(const Selector& action)
{
    if (comboBox_)
        comboBox_->setAction(action);
}

void ComboElementCarrier::setTarget(Object* target)
{
    if (comboBox_)
        comboBox_->setTarget(target);
}

void ComboElementCarrier::setEnabled(bool enabled)
{
    if (comboBox_)
        comboBox_->setEnabled(enabled);
}

Ref<Array> ComboElementCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    if (mask & toOneMask)
        return Array::withObjects({"selectedTitle"_s});
    if (mask & toManyMask)
        return Array::withObjects({"titles"_s});
    return nullptr;
}

Ref<Object> ComboElementCarrier::valueForConnection(UIConnection* connection)
{
    if (!comboBox_)
        return nullptr;
    if (connectionOutletIs(connection, "selectedTitle"))
        return Ref<Object>(comboBox_->objectValue());
    if (connectionOutletIs(connection, "titles"))
        return Array::withElements(comboBox_->objectValues());
    return nullptr;
}

void ComboElementCarrier::controlTextDidChange(Notification* notification)
{
    if (!notification || notification->object().get() != labelField_.get())
        return;
    Ref<String> typed = typedLabel(*labelField_);
    if (UIComboElement* element = comboElement(); element && typed)
        element->setLabel(typed.get());
}

void ComboElementCarrier::controlTextDidEndEditing(Notification* notification)
{
    if (!notification || notification->object().get() != labelField_.get())
        return;
    updateForDesign();
    if (FBFormContentView* contentView = formContentView())
        contentView->setNeedsDisplay(true);
}
