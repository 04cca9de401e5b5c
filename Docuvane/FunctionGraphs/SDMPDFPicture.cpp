/*
 * Turns PDF data into a picture: the page size is read straight from the bytes, while the page
 * itself is drawn by an external rasterizer working on a copy in a temporary folder. The size is
 * asked for first, so data without a usable box starts no process. The pixels come back as a PNG
 * file, and the size read at the start is then set on the image, which therefore measures in
 * points whatever its pixel count.
 */
#include "Docuvane/FunctionGraphs/SDMPDFPicture.h"

#include "Baserik/Images/ImageConversion.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/CLocale.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* RasterizerPath = "/usr/bin/pdftoppm";
constexpr int PixelsPerPoint = 2;

// The four numbers after "/MediaBox [", or none.
std::optional<std::array<double, 4>> mediaBox(std::string_view pdf)
{
    const size_t key = pdf.find("/MediaBox");
    // 9 is the length of "/MediaBox". White space may precede the bracket, but an indirect box
    // such as "/MediaBox 5 0 R" gives none.
    const size_t bracket = key == std::string_view::npos ? key : pdf.find_first_not_of(" \t\r\n", key + 9);
    if (bracket == std::string_view::npos || pdf[bracket] != '[')
        return std::nullopt;
    // Four numbers take far less than 200 characters; a copy ends them for strtod.
    const std::string numbers(pdf.substr(bracket + 1, 200));
    std::array<double, 4> box {};
    const char* position = numbers.c_str();
    for (double& value : box) {
        char* end = nullptr;
        // The C locale keeps the point as decimal separator whatever the user's settings. Leading
        // blanks are skipped by strtod_l itself, so `position` may rest on the gap after the
        // previous number.
        value = strtod_l(position, &end, cLocale());
        // Nothing was read, as at the "]" of a box with three numbers.
        if (end == position || !std::isfinite(value))
            return std::nullopt;
        position = end;
    }
    return box;
}

} // namespace

std::optional<Size> SDMPDFPicture::pageSizeOfData(const Data& data)
{
    const auto box = mediaBox(data.view());
    if (!box)
        return std::nullopt;
    // The box holds two corners, not a size: [10 20 605 862] gives 595 by 842.
    const Size size {(*box)[2] - (*box)[0], (*box)[3] - (*box)[1]};
    if (!(size.width > 0 && size.height > 0))
        return std::nullopt;
    return size;
}

Ref<Image> SDMPDFPicture::imageWithData(const Data& data)
{
    const std::optional<Size> size = pageSizeOfData(data);
    if (!data.view().starts_with("%PDF-") || !size)
        return nullptr;
    std::string error;
    Ref<String> folder = FileManager::defaultManager().createPrivateTemporaryDirectory(&error);
    if (!folder) {
        SRLog("No picture of the PDF: %s", error);
        return nullptr;
    }
    // Set up right after the folder exists, so that each return below removes it together with the
    // copy and the PNG.
    ScopeGuard removeFolder([&] { FileManager::defaultManager().removeItemAtPath(*folder); });
    Ref<String> source = folder->stringByAppendingPathComponent(*"picture.pdf"_s);
    Ref<String> target = folder->stringByAppendingPathComponent(*"picture"_s);
    if (!data.writeToFile(*source, true))
        return nullptr;
    auto task = make<Task>();
    task->setLaunchPath(String::withUTF8(RasterizerPath));
    // With 72 points to the inch, two pixels a point make 144 dpi. "-singlefile" keeps a page
    // number out of the output name and the tool adds the extension itself, hence `target` without
    // one and "picture.png" below.
    task->setArguments(Array::withObjects({"-png"_s, "-singlefile"_s, "-r"_s, String::format("%d", 72 * PixelsPerPoint), source, target}));
    task->setEnvironment(Dictionary::withEntries({{"PATH"_s, "/usr/bin:/bin"_s}}));
    task->setStartsProcessGroup(true);
    if (!task->launch(&error)) {
        SRLog("Cannot start %s: %s", RasterizerPath, error);
        return nullptr;
    }
    // The exit status is asked for only once the wait has reported an end in time.
    if (!waitForConversionWithinTimeLimit(*task, *"drawing a PDF picture"_s) || task->terminationStatus() != 0) {
        SRLog("The PDF picture could not be drawn");
        return nullptr;
    }
    Ref<Data> png = Data::withContentsOfFile(*target->stringByAppendingPathExtension(*"png"_s));
    Ref<Image> image = png ? Image::imageWithData(*png) : nullptr;
    if (image)
        image->setSize(*size);
    return image;
}
