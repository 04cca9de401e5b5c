// Pictures of documents: image records keeping their files, the carrier that shows them in text,
// copies, and conversions of the stored file.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMImage.h"
#include "Docuvane/Documents/SDMImageCarrier.h"
#include "Docuvane/Documents/SDMImageConverter.h"
#include "Baserik/Images/ImageConversion.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <fstream>
#include <sstream>

namespace {

// A PNG picture of the size in pixels.
Ref<Data> pngOfSize(int width, int height)
{
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(width, height, false);
    return bitmap->representationUsingType(BitmapImageFileType::PNG, nullptr);
}

// The name is set after the contents and matters to the tests: the carrier takes the record's
// extension from it, in the case it is written in, while the picture's size comes from the
// contents.
Ref<FileWrapper> fileNamed(const char* name, const Data& contents)
{
    auto file = FileWrapper::regularFileWithContents(contents);
    file->setFilename(text(name).get());
    return file;
}

// The conversions asked of the image converter while it lives; it copies the source.
// What pdfinfo reads of a PDF file, runs of blanks as one.
std::string pdfInfoOf(const String& path)
{
    std::string info;
    // The path stands in single quotes so that blanks in it reach pdfinfo as one argument. Its
    // error output is joined to the result, so a failed check that prints the text also shows why
    // pdfinfo gave none.
    if (FILE* pipe = popen(("pdfinfo '" + path.utf8() + "' 2>&1").c_str(), "r")) {
        char buffer[256];
        // A long line arrives in pieces of at most 255 characters. The last character kept in info
        // carries over to the next piece, so a run of blanks cut in two still becomes one, and
        // "Page size:      30 x 20 pts" can be searched for as "Page size: 30 x 20 pts". Line ends
        // are kept.
        while (fgets(buffer, sizeof buffer, pipe))
            for (const char* c = buffer; *c; ++c)
                if (*c != ' ' || info.empty() || info.back() != ' ')
                    info += *c;
        pclose(pipe);
    }
    return info;
}

// The constructor installs a runner that writes into this object, and the destructor takes it out
// again. Copying is deleted because the runner points to the first object, and a copy's destructor
// would remove the runner while that object still expects calls.
class RecordedConversions {
public:
    RecordedConversions()
    {
        SDMImage::setConversionRunner([this](const String& from, const String& to) {
            // Only the file names are recorded, since the folder differs from call to call and
            // could not be compared with a fixed text.
            conversions.push_back(from.lastPathComponent()->utf8() + " -> " + to.lastPathComponent()->utf8());
            folder = from.stringByDeletingLastPathComponent();
            // The permissions have to be read here, while the conversion runs, because the folder
            // is removed before convertImage returns. The mask keeps the nine permission bits; a
            // failed stat records 0, which no test takes for 0700.
            struct stat status {};
            folderMode = stat(folder->utf8().c_str(), &status) == 0 ? (status.st_mode & 0777) : 0;
            // Copying the bytes leaves a file at the target path for convertImage to read back. A
            // source that can't be read answers false, as a failed conversion does.
            auto contents = Data::withContentsOfFile(from);
            return contents && contents->writeToFile(to, true);
        });
    }
    ~RecordedConversions() { SDMImage::setConversionRunner(nullptr); }
    RecordedConversions(const RecordedConversions&) = delete;
    RecordedConversions& operator=(const RecordedConversions&) = delete;

    std::vector<std::string> conversions;
    // The folder of the last conversion and its permissions while it ran.
    Ref<String> folder;
    unsigned folderMode = 0;
};

// The text view showing a picture: the attachments it is asked to lay out again.
class ImageRelayoutRecorder : public Object, public SDMImageRelayoutProtocol {
public:
    // Only the address is kept, for comparison with the carrier; it does not keep the attachment
    // alive.
    void relayoutTextAttachment(SDMTextAttachment& attachment) override { relayouts.push_back(&attachment); }
    std::vector<SDMTextAttachment*> relayouts;
};

class ImageCarrierTest : public DocumentModuleTest {
protected:
    void SetUp() override
    {
        DocumentModuleTest::SetUp();
        section = newSection(nullptr, "Pictures");
    }
    // An attribute without a value reads as "nil" here, so a missing value can be compared like
    // any other text.
    std::string value(OVObject& record, const char* key) { return textOf(record.valueForKey(*text(key)).get()); }

    Ref<OVObject> section;
};

} // namespace

