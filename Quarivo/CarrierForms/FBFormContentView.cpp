/*
 * Gives a view its form content and passes editing context, power state and change notices through
 * to it. The content is made with the view and lives until releaseFormContent or the destructor;
 * after that the forwarding methods answer null or false, or do nothing. Lookups of a control's
 * carrier begin in the view's own content and climb outward through the carrier that holds the
 * view.
 */
#include "Quarivo/CarrierForms/FBFormContentView.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/CarrierForms/CarrierFormPboardTypes.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"

DEFINE_CLASS(FBFormContentView, FBRubberbandView, c.adopts<DraggingDestination>(););

FBFormContentView::FBFormContentView(Rect frame) : FBRubberbandView(frame)
{
    formContent_ = make<FBFormContent>(*this);
    registerForDraggedTypes(*carrierFormDragTypes());
}

FBFormContentView::FBFormContentView(Rect frame, ComponentCarrier* holdingCarrier) : FBFormContentView(frame)
{
    holdingCarrier_ = holdingCarrier;
}

FBFormContentView::~FBFormContentView() { releaseFormContent(); }

ComponentCarrier* FBFormContentView::holdingCarrier() const { return holdingCarrier_.get(); }

ComponentCarrier* FBFormContentView::componentCarrier() const { return ::componentCarrier(*this); }

void FBFormContentView::releaseFormContent()
{
    // Delayed calls aimed at the content are cancelled while it still exists, since none may
    // arrive after it is gone. The destructor comes here too, and a second call finds null and
    // does nothing.
    if (formContent_)
        cancelPreviousPerformRequestsWithTarget(*formContent_);
    formContent_ = nullptr;
}

OVEditingContext* FBFormContentView::editingContext() const { return formContent_ ? formContent_->editingContext() : nullptr; }

bool FBFormContentView::isPoweredUp() const { return formContent_ && formContent_->isPoweredUp(); }

void FBFormContentView::powerupWithEditingContext(OVEditingContext* editingContext)
{
    // The local reference keeps the content alive through the call, even if powering up leads to
    // releaseFormContent.
    if (Ref<FBFormContent> content = formContent_)
        content->powerupWithEditingContext(editingContext);
}

void FBFormContentView::postFormDidChangeNotification()
{
    if (formContent_)
        formContent_->postFormDidChangeNotification();
}

ControlCarrier* FBFormContentView::controlCarrierForControl(UIControl* control) const
{
    if (ControlCarrier* carrier = formContent_ ? formContent_->controlCarrierForControl(control) : nullptr)
        return carrier;
    // Each step outward repeats this same lookup, so a control outside a nested form is found
    // however deep the nesting; it ends with null at a view that no carrier holds.
    ComponentCarrier* holder = componentCarrier();
    FBFormContentView* around = holder ? holder->formContentView() : nullptr;
    return around ? around->controlCarrierForControl(control) : nullptr;
}

ControlCarrier* FBFormContentView::findControlCarrierForControl(UIControl* control) const
{
    if (ControlCarrier* carrier = formContent_ ? formContent_->findControlCarrierForControl(control) : nullptr)
        return carrier;
    ComponentCarrier* holder = componentCarrier();
    FBFormContentView* around = holder ? holder->formContentView() : nullptr;
    return around ? around->controlCarrierForControl(control) : nullptr;
}
