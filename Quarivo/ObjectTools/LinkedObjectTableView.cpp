#include "Quarivo/ObjectTools/LinkedObjectTableView.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/Image.h"
#include "Quarivo/FormViews/Quarivo.h"

DEFINE_CLASS(LinkedObjectCell, FBImageTextCell, );
DEFINE_CLASS(LinkedObjectTableView, GSTableView, c.adopts<FBTableViewDragHandlerProtocol>(););

LinkedObjectCell::~LinkedObjectCell() = default;

Ref<Image> LinkedObjectCell::dirtyImage()
{
    static const Ref<Image> image = Quarivo::tiffImageNamed("DocumentImageDirty");
    return image;
}

// A null image goes to the base class only when the resource is missing too.
void LinkedObjectCell::setImage(Image* image) { FBImageTextCell::setImage(image ? image : dirtyImage().get()); }

LinkedObjectTableView::~LinkedObjectTableView() = default;
