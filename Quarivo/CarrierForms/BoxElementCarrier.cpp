/*
 * Lays out a box and the surface its inner carriers live in. updateForDesign first gives an
 * unplaced box a rectangle around its elements, then takes over the anchor, builds the box view if
 * it is missing or of the wrong kind, and sizes it. The box view and the surface are two objects
 * for a titled box and one and the same for the other types, so code that adds or moves inner
 * carriers goes through contentView_. drawRect adds the coloured outline.
 */
#include "Quarivo/CarrierForms/BoxElementCarrier.h"

#include "Desivo/Elements/UIBoxElement.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Quarivo/CarrierForms/CarrierFormDrawing.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"

DEFINE_CLASS(BoxElementCarrier, ElementCarrier, );

namespace {

Ref<Color> boxOutlineColor(int32_t boxType)
{
    switch (boxType) {
    case UIBoxElement::row:
    case UIBoxElement::horizontalSplit: return Color::redColor();
    case UIBoxElement::column:
    case UIBoxElement::verticalSplit: return Color::blueColor();
    case UIBoxElement::grid: return Color::brownColor();
    default: return nullptr;
    }
}

// The surface of an untitled box: 2 points inside its bounds.
Rect boxSurfaceFrame(const Rect& bounds)
{
    // Bounds of 100 by 60 give a surface at (2, 2) of 96 by 56.
    return makeRect(2, 2, bounds.size.width - 4, bounds.size.height - 4);
}

} // namespace

BoxElementCarrier::BoxElementCarrier() = default;

BoxElementCarrier::~BoxElementCarrier() = default;

UIBoxElement* BoxElementCarrier::boxElement() const { return as<UIBoxElement>(element()); }

FBRubberbandView* BoxElementCarrier::contentView() const { return contentView_.get(); }

void BoxElementCarrier::updateForDesign()
{
    UIBoxElement* element = boxElement();
    // Comes before the anchor is read, because it may give the element a new one.
    if (element)
        placeAroundElements(*element);
    const Rect anchor = anchorRect();
    setControlRect(anchor);
    // A carrier without an element is shown as a titled box with an empty title.
    const bool titled = !element || element->boxType() == UIBoxElement::titledBox;
    const Rect bounds = makeRect(0, 0, anchor.size.width, anchor.size.height);
    // The kind of the existing view is read from its class: a Box means titled, a bare surface
    // untitled.
    if (!boxView_ || titled != static_cast<bool>(as<Box>(boxView_.get())))
        makeBoxView(titled, bounds);
    if (auto* titledBox = as<Box>(boxView_.get())) {
        titledBox->setFrame(bounds);
        Ref<String> title = element ? element->title() : nullptr;
        titledBox->setTitle(title ? *title : *""_s);
    } else {
        contentView_->setFrame(boxSurfaceFrame(bounds));
    }
}

// A box without place of its own (forms written by code) would lay its elements out nowhere: it
// takes the rectangle grouping gives around them, and they move into its surface where they were.
void BoxElementCarrier::placeAroundElements(UIBoxElement& element)
{
    // One side of 0 is enough to count as unplaced; once a real rectangle is stored, later layouts
    // return here, so the elements are shifted only once.
    const Rect anchor = element.anchorRect();
    if ((anchor.size.width > 0 && anchor.size.height > 0) || element.elements().empty())
        return;
    Rect united {};
    for (const Ref<UIElement>& inner : element.elements())
        united = unionRect(united, inner->anchorRect());
    const Rect placed = boxRectAroundElements(united, element.boxType());
    element.setAnchorRect(placed);
    setControlRect(placed);
    // The view has to exist before the shift is computed, since the surface's offset inside the
    // carrier is measured from it.
    makeBoxView(element.boxType() == UIBoxElement::titledBox, makeRect(0, 0, placed.size.width, placed.size.height));
    const Point inside = contentView_->convertPointToView(contentView_->bounds().origin, this);
    // Inner anchors go from the box's outer coordinates to those of the surface. With the box
    // placed at (50, 40) and the surface at (2, 2) inside it, the shift is (52, 42), and an
    // element at (60, 50) moves to (8, 8).
    const Point shift = makePoint(placed.origin.x + inside.x, placed.origin.y + inside.y);
    FBFormContentView* formView = formContentView();
    FBFormContent* content = formView ? formView->formContent() : nullptr;
    for (const Ref<UIElement>& inner : element.elements()) {
        const Rect rect = inner->anchorRect();
        inner->setAnchorRect(makeRect(rect.origin.x - shift.x, rect.origin.y - shift.y, rect.size.width, rect.size.height));
        // Without a form surface or a carrier the element's anchor is still moved; only the layout
        // of its carrier is skipped.
        if (auto* carrier = as<ElementCarrier>(content ? content->componentCarrierForComponent(inner.get()) : nullptr))
            carrier->updateForDesign();
    }
}

void BoxElementCarrier::makeBoxView(bool titled, const Rect& bounds)
{
    // Keeps the old surface alive after its box view is removed, until its subviews have been
    // moved.
    Ref<FBBoxContentView> previous = contentView_;
    if (boxView_)
        boxView_->removeFromSuperview();
    if (titled) {
        auto titledBox = make<Box>(bounds);
        contentView_ = make<FBBoxContentView>(titledBox->contentView() ? titledBox->contentView()->frame() : titledBox->contentRect());
        titledBox->setContentView(contentView_.get());
        boxView_ = titledBox;
    } else {
        contentView_ = make<FBBoxContentView>(boxSurfaceFrame(bounds));
        boxView_ = contentView_;
    }
    addSubview(*boxView_);
    // Loops over a copy, because adding a view to the new surface takes it out of the old one's
    // list.
    if (previous)
        for (const Ref<View>& inner : std::vector<Ref<View>>(previous->subviews()))
            contentView_->addSubview(*inner);
}

void BoxElementCarrier::setSelected(bool selected)
{
    // Runs for either value, so selecting the box clears the selection inside it too. There is no
    // surface before the first layout.
    if (contentView_)
        contentView_->deselectAllObjects();
    ElementCarrier::setSelected(selected);
}

void BoxElementCarrier::drawRect(const Rect& dirtyRect)
{
    ElementCarrier::drawRect(dirtyRect);
    UIBoxElement* element = boxElement();
    Ref<Color> outline = element ? boxOutlineColor(element->boxType()) : nullptr;
    if (!outline)
        return;
    outline->set();
    frameRectInside(makeRect(0, 0, frame().size.width, frame().size.height));
}
