/*
 * Draws one small picture, writes it out in an image format or as PDF, reads the result back and
 * compares it with what was drawn. PNG and TIFF must return the very pixels, JPEG only colours
 * close by, and data that is no image must give null instead of an exception. Tests that need a
 * file put it in a temporary folder that goes when the test ends. Grey PNGs and the contents of
 * the PDF are checked with command line tools, and those tests skip the remaining checks when the
 * tools are not installed.
 */
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Drawing/PDFDrawing.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

// A picture with translucent and opaque parts, antialiased edges and text.
Ref<Image> samplePicture()
{
    Ref<Image> image = Image::imageWithSize({64, 48});
    image->lockFocus();
    // The order matters: the opaque band covers the lower half first, then the half transparent
    // oval is laid over it. The oval spans y 8 to 38, so it blends with the band below 24 and
    // stays translucent above it, which gives the picture both kinds of alpha.
    Color::colorWithDeviceRed(0.2, 0.4, 0.6, 1)->set();
    BezierPath::fillRect(makeRect(0, 0, 64, 24));
    Color::colorWithDeviceRed(1, 0.5, 0, 0.5)->set();
    BezierPath::bezierPathWithOvalInRect(makeRect(8, 8, 40, 30))->fill();
    drawAtPoint(*"Ab"_s, {30, 26}, nullptr);
    image->unlockFocus();
    return image;
}

// The dimensions are asserted before the loops, which run over the size of the expected image and
// read both images at the same places. An ASSERT leaves only this helper: the calling test goes on
// after it.
void expectSamePixels(const BitmapImageRep& actual, const BitmapImageRep& expected)
{
    ASSERT_EQ(actual.pixelsWide(), expected.pixelsWide());
    ASSERT_EQ(actual.pixelsHigh(), expected.pixelsHigh());
    ASSERT_EQ(actual.samplesPerPixel(), expected.samplesPerPixel());
    for (size_t y = 0; y < expected.pixelsHigh(); ++y) {
        for (size_t x = 0; x < expected.pixelsWide(); ++x) {
            unsigned want[4] = {}, got[4] = {};
            expected.getPixel(want, x, y);
            actual.getPixel(got, x, y);
            // Colour samples of wholly transparent pixels carry nothing.
            if (want[3] == 0 && got[3] == 0)
                continue;
            // Whole pixels are compared as vectors so that a failure prints all four samples of
            // both. The first differing pixel ends the comparison, which keeps a wrong image from
            // filling the log.
            ASSERT_EQ(std::vector<unsigned>(got, got + 4), std::vector<unsigned>(want, want + 4)) << "pixel " << x << "/" << y;
        }
    }
}

// A file in a private temporary folder, removed with the folder.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        // An array and not a pointer to a literal: mkdtemp writes the generated name over the X's
        // in place.
        char pattern[] = "/tmp/graphics-tests-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    // Removes the folder with everything in it, so files that another program has put there, such
    // as the converted grey PNG, go as well.
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    std::string write(const std::string& name, const Data& data) const
    {
        const std::string file = path_ + "/" + name;
        // The stream is a temporary, closed at the end of this statement. The bytes are therefore
        // written out before the path is returned and another program opens the file.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.bytes()), static_cast<std::streamsize>(data.length()));
        return file;
    }

private:
    std::string path_;
};

// The standard output of a program, or nullopt when it is not installed.
std::optional<std::string> outputOf(const char* program, std::initializer_list<const char*> arguments)
{
    // Takes a full path: access() does not search PATH.
    if (access(program, X_OK) != 0)
        return std::nullopt;
    Array::Elements elements;
    for (const char* argument : arguments)
        elements.push_back(String::withUTF8(argument));
    Ref<Data> output;
    const int status = Task::run(*String::withUTF8(program), Array::withElements(elements).get(), nullptr, &output, nullptr);
    // A program that is there but fails marks the test as failed and does not end it; what it
    // printed is still returned.
    EXPECT_EQ(status, 0) << program;
    // A program that ran and printed nothing gives an empty string, not nullopt. The converter's
    // caller depends on that: it looks only at whether there is a result, since the picture goes
    // to a file.
    return output ? std::string(output->view()) : std::string();
}

} // namespace

