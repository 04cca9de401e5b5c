/*
 * Stores what a tracking area is made with and hands out its owner; the pointer counts as inside
 * from the start only when the options hold TrackingAssumeInside.
 */
#include "Platform/Gui/Views/TrackingArea.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Responders/Responder.h"

DEFINE_CLASS(TrackingArea, Object);

TrackingArea::TrackingArea(Rect rect, unsigned options, Responder* owner, Dictionary* userInfo)
    : rect_(rect)
    , options_(options)
    , owner_(owner)
    , userInfo_(userInfo)
    , inside_((options & TrackingAssumeInside) != 0)
{
}

TrackingArea::~TrackingArea() = default;

Responder* TrackingArea::owner() const
{
    return owner_.get();
}
