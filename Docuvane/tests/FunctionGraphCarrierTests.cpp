// Function graphs in document text: the texts and number arrays of the graph record, the carrier
// with its copies, its picture (the PDF the graph window stores) and its relayout when a new picture
// is stored, on a database file.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMFunctionGraph2DCarrier.h"
#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"
#include "Docuvane/FunctionGraphs/SDMPDFPicture.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Drawing/PDFDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <set>
#include <unistd.h>

namespace {

std::string textOf(const String& value) { return value.utf8(); }

// A missing value, a stored Null and a value that is no text all come out as "nil", so the tests
// can compare plain strings.
std::string textValue(OVObject& record, const char* key)
{
    auto* value = as<String>(nilForNull(record.valueForKey(*text(key))).get());
    return value ? value->utf8() : "nil";
}

// Makes an empty value comparable and readable in a failure message. std::to_string writes six
// decimals, so smaller differences go unnoticed.
std::string optionalText(const std::optional<float>& value) { return value ? std::to_string(*value) : "empty"; }

// A PDF page of the size: white, a red square of 20 points at (10, 10) from its bottom left.
Ref<Data> pictureWithRedSquare(double width, double height)
{
    return dataWithPDFInsideRect(makeRect(0, 0, width, height), [&] {
        // White is filled first because later fills cover earlier ones; in the other order the
        // square would vanish.
        Color::whiteColor()->set();
        BezierPath::fillRect(makeRect(0, 0, width, height));
        Color::redColor()->set();
        BezierPath::fillRect(makeRect(10, 10, 20, 20));
    });
}

// Asks for the program at this fixed path and for the right to run it. The test that reads pixels
// of a stored picture is skipped without it.
bool rasterizerInstalled() { return access("/usr/bin/pdftoppm", X_OK) == 0; }

// The cell drawn into a bitmap of its size (one pixel a point, origin at the bottom left).
Ref<BitmapImageRep> drawnCell(SDMFunctionGraph2DCell& cell)
{
    // The conversion to whole pixels drops any fraction of a point. The cells drawn here have
    // whole sizes, so bitmap and frame agree.
    const Size size = cell.cellSize();
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(size.width), static_cast<size_t>(size.height), false);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    // Held in a local so that it lasts until the cell has been drawn.
    CurrentGraphicsContext current(*context);
    cell.drawWithFrame(makeRect(0, 0, size.width, size.height), nullptr);
    return bitmap;
}

// The text view showing a graph: counts what it is asked to lay out again.
class GraphRelayoutCounter : public Object, public SDMFunctionGraphRelayoutProtocol {
public:
    // Counts the request and lays nothing out, so the tests can tell one request from two.
    void relayoutFunctionGraph(SDMTextAttachment&) override { ++relayouts; }
    int relayouts = 0;
};

class FunctionGraphCarrierTest : public DocumentModuleTest {
protected:
    void SetUp() override
    {
        // Has to run first, as the section and the graph record are made with what the base
        // fixture prepares.
        DocumentModuleTest::SetUp();
        section = newSection(nullptr, "Results");
        graph = newTextObjectOfSection(*section, "SDM_FunctionGraph2D");
    }
    Ref<OVObject> newCurve(OVObject& owner, OVObject& formula, const char* label)
    {
        auto curve = insertRecord("SDM_FunctionGraph2DFormula");
        // Sets the owner's list and the curve's reference back together. The formula below is
        // assigned from the curve's side only, so several curves can point to the same formula
        // record.
        owner.addObjectToBothSidesOfRelationshipWithKey(curve.get(), *text("functiongraph2d_formulas"));
        curve->takeValueForKey(&formula, text("formula").get());
        curve->takeValueForKey(text(label).get(), text("label").get());
        curve->takeValueForKey(Number::numberWithInt(1).get(), text("draw").get());
        return curve;
    }
    Ref<OVObject> section, graph;
};

} // namespace

