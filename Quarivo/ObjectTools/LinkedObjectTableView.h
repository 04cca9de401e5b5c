#pragma once

#include "Appterra/Desktop/Containers/FBImageTextCell.h"
#include "Facetta/Tables/GSTableView.h"

// The cell of the links table's first column: the linked object's icon beside its text, the image
// "DocumentImageDirty" when the row gives none.
class LinkedObjectCell : public FBImageTextCell {
    OBJECT_CLASS(LinkedObjectCell)
public:
    using FBImageTextCell::FBImageTextCell;
    ~LinkedObjectCell() override;

    // The resource image "DocumentImageDirty", read once and kept; nil when it is missing.
    static Ref<Image> dirtyImage();
    void setImage(Image* image) override;

protected:
    Ref<Cell> emptyCopy() const override { return make<LinkedObjectCell>(); }
};

// The relations editor's table of an object's link rows (a markup table, so the form can name it). The rows carry nothing to other views:
// as its own drag handler it refuses every drag of them.
class LinkedObjectTableView : public GSTableView, public FBTableViewDragHandlerProtocol {
    OBJECT_CLASS(LinkedObjectTableView)
public:
    using GSTableView::GSTableView;
    ~LinkedObjectTableView() override;

    // Makes the table its own drag handler.
    void refuseDrags() { setDragHandler(this); }
    bool beginDragOperationInTableView(TableView*) override { return false; }
};
