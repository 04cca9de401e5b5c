#pragma once

#include "Facetta/Controls/GSValueViews.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

class String;

// A part of the designer's palette: it shows an image and, when dragged, puts exactly one
// pasteboard type on the drag pasteboard and no data; the design surface makes what the type names
// (FBFormContentView). The base carries no type and drags nothing. Views of the palette's form
// description (instanceOf). Main thread only.
class PaletteView : public GSImageView, public DraggingSource {
    OBJECT_CLASS(PaletteView)
public:
    using GSImageView::GSImageView;
    ~PaletteView() override;

    // The type this view drags; nil for the base.
    virtual Ref<String> pboardType() const;
    // The image dragged: the one shown.
    Image* dragImage() const { return image(); }
    using View::dragImage;
    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(Event*) override { return true; }
    // The image upright at the view's top left, where a drag picks it up.
    void drawRect(const Rect& dirtyRect) override;
    // Drags the shown image from the view's top left corner, sliding back when nobody takes it.
    void mouseDown(Event* event) override;
    unsigned draggingSourceOperationMaskForLocal(bool local) override;
};

#define PALETTE_VIEW_CLASS(Name)                                                                   \
    class Name : public PaletteView {                                                              \
        OBJECT_CLASS(Name)                                                                         \
    public:                                                                                        \
        using PaletteView::PaletteView;                                                            \
        ~Name() override;                                                                          \
        Ref<String> pboardType() const override;                                                   \
    };

PALETTE_VIEW_CLASS(PaletteValueField)
PALETTE_VIEW_CLASS(PaletteTableView)
PALETTE_VIEW_CLASS(PaletteOutlineView)
PALETTE_VIEW_CLASS(PaletteContainerView)
PALETTE_VIEW_CLASS(PaletteButton)
PALETTE_VIEW_CLASS(PalettePopUp)
PALETTE_VIEW_CLASS(PaletteSwitchMatrix)
PALETTE_VIEW_CLASS(PaletteRadioMatrix)
PALETTE_VIEW_CLASS(PaletteTextView)
PALETTE_VIEW_CLASS(PaletteImageView)
PALETTE_VIEW_CLASS(PaletteWebView)
PALETTE_VIEW_CLASS(PaletteMapView)
PALETTE_VIEW_CLASS(PaletteInfoElement)
PALETTE_VIEW_CLASS(PaletteTabView)
PALETTE_VIEW_CLASS(PaletteCombo)
PALETTE_VIEW_CLASS(PaletteSlider)
// Spelt so: stored palette descriptions name the class.
PALETTE_VIEW_CLASS(PalatteUpload)
PALETTE_VIEW_CLASS(PaletteBox)
PALETTE_VIEW_CLASS(PaletteSpace)
PALETTE_VIEW_CLASS(PaletteDisplayGroup)
PALETTE_VIEW_CLASS(PaletteOutletController)
PALETTE_VIEW_CLASS(PaletteSubForm)

#undef PALETTE_VIEW_CLASS