TEST_F(ImageCarrierTest, ADroppedFileBecomesAnImageRecordOfTheSectionWithItsExtensionAndWideOptions)
{
    auto png = pngOfSize(40, 30);
    auto carrier = SDMImageCarrier::carrierWithFile(*section, fileNamed("photo.PNG", *png));
    ASSERT_NE(carrier, nullptr);
    OVObject& image = *carrier->imageRecord();
    EXPECT_EQ(value(image, "extension"), "PNG");
    // The options are stored on the record although the picture is only 40 wide, so they don't
    // depend on its size. The copy test below shows the other case, where nothing is stored and
    // the width decides.
    EXPECT_EQ(value(image, "figureOptions"), "width=12cm");
    EXPECT_EQ(carrier->figureOptionsOrDefault()->utf8(), "width=12cm");
    EXPECT_EQ(membersOf(*section, "textObjects")->objectAtIndex(0), &image);
    EXPECT_EQ(carrier->imageSize().width, 40);
    EXPECT_EQ(carrier->imageSize().height, 30);
    ASSERT_NE(carrier->attachmentCell(), nullptr) << "the file's picture shows it";
    EXPECT_EQ(carrier->attachmentCell()->cellSize(), (Size {40, 30}));
    auto stored = SDMImage::fileWrapperForImage(image);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->regularFileContents()->isEqual(png.get()));

    // In loaded text it is one character, written back as its element.
    auto documentText = read(*section, "a picture: [here]");
    size_t length = 0;
    // "a picture: " takes 11 characters and "[here]" the next 6, so the range covers just the
    // placeholder. Afterwards the carrier's single character stands at 11, and 10 is the blank
    // before it.
    ASSERT_TRUE(carrier->awakeInRange(Range {11, 6}, *documentText, length));
    EXPECT_EQ(imageCarrierAtIndex(*documentText, 11), carrier.get());
    EXPECT_EQ(imageCarrierAtIndex(*documentText, 10), nullptr);
    EXPECT_EQ(write(*documentText), "a picture: <image txobjectId=" + keyOf(image) + "></image>");

    EXPECT_EQ(SDMImageCarrier::carrierWithFile(*section, nullptr), nullptr);
    // This section is created but not put into the context, which is what the refusal in the next
    // check depends on.
    auto loose = context->createObjectForEntity(context->entityNamed(*text("SDM_Section"), false).get());
    EXPECT_EQ(SDMImageCarrier::carrierWithFile(*loose, fileNamed("a.png", *png)), nullptr) << "a section outside a context";
}

TEST_F(ImageCarrierTest, ACopySharesTheFileAndCaptionButNotTheRecordOrTheOptions)
{
    // The picture is 400 wide so that it passes the 300 points from which the default options give
    // a width; the height plays no part.
    auto original = SDMImageCarrier::carrierWithFile(*section, fileNamed("plot.png", *pngOfSize(400, 10)));
    ASSERT_NE(original, nullptr);
    original->setCaption(text("A plot").get());
    auto other = newSection(nullptr, "Other");
    // The last argument asks for a record of its own in the other section. Without it, as further
    // down, the carrier shows the record it was given.
    auto copy = SDMImageCarrier::carrierWithImage(*other, original->imageRecord(), true);
    ASSERT_NE(copy, nullptr);
    OVObject& copied = *copy->imageRecord();
    EXPECT_NE(&copied, original->imageRecord());
    for (const char* key : {"imageData", "extension", "caption"})
        EXPECT_EQ(value(copied, key), value(*original->imageRecord(), key)) << key;
    // Nothing is stored on the copy, so figureOptionsOrDefault has to work the answer out from the
    // picture: 400 is more than 300, which gives "width=12cm".
    EXPECT_EQ(value(copied, "figureOptions"), "nil");
    EXPECT_EQ(copy->figureOptionsOrDefault()->utf8(), "width=12cm") << "wider than 300 points";
    EXPECT_EQ(membersOf(*other, "textObjects")->objectAtIndex(0), &copied);

    auto same = SDMImageCarrier::carrierWithImage(*section, original->imageRecord());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->imageRecord(), original->imageRecord());
    LogCapture log;
    auto unreadable = newTextObjectOfSection(*section, "SDM_Image");
    // Three bytes that hold no stored file: the carrier is refused, and the log line names their
    // length, 3.
    unreadable->takeValueForKey(Data::withBytes("xyz", 3).get(), text("imageData").get());
    EXPECT_EQ(SDMImageCarrier::carrierWithImage(*section, unreadable.get()), nullptr);
    EXPECT_TRUE(log.containsText("data 3 --> "));
    EXPECT_EQ(SDMImageCarrier::carrierWithImage(*section, nullptr), nullptr);
}

