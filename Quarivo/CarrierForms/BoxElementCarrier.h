#pragma once

#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"

class FBBoxContentView;
class UIBoxElement;

// The carrier of a box element: the surface that holds the carriers of the box's elements (their
// anchors are in its coordinates), inside a titled frame for a titled box, else 2 points inside
// the carrier with an outline of the arrangement's colour (red for rows and horizontal splits,
// blue for columns and vertical splits, brown for grids). A box whose anchor is empty while it
// holds elements takes the rectangle grouping gives around them, and they keep their place.
//
// Ownership: the box view and the surface inside it, made at the first layout (again when the
// box changes between titled and untitled, the inner carriers moving along).
class BoxElementCarrier : public ElementCarrier, public BoxCarrierProtocol {
    OBJECT_CLASS(BoxElementCarrier)
public:
    BoxElementCarrier();
    ~BoxElementCarrier() override;

    UIBoxElement* boxElement() const;
    // The titled frame, or the surface itself for the other types.
    View* box() const { return boxView_.get(); }
    FBRubberbandView* contentView() const override;

    void updateForDesign() override;
    View* firstKeyView() override { return box(); }
    View* lastKeyView() override { return box(); }
    // Deselecting the box leaves nothing selected inside it.
    void setSelected(bool selected) override;
    void drawRect(const Rect& dirtyRect) override;

private:
    void placeAroundElements(UIBoxElement& element);
    void makeBoxView(bool titled, const Rect& bounds);

    Ref<View> boxView_;
    Ref<FBBoxContentView> contentView_;
};
