#pragma once

// The controls through which the carriers of a carrier form show their elements. The same control
// serves the design surface and the running form: while the form is being designed (its window
// answers designMode YES) a click selects the element (it goes to the view's component carrier, or
// for text fields to the view that holds them) and the control never takes the keyboard focus; in
// a running form it acts as its platform class, with the additions each class names.

#include "Appterra/Desktop/Outlines/FBOutlineView.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/Slider.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Lists/ComboBoxCell.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Text/TextView.h"
#include "Quarivo/FormViews/FormDesignMode.h"

class OVDisplayGroup;

// What every control of the family adds to its platform class: in design mode a click goes to the
// component carrier and the control refuses the focus.
template <class Base>
class FormDesignSelectable : public Base {
public:
    using Base::Base;

    void mouseDown(Event* event) override
    {
        if (isInDesignMode(*this))
            passClickToComponentCarrier(*this, event);
        else
            Base::mouseDown(event);
    }
    bool becomeFirstResponder() override { return !isInDesignMode(*this) && Base::becomeFirstResponder(); }
};

class FormBrowser : public FormDesignSelectable<Browser> {
    OBJECT_CLASS(FormBrowser)
public:
    using FormDesignSelectable::FormDesignSelectable;
    ~FormBrowser() override;
};

// A click on the button ends the editing of other fields before its action runs.
class FormButton : public FormDesignSelectable<Button> {
    OBJECT_CLASS(FormButton)
public:
    using FormDesignSelectable::FormDesignSelectable;
    ~FormButton() override;

    bool acceptsFirstResponder() override;
};

// A click on the slider ends the editing of other fields before it moves.
class FormSlider : public FormDesignSelectable<Slider> {
    OBJECT_CLASS(FormSlider)
public:
    using FormDesignSelectable::FormDesignSelectable;
    ~FormSlider() override;

    bool acceptsFirstResponder() override;
};

// A combo box that takes no typed text. A click with Option clears the choice through the
// delegate (mouseDownWithCommandAndControl, when it answers it) and does nothing else. Disabled by
// setDisabled, it stays disabled whatever setEnabled asks.
class FormCombo : public FormDesignSelectable<ComboBox> {
    OBJECT_CLASS(FormCombo)
public:
    using FormDesignSelectable::FormDesignSelectable;
    ~FormCombo() override;

    void mouseDown(Event* event) override;
    void setDisabled(bool disabled);
    bool isDisabled() const { return disabled_; }
    void setEnabled(bool enabled) override;

protected:
    bool textShouldBeginEditing() override { return false; }

private:
    bool disabled_ = false;
};

// The combo cell of table columns.
class FormComboCell : public ComboBoxCell {
    OBJECT_CLASS(FormComboCell)
public:
    using ComboBoxCell::ComboBoxCell;
    ~FormComboCell() override;

    // Called by the view that shows the cell when a click lands in the cell's frame, before the
    // view handles the click as usual: with Option held, the view first gets
    // mouseDownWithCommandAndControlAtPoint: with the frame's origin when it answers it (a form
    // table then clears the cell).
    void trackMouse(Event* event, Rect cellFrame, View* controlView);

protected:
    Ref<Cell> emptyCopy() const override;
};

// The matrix of radio and switch elements.
class FormMatrix : public FormDesignSelectable<Matrix> {
    OBJECT_CLASS(FormMatrix)
public:
    using FormDesignSelectable::FormDesignSelectable;
    ~FormMatrix() override;
};

class FormOutlineView : public FormDesignSelectable<FBOutlineView> {
    OBJECT_CLASS(FormOutlineView)
public:
    using FormDesignSelectable::FormDesignSelectable;
    ~FormOutlineView() override;

    bool acceptsFirstMouse(Event*) override { return true; }
    // The display group of the "source" aspect when the delegate is an association, else nil.
    OVDisplayGroup* displayGroup() const;
    // Only kept for the carrier that set it.
    bool droppingEnabled() const { return droppingEnabled_; }
    void setDroppingEnabled(bool enabled) { droppingEnabled_ = enabled; }

private:
    bool droppingEnabled_ = false;
};

// A click with Option clears the choice through the target (mouseDownWithCommandAndControl, when it
// answers it) and opens no menu.
class FormPopUp : public FormDesignSelectable<PopUpButton> {
    OBJECT_CLASS(FormPopUp)
public:
    using FormDesignSelectable::FormDesignSelectable;
    ~FormPopUp() override;

    void mouseDown(Event* event) override;
};

// While the form is designed, a click on the tab strip still switches the page; a click on the
// page selects the element.
class FormTabView : public TabView {
    OBJECT_CLASS(FormTabView)
public:
    using TabView::TabView;
    ~FormTabView() override;

    void mouseDown(Event* event) override;
};

// The field of value and upload elements; its clicks in design mode go to the view that holds it.
class FormTextField : public FormDesignSelectable<TextField> {
    OBJECT_CLASS(FormTextField)
public:
    using FormDesignSelectable::FormDesignSelectable;
    ~FormTextField() override;

    void mouseDown(Event* event) override;
};

// The field of info elements: in design mode a double click edits its text in place, any other
// click goes to the view that holds it.
class InfoTextField : public TextField {
    OBJECT_CLASS(InfoTextField)
public:
    using TextField::TextField;
    ~InfoTextField() override;

    void mouseDown(Event* event) override;
};

// In design mode the text view is drawn as a white area.
class FormTextView : public FormDesignSelectable<TextView> {
    OBJECT_CLASS(FormTextView)
public:
    using FormDesignSelectable::FormDesignSelectable;
    ~FormTextView() override;

    bool acceptsFirstMouse(Event*) override { return true; }
    void drawRect(const Rect& dirtyRect) override;
};

// A white area.
class FormView : public FormDesignSelectable<View> {
    OBJECT_CLASS(FormView)
public:
    using FormDesignSelectable::FormDesignSelectable;
    ~FormView() override;

    bool acceptsFirstMouse(Event*) override { return true; }
    void drawRect(const Rect& dirtyRect) override;
};
