#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class Array;
class Data;
class String;

// The answer to a map request: the picture (or compact shape data) and the part of the earth it
// really shows; an error message when the request failed.
class SRMapResponse : public Object {
    OBJECT_CLASS(SRMapResponse)
public:
    SRMapResponse();
    ~SRMapResponse() override;

    const Ref<String>& errorMessage() const noexcept { return errorMessage_; }
    void setErrorMessage(String* message);
    bool requestSucceeded() const { return !errorMessage_; }

    const Ref<Data>& imageData() const noexcept { return imageData_; }
    void setImageData(Data* data);
    const Ref<Data>& shapeData() const noexcept { return shapeData_; }
    void setShapeData(Data* data);
    const Ref<String>& imagePath() const noexcept { return imagePath_; }
    void setImagePath(const String* path);
    const Ref<Array>& legendDics() const noexcept { return legendDics_; }
    void setLegendDics(Array* legendDics);
    bool drawLegend() const { return drawLegend_; }
    void setDrawLegend(bool drawLegend);
    bool drawTextMarks() const { return drawTextMarks_; }
    void setDrawTextMarks(bool drawTextMarks);
    int32_t coordinateFormat() const noexcept { return coordinateFormat_; }
    void setCoordinateFormat(int32_t format) noexcept { coordinateFormat_ = format; }

    // The section shown; the zero rectangle (logged) for a failed request.
    Rect visibleMapSection() const;
    void setVisibleMapSection(const Rect& section) { visibleMapSection_ = section; }
    // The section's origin.
    void setNorthWest(Point point);
    // The section's size becomes the point minus the origin.
    void setSouthEast(Point point);

private:
    Ref<String> errorMessage_;
    Ref<Data> imageData_;
    Ref<Data> shapeData_;
    Ref<String> imagePath_;
    Rect visibleMapSection_;
    int32_t coordinateFormat_ = 0;
    bool drawTextMarks_ = false;
    bool drawLegend_ = false;
    Ref<Array> legendDics_;
};