TEST(FunctionGraphFormats, IntervalStringsReadAsManyFieldsAsTheyHold)
{
    // One settings object goes through all the reads, so each check also shows which values were
    // kept from the read before.
    SDMGraphInterval settings;
    // The fields are from x, to x, from y, to y, exponent, PI, Fine and Con. A switch is on when
    // its word is there and off when its field is empty, as the seventh is here.
    readIntervalString(*text("1;2;(null);(null);0;PI;;Con"), settings);
    EXPECT_EQ(settings.fromX, 1.0f);
    EXPECT_EQ(settings.toX, 2.0f);
    EXPECT_FALSE(settings.fromY) << "no fixed ordinate range";
    EXPECT_FALSE(settings.toY);
    EXPECT_EQ(settings.exponent, 0);
    EXPECT_TRUE(settings.pi);
    EXPECT_FALSE(settings.fine);
    EXPECT_TRUE(settings.connect);

    // Four fields set only the range; the switches and the exponent stay as they were.
    readIntervalString(*text("1;2;3;4"), settings);
    EXPECT_EQ(optionalText(settings.fromY), optionalText(3.0f));
    EXPECT_EQ(optionalText(settings.toY), optionalText(4.0f));
    EXPECT_TRUE(settings.pi);
    EXPECT_TRUE(settings.connect);
    EXPECT_EQ(settings.exponent, 0);
    // Seven fields set exponent, π and fine, not the connect switch; an empty exponent stays empty.
    readIntervalString(*text("(null);5;1e99;-2;;;Fine"), settings);
    // The two axes differ: "(null)" gives 0 for the start of x, while for y it leaves the range
    // open.
    EXPECT_EQ(settings.fromX, 0.0f) << "\"(null)\" reads as 0";
    // 1e99 is above the largest float, about 3.4e38.
    EXPECT_FALSE(settings.fromY) << "a number beyond single precision is no value";
    // The empty fifth field clears the 0 that was set before, so an empty field is not the same as
    // a field that is absent.
    EXPECT_FALSE(settings.exponent);
    EXPECT_FALSE(settings.pi);
    EXPECT_TRUE(settings.fine);
    // Still on from the first read, since a text of seven fields does not reach the eighth.
    EXPECT_TRUE(settings.connect);
    // Fewer than four fields read nothing.
    readIntervalString(*text("7;8;9"), settings);
    // Three fields are too few, so the 5 of the previous read stays and the 8 is not taken.
    EXPECT_EQ(settings.toX, 5.0f);

    // Eight fields are written even when nothing is set: open ends as "(null)", the exponent as 0
    // and switches that are off as empty fields.
    EXPECT_EQ(textOf(*intervalStringWithSettings(SDMGraphInterval {})), "(null);(null);(null);(null);0;;;");
    // The values stand in the order of the written fields. Fine is on and connect is off, so the
    // text ends with "Fine;" and an empty last field.
    SDMGraphInterval written {-1.5f, 2.0f, std::nullopt, 0.25f, -3, true, true, false};
    EXPECT_EQ(textOf(*intervalStringWithSettings(written)), "-1.5;2;(null);0.25;-3;PI;Fine;");
    SDMGraphInterval readBack;
    readIntervalString(*intervalStringWithSettings(written), readBack);
    EXPECT_EQ(readBack.fromX, -1.5f);
    EXPECT_EQ(readBack.exponent, -3);
    EXPECT_EQ(optionalText(readBack.toY), optionalText(0.25f));
}

TEST(FunctionGraphFormats, PropertyStringsReadBackAndWhatDoesNotReadCountsAsZero)
{
    SDMGraphProperties properties {true, false, true, 4, std::nullopt};
    // Writing and reading do not quite mirror each other: the density left empty comes back as 0,
    // because its key is not written at all.
    Ref<String> stored = propStringWithProperties(properties);
    const SDMGraphProperties read = readPropString(*stored);
    EXPECT_TRUE(read.xScale);
    EXPECT_FALSE(read.yScale);
    EXPECT_TRUE(read.ordinateAuto);
    EXPECT_EQ(read.xmarkDensity, 4);
    EXPECT_EQ(read.ymarkDensity, 0) << "an empty density field is left out and reads as 0";
    EXPECT_EQ(textOf(*stored).find("ymarkDensity"), std::string::npos);

    LogCapture log;
    // A dictionary cut off in the middle, an array and a plain string. None may give partial
    // results, so even the complete xScale of the first one is not taken over.
    for (const char* broken : {"{xScale = 1; yScale = ", "(1, 2)", "\"text\""}) {
        SCOPED_TRACE(broken);
        const SDMGraphProperties nothing = readPropString(*text(broken));
        EXPECT_FALSE(nothing.xScale);
        EXPECT_EQ(nothing.xmarkDensity, 0);
    }
    // The text is well formed and sets xScale, but at more than 70000 characters it is refused as
    // a whole, so the switch reads as off.
    EXPECT_FALSE(readPropString(*String::withUTF8("{xScale = 1; pad = \"" + std::string(70000, 'x') + "\";}")).xScale) << "too long";
}

