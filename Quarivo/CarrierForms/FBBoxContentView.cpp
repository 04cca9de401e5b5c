/*
 * Registers a box's inner surface for the form's drag types and finds the form content behind it
 * by way of the carrier that holds it.
 */
#include "Quarivo/CarrierForms/FBFormContentView.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/CarrierForms/CarrierFormPboardTypes.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"

DEFINE_CLASS(FBBoxContentView, FBRubberbandView, c.adopts<DraggingDestination>(););

FBBoxContentView::FBBoxContentView(Rect frame) : FBRubberbandView(frame) { registerForDraggedTypes(*carrierFormDragTypes()); }

FBBoxContentView::~FBBoxContentView() = default;

FBFormContent* FBBoxContentView::formContent() const
{
    // Any step may answer nil, so a surface outside a carrier has no content.
    ComponentCarrier* box = componentCarrier(*this);
    FBFormContentView* contentView = box ? box->formContentView() : nullptr;
    return contentView ? contentView->formContent() : nullptr;
}

void FBBoxContentView::removeRubberPath() { setRubberPath(nullptr); }