TEST(ImageData, PNGAndTIFFDataReadBackEqual)
{
    Ref<Image> picture = samplePicture();
    for (BitmapImageFileType type : {BitmapImageFileType::PNG, BitmapImageFileType::TIFF}) {
        SCOPED_TRACE(static_cast<int>(type));
        Ref<Data> data = picture->bitmap().representationUsingType(type, nullptr);
        // Asserted, since the next line dereferences it.
        ASSERT_TRUE(data);
        Ref<BitmapImageRep> back = BitmapImageRep::imageRepWithData(*data);
        ASSERT_TRUE(back);
        expectSamePixels(*back, picture->bitmap());
    }
    const Ref<Data> png = picture->bitmap().representationUsingType(BitmapImageFileType::PNG, nullptr);
    EXPECT_EQ(png->view().substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    const Ref<Data> tiff = picture->TIFFRepresentation();
    // A TIFF begins with its byte order, II for little endian or MM for big endian, and either is
    // accepted.
    EXPECT_TRUE(tiff->view().starts_with("II*") || tiff->view().starts_with("MM"));
}

TEST(ImageData, JPEGIsReadAndWrittenApproximately)
{
    Ref<Image> picture = samplePicture();
    // The highest quality, so that the tolerance below has to cover only small losses.
    Ref<Dictionary> best = Dictionary::withEntries({{"NSImageCompressionFactor"_s, Number::numberWithDouble(1.0)}});
    Ref<Data> jpeg = picture->bitmap().representationUsingType(BitmapImageFileType::JPEG, best.get());
    ASSERT_TRUE(jpeg);
    Ref<BitmapImageRep> back = BitmapImageRep::imageRepWithData(*jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelsWide(), 64u);
    // JPEG has no alpha channel, which is why three samples are enough for the read below.
    EXPECT_FALSE(back->hasAlpha());
    unsigned samples[3] = {};
    back->getPixel(samples, 2, 46); // the opaque blue band at the bottom
    // The band's 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153. Column 2 lies left of the oval,
    // which begins at x 8, so nothing is blended in.
    EXPECT_NEAR(samples[0], 51, 4);
    EXPECT_NEAR(samples[1], 102, 4);
    EXPECT_NEAR(samples[2], 153, 4);
    // GIF is not among the formats written: asking for it gives null.
    EXPECT_FALSE(picture->bitmap().representationUsingType(BitmapImageFileType::GIF, nullptr));
}

// Data whose first bytes name a format, and data whose first bytes name none the reader is told
// (a PPM), are read alike.
TEST(ImageData, EachFormatIsReadWhateverItsFirstBytesName)
{
    // The length is passed because the bytes contain zeros, at which a string built from the bare
    // literal would end.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 35);
    // Eleven bytes of header and two pixels of three bytes each make the 17.
    const std::string ppm("P6\n2 1\n255\n\xff\x00\x00\x00\x00\xff", 17);
    Ref<Data> bmp = samplePicture()->bitmap().representationUsingType(BitmapImageFileType::BMP, nullptr);
    ASSERT_TRUE(bmp);
    ASSERT_TRUE(bmp->view().starts_with("BM"));
    struct Case {
        const char* name;
        Ref<Data> data;
        size_t wide;
        unsigned red, blue;
    };
    const Case cases[] = {
        {"gif", Data::withBytes(gif.data(), gif.size()), 1, 255, 0},
        {"ppm", Data::withBytes(ppm.data(), ppm.size()), 2, 255, 0},
        {"bmp", bmp, 64, 51, 153},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        // The size has to be known from the data alone, before an image is made of it. Only the 64
        // wide picture is 48 high, the other two have a single row.
        ASSERT_EQ(BitmapImageRep::decodableSizeOfData(*example.data), (Size {static_cast<double>(example.wide), example.wide == 64 ? 48.0 : 1.0}));
        Ref<BitmapImageRep> image = BitmapImageRep::imageRepWithData(*example.data);
        ASSERT_TRUE(image);
        unsigned samples[4] = {};
        // Bottom left pixel: row 47 of the BMP lies in the blue band, and in the images of one row
        // it is row 0.
        image->getPixel(samples, 0, image->pixelsHigh() - 1);
        EXPECT_EQ(samples[0], example.red);
        EXPECT_EQ(samples[2], example.blue);
    }
    // Bytes that begin like a bitmap's but are none.
    EXPECT_FALSE(BitmapImageRep::imageRepWithData(*Data::withString("BM" + ppm)));
}

TEST(ImageData, DataThatIsNoImageGivesNil)
{
    EXPECT_FALSE(BitmapImageRep::imageRepWithData(*Data::withString("not an image")));
    EXPECT_FALSE(Image::imageWithData(*Data::data()));
    Ref<Data> png = samplePicture()->bitmap().representationUsingType(BitmapImageFileType::PNG, nullptr);
    // The first third keeps the PNG signature but not the whole picture: a truncated file gives
    // null, not a partly filled image.
    EXPECT_FALSE(Image::imageWithData(*png->subdataWithRange({0, png->length() / 3})));
    EXPECT_FALSE(Image::imageWithContentsOfFile(*"/nonexistent/picture.png"_s));
    EXPECT_FALSE(Image::imageNamed(*"NoSuchPictureAnywhere"_s));
}

TEST(ImageData, GreyImagesHaveOneColourSample)
{
    TemporaryFolder folder;
    Ref<Image> picture = samplePicture();
    Ref<Data> png = picture->bitmap().representationUsingType(BitmapImageFileType::PNG, nullptr);
    // A grey PNG made by the image converter when it is there; otherwise the colour sample stands.
    const std::string colour = folder.write("colour.png", *png);
    // "colour.png" has 10 characters; cutting them off leaves the folder with its slash.
    const std::string grey = colour.substr(0, colour.size() - 10) + "grey.png";
    if (!outputOf("/usr/bin/convert", {colour.c_str(), "-alpha", "off", "-colorspace", "Gray", "-depth", "8", grey.c_str()}))
        GTEST_SKIP() << "no image converter";
    Ref<Image> image = Image::imageWithContentsOfFile(*String::withUTF8(grey));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitmap().samplesPerPixel(), 1u);
    EXPECT_EQ(image->bitmap().bitsPerPixel(), 8u);
    EXPECT_EQ(image->bitmap().colorAtX(0, 0)->colorSpaceName()->utf8(), "NSDeviceWhiteColorSpace");
    // Written and read once more, the image must still have one sample and not be widened to
    // three.
    Ref<BitmapImageRep> back = BitmapImageRep::imageRepWithData(*image->bitmap().representationUsingType(BitmapImageFileType::PNG, nullptr));
    EXPECT_EQ(back->samplesPerPixel(), 1u);
}