TEST(FunctionGraphFormats, CoefficientListTermsWithAndWithoutExponent)
{
    auto rows = MutableArray::array();
    // This row already has c with the exponent 1. Reading c=1.5E0 has to overwrite value and
    // exponent in place, not append a second c.
    auto existing = MutableDictionary::dictionary();
    existing->setObjectForKey(text("c").get(), "coefficient");
    existing->setObjectForKey(Number::numberWithFloat(9).get(), "value");
    existing->setObjectForKey(text("1").get(), "exponent");
    rows->addObject(existing.get());
    // Number and exponent are stored apart: k=2E-3 becomes the value 2 and the exponent text "-3",
    // not 0.002. A term needs exactly one equals sign, which rules out n and p=1=2.
    readCoefficientList(*text("k=2E-3;m=2;n;c=1.5E0;p=1=2"), *rows);
    ASSERT_EQ(rows->count(), 3u) << "n and p=1=2 are skipped, c is updated";
    auto row = [&](size_t index) { return as<Dictionary>(rows->objectAtIndex(index)); };
    // The updated row keeps its place at the front; new names follow in the order of the text.
    EXPECT_EQ(textOf(*as<String>(row(0)->objectForKey("coefficient"))), "c");
    EXPECT_FLOAT_EQ(as<Number>(row(0)->objectForKey("value"))->floatValue(), 1.5f);
    EXPECT_EQ(textOf(*as<String>(row(0)->objectForKey("exponent"))), "0");
    EXPECT_EQ(textOf(*as<String>(row(1)->objectForKey("coefficient"))), "k");
    EXPECT_FLOAT_EQ(as<Number>(row(1)->objectForKey("value"))->floatValue(), 2);
    EXPECT_EQ(textOf(*as<String>(row(1)->objectForKey("exponent"))), "-3");
    EXPECT_EQ(textOf(*as<String>(row(2)->objectForKey("exponent"))), "0") << "m=2 has no E";

    // The stored list writes the exponent even when it is 0, so m=2 comes back as m=2E0. The
    // caption leaves a zero exponent out.
    EXPECT_EQ(textOf(*coefficientListForRows(*rows)), "c=1.5E0;k=2E-3;m=2E0");
    EXPECT_EQ(textOf(*captionTermsForRows(*rows)->componentsJoinedByString(*text("; "))), "c=1.5; k=2E-3; m=2");
    // Reading into an empty array and writing again must give the same text, so storing a graph
    // repeatedly does not change its list.
    auto readAgain = MutableArray::array();
    readCoefficientList(*coefficientListForRows(*rows), *readAgain);
    EXPECT_EQ(textOf(*coefficientListForRows(*readAgain)), "c=1.5E0;k=2E-3;m=2E0");
}

