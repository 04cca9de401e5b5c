#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/CarrierForms/FBFormController.h"

// The window controller of a sub-form opened from the form that embeds it. It has no data access of
// its own: in data mode it works on the objects of its parent's editing context, so that the
// parent's save saves its edits; its own save saves the parent. In design mode a change of the
// sub-form marks both windows edited. Closing its window only hides it.
//
// Made and owned by the sub-form's carrier (SubFormCarrier); the parent's surface is a back link.
class FBSubFormController : public FBFormController {
    OBJECT_CLASS(FBSubFormController)
public:
    FBSubFormController();
    ~FBSubFormController() override;

    // A form controller of the session of the parent's form controller, for the parent surface.
    void initWithParentFormContentView(FBFormContentView& parentView);
    FBFormContentView* parentFormContentView() const override;
    bool isSubFormController() const override { return true; }
    FBFormController* parentController() const;

    DataAccessController* dataAccessController() const override;
    OVModel* fbmodel() const override;
    // Powers the sub-form up over the parent's editing context, once, and fetches.
    void powerup() override;
    // Data mode only: the content powers down; nothing of its own to let go.
    void powerdown() override;
    // Shuts the content down and lets the carrier release this controller.
    void shutdown() override;
    // The parent's save; the window then shows the parent's edited mark.
    bool save() override;
    void formDidChange(Notification* notification) override;
    void windowWillClose(Notification* notification) override {}

private:
    WeakRef<FBFormContentView> parentFormContentView_;
};
