#pragma once

#include "Appterra/Desktop/Containers/FBImageTextCell.h"
#include "Facetta/Tables/GSTableView.h"

class Array;

// The cell of the model editor's entity list: the entity's name beside the image "EntityImage".
class EntityCell : public FBImageTextCell {
    OBJECT_CLASS(EntityCell)
public:
    EntityCell();
    ~EntityCell() override;
    // "EntityImage" of the Quarivo resources, read once; the cell's icon.
    static Image* entityImage();
};

// What the entity list shows: the object model's entities sorted by name (nil while not built).
class EntityListSource {
public:
    virtual ~EntityListSource() = default;
    virtual Array* sortedEntities() const = 0;
};

// The model editor's entity list, a drag source: a drag of the selected entity declares the single
// type "FBDraggedEntityPboardType" with the image "EntityImage" and writes the entity's name only
// when a drop target asks for that type. Its data source adopts EntityListSource.
class EntityTableView : public GSTableView {
    OBJECT_CLASS(EntityTableView)
public:
    using GSTableView::GSTableView;
    ~EntityTableView() override;

    Ref<Array> pboardTypes() const override;
    Ref<Image> dragImage() const override;
    void pasteboardProvideDataForType(Pasteboard* pasteboard, String* type) override;
    // Every press may start a drag of the row it selects.
    void mouseDown(Event* event) override { mouseDownForEveryClick(event); }
};
