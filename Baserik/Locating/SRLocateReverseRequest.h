#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Baserik/Locating/LocateRequestExchange.h"
#include "Platform/Core/Geometry/Geometry.h"

class Number;
class SRLocateReverseResponse;

// Finds the addresses around a point (degrees) within a radius.
//
// Archived as the point's x and y in single precision and the radius.
class SRLocateReverseRequest : public LocateRequestExchange, public SRArchivingProtocol {
    OBJECT_CLASS(SRLocateReverseRequest)
public:
    SRLocateReverseRequest();
    ~SRLocateReverseRequest() override;

    // A new request read back from this one's archive.
    Ref<Object> copy() const override;

    Point point() const noexcept { return point_; }
    void setPoint(Point point);
    const Ref<Number>& radius() const noexcept { return radius_; }
    void setRadius(const Number* radius);

    Ref<String> templateName() const override;
    // geoDecimalX and geoDecimalY of the point in single precision, and radius ("100" when none is
    // set); any other key answers nil.
    Ref<Object> ownValueForKey(const String& key) override;

    virtual Ref<SRLocateReverseResponse> executeRequest();
    Ref<SRLocateReverseResponse> locateResponse() const;

    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver&) override { }
    void initializeFromArchiver(SRUnarchiver& unarchiver) override;

protected:
    Ref<LocateResponseContents> responseFromAnswerText(const String* text) const override;

private:
    Point point_;
    Ref<Number> radius_;
};
