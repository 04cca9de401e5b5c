#pragma once

#include "Quarivo/CarrierForms/ActionElementCarrier.h"

class FormBrowser;

// The carrier of a browser element: a column browser at the anchor. It owns no connections and
// offers no outlets.
//
// Ownership: the browser, made at the first layout.
class BrowserElementCarrier : public ActionElementCarrier {
    OBJECT_CLASS(BrowserElementCarrier)
public:
    BrowserElementCarrier();
    ~BrowserElementCarrier() override;

    void updateForDesign() override;
    View* firstKeyView() override;
    View* lastKeyView() override;

private:
    Ref<FormBrowser> browser_;
};
