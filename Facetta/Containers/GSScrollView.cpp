/*
 * Passes resizing and drags on to the document view, which is looked up on every call, so a
 * changed document needs no bookkeeping here.
 */
#include "Facetta/Containers/GSScrollView.h"

#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Facetta/Markup/GSMarkupMessaging.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(GSScrollView, ScrollView, c.adopts<DraggingDestination>(););

GSScrollView::GSScrollView()
    : GSScrollView(Rect {})
{
}

GSScrollView::GSScrollView(Rect frame)
    : ScrollView(frame)
{
}

GSScrollView::~GSScrollView() = default;

void GSScrollView::callSizeToFitOnTableViews()
{
    // Sent by selector, so the document needs no common type with a sizeToFit method.
    sendIfAnswered(documentView(), Selector::existing("sizeToFit"));
}

void GSScrollView::setFrame(Rect frame)
{
    ScrollView::setFrame(frame);
    // Runs after the base class has taken the new frame, so the container lays out against the new
    // size.
    if (auto* container = as<FBContainerView>(documentView()))
        container->relayout();
}

DraggingDestination* GSScrollView::documentDestination() const
{
    return dynamic_cast<DraggingDestination*>(documentView());
}

unsigned GSScrollView::draggingEntered(DraggingInfo* info)
{
    auto* destination = documentDestination();
    // Without a destination the answer is no operation, which refuses the drag.
    return destination ? destination->draggingEntered(info) : DragOperationNone;
}

unsigned GSScrollView::draggingUpdated(DraggingInfo* info)
{
    auto* destination = documentDestination();
    return destination ? destination->draggingUpdated(info) : DragOperationNone;
}

bool GSScrollView::performDragOperation(DraggingInfo* info)
{
    auto* destination = documentDestination();
    // prepareForDragOperation says yes without asking the document, so this is where the document
    // can still turn down a drop.
    return destination && destination->performDragOperation(info);
}

void GSScrollView::concludeDragOperation(DraggingInfo* info)
{
    if (auto* destination = documentDestination())
        destination->concludeDragOperation(info);
}
