/*
 * Shows a combo element as a label field and a combo box. updateForDesign makes the box on its
 * first run and on later runs only moves and refills it, so comboBox and mainControl answer nil
 * until then. Text typed into the label travels from the editing callbacks through label_ into the
 * element, while connections read the box itself in valueForConnection.
 */
#include "Quarivo/CarrierForms/ComboElementCarrier.h"

#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Elements/UIListElements.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"
#include "Quarivo/FormViews/FormControls.h"

// The protocols decide what may be connected: the owner test of UIComboConnection and the target
// test of UIValueConnection look for them on the carrier.
DEFINE_CLASS(ComboElementCarrier, ControlElementCarrier,
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<UIComboConnectionOwnerProtocol>();
    c.adopts<UIValueConnectionTargetProtocol>(););

ComboElementCarrier::ComboElementCarrier() = default;

ComboElementCarrier::~ComboElementCarrier() = default;

UIComboElement* ComboElementCarrier::comboElement() const { return as<UIComboElement>(element()); }

TextField* ComboElementCarrier::labelField() const { return label_.field(); }

ComboBox* ComboElementCarrier::comboBox() const { return comboBox_.get(); }

Control* ComboElementCarrier::mainControl() const { return comboBox_.get(); }

void ComboElementCarrier::updateForDesign()
{
    UIComboElement* element = comboElement();
    // layOut places the label and answers the frame for the box. A carrier without an element is
    // still laid out, with no label and an empty list.
    const Rect control = label_.layOut(*this, LabelledControlShape::Combo, element ? element->label() : nullptr);
    if (!comboBox_) {
        comboBox_ = make<FormCombo>(control);
        comboBox_->setFont(Font::systemFontOfSize(12).get());
        comboBox_->setNumberOfVisibleItems(8);
        comboBox_->setSelectable(true);
        addSubview(*comboBox_);
    }
    comboBox_->setFrame(control);
    // Adding appends, so without emptying the box first each further layout would list the items
    // again.
    comboBox_->removeAllItems();
    if (element)
        comboBox_->addItemsWithObjectValues(element->items().elements());
}

void ComboElementCarrier::setSelected(bool selected)
{
    ControlElementCarrier::setSelected(selected);
    // The label can be typed in only while the carrier is selected.
    label_.setEditable(selected);
}

void ComboElementCarrier::powerup()
{
    announceChoices();
    ControlElementCarrier::powerup();
}

Ref<Array> ComboElementCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    // Only the mask decides; the required class and the property path do not narrow the outlets.
    return itemTitleOutletsForMask(mask);
}

Ref<Object> ComboElementCarrier::valueForConnection(UIConnection* connection)
{
    // A connection may ask before the first layout has made the box; it then gets nil, as it does
    // for an outlet other than the two below.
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
    Ref<String> typed = label_.typedText(notification);
    // A nil text means there is nothing to take over, and the element keeps its label.
    if (UIComboElement* element = comboElement(); element && typed)
        element->setLabel(typed.get());
}

void ComboElementCarrier::controlTextDidEndEditing(Notification* notification)
{
    label_.endEditing(*this, notification);
}