TEST_F(ImageCarrierTest, ConversionsOfTheStoredFile)
{
    auto png = pngOfSize(30, 20);
    auto carrier = SDMImageCarrier::carrierWithFile(*section, fileNamed("chart.png", *png));
    ASSERT_NE(carrier, nullptr);
    OVObject& image = *carrier->imageRecord();
    RecordedConversions converter;
    auto same = SDMImage::convertImage(image, text("png").get());
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(same->isEqual(png.get()));
    EXPECT_TRUE(converter.conversions.empty()) << "the same extension needs no converter";
    // Extensions are compared with their case, so "PNG" differs from the stored "png" and the
    // converter runs, although the format is the same. The names it sees are those of temporary
    // files, not "chart.png".
    auto upper = SDMImage::convertImage(image, text("PNG").get());
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(converter.conversions, (std::vector<std::string> {"TempFile.png -> TempFile.PNG"}));
    ASSERT_NE(converter.folder, nullptr);
    EXPECT_EQ(converter.folderMode, 0700u) << "a private folder of the call";
    // The folder must be one made for the call and not the shared temporary directory itself, as
    // it is removed with its contents afterwards.
    EXPECT_NE(converter.folder->utf8(), FileManager::defaultManager().temporaryDirectory()->utf8());
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*converter.folder)) << "removed after";
    EXPECT_EQ(SDMImage::convertImage(image, nullptr), nullptr);

    // A raster picture's PDF is one page of its size, drawn without the converter.
    auto pdf = SDMImage::convertImage(image, text("pdf").get());
    ASSERT_NE(pdf, nullptr);
    // The count is still 1 from the "PNG" conversion above, which shows that the PDF was made
    // without the runner.
    EXPECT_EQ(converter.conversions.size(), 1u);
    // This is the fixture's folder, not the converter's, which no longer exists at this point.
    const Ref<String> pdfPath = folder / "chart.pdf";
    ASSERT_TRUE(pdf->writeToFile(*pdfPath, true));
    const std::string info = pdfInfoOf(*pdfPath);
    // The line end belongs to the text searched for: without it, a PDF of 10 or more pages could
    // match as well.
    EXPECT_NE(info.find("Pages: 1\n"), std::string::npos) << info;
    // One pixel becomes one point, so the picture of 30 by 20 pixels gives a page of 30 x 20 pts.
    EXPECT_NE(info.find("Page size: 30 x 20 pts"), std::string::npos) << info;

    // This comes last because it changes the record that the conversions above rely on.
    image.takeValueForKey(nullptr, text("extension").get());
    EXPECT_EQ(SDMImage::convertImage(image, text("pdf").get()), nullptr) << "no extension, nothing to convert from";
}

// A new file of a picture shown in a text view: the record keeps it, the text view lays the picture
// out again at its new size.
TEST_F(ImageCarrierTest, ANewFileIsStoredAndTheTextViewLaysThePictureOutAgain)
{
    auto carrier = SDMImageCarrier::carrierWithFile(*section, fileNamed("small.png", *pngOfSize(10, 10)));
    ASSERT_NE(carrier, nullptr);
    auto view = make<ImageRelayoutRecorder>();
    carrier->setObserver(view.get());
    auto larger = pngOfSize(50, 20);
    // The name says tiff while the bytes are a PNG. The record's extension follows the name and
    // the size follows the bytes, so the checks below tell the two sources apart.
    carrier->setFileWrapper(fileNamed("larger.tiff", *larger));
    // The vector holds the carrier once, so a second request for the same change would fail here
    // too.
    EXPECT_EQ(view->relayouts, std::vector<SDMTextAttachment*> {carrier.get()});
    EXPECT_EQ(value(*carrier->imageRecord(), "extension"), "tiff");
    EXPECT_TRUE(SDMImage::fileWrapperForImage(*carrier->imageRecord())->regularFileContents()->isEqual(larger.get()));
    EXPECT_EQ(carrier->imageSize(), (Size {50, 20}));
    EXPECT_EQ(carrier->attachmentCell()->cellSize(), (Size {50, 20}));
    // This drops the last reference to the view. The carrier must then take a new file without
    // calling the view, and must answer null for its observer.
    view = nullptr;
    carrier->setFileWrapper(fileNamed("again.png", *pngOfSize(5, 5)));
    EXPECT_EQ(carrier->observer(), nullptr) << "the observer is not kept";
}

// The image converter itself: Debian's policy refuses writing PostScript, and a refused conversion
// answers nil with its log line; where a policy allows it, the answer is PostScript.
TEST_F(ImageCarrierTest, AConversionTheConverterRefusesAnswersNil)
{
    if (!convertLaunchPath())
        GTEST_SKIP() << "ImageMagick (package imagemagick) is not installed";
    auto carrier = SDMImageCarrier::carrierWithFile(*section, fileNamed("chart.png", *pngOfSize(8, 8)));
    ASSERT_NE(carrier, nullptr);
    LogCapture log;
    Ref<Data> postScript = SDMImage::convertImage(*carrier->imageRecord(), text("ps").get());
    // The length is given because the bytes of a Data need not end in a zero; "%!" is how a
    // PostScript file starts.
    if (postScript)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(postScript->bytes()), 2), "%!");
    else
        EXPECT_TRUE(log.contains("Image conversion failed!"));
}

