// Figure carriers: the caption and options of their records, the defaults the LaTeX export reads,
// their one character in loaded text and the picture file they answer.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMFigureCarrier.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"

namespace {

// A carrier of a picture of the size given, showing the record.
class SizedFigureCarrier : public SDMFigureCarrier {
public:
    // The size and the picture are independent, so a test can ask for a wide figure without having
    // to make an image. The record is handed over in the constructor body, through the same setter
    // that other code would use.
    SizedFigureCarrier(Ref<OVObject> figure, Size size, Ref<Image> picture = nullptr) : size_(size), picture_(std::move(picture)) { setFigure(std::move(figure)); }
    Size imageSize() const override { return size_; }
    Ref<Image> image() const override { return picture_; }

private:
    Size size_;
    Ref<Image> picture_;
};

class FigureCarrierTest : public DocumentModuleTest {
protected:
    // The section has to exist before the picture, because the image record is made as one of its
    // text objects. Each test therefore starts with a new SDM_Image record.
    void SetUp() override
    {
        DocumentModuleTest::SetUp();
        section = newSection(nullptr, "Figures");
        picture = newTextObjectOfSection(*section, "SDM_Image");
    }
    // Reads the record and not the carrier, so a test sees what was really stored.
    std::string value(const char* key) { return textOf(picture->valueForKey(*text(key)).get()); }

    Ref<OVObject> section, picture;
};

} // namespace

TEST_F(FigureCarrierTest, DefaultOptionsFollowThePictureWidthUnlessTheRecordHasOptions)
{
    struct Case {
        double width;
        const char* options;
        const char* expected;
    };
    // The limit lies just above 300: a width of 301 gives "width=12cm", while 300 and 0 give
    // "scale=0.7". Options on the record win over the width, so the picture 20 wide keeps
    // "height=3cm".
    for (const Case& each : {Case {301, nullptr, "width=12cm"}, Case {300, nullptr, "scale=0.7"}, Case {0, nullptr, "scale=0.7"},
             Case {301, "", "width=12cm"}, Case {20, "height=3cm", "height=3cm"}}) {
        SCOPED_TRACE(each.width);
        // All rounds share one record, so a round without options has to clear what the round
        // before it wrote. The carrier is made anew each time.
        picture->takeValueForKey(each.options ? text(each.options).get() : nullptr, text("figureOptions").get());
        EXPECT_EQ(make<SizedFigureCarrier>(picture, Size {each.width, 10})->figureOptionsOrDefault()->utf8(), each.expected);
    }
    auto base = make<SDMFigureCarrier>();
    EXPECT_EQ(base->figureOptionsOrDefault()->utf8(), "scale=0.7") << "the base shows no picture";
    EXPECT_EQ(base->textObject(), nullptr);
}

TEST_F(FigureCarrierTest, CaptionAndOptionsAreTheRecordsAndPlacementAndWidthAreKeptCopies)
{
    auto carrier = make<SizedFigureCarrier>(picture, Size {});
    carrier->setCaption(text("A picture").get());
    carrier->setFigureOptions(text("angle=90").get());
    EXPECT_EQ(value("caption"), "A picture") << "written at once";
    EXPECT_EQ(value("figureOptions"), "angle=90");
    EXPECT_EQ(carrier->figure(), picture.get());
    EXPECT_EQ(carrier->object(), picture.get());

    EXPECT_EQ(carrier->placementOptions()->utf8(), "H");
    EXPECT_EQ(carrier->captionWidth(), nullptr);
    // A mutable string shows whether the carrier copies what it is given. The string grows to
    // "tbp" after both setters have run, and the carrier must still answer "t".
    auto placement = MutableString::string();
    placement->appendString(*text("t"));
    carrier->setPlacementOptions(placement.get());
    carrier->setCaptionWidth(placement.get());
    placement->appendString(*text("bp"));
    EXPECT_EQ(carrier->placementOptions()->utf8(), "t");
    EXPECT_EQ(carrier->captionWidth()->utf8(), "t");
    carrier->setCaptionPosition(2);
    EXPECT_EQ(carrier->captionPosition(), 2);
}

TEST_F(FigureCarrierTest, AwakeningOverLongTextLeavesOneCentredCharacterWithTheFirstCharactersFontAndSection)
{
    // The attributes set below start at index 1, so character 0 alone keeps the first section and
    // the 12 point font. If the carrier took them from any later character, the checks would find
    // the other section or 20 points.
    auto documentText = read(*section, std::string(40, 'x'));
    auto other = newSection();
    documentText->addAttribute(SDMSectionAttributeName(), other.get(), Range {1, 39});
    documentText->addAttribute(*text(std::string(FontAttributeName).c_str()), Font::fontWithName(*text("Helvetica"), 20).get(), Range {1, 39});
    auto carrier = make<SizedFigureCarrier>(picture, Size {});
    // awakeInRange reports through this variable how long the range is afterwards: 40 characters
    // go in and 1 comes out.
    size_t length = 0;
    ASSERT_TRUE(carrier->awakeInRange(Range {0, 40}, *documentText, length));
    EXPECT_EQ(length, 1u);
    ASSERT_EQ(documentText->length(), 1u);
    EXPECT_EQ(documentText->string()->characters()[0], AttachmentCharacter);
    EXPECT_EQ(documentText->attributeAtIndex(*text(std::string(AttachmentAttributeName).c_str()), 0, nullptr), carrier.get());
    EXPECT_EQ(sectionAtIndex(*documentText, 0), section.get());
    EXPECT_EQ(as<Font>(documentText->attributeAtIndex(*text(std::string(FontAttributeName).c_str()), 0, nullptr))->pointSize(), 12);
    auto* style = as<ParagraphStyle>(documentText->attributeAtIndex(*text(std::string(ParagraphStyleAttributeName).c_str()), 0, nullptr));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->alignment(), 2);
    EXPECT_EQ(figureCarrierForFigure(*documentText, *picture), carrier.get());
    // The lookup compares records, so a record that no carrier in the text shows gives null.
    EXPECT_EQ(figureCarrierForFigure(*documentText, *section), nullptr);
}

TEST_F(FigureCarrierTest, TheFileIsTheOneItWasMadeWithElseAPNGOfItsPictureNamedAfterItsRecord)
{
    auto image = Image::imageWithSize(Size {8, 6});
    auto withPicture = make<SizedFigureCarrier>(picture, Size {8, 6}, image);
    auto file = withPicture->fileWrapper();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->filename()->utf8(), "Figure" + keyOf(*picture) + ".png");
    ASSERT_NE(file->regularFileContents(), nullptr);
    const auto bytes = file->regularFileContents()->span();
    // The length is checked before the signature is read. A PNG starts with a byte that is not a
    // letter, so the three letters stand at offsets 1 to 3.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 1, 3), "PNG");
    auto readBack = Image::imageWithData(*file->regularFileContents());
    ASSERT_NE(readBack, nullptr);
    EXPECT_EQ(readBack->size().width, 8);

    EXPECT_EQ(make<SizedFigureCarrier>(picture, Size {})->fileWrapper(), nullptr) << "no picture, no file";
    // These four bytes are no PNG, and the carrier below also has an image. Getting the same
    // wrapper back shows that a file set on the carrier goes before one made from its picture.
    auto contents = FileWrapper::regularFileWithContents(*Data::withBytes("%PDF", 4));
    auto madeWithFile = make<SizedFigureCarrier>(picture, Size {8, 6}, image);
    madeWithFile->setFileWrapper(contents);
    EXPECT_EQ(madeWithFile->fileWrapper(), contents);
}
