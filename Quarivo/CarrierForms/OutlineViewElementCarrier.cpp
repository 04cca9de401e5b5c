/*
 * Puts a scrolling outline view on the carrier and switches its dragging, dropping and multiple
 * selection with the mode. The first updateForDesign builds both views, and later runs only refit
 * them; powerup copies the element's settings into the outline view and powerdown turns them off
 * again. Before the first layout there is no outline view, so the key view getters return null and
 * the other methods leave it out.
 */
#include "Quarivo/CarrierForms/OutlineViewElementCarrier.h"

#include "Desivo/Elements/UIOutlineViewElement.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Quarivo/CarrierForms/TableViewElementCarrier.h"
#include "Quarivo/FormViews/FormControls.h"

DEFINE_CLASS(OutlineViewElementCarrier, ActionElementCarrier,
    c.adopts<OutlineViewDelegate>();
    c.adopts<UIOutlineViewConnectionOwnerProtocol>();
    c.adopts<UIActionConnectionOwnerProtocol>(););

OutlineViewElementCarrier::OutlineViewElementCarrier() = default;

OutlineViewElementCarrier::~OutlineViewElementCarrier() = default;

OutlineView* OutlineViewElementCarrier::outlineView() const { return outlineView_.get(); }

UIOutlineViewElement* OutlineViewElementCarrier::outlineViewElement() const { return as<UIOutlineViewElement>(element()); }

OVEntity* OutlineViewElementCarrier::entity() const { return entityOfConnectionWithAspect("displayGroup"); }

void OutlineViewElementCarrier::updateForDesign()
{
    const Rect anchor = anchorRect();
    setControlRect(anchor);
    // The scroll view lies inside the carrier, so its frame starts at zero: an anchor of 200 by
    // 100 at (30, 40) gives 200 by 100 at (0, 0).
    const Rect frame = makeRect(0, 0, anchor.size.width, anchor.size.height);
    if (!scrollView_) {
        scrollView_ = makeListScrollView(frame);
        // The scroll view has to exist first, because the outline view starts at the size it
        // leaves for its content.
        const Size content = scrollView_->contentSize();
        outlineView_ = make<FormOutlineView>(makeRect(0, 0, content.width, content.height));
        outlineView_->awakeFromNib();
        outlineView_->setDelegate(this);
        outlineView_->setAllowsEmptySelection(true);
        scrollView_->setDocumentView(outlineView_.get());
        addSubview(*scrollView_);
    }
    // The new frame goes in before the column is fitted, since the fit depends on the width
    // available.
    scrollView_->setFrame(frame);
    outlineView_->sizeLastColumnToFit();
}

View* OutlineViewElementCarrier::firstKeyView() { return outlineView_.get(); }

View* OutlineViewElementCarrier::lastKeyView() { return outlineView_.get(); }

void OutlineViewElementCarrier::powerup()
{
    ActionElementCarrier::powerup();
    UIOutlineViewElement* element = outlineViewElement();
    if (!element || !outlineView_)
        return;
    outlineView_->setDraggingEnabled(element->draggingEnabled());
    outlineView_->setDroppingEnabled(true);
    outlineView_->setAllowsMultipleSelection(element->allowsMultipleSelection());
}

void OutlineViewElementCarrier::powerdown()
{
    if (outlineView_) {
        outlineView_->setDraggingEnabled(false);
        outlineView_->setDroppingEnabled(false);
        outlineView_->setAllowsMultipleSelection(false);
    }
    // The base class goes last here and first in powerup, so the two methods mirror each other.
    ActionElementCarrier::powerdown();
}

void OutlineViewElementCarrier::setAction(const Selector& action)
{
    if (outlineView_)
        outlineView_->setDoubleAction(action);
}

void OutlineViewElementCarrier::setTarget(Object* target)
{
    if (outlineView_)
        outlineView_->setTarget(target);
}
