/*
 * Gives the entity list its icon and its drag contents: cells and drags share one image, and the
 * dragged name is read from the data source's sorted array when the pasteboard asks for it.
 */
#include "Quarivo/ModelEditor/EntityTableView.h"

#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/CarrierForms/CarrierFormPboardTypes.h"
#include "Quarivo/FormViews/Quarivo.h"

DEFINE_CLASS(EntityCell, FBImageTextCell);

DEFINE_CLASS(EntityTableView, GSTableView);

EntityCell::EntityCell() { FBImageTextCell::setImage(entityImage()); }

EntityCell::~EntityCell() = default;

Image* EntityCell::entityImage()
{
    // The lookup runs on the first call and its result is kept, even a null one, for which
    // dragImage() falls back to the inherited image.
    static const Ref<Image> image = Quarivo::tiffImageNamed("EntityImage");
    return image.get();
}

EntityTableView::~EntityTableView() = default;

Ref<Array> EntityTableView::pboardTypes() const { return Array::withObjects({String::withUTF8(CarrierFormPboardType::DraggedEntity)}); }

Ref<Image> EntityTableView::dragImage() const
{
    Image* image = EntityCell::entityImage();
    return image ? Ref<Image>(image) : GSTableView::dragImage();
}

void EntityTableView::pasteboardProvideDataForType(Pasteboard* pasteboard, String* type)
{
    if (!pasteboard || !type || !type->isEqualToASCII(CarrierFormPboardType::DraggedEntity))
        return;
    auto* source = dynamic_cast<EntityListSource*>(dataSource());
    Array* entities = source ? source->sortedEntities() : nullptr;
    // The request names no row, so the current selection decides: row 2 gives the third sorted
    // entity. No selection, or a row beyond the array, writes nothing.
    long row = selectedRow();
    if (!entities || row < 0 || size_t(row) >= entities->count())
        return;
    auto* entity = as<OVEntity>(entities->objectAtIndex(size_t(row)));
    if (entity && entity->name())
        pasteboard->setString(*entity->name(), *type);
}