TEST(ImageData, PDFDataOfADrawingReadsBack)
{
    Ref<Font> helvetica = Font::fontWithName(*"Helvetica"_s, 18);
    ASSERT_TRUE(helvetica);
    Ref<Dictionary> attributes = Dictionary::withEntries({{String::withUTF8(FontAttributeName), helvetica}});
    // Run twice below, for two documents that must be equal, so it sets each colour itself and
    // relies on no state from an earlier run.
    const auto drawing = [&] {
        Color::redColor()->set();
        BezierPath::bezierPathWithOvalInRect(makeRect(110, 60, 100, 50))->fill();
        Color::blackColor()->set();
        drawAtPoint(*"Schematic 42"_s, {120, 130}, attributes.get());
    };
    // The rectangle selects a part of user space: its 300 x 120 become the page size, and the oval
    // and the text both start inside it.
    Ref<Data> pdf = dataWithPDFInsideRect(makeRect(100, 50, 300, 120), drawing);
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->view().starts_with("%PDF-"));
    // The PDF context is current only while the drawing runs.
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);

    TemporaryFolder folder;
    const std::string file = folder.write("drawing.pdf", *pdf);
    const std::optional<std::string> info = outputOf("/usr/bin/pdfinfo", {file.c_str()});
    // The "-" makes pdftotext print to standard output, from where outputOf collects it.
    const std::optional<std::string> text = outputOf("/usr/bin/pdftotext", {file.c_str(), "-"});
    if (!info || !text)
        GTEST_SKIP() << "poppler-utils are not installed";
    // The run of blanks is pdfinfo's column layout and part of the text searched for.
    EXPECT_NE(info->find("Pages:           1\n"), std::string::npos) << *info;
    EXPECT_NE(info->find("Page size:       300 x 120 pts"), std::string::npos) << *info;
    EXPECT_NE(text->find("Schematic 42"), std::string::npos) << *text;

    // The same drawing a second later is the same bytes: nothing in it says when it was made.
    std::this_thread::sleep_for(std::chrono::milliseconds(1010));
    EXPECT_TRUE(pdf->isEqualToData(*dataWithPDFInsideRect(makeRect(100, 50, 300, 120), drawing)));

    // A rectangle without width is refused.
    EXPECT_THROW(dataWithPDFInsideRect(makeRect(0, 0, 0, 10), [] {}), InvalidArgumentException);
    // A drawing that raises leaves no context current.
    EXPECT_THROW(dataWithPDFInsideRect(makeRect(0, 0, 10, 10), [] { throw RangeException("drawing failed"); }), RangeException);
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
}
