// The document file: section trees of a database file written as XML text and read into the
// read-only document context over it, the way a person saves and opens a document.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <fstream>
#include <random>
#include <sstream>

namespace {

// A PNG of noise, which does not compress: about 100 KB.
Ref<Data> noisePNG()
{
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(185, 185, false);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    CurrentGraphicsContext current(*context);
    std::mt19937 random(7);
    for (int y = 0; y < 185; ++y)
        for (int x = 0; x < 185; ++x) {
            Color::colorWithDeviceRed((random() % 256) / 255.0, (random() % 256) / 255.0, (random() % 256) / 255.0, 1)->setFill();
            BezierPath::fillRect(makeRect(x, y, 1, 1));
        }
    return bitmap->representationUsingType(BitmapImageFileType::PNG, nullptr);
}

std::string fileText(const String& path)
{
    std::ifstream stream(path.utf8());
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

class DocumentFileTest : public DocumentModuleTest {
protected:
    // A dated picture: the file writes every date of a text object, and no text object of the
    // module has one.
    bool extendModel(OVModel& model) override
    {
        auto image = model.entityNamed(*text("SDM_Image"));
        return image && typedAttribute(*image, "taken", "DateTime");
    }
    void SetUp() override
    {
        DocumentModuleTest::SetUp();
        freshFlatContext();
    }
    void TearDown() override
    {
        releaseFlatContext();
        DocumentModuleTest::TearDown();
    }
    // The read-only context's own shutdown leaves its objects, which hold each other: the flat
    // file store's releases them, so that nothing of a test outlives it.
    void releaseFlatContext()
    {
        if (flat)
            flat->OVFlatFileEditingContext::shutdown();
        flat = nullptr;
    }
    // A new read-only context over the database context, the one before released.
    void freshFlatContext()
    {
        releaseFlatContext();
        flat = make<SDMReadOnlyContext>();
        ASSERT_TRUE(flat->initWithParentContext(*context));
    }

    static std::string xml(OVObject& section)
    {
        auto exported = MutableArray::array();
        return SDMSection::xmlForSection(section, *exported)->utf8();
    }
    Ref<OVObject> open(const std::string& text) { return SDMSection::sectionForFileXMLRepresentation(*String::withUTF8(text), *flat); }
    static std::string value(OVObject& record, const char* key) { return textOf(record.valueForKey(*text(key)).get()); }
    static Ref<Array> subsections(OVObject& section) { return membersOf(section, "subsections"); }

    Ref<SDMReadOnlyContext> flat;
};

} // namespace

TEST_F(DocumentFileTest, ASectionWithoutTitleOrBodyIsItsOpeningAndClosingLine)
{
    auto section = newSection();
    const std::string written = xml(*section);
    EXPECT_EQ(written, "<section txobjectId=" + keyOf(*section) + ">\n</section>\n");
    auto read = open(written);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(value(*read, "title"), "nil");
    EXPECT_EQ(value(*read, "body"), "nil");
}

TEST_F(DocumentFileTest, TreesComeBackWithTheirTextsSubsectionsInFileOrderAndTextObjects)
{
    auto root = newSection(nullptr, "Root", "The \\newline <puretex>\\ref{x}</puretex> body\r\nwith\x01 lines");
    auto later = newSection(root.get(), "Later", "b");
    auto earlier = newSection(root.get(), "Earlier", "a");
    later->takeValueForKey(Number::numberWithInt(5).get(), text("sortIndex").get());
    earlier->takeValueForKey(Number::numberWithInt(2).get(), text("sortIndex").get());
    auto formula = newTextObjectOfSection(*earlier, "SDM_Formula");
    formula->takeValueForKey(text("<math/>").get(), text("mathxml").get());
    auto picture = newTextObjectOfSection(*earlier, "SDM_Image");
    auto png = noisePNG();
    ASSERT_GE(png->length(), 100000u);
    picture->takeValueForKey(png.get(), text("imageData").get());
    auto taken = Date::dateWithTimeIntervalSince1970(1781234567);
    picture->takeValueForKey(taken.get(), text("taken").get());
    LogCapture log;
    newTextObjectOfSection(*earlier, "SDM_EnterpriseObject");

    const std::string written = xml(*root);
    EXPECT_TRUE(log.contains("Entity SDM_EnterpriseObject is not yet supported!"));
    EXPECT_NE(written.find("<formula txobjectId=" + keyOf(*formula) + "/>\n"), std::string::npos);
    EXPECT_NE(written.find("<taken>2026-06-12 03:22:47</taken>"), std::string::npos);
    EXPECT_LT(written.find("Earlier"), written.find("Later"));

    for (const std::string& file : {written, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + written}) {
        freshFlatContext();
        auto read = open(file);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(value(*read, "body"), "The \\newline <puretex>\\ref{x}</puretex> body\n\nwith  lines");
        Ref<Array> children = subsections(*read);
        ASSERT_EQ(children->count(), 2u);
        auto* first = as<OVObject>(children->objectAtIndex(0));
        EXPECT_EQ(value(*first, "title"), "Earlier");
        EXPECT_EQ(value(*first, "sortIndex"), "0");
        EXPECT_EQ(value(*as<OVObject>(children->objectAtIndex(1)), "sortIndex"), "1");
        Ref<Array> objects = membersOf(*first, "textObjects");
        ASSERT_EQ(objects->count(), 2u);
        auto* image = as<OVObject>(objects->objectAtIndex(1));
        EXPECT_TRUE(image->valueForKey(*text("imageData"))->isEqual(png.get()));
        auto* readDate = as<Date>(image->valueForKey(*text("taken")).get());
        ASSERT_NE(readDate, nullptr);
        EXPECT_EQ(readDate->timeIntervalSince1970(), taken->timeIntervalSince1970());
    }
}

// A text object belongs to one section: a file naming a picture in a second section as a reference
// gives one record, which the later section holds.
TEST_F(DocumentFileTest, APictureNamedByTwoSectionsIsOneRecord)
{
    auto root = newSection();
    auto first = newSection(root.get(), "First");
    auto second = newSection(root.get(), "Second");
    second->takeValueForKey(Number::numberWithInt(1).get(), text("sortIndex").get());
    auto picture = newTextObjectOfSection(*first, "SDM_Image");
    auto png = noisePNG();
    picture->takeValueForKey(png.get(), text("imageData").get());
    std::string written = xml(*root);
    // A file that names the picture in the second section too, as a reference.
    const std::string secondOpening = "<section txobjectId=" + keyOf(*second) + ">\n<title>Second</title>\n";
    const size_t at = written.find(secondOpening);
    ASSERT_NE(at, std::string::npos);
    written.insert(at + secondOpening.size(), "<textObjects>\n<image txobjectId=" + keyOf(*picture) + "/>\n</textObjects>\n");

    auto read = open(written);
    ASSERT_NE(read, nullptr);
    Ref<Array> children = subsections(*read);
    ASSERT_EQ(children->count(), 2u);
    Ref<Array> firstObjects = membersOf(*as<OVObject>(children->objectAtIndex(0)), "textObjects");
    Ref<Array> secondObjects = membersOf(*as<OVObject>(children->objectAtIndex(1)), "textObjects");
    ASSERT_EQ(secondObjects->count(), 1u);
    EXPECT_TRUE(as<OVObject>(secondObjects->objectAtIndex(0))->valueForKey(*text("imageData"))->isEqual(png.get()));
    EXPECT_EQ(firstObjects->count(), 0u);
}

TEST_F(DocumentFileTest, DatesWithAZoneOffsetReadAsThatMoment)
{
    const std::string file = "<section txobjectId=1>\n<textObjects>\n<image txobjectId=5>\n<taken>2026-06-12 04:52:47 +0130</taken>\n</image>\n</textObjects>\n</section>\n";
    auto read = open(file);
    ASSERT_NE(read, nullptr);
    auto* image = as<OVObject>(membersOf(*read, "textObjects")->objectAtIndex(0));
    EXPECT_EQ(as<Date>(image->valueForKey(*text("taken")).get())->timeIntervalSince1970(), 1781234567);
}

TEST_F(DocumentFileTest, FilesThatCannotBeReadLeaveNothingBehind)
{
    std::string nested;
    for (int level = 0; level < 1000; ++level)
        nested += "<section txobjectId=" + std::to_string(level) + ">\n<title>t</title>\n";
    for (int level = 0; level < 1000; ++level)
        nested += "</section>\n";
    LogCapture log;
    for (const std::string& file : {std::string("<title>x</title>"), std::string(""), nested}) {
        EXPECT_EQ(open(file), nullptr);
        EXPECT_FALSE(flat->hasInsertedObjects());
    }
    EXPECT_TRUE(log.contains("XML shouild start with section tag!"));
}

TEST_F(DocumentFileTest, AWriteThatWouldNotReadBackFailsAndKeepsTheOldFile)
{
    const Ref<String> path = folder / "Document.tsrd";
    auto root = newSection(nullptr, "Title", "body");
    std::string message;
    ASSERT_TRUE(SDMSection::writeDocumentFile(*root, *path, message)) << message;
    const std::string saved = fileText(*path);
    EXPECT_EQ(saved, xml(*root));
    struct Case {
        const char* key;
        const char* text;
    };
    for (const Case& each : {Case {"body", "ends </body> early"}, Case {"title", "an unclosed <title"}, Case {"body", "a <section> in it"}}) {
        SCOPED_TRACE(each.text);
        auto section = newSection(nullptr, "T", "b");
        section->takeValueForKey(text(each.text).get(), text(each.key).get());
        std::string refused;
        EXPECT_FALSE(SDMSection::writeDocumentFile(*section, *path, refused));
        EXPECT_EQ(refused, "The document cannot be saved: the " + std::string(each.key) + " of section " + keyOf(*section)
                + " holds text that would end its element early.");
        EXPECT_EQ(fileText(*path), saved);
    }
}

TEST_F(DocumentFileTest, ARecordReachedTwiceIsAReferenceTheSecondTime)
{
    auto root = newSection(nullptr, "Root");
    auto first = newTextObjectOfSection(*root, "SDM_Formula");
    auto second = newTextObjectOfSection(*root, "SDM_Formula");
    const std::string written = xml(*root);
    EXPECT_NE(written.find("<textObjects>\n<formula txobjectId=" + keyOf(*first) + "/>\n<formula txobjectId=" + keyOf(*second) + "/>\n</textObjects>\n"),
        std::string::npos)
        << written;

    auto picture = newTextObjectOfSection(*root, "SDM_Image");
    picture->takeValueForKey(text("A picture").get(), text("caption").get());
    auto exported = MutableArray::array();
    EXPECT_EQ(SDMSection::xmlForDatabaseObject(*picture, *exported)->utf8(),
        "<image txobjectId=" + keyOf(*picture) + ">\n<caption>A picture</caption>\n</image>\n");
    EXPECT_EQ(SDMSection::xmlForDatabaseObject(*picture, *exported)->utf8(), "<image txobjectId=" + keyOf(*picture) + "/>\n");
    auto section = newSection(nullptr, "Once");
    SDMSection::xmlForSection(*section, *exported);
    EXPECT_EQ(SDMSection::xmlForSection(*section, *exported)->utf8(), "<section txobjectId=" + keyOf(*section) + "/>\n");
}

// An element the reader does not know ends the reading of its section: what follows it, later
// sub-sections too, is not read.
TEST_F(DocumentFileTest, AnAbstractElementEndsItsSection)
{
    auto read = open("<section txobjectId=1>\n<title>Kept</title>\n<section txobjectId=2>\n<title>Before</title>\n</section>\n"
                     "<abstract>a</abstract>\n<section txobjectId=3>\n<title>Lost</title>\n</section>\n</section>\n");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(value(*read, "title"), "Kept");
    Ref<Array> children = subsections(*read);
    ASSERT_EQ(children->count(), 1u);
    EXPECT_EQ(value(*as<OVObject>(children->objectAtIndex(0)), "title"), "Before");
}

// Two files written from two databases name their records by the same ids. Opened together in the
// one read-only context, each file's text still shows its own formula and picture, and saving one
// writes what it showed (a formula's MathML lies in its element of the body then).
TEST_F(DocumentFileTest, TwoFilesWithEqualIdsOpenTogetherKeepTheirOwnRecords)
{
    auto file = [](const char* number) {
        return std::string("<section txobjectId=1>\n<body>see <image txobjectId=7></image> and <formula txobjectId=8 isNumbered=1>m") + number
            + "</formula></body>\n<textObjects>\n<formula txobjectId=8>\n<mathxml><math>" + number
            + "</math></mathxml>\n</formula>\n<image txobjectId=7>\n<caption>Picture " + number + "</caption>\n</image>\n</textObjects>\n</section>\n";
    };
    auto first = open(file("1"));
    auto second = open(file("2"));
    ASSERT_TRUE(first && second);
    // What the text of a document shows: each carrier's record, the picture's caption, the
    // formula's element and MathML.
    auto shown = [](OVObject& root) {
        auto documentText = SDMSection::attributedStringForLevel(0, false, root, nullptr);
        std::string summary;
        for (size_t index = 0; index < documentText->length(); ++index) {
            SDMTextAttachment* carrier = textAttachementAtIndex(*documentText, index);
            if (!carrier || !carrier->textObject())
                continue;
            OVObject& record = *carrier->textObject();
            summary += carrier->elementName() == "image" ? value(record, "caption") : carrier->elementContents()->utf8() + " " + value(record, "mathxml");
            summary += ";";
        }
        return summary;
    };
    EXPECT_EQ(shown(*first), "Picture 1;m1 <math>1</math>;");
    EXPECT_EQ(shown(*second), "Picture 2;m2 <math>2</math>;");
    Ref<Array> firstObjects = membersOf(*first, "textObjects");
    Ref<Array> secondObjects = membersOf(*second, "textObjects");
    ASSERT_EQ(firstObjects->count(), 2u);
    ASSERT_EQ(secondObjects->count(), 2u);
    for (size_t index = 0; index < 2; ++index)
        EXPECT_NE(firstObjects->objectAtIndex(index), secondObjects->objectAtIndex(index));

    const std::string saved = xml(*second);
    freshFlatContext();
    auto reopened = open(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(shown(*reopened), "Picture 2;m2 nil;");
}

// The reader gives the file's text objects keys in the order the writer writes them, whatever order
// the file names them in: a picture named again by a later section moves there, and a text object
// may follow a subsection. Read and written again, such a file gives the same text each time.
TEST_F(DocumentFileTest, TextObjectsAreKeyedInTheOrderTheyAreWritten)
{
    std::string file = "<section txobjectId=1>\n<textObjects>\n<image txobjectId=5>\n<caption>moves</caption>\n</image>\n<formula txobjectId=4/>\n"
                       "</textObjects>\n<section txobjectId=2>\n<textObjects>\n<image txobjectId=5/>\n</textObjects>\n</section>\n"
                       "<textObjects>\n<image txobjectId=6>\n<caption>after the subsection</caption>\n</image>\n</textObjects>\n</section>\n";
    std::vector<std::string> written;
    for (int round = 0; round < 3; ++round) {
        freshFlatContext();
        auto read = open(file);
        ASSERT_NE(read, nullptr);
        file = xml(*read);
        written.push_back(file);
    }
    EXPECT_EQ(written[0], written[1]);
    EXPECT_EQ(written[1], written[2]);
    // The root holds the formula and the later picture, the subsection the one that moved.
    const size_t formula = written[0].find("<formula txobjectId=");
    const size_t later = written[0].find("<caption>after the subsection</caption>");
    const size_t moved = written[0].find("<caption>moves</caption>");
    EXPECT_LT(formula, later);
    EXPECT_LT(later, written[0].find("<section txobjectId=", 1));
    EXPECT_LT(written[0].find("<section txobjectId=", 1), moved);
}

// A simulation comes back from a file as the record of its attachment, with its settings and its
// stored picture. Its sets have no element: they are left out of the file, logged, and what a
// file holds of a record's relationships is not read back.
TEST_F(DocumentFileTest, ASimulationComesBackWithItsSettingsAndPicture)
{
    auto section = newSection(nullptr, "Results");
    auto simulation = newTextObjectOfSection(*section, "SDM_DifferentialSimulation");
    const std::pair<const char*, const char*> settings[] = {
        {"name", "Decay"}, {"intervalString", "20;200;0;1"}, {"coefficientList", "k=0.1"}, {"variableList", "X=1"}, {"caption", "k=0.1"}};
    for (const auto& [key, setting] : settings)
        simulation->takeValueForKey(text(setting).get(), text(key).get());
    auto picture = noisePNG();
    simulation->takeValueForKey(picture.get(), text("imageData").get());
    auto set = insertRecord("SDM_DifferentialSimulationSet");
    simulation->addObjectToBothSidesOfRelationshipWithKey(set.get(), *text("sets"));
    set->takeValueForKey(text("Set1").get(), text("name").get());

    LogCapture log;
    const std::string written = xml(*section);
    EXPECT_NE(written.find("<diffSimulation txobjectId=" + keyOf(*simulation) + ">\n"), std::string::npos);
    EXPECT_TRUE(log.contains("Entity SDM_DifferentialSimulationSet is not yet supported!"));
    EXPECT_EQ(written.find("Set1"), std::string::npos);

    auto read = open(written);
    ASSERT_NE(read, nullptr);
    Ref<Array> objects = membersOf(*read, "textObjects");
    ASSERT_EQ(objects->count(), 1u);
    auto* readSimulation = as<OVObject>(objects->objectAtIndex(0));
    EXPECT_EQ(readSimulation->entity()->name()->utf8(), "SDM_DifferentialSimulation");
    for (const auto& [key, setting] : settings)
        EXPECT_EQ(value(*readSimulation, key), setting) << key;
    EXPECT_TRUE(readSimulation->valueForKey(*text("imageData"))->isEqual(picture.get()));
    EXPECT_EQ(membersOf(*readSimulation, "sets")->count(), 0u);
}