TEST(FunctionGraphFormats, NumberArraysAreWrittenAsJSONAndReadBackAligned)
{
    auto values = Array::withObjects({Number::numberWithDouble(1.5), Number::numberWithInt(-2), Ref<Object>(Null::null()), Number::numberWithDouble(1e-7)});
    Ref<Data> stored = dataForNumberArray(*values);
    // There is one element on each line, and a missing value is written as <SRNull>. The reader
    // accepts that word and turns it into Null again.
    EXPECT_EQ(std::string(stored->view()), "[\n1.5,\n-2,\n<SRNull>,\n1e-07\n]\n");
    Ref<MutableArray> read = numberArrayFromData(stored.get());
    ASSERT_EQ(read->count(), 4u);
    EXPECT_DOUBLE_EQ(as<Number>(read->objectAtIndex(0))->doubleValue(), 1.5);
    EXPECT_DOUBLE_EQ(as<Number>(read->objectAtIndex(1))->doubleValue(), -2);
    EXPECT_TRUE(Null::isNull(read->objectAtIndex(2))) << "the missing value keeps its index";
    EXPECT_DOUBLE_EQ(as<Number>(read->objectAtIndex(3))->doubleValue(), 1e-7);
    EXPECT_EQ(std::string(dataForNumberArray(*Array::array())->view()), "[\n\n]\n");

    LogCapture log;
    // Elements that are no finite numbers stand as missing values; what is no array reads empty.
    Ref<MutableArray> mixed = numberArrayFromData(Data::withString("[1, \"two\", 1e999, null, 4]").get());
    ASSERT_EQ(mixed->count(), 5u);
    // Index 1 is a string, index 2 overflows a double, whose largest value is about 1.8e308, and
    // index 3 is null. Each keeps its place so that later values stay aligned with those of other
    // arrays.
    for (size_t index : {1, 2, 3})
        EXPECT_TRUE(Null::isNull(mixed->objectAtIndex(index))) << index;
    EXPECT_DOUBLE_EQ(as<Number>(mixed->objectAtIndex(4))->doubleValue(), 4);
    // An empty text, an array cut off, an object and a bare number. The result is an empty array
    // rather than null, which is why count() can be called on it directly.
    for (const char* broken : {"", "[1, 2", "{\"a\": 1}", "12"})
        EXPECT_EQ(numberArrayFromData(Data::withString(broken).get())->count(), 0u) << broken;
    EXPECT_EQ(numberArrayFromData(nullptr)->count(), 0u);
}

TEST(FunctionGraphFormats, APDFPagesSizeComesFromItsMediaBox)
{
    EXPECT_EQ(SDMPDFPicture::pageSizeOfData(*pictureWithRedSquare(240, 130)), (Size {240, 130}));
    // A width of zero, a value that is no number, a box without brackets and no box at all: each
    // yields no size instead of an unusable one.
    for (const char* broken : {"%PDF-1.4 /MediaBox [0 0 0 100]", "%PDF-1.4 /MediaBox [0 0 nan 100]", "%PDF-1.4 /MediaBox 0 0 1 1", "%PDF-1.4"})
        EXPECT_FALSE(SDMPDFPicture::pageSizeOfData(*Data::withString(broken))) << broken;
    // The box alone is well formed, but without the PDF header no picture is made of it.
    EXPECT_EQ(SDMPDFPicture::imageWithData(*Data::withString("/MediaBox [0 0 10 10]")), nullptr) << "no PDF";
}

TEST_F(FunctionGraphCarrierTest, AGraphWithoutPictureShowsAGreyOutlinedSquareAndGetsFigureOptions)
{
    LogCapture log;
    // The last argument chooses between using the given record, as here, and making a copy of it.
    auto carrier = SDMFunctionGraph2DCarrier::carrierWithSection(*section, graph.get(), false);
    EXPECT_EQ(carrier->functionGraph(), graph.get());
    EXPECT_EQ(carrier->cell().cellSize(), (Size {300, 300}));
    // The record had no options, so the default is filled in.
    EXPECT_EQ(textOf(*carrier->figureOptions()), "width=12cm");
    EXPECT_TRUE(log.contains("set cell size ..."));
    auto bitmap = drawnCell(carrier->cell());
    EXPECT_GT(bitmap->colorAtX(150, 150)->redComponent(), 0.95) << "white inside";
    // Column 0 lies on the outline. Equal red and blue parts show that it is grey and not
    // coloured.
    auto edge = bitmap->colorAtX(0, 150);
    EXPECT_LT(edge->redComponent(), 0.8) << "grey outline";
    EXPECT_NEAR(edge->redComponent(), edge->blueComponent(), 0.01);

    // Options the record has stay.
    auto other = newTextObjectOfSection(*section, "SDM_FunctionGraph2D");
    other->takeValueForKey(text("scale=0.5").get(), text("figureOptions").get());
    EXPECT_EQ(textOf(*SDMFunctionGraph2DCarrier::carrierWithSection(*section, other.get(), false)->figureOptions()), "scale=0.5");
    // Without a graph and without copy there is no figure, and nothing is made.
    const size_t before = membersOf(*section, "textObjects")->count();
    EXPECT_EQ(SDMFunctionGraph2DCarrier::carrierWithSection(*section, nullptr, false)->functionGraph(), nullptr);
    EXPECT_EQ(membersOf(*section, "textObjects")->count(), before);
}

