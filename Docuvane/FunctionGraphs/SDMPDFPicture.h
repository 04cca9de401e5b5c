#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <optional>

class Data;
class Image;

// Pictures of graphs and simulations kept as PDF in their records, shown in document text. The
// graphics layer writes PDF but reads none, so a page is rasterized by poppler's `pdftoppm`
// (started directly, on a copy in a private folder, under the image converter's time limit).
class SDMPDFPicture {
public:
    // The size in points of the first page, from its media box; none when the data names none or
    // not a positive, finite one.
    static std::optional<Size> pageSizeOfData(const Data& data);
    // The first page at two pixels a point, sized in points; nil when the data is no PDF or the
    // rasterizer is missing, fails or does not end in time (logged).
    static Ref<Image> imageWithData(const Data& data);

    SDMPDFPicture() = delete;
};
