// The HTML export's picture files without a form: PDF pictures asked as PNG are rasterised at
// 300 dots per inch (the size read from the PNG header), others kept as they are, and written
// under the last component of their path only.
#include "Docuvane/Documents/SDMHTMLExport.h"
#include "Docuvane/tests/DocumentTypesetting.h"

#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Graphics/Drawing/PDFDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The name given here differs from the last component of the path passed to the export, so the
// tests can tell which of the two names the written file.
Ref<FileWrapper> wrapperOf(const Data& contents, const char* name)
{
    auto wrapper = FileWrapper::regularFileWithContents(contents);
    wrapper->setFilename(String::withUTF8(name).get());
    return wrapper;
}

// Reads in binary mode so that no byte is translated. A missing file gives an empty string, for
// which pngSize returns {0, 0}, so the expectation fails without a crash.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Width and height of a PNG from its header.
std::pair<unsigned, unsigned> pngSize(const std::string& png)
{
    // The width starts at byte 16 and the height at byte 20, four bytes each, so 24 bytes are
    // needed. The size test comes first and guards the reads below.
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0)
        return {0, 0};
    const auto word = [&](size_t at) {
        // The bytes are big-endian. Each goes through uint8_t first, because a negative char would
        // be sign-extended and spoil the higher bytes.
        return (unsigned(uint8_t(png[at])) << 24) | (unsigned(uint8_t(png[at + 1])) << 16) | (unsigned(uint8_t(png[at + 2])) << 8) | uint8_t(png[at + 3]);
    };
    return {word(16), word(20)};
}

} // namespace

TEST(HTMLExport, PicturesAreConvertedWhereTheirPathAsksAndWrittenUnderPlainNames)
{
    // The PDF conversion relies on both programs, so without them the test is skipped rather than
    // failed.
    if (!programRunsHere("pdftoppm") || !programRunsHere("convert"))
        GTEST_SKIP() << "pdftoppm (poppler-utils) or convert (imagemagick) does not run here";
    TypesettingFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // A page of 72 by 36 points: one inch by half an inch.
    Ref<Data> pdf = dataWithPDFInsideRect(makeRect(0, 0, 72, 36), [] { BezierPath::fillRect(makeRect(18, 9, 36, 18)); });
    Ref<Data> png = BitmapImageRep::imageRepWithPixelsWide(30, 20, false)->representationUsingType(BitmapImageFileType::PNG, nullptr);
    ASSERT_TRUE(pdf && png);

    SDMHTMLExport html;
    html.addFigureFileWrapper(*wrapperOf(*pdf, "box.pdf"), *String::withUTF8("figure1.png"), 4);
    html.addFigureFileWrapper(*wrapperOf(*png, "grey.png"), *String::withUTF8("pictures/figure2.png"), 4);
    html.addFigureFileWrapper(*wrapperOf(*png, "first.png"), *String::withUTF8("a/same.png"), 4);
    html.addFigureFileWrapper(*wrapperOf(*pdf, "second.pdf"), *String::withUTF8("b/same.png"), 4);
    // This path has no usable file name as its last component, so nothing may be written for it,
    // neither in the folder nor above it.
    html.addFigureFileWrapper(*wrapperOf(*png, "up.png"), *String::withUTF8(".."), 4);
    html.exportWrappersToDirectory(*String::withUTF8(folder.path()));

    const std::string rasterised = bytesOf(folder.path() + "/figure1.png");
    EXPECT_EQ(pngSize(rasterised), (std::pair<unsigned, unsigned> {300, 150})) << "one inch at 300 dots per inch";
    Ref<BitmapImageRep> pixels = BitmapImageRep::imageRepWithData(*Data::withBytes(rasterised.data(), rasterised.size()));
    ASSERT_TRUE(pixels && pixels->hasAlpha()) << "white made transparent";
    // getPixel fills one entry per sample, so the vectors are sized from the image. The last
    // sample is the alpha value.
    std::vector<unsigned> corner(pixels->samplesPerPixel()), middle(pixels->samplesPerPixel());
    pixels->getPixel(corner, 2, 2);
    // At 300/72 pixels per point the box spans 75 to 225 across, and (150, 75) is its centre.
    // Pixel (2, 2) lies in the empty margin.
    pixels->getPixel(middle, 150, 75);
    EXPECT_EQ(corner.back(), 0u) << "the white paper is transparent";
    EXPECT_EQ(middle.back(), 255u) << "the filled box is not";
    EXPECT_EQ(bytesOf(folder.path() + "/figure2.png"), std::string(png->view())) << "a PNG stays as it is";
    // Both paths end in same.png. The size 300 by 150 belongs to the PDF added second, whereas the
    // PNG added first is 30 by 20.
    EXPECT_EQ(pngSize(bytesOf(folder.path() + "/same.png")), (std::pair<unsigned, unsigned> {300, 150})) << "the later picture of a name wins";
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        written.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted first. It would also list
    // subfolders, so the comparison shows that "pictures", "a" and "b" were not created.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string> {"figure1.png", "figure2.png", "same.png"})) << "nothing above or beside the folder";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.path()).parent_path() / "up.png"));
}
