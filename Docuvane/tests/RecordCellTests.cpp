// The picture of a record reference: the provider's file-type icon, the record's own picture or
// the default, drawn into a bitmap in its white box and frame.
#include "Docuvane/tests/DocumentContactsModuleTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Documents/SDMEnterpriseObjectCarrier.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <array>

namespace {

Ref<Image> filledPicture(const Ref<Color>& colour)
{
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(16, 16, true);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    {
        // The fill calls take no context and act on the current one, so the drawing sits in its
        // own block: `current` ends there, before the image is made from the bitmap.
        CurrentGraphicsContext current(*context);
        colour->setFill();
        BezierPath::fillRect(makeRect(0, 0, 16, 16));
    }
    return make<Image>(bitmap);
}

// The window layer's answers: a red icon for PDF files, a green picture of every record.
class TestPictureProvider : public Object, public SDMPictureProvider {
public:
    // Any extension but "pdf" gets null, which sends the cell on to the record's own picture and,
    // if that is null too, to the default.
    Ref<Image> iconForFileType(const String& extension) override { return extension.utf8() == "pdf" ? pdfIcon : nullptr; }
    Ref<Image> imageRepresentationOfRecord(OVObject& record) override { return recordsHavePictures ? recordPicture : nullptr; }

    Ref<Image> pdfIcon = filledPicture(Color::redColor());
    Ref<Image> recordPicture = filledPicture(Color::greenColor());
    bool recordsHavePictures = true;
};

class RecordCellTest : public DocumentContactsModuleTest {
protected:
    // The provider is set through a static call and so outlasts a test, while the tests hold
    // theirs in locals. It is cleared here so that the next test starts without one.
    void TearDown() override
    {
        SDMEnterpriseObjectCell::setPictureProvider(nullptr);
        DocumentContactsModuleTest::TearDown();
    }
    // With a null `file` the reference is still made, but its "object" key is never set.
    Ref<SDMEnterpriseObjectCarrier> referenceTo(OVObject* file)
    {
        auto section = newSection();
        auto reference = newTextObjectOfSection(*section, "SDM_EnterpriseObject");
        if (file)
            reference->takeValueForKey(file, text("object").get());
        return SDMEnterpriseObjectCarrier::carrierWithSection(*section, reference.get(), false);
    }
};

// Returns the samples in the order red, green, blue, alpha, each from 0 to 255.
std::array<unsigned, 4> pixel(const BitmapImageRep& bitmap, size_t x, size_t y)
{
    std::array<unsigned, 4> samples {};
    bitmap.getPixel(samples, x, y);
    return samples;
}

} // namespace

TEST_F(RecordCellTest, TheIconIsTheFileTypesTheRecordsPictureOrTheDefault)
{
    auto provider = make<TestPictureProvider>();
    SDMEnterpriseObjectCell::setPictureProvider(provider.get());
    auto pdf = referenceTo(newStoredFile("pdf").get());
    EXPECT_EQ(pdf->cell().icon(), provider->pdfIcon);
    auto noExtension = newStoredFile("pdf");
    // The file was stored as a PDF, so only the missing extension can turn the icon from `pdfIcon`
    // into the record's picture.
    noExtension->takeValueForKey(nullptr, text("extension").get());
    EXPECT_EQ(referenceTo(noExtension.get())->cell().icon(), provider->recordPicture);

    // "odt" has no type icon either, so with the pictures off both of the provider's answers are
    // null and only the default is left.
    provider->recordsHavePictures = false;
    auto other = referenceTo(newStoredFile("odt").get());
    Ref<Image> standard = other->cell().icon();
    ASSERT_NE(standard, nullptr);
    EXPECT_NE(standard, provider->recordPicture);
    EXPECT_EQ(standard->size(), (Size {32, 32}));
    EXPECT_EQ(other->cell().cellSize(), (Size {32, 32}));

    // Without a provider every record shows the default.
    SDMEnterpriseObjectCell::setPictureProvider(nullptr);
    // This same cell gave `pdfIcon` above, so the icon has to follow the provider set at the time
    // of the call.
    EXPECT_EQ(pdf->cell().icon(), standard);
    LogCapture log;
    // A plain Object is not an SDMPictureProvider, and the cell is expected to show the default as
    // if none were set.
    SDMEnterpriseObjectCell::setPictureProvider(make<Object>().get());
    EXPECT_EQ(pdf->cell().icon(), standard);
    // Without a reference there is no carrier at all, rather than one with an empty cell.
    EXPECT_EQ(SDMEnterpriseObjectCarrier::carrierWithSection(*newSection(), nullptr, false), nullptr);
}

TEST_F(RecordCellTest, TheCellIsAWhiteBoxWithItsFrameAndTheIcon)
{
    // No provider is set in this test, so the cell draws the default picture.
    auto carrier = referenceTo(newStoredFile("odt").get());
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(32, 32, true);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    {
        CurrentGraphicsContext current(*context);
        carrier->cell().drawWithFrame(makeRect(0, 0, 32, 32));
    }
    // The frame along the edges, the white box inside, the default picture's blue card in the middle.
    for (size_t edge : {0u, 31u}) {
        auto framePixel = pixel(*bitmap, edge, 16);
        // White, with red at 255, fails here. A pixel left at all zeros would pass, which is why
        // the alpha is checked as well.
        EXPECT_LT(framePixel[0], 200u);
        EXPECT_EQ(framePixel[3], 255u);
    }
    // Column 2 lies between the frame at column 0 and the card, which is sampled at column 7.
    EXPECT_EQ(pixel(*bitmap, 2, 16), (std::array<unsigned, 4> {255, 255, 255, 255}));
    auto card = pixel(*bitmap, 7, 24);
    // Low red with high blue rules out both the white box, where red is 255, and a black pixel,
    // where blue is 0.
    EXPECT_LT(card[0], 80u);
    EXPECT_GT(card[2], 120u);
}
