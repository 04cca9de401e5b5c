/*
 * Shows a column browser that fills the carrier, creating it at the first layout and only resizing
 * it afterwards.
 */
#include "Quarivo/CarrierForms/BrowserElementCarrier.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/FormViews/FormControls.h"

DEFINE_CLASS(BrowserElementCarrier, ActionElementCarrier, );

BrowserElementCarrier::BrowserElementCarrier() = default;

BrowserElementCarrier::~BrowserElementCarrier() = default;

void BrowserElementCarrier::updateForDesign()
{
    const Rect anchor = anchorRect();
    setControlRect(anchor);
    const Rect frame = makeRect(0, 0, anchor.size.width, anchor.size.height);
    if (!browser_) {
        browser_ = make<FormBrowser>(frame);
        addSubview(*browser_);
    }
    browser_->setFrame(frame);
}

// Both key views are the browser itself, so the key loop enters and leaves the carrier at one
// view; they are null before the first layout.
View* BrowserElementCarrier::firstKeyView() { return browser_.get(); }

View* BrowserElementCarrier::lastKeyView() { return browser_.get(); }