TEST_F(FunctionGraphCarrierTest, TheCellShowsTheStoredPictureAtItsPageSize)
{
    if (!rasterizerInstalled())
        GTEST_SKIP() << "pdftoppm (Debian package poppler-utils) is not installed";
    // Stored before the carrier is made, so the first cell size is already the page's 160 by 90
    // and not the 300 by 300 used without a picture.
    graph->takeValueForKey(pictureWithRedSquare(160, 90).get(), text("imageData").get());
    auto carrier = SDMFunctionGraph2DCarrier::carrierWithSection(*section, graph.get(), false);
    EXPECT_EQ(carrier->cell().cellSize(), (Size {160, 90}));
    auto bitmap = drawnCell(carrier->cell());
    // The bitmap's rows count from the top: the square covers x 10…30 and, from the top, y 60…80.
    auto inside = bitmap->colorAtX(20, 70);
    EXPECT_GT(inside->redComponent(), 0.9);
    EXPECT_LT(inside->greenComponent(), 0.1);
    // The green part tells white from red, since both are full in red. (20, 20) is where the
    // square would be if the picture stood upside down, and (40, 70) lies just beside it.
    for (auto [x, y] : {std::pair {100, 45}, std::pair {20, 20}, std::pair {40, 70}})
        EXPECT_GT(bitmap->colorAtX(x, y)->greenComponent(), 0.9) << x << ", " << y << " is white";
    ASSERT_NE(carrier->image(), nullptr);
    EXPECT_EQ(carrier->image()->size(), (Size {160, 90}));
    EXPECT_EQ(carrier->imageSize(), (Size {160, 90}));
}

