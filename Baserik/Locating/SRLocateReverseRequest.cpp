/*
 * Asks a locate server for the addresses around a point and turns its answer text into a response
 * object. The point and radius are handed out by key as they stand at the time of asking, so they
 * must be set before executeRequest starts the inherited exchange. The same two values are all
 * that the archive, and therefore a copy, takes along.
 */
#include "Baserik/Locating/SRLocateReverseRequest.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/MapServices/PTVResponseExtension.h"
#include "Baserik/Maps/MapAndGuideExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(SRLocateReverseRequest, Object,
    c.archivable();
    c.method("readCompleted:", &SRLocateReverseRequest::readCompleted);
    c.keyAccessor("locateResponse", &SRLocateReverseRequest::locateResponse););

SRLocateReverseRequest::SRLocateReverseRequest() = default;

SRLocateReverseRequest::~SRLocateReverseRequest() = default;

Ref<Object> SRLocateReverseRequest::copy() const { return copyThroughArchive(*this); }

void SRLocateReverseRequest::setPoint(Point point)
{
    point_ = point;
    SRLog("_point %@", textFromPoint(point));
}

// Passing nil clears the radius and brings back the default given by ownValueForKey.
void SRLocateReverseRequest::setRadius(const Number* radius) { radius_ = radius ? as<Number>(radius->copy()) : nullptr; }

Ref<String> SRLocateReverseRequest::templateName() const { return "eLocateReverseRequest"_s; }

Ref<Object> SRLocateReverseRequest::ownValueForKey(const String& key)
{
    // Narrowed to single precision first, so a request and its archived copy answer the same
    // coordinate text.
    if (key.isEqualToASCII("geoDecimalX"))
        return geoDecimalStringFromGPS(*Number::numberWithFloat(static_cast<float>(point_.x)));
    if (key.isEqualToASCII("geoDecimalY"))
        return geoDecimalStringFromGPS(*Number::numberWithFloat(static_cast<float>(point_.y)));
    // A set radius answers a number, the default a text, so callers must accept either. Both
    // branches are wrapped because the conditional operator needs one common type.
    if (key.isEqualToASCII("radius"))
        return radius_ ? Ref<Object>(radius_) : Ref<Object>("100"_s);
    return nullptr;
}

Ref<SRLocateReverseResponse> SRLocateReverseRequest::executeRequest()
{
    // The cast fits because responseFromAnswerText below creates this very class.
    return as<SRLocateReverseResponse>(runWaitingExchange());
}

Ref<SRLocateReverseResponse> SRLocateReverseRequest::locateResponse() const { return as<SRLocateReverseResponse>(response_); }

Ref<LocateResponseContents> SRLocateReverseRequest::responseFromAnswerText(const String* text) const
{
    auto response = make<SRLocateReverseResponse>();
    if (text)
        scanLocateReverseResponseString(*text, response.get());
    // Called even without a text, since it is this call that records the missing answer as an
    // error and makes requestSucceeded false. With a text, the response fails only if an error
    // message has been set.
    response->setXMLString(text);
    return response;
}

void SRLocateReverseRequest::encodeWithArchiver(SRArchiver& archiver) const
{
    archiver.encodeFloat(static_cast<float>(point_.x));
    archiver.encodeFloat(static_cast<float>(point_.y));
    // The radius is archived even when nil, which keeps the three reads in initializeFromArchiver
    // aligned. The response is not written.
    archiver.encodeObject(radius_);
}

void SRLocateReverseRequest::initializeFromArchiver(SRUnarchiver& unarchiver)
{
    float x = unarchiver.decodeFloat();
    float y = unarchiver.decodeFloat();
    point_ = Point {x, y};
    radius_ = as<Number>(unarchiver.decodeObject());
}
