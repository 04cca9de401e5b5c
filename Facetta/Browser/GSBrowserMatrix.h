#pragma once

#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

#include <vector>

class Browser;
class Image;
class Pasteboard;

// The column matrix of a GSBrowser. A mouse-down with modifiers does what the plain matrix does
// not: Control or Shift with a double click sends the browser's control or shift double action
// (this matrix as sender) to the browser's target, when the target answers it; Control or Shift
// with a single press drags the browser's current selection out once the mouse moves, without
// changing it. Plain clicks are the matrix's own.
//
// What a drag carries is decided by declareTypesAndSetValuesForDraggedCells: this class writes
// its selected cell's text, subclasses something of their own. A Shift drag offers copy, any other
// link.
class GSBrowserMatrix : public Matrix, public DraggingSource {
    OBJECT_CLASS(GSBrowserMatrix)
public:
    GSBrowserMatrix();
    ~GSBrowserMatrix() override;

    bool controlPressed() const { return controlPressed_; }
    bool shiftPressed() const { return shiftPressed_; }
    bool alternatePressed() const { return alternatePressed_; }

    void mouseDown(Event* event) override;
    // The nearest column browser: the matrix itself or one of its superviews; nil when none.
    Browser* browser() const;

    // Fills the drag pasteboard for the cells; NO starts no drag. This class declares the string
    // type (the matrix as owner) and puts the selected cell's text when there is one, and answers
    // YES either way.
    virtual bool declareTypesAndSetValuesForDraggedCells(const std::vector<Ref<Cell>>& cells, Pasteboard& pasteboard);
    // The cell drawn into an image of its size over a blue background.
    Ref<Image> imageForCell(Cell& cell);
    unsigned draggingSourceOperationMaskForLocal(bool local) override;

private:
    void sendModifiedDoubleAction(bool control);
    void dragSelectionAfterMouseDown(Event& mouseDown);

    bool controlPressed_ = false;
    bool shiftPressed_ = false;
    bool alternatePressed_ = false;
};
