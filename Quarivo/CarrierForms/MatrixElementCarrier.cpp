/*
 * Builds a one-column matrix of buttons from a choice element's items and reads the buttons back
 * as a bit mask. updateForDesign makes the matrix once, refills it at each call and writes the
 * resulting size into the element's anchor. powerup then sets whether the buttons respond and has
 * choices announced before the base class takes over. The row index, stored as each cell's tag,
 * ties items, buttons and bits together, so the three must keep the same order.
 */
#include "Quarivo/CarrierForms/MatrixElementCarrier.h"

#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Elements/UIChoiceElements.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"
#include "Quarivo/FormViews/FormControls.h"

#include <algorithm>

DEFINE_CLASS(MatrixElementCarrier, ControlElementCarrier, c.adopts<UIValueConnectionTargetProtocol>(););

MatrixElementCarrier::MatrixElementCarrier() = default;

MatrixElementCarrier::~MatrixElementCarrier() = default;

UIChoiceElement* MatrixElementCarrier::choiceElement() const { return as<UIChoiceElement>(element()); }

Matrix* MatrixElementCarrier::matrix() const { return matrix_.get(); }

Control* MatrixElementCarrier::mainControl() const { return matrix_.get(); }

void MatrixElementCarrier::updateForDesign()
{
    const Rect anchor = anchorRect();
    setControlRect(anchor);
    if (!matrix_) {
        // Subclasses choose the button type and matrix mode through virtual methods. Both are read
        // only here, so a later change of either would not reach an existing matrix.
        auto prototype = make<ButtonCell>(*""_s);
        prototype->setButtonType(buttonType());
        matrix_ = make<FormMatrix>(makeRect(0, 0, anchor.size.width, anchor.size.height), matrixMode(), prototype.get(), 0, 1);
        addSubview(*matrix_);
    }
    // Drops all rows, so items removed or reordered since the last layout leave no old buttons
    // behind.
    matrix_->renewRowsColumns(0, 1);
    Size largest {};
    UIChoiceElement* element = choiceElement();
    const std::vector<Ref<Object>> items = element ? element->items().elements() : std::vector<Ref<Object>> {};
    for (size_t index = 0; index < items.size(); ++index) {
        const long row = static_cast<long>(index);
        matrix_->addRow();
        Cell* cell = matrix_->cellAtRowColumn(row, 0);
        // An item that is not a string still gets a row with an empty title; skipping it would
        // shift the tags of the items after it.
        auto* title = as<String>(items[index].get());
        cell->setTitle(title ? *title : *""_s);
        cell->setTag(static_cast<int>(index));
        const Size size = cell->cellSize();
        // Width and height are compared separately: cells of 60 by 18 and 90 by 16 give 90 by 18,
        // which then applies to every row.
        largest = makeSize(std::max(largest.width, size.width), std::max(largest.height, size.height));
    }
    matrix_->setCellSize(largest);
    matrix_->sizeToCells();
    if (element) {
        // The origin stays and only the size changes. The carrier's rectangle was set from the old
        // anchor above, so it is set again from the new one.
        element->setAnchorRect(makeRect(anchor.origin.x, anchor.origin.y, matrix_->frame().size.width, matrix_->frame().size.height));
        setControlRect(anchorRect());
    }
}

void MatrixElementCarrier::powerup()
{
    // Decided at each powerup from the element, so a read-only element shows its choices without
    // letting them change.
    if (UIChoiceElement* element = choiceElement(); element && matrix_)
        matrix_->setEnabled(element->editable());
    announceChoices();
    ControlElementCarrier::powerup();
}

Ref<Array> MatrixElementCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    return singleValueOutletsForMask(mask, "value");
}

Ref<Object> MatrixElementCarrier::valueForConnection(UIConnection* connection)
{
    // Null, not zero, for an unknown outlet or a missing matrix; zero means that no button is on.
    if (!matrix_ || !connectionOutletIs(connection, "value"))
        return nullptr;
    uint32_t bits = 0;
    for (long row = 0; row < matrix_->numberOfRows(); ++row)
        if (Cell* cell = matrix_->cellWithTag(static_cast<int>(row)); cell && cell->state() > 0)
            bits |= 1u << (row % 32);
    return Number::numberWithUnsignedInt(bits);
}