TEST(Images, TheLargestHTMLWidthIs480UntilSet)
{
    EXPECT_EQ(SDMImage::maxHTMLImageSize(), 480.0f);
    SDMImage::setMaxHTMLImageWidth(320);
    EXPECT_EQ(SDMImage::maxHTMLImageSize(), 320.0f);
    // The width is one setting for the whole process, so 480 is put back for tests that run later.
    SDMImage::setMaxHTMLImageWidth(480);
}

// EPS drawings become PDF through the real script (Ghostscript): cropped to the bounding box, in a
// folder of their own; other names run nothing; a drawing that loops ends at the time limit.
TEST(EPSConversion, ADrawingBecomesAPDFOfItsBoundingBoxAndALoopEndsAtTheTimeLimit)
{
    ASSERT_EQ(system("command -v gs > /dev/null"), 0) << "Ghostscript (package ghostscript) is not installed";
    const Ref<String> folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
    ASSERT_NE(folder, nullptr);
    // The lambda returns a path, and ASSERT macros work only in functions returning void, so a
    // failed write is reported with EXPECT.
    auto write = [&](const char* name, const std::string& contents) {
        const Ref<String> path = folder->stringByAppendingPathComponent(*text(name));
        EXPECT_TRUE(Data::withString(contents)->writeToFile(*path, true));
        return path;
    };
    const std::string header = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 30 20\n";
    // The capital ending is deliberate: "drawing.EPS" here and "drawing.eps" below are both
    // converted, so the case of the extension does not matter.
    const Ref<String> drawing = write("drawing.EPS", header + "0 0 1 setrgbcolor 0 0 30 20 rectfill showpage\n");
    const Ref<String> pdf = SDMImageConverter::convertEPSToPDF(*drawing);
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->lastPathComponent()->utf8(), "drawing.pdf");
    EXPECT_NE(pdfInfoOf(*pdf).find("Page size: 30 x 20 pts"), std::string::npos) << pdfInfoOf(*pdf);
    // The PDF lies in a folder made for the conversion, which stays after the call; whoever asked
    // for the PDF removes it.
    FileManager::defaultManager().removeItemAtPath(*pdf->stringByDeletingLastPathComponent());

    // The script of the setting gets the two paths alone (this one writes an empty PDF); a
    // PostScript name is no drawing to convert: the script does not run.
    const Ref<String> marker = folder->stringByAppendingPathComponent(*text("ran"));
    // The script writes the number of its arguments and then each on a line of its own to the
    // marker file. Creating the second path, even empty, is what lets the conversion count as
    // done.
    const Ref<String> recorder = write("recorder.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + marker->utf8() + "'\n: > \"$2\"\n");
    ASSERT_EQ(chmod(recorder->utf8().c_str(), 0700), 0);
    UserDefaults::standardUserDefaults().setObjectForKey(recorder.get(), *text("convertEPSScriptPath"));
    const Ref<String> lower = write("drawing.eps", header);
    const Ref<String> recorded = SDMImageConverter::convertEPSToPDF(*lower);
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->lastPathComponent()->utf8(), "drawing.pdf");
    std::ifstream arguments(marker->utf8());
    std::stringstream argumentText;
    argumentText << arguments.rdbuf();
    EXPECT_EQ(argumentText.str(), "2\n" + lower->utf8() + "\n" + recorded->utf8() + "\n");
    FileManager::defaultManager().removeItemAtPath(*recorded->stringByDeletingLastPathComponent());
    // The marker has to go before the next call, since its absence afterwards is the proof that
    // the script did not run for "drawing.ps".
    FileManager::defaultManager().removeItemAtPath(*marker);
    EXPECT_EQ(SDMImageConverter::convertEPSToPDF(*write("drawing.ps", header)), nullptr);
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*marker));
    // This must happen before the loop below: with the recorder still set, the endless drawing
    // would get its empty PDF at once and never reach the time limit.
    UserDefaults::standardUserDefaults().removeObjectForKey(*text("convertEPSScriptPath"));

    const Ref<String> loop = write("loop.eps", header + "{} loop\n");
    setImageConverterTimeLimit(1);
    LogCapture log;
    EXPECT_EQ(SDMImageConverter::convertEPSToPDF(*loop), nullptr);
    // The limit outlives this test, so it is raised again before other conversions run.
    setImageConverterTimeLimit(60);
    EXPECT_TRUE(log.contains("Conversion stopped after 1 seconds converting " + loop->utf8() + " to PDF")) << log.lines.size();
    FileManager::defaultManager().removeItemAtPath(*folder);
}