// A copy keeps the formula records shared and has curve rows and traces of its own; it does not
// take the properties, the caption or the options.
TEST_F(FunctionGraphCarrierTest, ACopyHasItsOwnRowsAndSharesTheFormulas)
{
    auto formulaA = newTextObjectOfSection(*section, "SDM_Formula");
    auto formulaB = newTextObjectOfSection(*section, "SDM_Formula");
    newCurve(*graph, *formulaA, "f");
    // Just this curve gets a lower limit, so that the check on the copied rows can show that
    // limits are left behind.
    newCurve(*graph, *formulaB, "g")->takeValueForKey(text("0").get(), text("drawFrom").get());
    auto trace = insertRecord("SDM_FunctionGraph2DPointTrace");
    graph->addObjectToBothSidesOfRelationshipWithKey(trace.get(), *text("pointTraces"));
    trace->takeValueForKey(text("voltage").get(), text("ordinateKey").get());
    trace->takeValueForKey(dataForNumberArray(*Array::withObjects({Number::numberWithInt(3)})).get(), text("ordinateValues").get());
    // Some of these values are to arrive in the copy and others not. Each is set on the source, so
    // one missing from the copy was left out and not simply absent.
    const std::vector<std::pair<const char*, Ref<Object>>> values {{"abzisseLabel", text("t")}, {"intervalString", text("0;1;(null);(null);0;;;")},
        {"coefficientList", text("a=1E0")}, {"propString", text("{xScale = 1;}")}, {"caption", text("a=1")}, {"figureOptions", text("scale=0.5")},
        {"autocaption", Number::numberWithInt(1)}, {"abscissaKey", text("time")}};
    for (const auto& [key, value] : values)
        graph->takeValueForKey(value.get(), text(key).get());
    context->saveChanges();

    // With true the carrier makes a record of its own in the section and leaves the source as it
    // is.
    auto copy = SDMFunctionGraph2DCarrier::carrierWithSection(*section, graph.get(), true);
    OVObject* copied = copy->functionGraph();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, graph.get());
    EXPECT_EQ(textValue(*copied, "abzisseLabel"), "t");
    EXPECT_EQ(textValue(*copied, "coefficientList"), "a=1E0");
    EXPECT_EQ(textValue(*copied, "abscissaKey"), "time");
    EXPECT_EQ(copied->integerForKey(*text("autocaption")), 1);
    EXPECT_EQ(nilForNull(copied->valueForKey(*text("propString"))), nullptr);
    EXPECT_EQ(nilForNull(copied->valueForKey(*text("caption"))), nullptr);
    // The source says scale=0.5. The copy starts without options and therefore gets the default,
    // like any new graph.
    EXPECT_EQ(textValue(*copied, "figureOptions"), "width=12cm");

    auto curves = membersOf(*copied, "functiongraph2d_formulas");
    ASSERT_EQ(curves->count(), 2u);
    // A set, because the order in which the relationship lists the rows does not matter. It also
    // shows that the two rows do not share one formula.
    std::set<Object*> copiedFormulas;
    for (const Ref<Object>& each : *curves) {
        auto* curve = as<OVObject>(each.get());
        EXPECT_FALSE(membersOf(*graph, "functiongraph2d_formulas")->containsObject(curve)) << "a row of its own";
        copiedFormulas.insert(nilForNull(curve->valueForKey(*text("formula"))).get());
        EXPECT_EQ(curve->integerForKey(*text("draw")), 1);
        EXPECT_NE(textValue(*curve, "label"), "nil");
        EXPECT_EQ(textValue(*curve, "drawFrom"), "nil") << "limits are not copied";
    }
    EXPECT_EQ(copiedFormulas, (std::set<Object*> {formulaA.get(), formulaB.get()})) << "the same formula records";
    auto traces = membersOf(*copied, "pointTraces");
    ASSERT_EQ(traces->count(), 1u);
    auto* copiedTrace = as<OVObject>(traces->objectAtIndex(0));
    EXPECT_NE(copiedTrace, trace.get());
    EXPECT_EQ(textValue(*copiedTrace, "ordinateKey"), "voltage");
    EXPECT_EQ(numberArrayFromData(as<Data>(copiedTrace->valueForKey(*text("ordinateValues")).get()))->count(), 1u);
    EXPECT_TRUE(membersOf(*section, "textObjects")->containsObject(copied));

    // Stored in the file: the copy's rows and the source's.
    context->saveChanges();
    const std::string curveTable = tableOf("SDM_FunctionGraph2DFormula");
    // A single row of four columns: the curves of the copy, the traces of the copy, the curves of
    // all graphs and the copy's options. The third is 4, two of the source and two of the copy, so
    // copying moved no row away from the source.
    const std::string counts = "SELECT (SELECT COUNT(*) FROM " + curveTable + " WHERE "
        + columnOf("SDM_FunctionGraph2DFormula", "backToFunctionGraph2Dfunctiongraph2d_formulasId") + " = " + keyOf(*copied)
        + "), (SELECT COUNT(*) FROM " + tableOf("SDM_FunctionGraph2DPointTrace") + " WHERE "
        + columnOf("SDM_FunctionGraph2DPointTrace", "backToFunctionGraph2DpointTracesId") + " = " + keyOf(*copied) + "), (SELECT COUNT(*) FROM " + curveTable
        + "), (SELECT " + columnOf("SDM_FunctionGraph2D", "figureOptions") + " FROM " + tableOf("SDM_FunctionGraph2D") + " WHERE "
        + columnOf("SDM_FunctionGraph2D", "txobjectId") + " = " + keyOf(*copied) + ")";
    EXPECT_EQ(rowsInFile(*file, counts.c_str()), (std::vector<std::vector<std::string>> {{"2", "1", "4", "width=12cm"}}));
}

