#pragma once

#include "Facetta/Controls/GSControlAdditions.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/ComboBoxCell.h"

class Value;

// The pop-up button of markup: a forced minimum size, the label before it greyed while it is
// disabled, and a click with Option, Control or Shift that opens no menu but tells the target
// (mouseDownWithCommandAndControl, when the target answers it: a pop-up association clears the
// choice).
class GSPopUpButton : public PopUpButton, public GSSizedView, public GSForcedMinimumSize, public GSPreceedingLabelHolder {
    OBJECT_CLASS(GSPopUpButton)
public:
    using PopUpButton::PopUpButton;
    ~GSPopUpButton() override;

    Size minimumSizeForContent() override { return forcedMinimumSize(*this); }
    void sizeToFitContent() override { sizeToFitByKind(*this); }
    void setEnabled(bool enabled) override;
    void mouseDown(Event* event) override;
};

// The combo box of markup: a forced minimum size, the grey label of a disabled box, entry modes,
// and a click with Option, Control or Shift that goes to the delegate
// (mouseDownWithCommandAndControl) instead of the box.
class GSComboBox : public ComboBox, public GSSizedView, public GSForcedMinimumSize, public GSPreceedingLabelHolder {
    OBJECT_CLASS(GSComboBox)
public:
    using ComboBox::ComboBox;
    ~GSComboBox() override;

    Size minimumSizeForContent() override { return forcedMinimumSize(*this); }
    void sizeToFitContent() override { sizeToFitByKind(*this); }
    void setEnabled(bool enabled) override;
    void mouseDown(Event* event) override;
    // Modes 1 and 2 let the person type, with completion; any other makes the text not
    // selectable. The delegate learns the mode when it answers setMode:.
    void setMode(int mode);
};

// What the view that shows markup combo cells (a table) is told of a click with Option, Control or
// Shift in one: the origin of the cell's frame.
class GSComboBoxCellControlView {
public:
    virtual ~GSComboBoxCellControlView() = default;
    virtual void mouseDownWithCommandAndControlAtPoint(Value* point) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("mouseDownWithCommandAndControlAtPoint:", &GSComboBoxCellControlView::mouseDownWithCommandAndControlAtPoint);
    }
};

// The combo cell of table columns: entry modes as the combo box has them, and a click with
// Option, Control or Shift announced to the table.
class GSComboBoxCell : public ComboBoxCell {
    OBJECT_CLASS(GSComboBoxCell)
public:
    using ComboBoxCell::ComboBoxCell;
    ~GSComboBoxCell() override;

    void setMode(int mode);
    // Called by the view that shows the cell before it tracks a click in the cell's frame: a
    // modifier click goes to the view when it adopts GSComboBoxCellControlView, else a warning is
    // logged. The click is tracked as usual afterwards.
    void noteMouseDown(Event* event, Rect cellFrame, View* controlView);

protected:
    Ref<Cell> emptyCopy() const override;
};

// The matrix of markup radio groups: clicks change the choice only while it is editable; it shows
// its value either way.
class GSMatrix : public Matrix {
    OBJECT_CLASS(GSMatrix)
public:
    using Matrix::Matrix;
    ~GSMatrix() override;

    bool isEditable() const noexcept { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    void mouseDown(Event* event) override;

private:
    bool editable_ = true;
};
