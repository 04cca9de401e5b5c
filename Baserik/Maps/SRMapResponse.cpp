/*
 * Holds the result of one map request and publishes most of it by key name as well as through C++
 * accessors. The error message alone decides whether the request counts as successful, and while
 * it is set the visible section is withheld. That section can be stored whole or built from two
 * corners, the north west one first.
 */
#include "Baserik/Maps/SRMapResponse.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/Value.h"

DEFINE_CLASS(SRMapResponse, Object,
    c.keyAccessor("errorMessage", &SRMapResponse::errorMessage);
    c.keyAccessor("requestSucceeded", &SRMapResponse::requestSucceeded);
    c.keyAccessor("imageData", &SRMapResponse::imageData);
    c.keyAccessor("shapeData", &SRMapResponse::shapeData);
    c.keyAccessor("imagePath", &SRMapResponse::imagePath);
    c.keyAccessor("legendDics", &SRMapResponse::legendDics);
    c.keyAccessor("drawLegend", &SRMapResponse::drawLegend);
    c.keyAccessor("drawTextMarks", &SRMapResponse::drawTextMarks);
    c.keyAccessor("visibleMapSection", &SRMapResponse::visibleMapSection););

SRMapResponse::SRMapResponse() = default;

SRMapResponse::~SRMapResponse() = default;

void SRMapResponse::setErrorMessage(String* message) { errorMessage_ = message; }

void SRMapResponse::setImageData(Data* data) { imageData_ = data; }

void SRMapResponse::setShapeData(Data* data) { shapeData_ = data; }

void SRMapResponse::setLegendDics(Array* legendDics) { legendDics_ = legendDics; }

// Keeps its own copy, so a mutable string changed later by the caller does not alter the path;
// null clears it.
void SRMapResponse::setImagePath(const String* path) { imagePath_ = path ? as<String>(path->copy()) : nullptr; }

void SRMapResponse::setDrawLegend(bool drawLegend)
{
    SRLog("%@ setDrawLegend %d", this, drawLegend);
    drawLegend_ = drawLegend;
}

void SRMapResponse::setDrawTextMarks(bool drawTextMarks)
{
    SRLog("%@ setDrawTextMarks %d", this, drawTextMarks);
    drawTextMarks_ = drawTextMarks;
}

Rect SRMapResponse::visibleMapSection() const
{
    // Checked on reading, so the stored section is kept and shows again once the message is
    // cleared.
    if (errorMessage_) {
        SRLog("SRMapResponse: %@", errorMessage_);
        return Rect {};
    }
    return visibleMapSection_;
}

void SRMapResponse::setNorthWest(Point point)
{
    SRLog("setNorthWest %@", textFromPoint(point));
    visibleMapSection_.origin = point;
}

void SRMapResponse::setSouthEast(Point point)
{
    SRLog("setSouthEast %@", textFromPoint(point));
    // The origin must be set first, since moving it afterwards leaves the size as it was. With
    // origin (10, 50) and point (14, 47) the size is 4 by -3, so a height can be negative.
    visibleMapSection_.size = Size {point.x - visibleMapSection_.origin.x, point.y - visibleMapSection_.origin.y};
}
