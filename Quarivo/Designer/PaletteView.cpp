/*
 * Draws palette parts as images and starts a copy drag when one is pressed. The base class does
 * all the drawing and dragging, and asks the virtual pboardType() what to announce. The classes
 * generated at the end differ just in the type they answer.
 */
#include "Quarivo/Designer/PaletteView.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/CarrierForms/CarrierFormPboardTypes.h"

DEFINE_CLASS(PaletteView, GSImageView, c.adopts<DraggingSource>(););

PaletteView::~PaletteView() = default;

Ref<String> PaletteView::pboardType() const { return nullptr; }

void PaletteView::mouseDown(Event* event)
{
    Ref<String> type = pboardType();
    Ref<Image> image = dragImage();
    // The base class answers a null type, so a press on it ends here, as does a press on a view
    // without an image.
    if (!type || !image)
        return;
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
    // Declares the type with this view as its owner; the type alone tells the receiver what was
    // dragged.
    pasteboard->declareTypes(*Array::withObjects({type}), this);
    // The view is flipped, so y grows downwards and the image's bottom edge lies at its height: an
    // image 32 high placed at (0, 32) covers y 0 to 32, just as drawRect() shows it.
    View::dragImage(*image, makePoint(0, image->size().height), Size {}, event, *pasteboard, this, true);
}

void PaletteView::drawRect(const Rect&)
{
    if (Image* image = dragImage())
        image->compositeToPoint(makePoint(0, image->size().height), CompositingOperation::SourceOver);
}

// Copy is offered inside and outside the application alike, so the part stays in the palette.
unsigned PaletteView::draggingSourceOperationMaskForLocal(bool) { return DragOperationCopy; }

// The second argument is the bare name of a CarrierFormPboardType member. A new part needs a line
// here and a PALETTE_VIEW_CLASS line of the same class name in the header.
#define DEFINE_PALETTE_VIEW_CLASS(Name, type)                                                      \
    DEFINE_CLASS(Name, PaletteView, );                                                             \
    Name::~Name() = default;                                                                       \
    Ref<String> Name::pboardType() const { return String::withUTF8(CarrierFormPboardType::type); }

DEFINE_PALETTE_VIEW_CLASS(PaletteValueField, ValueElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteTableView, TableViewElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteOutlineView, OutlineViewElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteContainerView, ContainerElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteButton, ButtonElement)
DEFINE_PALETTE_VIEW_CLASS(PalettePopUp, PopUpElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteSwitchMatrix, SwitchElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteRadioMatrix, RadioElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteTextView, TextViewElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteImageView, ImageElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteWebView, WebViewElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteMapView, MapViewElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteInfoElement, InfoElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteTabView, TabViewElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteCombo, ComboElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteSlider, SliderElement)
DEFINE_PALETTE_VIEW_CLASS(PalatteUpload, UploadElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteBox, BoxElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteSpace, SpaceElement)
DEFINE_PALETTE_VIEW_CLASS(PaletteDisplayGroup, DisplayGroup)
DEFINE_PALETTE_VIEW_CLASS(PaletteOutletController, Controller)
DEFINE_PALETTE_VIEW_CLASS(PaletteSubForm, SubForm)

#undef DEFINE_PALETTE_VIEW_CLASS
