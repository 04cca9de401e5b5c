/*
 * Shows an element's label and its items as a pop-up button, and hands the button's titles to
 * connections that ask for them. Each layout places the label, then the button, and refills the
 * menu from the element. Text typed into the label flows back into the element with every change,
 * while the end of editing is left to the label helper.
 */
#include "Quarivo/CarrierForms/PopUpElementCarrier.h"

#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Elements/UIListElements.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Quarivo/FormViews/FormControls.h"

DEFINE_CLASS(PopUpElementCarrier, ControlElementCarrier,
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<UIPopUpConnectionOwnerProtocol>();
    c.adopts<UIValueConnectionTargetProtocol>(););

PopUpElementCarrier::PopUpElementCarrier() = default;

PopUpElementCarrier::~PopUpElementCarrier() = default;

UIPopUpElement* PopUpElementCarrier::popUpElement() const { return as<UIPopUpElement>(element()); }

PopUpButton* PopUpElementCarrier::popUpButton() const { return button_.get(); }

Control* PopUpElementCarrier::mainControl() const { return button_.get(); }

void PopUpElementCarrier::updateForDesign()
{
    UIPopUpElement* element = popUpElement();
    // Laying out the label yields the rectangle left for the button, so this comes before the
    // button is made or moved.
    const Rect control = label_.layOut(*this, LabelledControlShape::PopUp, element ? element->label() : nullptr);
    if (!button_) {
        button_ = make<FormPopUp>(control, false);
        button_->setFont(Font::systemFontOfSize(12).get());
        addSubview(*button_);
    }
    button_->setFrame(control);
    // The menu is rebuilt from the element at every layout, so removed or renamed items do not
    // linger; without an element it stays empty.
    button_->removeAllItems();
    if (!element)
        return;
    // Objects other than strings are skipped, so a menu index can differ from the index in the
    // element's list: with "A", a number and "B", the title "B" is second in the menu but third in
    // the list.
    for (const Ref<Object>& item : element->items().elements())
        if (auto* title = as<String>(item.get()))
            button_->addItemWithTitle(*title);
}

void PopUpElementCarrier::setSelected(bool selected)
{
    ControlElementCarrier::setSelected(selected);
    label_.setEditable(selected);
}

void PopUpElementCarrier::powerup()
{
    announceChoices();
    ControlElementCarrier::powerup();
}

Ref<Array> PopUpElementCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    return itemTitleOutletsForMask(mask);
}

Ref<Object> PopUpElementCarrier::valueForConnection(UIConnection* connection)
{
    if (!button_)
        return nullptr;
    if (connectionOutletIs(connection, "selectedTitle"))
        return button_->titleOfSelectedItem();
    if (connectionOutletIs(connection, "titles")) {
        auto titles = MutableArray::array();
        for (const Ref<String>& title : button_->itemTitles())
            titles->addObject(title.get());
        return titles;
    }
    // An outlet name other than the two above yields null, as does a request made before the first
    // layout.
    return nullptr;
}

void PopUpElementCarrier::controlTextDidChange(Notification* notification)
{
    Ref<String> typed = label_.typedText(notification);
    // A null typed text leaves the element's label as it was.
    if (UIPopUpElement* element = popUpElement(); element && typed)
        element->setLabel(typed.get());
}

void PopUpElementCarrier::controlTextDidEndEditing(Notification* notification)
{
    label_.endEditing(*this, notification);
}
