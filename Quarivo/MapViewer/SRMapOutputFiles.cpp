/*
 * Writes PNG map data into a given folder, unchanged as PNG or drawn on one A4 page as PDF. The
 * writer takes its folder from the caller, and mapOutputFolder supplies one made once per process.
 * Only the PDF branch decodes the picture, then hands it to the page function. Each failure ends
 * in nil, so a path that comes back names a file whose writing reported success.
 */
#include "Quarivo/MapViewer/SRMapOutputFiles.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Drawing/PDFDrawing.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/Image.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// An A4 page in points.
constexpr double mapOutputPageWidth = 595.28;
constexpr double mapOutputPageHeight = 841.89;

// The picture turned by 90° (its bottom edge along the page's right edge), as large as fits, in
// the middle of an A4 page.
Ref<Data> mapOutputPDFPage(const Image& picture)
{
    const Size size = picture.size();
    // After the turn the picture's height runs across the page and its width up it, so each side
    // is divided crosswise. An 800 by 400 picture gets min(595.28 / 400, 841.89 / 800) = 1.052.
    const double scale = std::min(mapOutputPageWidth / size.height, mapOutputPageHeight / size.width);
    const double turnedWidth = size.height * scale;
    const double turnedHeight = size.width * scale;
    AffineTransformStruct turn;
    turn.m11 = 0;
    turn.m12 = 1;
    turn.m21 = -1;
    turn.m22 = 0;
    // The turn maps (x, y) to (tX - y, tY + x), so tX is the right edge of the turned picture, not
    // its left. For 800 by 400 that is (595.28 + 420.95) / 2 = 508.11, with tY = 0.
    turn.tX = (mapOutputPageWidth + turnedWidth) / 2;
    turn.tY = (mapOutputPageHeight - turnedHeight) / 2;
    return dataWithPDFInsideRect(makeRect(0, 0, mapOutputPageWidth, mapOutputPageHeight), [&] {
        GraphicsContext::currentContext()->concatTransform(turn);
        picture.drawInRect(makeRect(0, 0, size.width * scale, size.height * scale), Rect {}, CompositingOperation::SourceOver, 1);
    });
}

} // namespace

Ref<String> mapOutputFolder()
{
    // mkdtemp makes the folder with mode 0700 under a name nobody could take before.
    static const std::string folder = [] {
        std::string pattern = FileManager::defaultManager().temporaryDirectory()->utf8() + "/MapViewer-XXXXXX";
        return mkdtemp(pattern.data()) ? pattern : std::string();
    }();
    return folder.empty() ? nullptr : String::withUTF8(folder);
}

Ref<String> writeMapOutputFile(const Data& pngData, bool pdf, const String& folder)
{
    Ref<String> name = ProcessInfo::processInfo().globallyUniqueString();
    Ref<String> path = folder.stringByAppendingPathComponent(*name->stringByAppendingPathExtension(pdf ? *"pdf"_s : *"png"_s));
    bool written = false;
    // PNG data is written as it came, so unreadable data is noticed only on the PDF branch.
    if (!pdf) {
        written = pngData.writeToFile(*path, true);
    } else if (Ref<Image> picture = Image::imageWithData(pngData)) {
        written = mapOutputPDFPage(*picture)->writeToFile(*path, true);
    }
    if (!written) {
        SRLog("The map could not be written to %@", path.get());
        return nullptr;
    }
    return path;
}