// A new picture stored by the graph window reaches every attachment of that graph, in any
// document, and no attachment of another graph.
TEST_F(FunctionGraphCarrierTest, ANewPictureRelayoutsTheAttachmentsOfItsGraphOnly)
{
    auto otherSection = newSection(nullptr, "Second document");
    auto otherGraph = newTextObjectOfSection(*otherSection, "SDM_FunctionGraph2D");
    // Two carriers in different sections show the same graph record, a third shows another. Each
    // has its own counter, so a request that goes astray can be seen.
    auto first = SDMFunctionGraph2DCarrier::carrierWithSection(*section, graph.get(), false);
    auto second = SDMFunctionGraph2DCarrier::carrierWithSection(*otherSection, graph.get(), false);
    auto unrelated = SDMFunctionGraph2DCarrier::carrierWithSection(*otherSection, otherGraph.get(), false);
    auto firstView = make<GraphRelayoutCounter>(), secondView = make<GraphRelayoutCounter>(), unrelatedView = make<GraphRelayoutCounter>();
    first->setObserver(firstView.get());
    second->setObserver(secondView.get());
    unrelated->setObserver(unrelatedView.get());

    Ref<Data> picture = pictureWithRedSquare(200, 120);
    // The picture is stored in the record before it is announced. The notification names the graph
    // as its object, and by that the carriers of other graphs are left out.
    graph->takeValueForKey(picture.get(), text("imageData").get());
    NotificationCenter::defaultCenter().postNotificationName(SDMFunctionGraphPDFModifiedNotification, graph.get(),
        Dictionary::withEntries({{text("data"), picture}}).get());
    EXPECT_EQ(firstView->relayouts, 1);
    EXPECT_EQ(secondView->relayouts, 1);
    EXPECT_EQ(unrelatedView->relayouts, 0);
    // Both cells have gone from the default 300 by 300 to the new page size; the graph that was
    // not named keeps the default.
    EXPECT_EQ(first->cell().cellSize(), (Size {200, 120}));
    EXPECT_EQ(second->cell().cellSize(), (Size {200, 120}));
    EXPECT_EQ(unrelated->cell().cellSize(), (Size {300, 300}));

    // Without a picture the attachment is laid out all the same; a released carrier hears nothing.
    NotificationCenter::defaultCenter().postNotificationName(SDMFunctionGraphPDFModifiedNotification, otherGraph.get(), nullptr);
    EXPECT_EQ(unrelatedView->relayouts, 1);
    // This drops the test's reference to the carrier. Its view must stay at one request
    // afterwards, while the first view goes on to two.
    second = nullptr;
    NotificationCenter::defaultCenter().postNotificationName(SDMFunctionGraphPDFModifiedNotification, graph.get(), nullptr);
    EXPECT_EQ(firstView->relayouts, 2);
    EXPECT_EQ(secondView->relayouts, 1);
}

// The "functionGraph2D" element of stored body text becomes the attachment of its record and is
// written back as it was; an element naming no record stays text.
TEST_F(FunctionGraphCarrierTest, StoredBodyTextBringsTheAttachmentBack)
{
    const std::string element = "<functionGraph2D txobjectId=" + keyOf(*graph) + "></functionGraph2D>";
    auto documentText = read(*section, "Before " + element + " after");
    // "Before " has 7 characters, the attachment stands for one and " after" has 6, which makes
    // 14. The attachment is therefore at index 7.
    ASSERT_EQ(documentText->length(), 14u);
    auto* carrier = as<SDMFunctionGraph2DCarrier>(documentText->attributeAtIndex(SDMFunctionGraph2DAttributeName(), 7, nullptr));
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->functionGraph(), graph.get());
    EXPECT_EQ(functionGraph2DCarrierAtIndex(*documentText, 7), carrier);
    // Index 6 is the blank in front of the attachment, so the lookup must not reach over to its
    // neighbour.
    EXPECT_EQ(functionGraph2DCarrierAtIndex(*documentText, 6), nullptr);
    // The lookup for the other kind of carrier finds nothing at the same place, so the two kinds
    // are kept apart.
    EXPECT_EQ(differentialSimulationCarrierAtIndex(*documentText, 7), nullptr);
    EXPECT_EQ(write(*documentText), "Before " + element + " after");

    LogCapture log;
    // No record has this key. The element has to come out letter by letter, so that saving the
    // text again loses nothing.
    const std::string missing = "x <functionGraph2D txobjectId=999999></functionGraph2D> y";
    EXPECT_EQ(write(*read(*section, missing)), missing);

    // A copy (pasting into another document) makes a graph of the target section.
    auto target = newSection(nullptr, "Target");
    // The text consists of the element alone, so the attachment is at index 0. Passing true asks
    // for a copy, and the new record belongs to the section being read into.
    auto copied = read(*target, element, true);
    auto* copyCarrier = as<SDMFunctionGraph2DCarrier>(copied->attributeAtIndex(SDMFunctionGraph2DAttributeName(), 0, nullptr));
    ASSERT_NE(copyCarrier, nullptr);
    ASSERT_NE(copyCarrier->functionGraph(), nullptr);
    EXPECT_NE(copyCarrier->functionGraph(), graph.get());
    EXPECT_TRUE(membersOf(*target, "textObjects")->containsObject(copyCarrier->functionGraph()));
}
