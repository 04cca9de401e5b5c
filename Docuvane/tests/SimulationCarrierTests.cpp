// Differential simulations in document text: the attachment of a simulation record, its grey box
// before any run, copies with their own sets and rows, the picture the simulation window stores
// reaching every attachment of the record, and the "diffSimulation" element of stored body text.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Documents/SDMDifferentialSimulationCarrier.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Drawing/PDFDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <set>

namespace {

// Every test has one section with one simulation record in it. The helpers build the tree below
// that record: sets hang on the simulation, rows hang on a set, and each row points to a formula
// record that it shares with other rows.
class SimulationCarrierTest : public DocumentModuleTest {
protected:
    void SetUp() override
    {
        DocumentModuleTest::SetUp();
        section = newSection(nullptr, "Results");
        simulation = newTextObjectOfSection(*section, "SDM_DifferentialSimulation");
    }
    // The relationship is set on both sides, so the simulation lists the set at once, before
    // anything is saved or fetched.
    Ref<OVObject> newSet(const char* name, double duration)
    {
        auto set = insertRecord("SDM_DifferentialSimulationSet");
        simulation->addObjectToBothSidesOfRelationshipWithKey(set.get(), *::text("sets"));
        set->takeValueForKey(::text(name).get(), ::text("name").get());
        set->takeValueForKey(Number::numberWithDouble(duration).get(), ::text("duration").get());
        return set;
    }
    // All rows get the same drawing values, so a copy can be checked without knowing which row it
    // came from. The flag startValueVariable is set on purpose, because a copy must come without
    // it.
    Ref<OVObject> newRow(OVObject& set, OVObject& formula, const char* label)
    {
        auto row = insertRecord("SDM_DifferentialSimulationFormula");
        set.addObjectToBothSidesOfRelationshipWithKey(row.get(), *::text("differentialsimulationset_formulas"));
        row->takeValueForKey(&formula, ::text("formula").get());
        row->takeValueForKey(::text(label).get(), ::text("label").get());
        row->takeValueForKey(Number::numberWithInt(1).get(), ::text("draw").get());
        row->takeValueForKey(Number::numberWithDouble(10).get(), ::text("factor").get());
        row->takeValueForKey(::text("1 0 0 1").get(), ::text("colorString").get());
        row->takeValueForKey(Number::numberWithInt(1).get(), ::text("startValueVariable").get());
        return row;
    }
    // Answers "nil" both for a missing value and for one that is no string. Two missing values
    // therefore compare as equal, so a comparison says something only where the original was
    // filled.
    static std::string textValue(OVObject& record, const char* key)
    {
        auto* value = as<String>(nilForNull(record.valueForKey(*::text(key))).get());
        return value ? value->utf8() : "nil";
    }
    Ref<OVObject> section, simulation;
};

// A blank PDF page of the size.
Ref<Data> blankPicture(double width, double height)
{
    // The page size is what matters to the tests, since a carrier's cell takes its size from the
    // picture.
    return dataWithPDFInsideRect(makeRect(0, 0, width, height), [&] {
        Color::whiteColor()->set();
        BezierPath::fillRect(makeRect(0, 0, width, height));
    });
}

// Takes the place of a text view as a carrier's observer and only counts how often it is asked to
// lay out again.
class SimulationRelayoutCounter : public Object, public SDMDifferentialSimulationRelayoutProtocol {
public:
    void relayoutDifferentialSimulation(SDMTextAttachment&) override { ++relayouts; }
    int relayouts = 0;
};

} // namespace

TEST_F(SimulationCarrierTest, ASimulationNeverRunShowsAGreyOutlinedSquare)
{
    // Has to exist before the carrier, because the message looked for below is logged while the
    // carrier is being made.
    LogCapture log;
    // The last argument chooses between the record itself, with false, and a copy of it, with
    // true.
    auto carrier = SDMDifferentialSimulationCarrier::carrierWithSection(*section, simulation.get(), false);
    EXPECT_EQ(carrier->simulation(), simulation.get());
    // Without a stored picture the cell falls back to 300 by 300.
    EXPECT_EQ(carrier->cell().cellSize(), (Size {300, 300}));
    EXPECT_EQ(carrier->imageSize(), (Size {300, 300}));
    EXPECT_TRUE(log.contains("set cell size ..."));
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(300, 300, false);
    {
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        // Makes the bitmap the target of drawing for this block only. The pixels are read after
        // the block has ended.
        CurrentGraphicsContext current(*context);
        carrier->cell().drawWithFrame(makeRect(0, 0, 300, 300), nullptr);
    }
    EXPECT_GT(bitmap->colorAtX(150, 150)->redComponent(), 0.95) << "white inside";
    // The outline runs along the very edge of the frame, so column 0 halfway up must be darker
    // than the white inside. Equal red and blue parts show that it is grey and not tinted.
    auto edge = bitmap->colorAtX(0, 150);
    EXPECT_LT(edge->redComponent(), 0.8) << "grey outline";
    EXPECT_NEAR(edge->redComponent(), edge->blueComponent(), 0.01);

    const size_t before = membersOf(*section, "textObjects")->count();
    // Without a record and without copying, the carrier stays empty. It must not insert a
    // simulation into the section, which the unchanged number of text objects confirms.
    EXPECT_EQ(SDMDifferentialSimulationCarrier::carrierWithSection(*section, nullptr, false)->simulation(), nullptr);
    EXPECT_EQ(membersOf(*section, "textObjects")->count(), before);
}

// Two sets of three rows copy into one new simulation with two new sets and six new rows on the
// same three formula records; the window's own texts (marks, caption) and the start-value flag
// stay behind.
TEST_F(SimulationCarrierTest, ACopyHasItsOwnSetsAndRowsOnTheSameFormulas)
{
    std::vector<Ref<OVObject>> formulas;
    for (int index = 0; index < 3; ++index)
        formulas.push_back(newTextObjectOfSection(*section, "SDM_Formula"));
    for (const auto& [name, duration] : {std::pair {"Set1", 10.0}, std::pair {"Set2", 30.0}}) {
        auto set = newSet(name, duration);
        // Picks the formula by the label's letters: dX takes number 0, dY number 1 and Z number 2.
        // Both sets thus point to the same three records.
        for (const char* label : {"dX", "dY", "Z"})
            newRow(*set, *formulas[label[0] == 'Z' ? 2 : label[1] == 'X' ? 0 : 1], label);
    }
    // The first five texts are expected in the copy, while propString, caption and autocaption are
    // filled only to show that they are left out. The picture of 120 by 80 is copied and shows in
    // the cell size.
    const std::vector<std::pair<const char*, Ref<Object>>> values {{"abzisseLabel", ::text("t")}, {"ordinateLabel", ::text("N")},
        {"intervalString", ::text("20;200;-3;2")}, {"coefficientList", ::text("k=1.5E0")}, {"variableList", ::text("X=1E0")},
        {"propString", ::text("{xmarkDensity = 5;}")}, {"caption", ::text("k=1.5")}, {"autocaption", Number::numberWithInt(1)},
        {"imageData", blankPicture(120, 80)}};
    for (const auto& [key, value] : values)
        simulation->takeValueForKey(value.get(), ::text(key).get());
    context->saveChanges();

    auto copy = SDMDifferentialSimulationCarrier::carrierWithSection(*section, simulation.get(), true);
    OVObject* copied = copy->simulation();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, simulation.get());
    // The copy is entered into the section as a text object of its own, next to the original.
    EXPECT_TRUE(membersOf(*section, "textObjects")->containsObject(copied));
    for (const char* key : {"abzisseLabel", "ordinateLabel", "intervalString", "coefficientList", "variableList"})
        EXPECT_EQ(textValue(*copied, key), textValue(*simulation, key)) << key;
    for (const char* key : {"propString", "caption", "autocaption"})
        EXPECT_EQ(nilForNull(copied->valueForKey(*::text(key))), nullptr) << key;
    // Had the picture been left behind, the size would be the fallback of 300 by 300.
    EXPECT_EQ(copy->cell().cellSize(), (Size {120, 80})) << "the copied picture";

    auto sets = membersOf(*copied, "sets");
    ASSERT_EQ(sets->count(), 2u);
    // Collects the formulas of all six copied rows by identity. Exactly the three original records
    // must remain, so a copied formula would show up as a fourth entry.
    std::set<Object*> rowFormulas;
    std::set<std::string> setNames;
    size_t rowCount = 0;
    for (const Ref<Object>& each : *sets) {
        auto* set = as<OVObject>(each.get());
        EXPECT_FALSE(membersOf(*simulation, "sets")->containsObject(set)) << "a set of its own";
        setNames.insert(textValue(*set, "name"));
        auto rows = membersOf(*set, "differentialsimulationset_formulas");
        EXPECT_EQ(rows->count(), 3u);
        for (const Ref<Object>& row : *rows) {
            auto* record = as<OVObject>(row.get());
            ++rowCount;
            rowFormulas.insert(nilForNull(record->valueForKey(*::text("formula"))).get());
            EXPECT_EQ(record->integerForKey(*::text("draw")), 1);
            EXPECT_EQ(textValue(*record, "colorString"), "1 0 0 1");
            // The original rows all hold 1 here, so an empty value proves that the flag was left
            // out of the copy.
            EXPECT_EQ(nilForNull(record->valueForKey(*::text("startValueVariable"))), nullptr);
        }
    }
    EXPECT_EQ(rowCount, 6u);
    EXPECT_EQ(setNames, (std::set<std::string> {"Set1", "Set2"}));
    EXPECT_EQ(rowFormulas, (std::set<Object*> {formulas[0].get(), formulas[1].get(), formulas[2].get()}));

    context->saveChanges();
    const std::string setTable = tableOf("SDM_DifferentialSimulationSet");
    const std::string rowTable = tableOf("SDM_DifferentialSimulationFormula");
    // One row with four numbers: all sets, all rows, the distinct formulas used by rows, and the
    // summed duration of the copy's sets. The condition on the parent key belongs to the last of
    // them alone.
    const std::string counts = "SELECT (SELECT COUNT(*) FROM " + setTable + "), (SELECT COUNT(*) FROM " + rowTable + "), (SELECT COUNT(DISTINCT "
        + columnOf("SDM_DifferentialSimulationFormula", "formulaId") + ") FROM " + rowTable + "), (SELECT SUM("
        + columnOf("SDM_DifferentialSimulationSet", "duration") + ") FROM " + setTable + " WHERE "
        + columnOf("SDM_DifferentialSimulationSet", "backToDifferentialSimulationsetsId") + " = " + keyOf(*copied) + ")";
    // Original and copy together have 2 + 2 = 4 sets and 6 + 6 = 12 rows on 3 formulas. The copy's
    // durations are 10 + 30 = 40, so both were taken over and linked to the new simulation.
    EXPECT_EQ(rowsInFile(*file, counts.c_str()), (std::vector<std::vector<std::string>> {{"4", "12", "3", "40.0"}}));
}

// A new picture stored by the simulation window reaches every attachment of that simulation, in
// any document, and no attachment of another one.
TEST_F(SimulationCarrierTest, ANewPictureChangesEveryAttachmentOfItsSimulation)
{
    auto otherSection = newSection(nullptr, "Second document");
    auto otherSimulation = newTextObjectOfSection(*otherSection, "SDM_DifferentialSimulation");
    // Two carriers in different sections share one record, and the third has another record but
    // shares a section with the second. This shows that the record decides who is told, not the
    // section.
    auto first = SDMDifferentialSimulationCarrier::carrierWithSection(*section, simulation.get(), false);
    auto second = SDMDifferentialSimulationCarrier::carrierWithSection(*otherSection, simulation.get(), false);
    auto unrelated = SDMDifferentialSimulationCarrier::carrierWithSection(*otherSection, otherSimulation.get(), false);
    auto firstView = make<SimulationRelayoutCounter>(), secondView = make<SimulationRelayoutCounter>(), unrelatedView = make<SimulationRelayoutCounter>();
    // The observers are held by the local references for the whole test, so their counters can
    // still be read after a carrier is gone.
    first->setObserver(firstView.get());
    second->setObserver(secondView.get());
    unrelated->setObserver(unrelatedView.get());

    Ref<Data> picture = blankPicture(400, 300);
    simulation->takeValueForKey(picture.get(), ::text("imageData").get());
    // Storing the picture and posting the notification are two steps, done here by hand in the
    // order in which the simulation window needs them. The simulation is the notification's
    // object, and the carriers of other records must not react to it.
    NotificationCenter::defaultCenter().postNotificationName(SDMDifferentialSimulationPDFModifiedNotification, simulation.get(),
        Dictionary::withEntries({{::text("data"), picture}}).get());
    EXPECT_EQ(firstView->relayouts, 1);
    EXPECT_EQ(secondView->relayouts, 1);
    EXPECT_EQ(unrelatedView->relayouts, 0);
    EXPECT_EQ(first->cell().cellSize(), (Size {400, 300}));
    EXPECT_EQ(second->cell().cellSize(), (Size {400, 300}));
    EXPECT_EQ(unrelated->cell().cellSize(), (Size {300, 300}));

    // Drops the only reference the test holds to the second carrier. A registration left behind in
    // the notification centre would raise its counter at the next post.
    second = nullptr;
    // The notification comes without a dictionary this time, and the remaining carrier must still
    // ask for a new layout.
    NotificationCenter::defaultCenter().postNotificationName(SDMDifferentialSimulationPDFModifiedNotification, simulation.get(), nullptr);
    EXPECT_EQ(firstView->relayouts, 2);
    EXPECT_EQ(secondView->relayouts, 1) << "a released carrier hears nothing";
}

// The "diffSimulation" element of stored body text becomes the attachment of its record and is
// written back as it was; an element naming no record stays text; a copy makes a new simulation.
TEST_F(SimulationCarrierTest, StoredBodyTextBringsTheAttachmentBack)
{
    const std::string element = "<diffSimulation txobjectId=" + keyOf(*simulation) + "></diffSimulation>";
    auto documentText = read(*section, "Before " + element + " after");
    // The whole element shrinks to a single character: 7 for "Before ", 1 for the attachment and 6
    // for " after" make 14. The attachment therefore sits at index 7.
    ASSERT_EQ(documentText->length(), 14u);
    auto* carrier = as<SDMDifferentialSimulationCarrier>(documentText->attributeAtIndex(SDMDifferentialSimulationAttributeName(), 7, nullptr));
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->simulation(), simulation.get());
    // The lookup finds the carrier only at its own character. The function for 2D graphs must not
    // take it for one of its own at the same index.
    EXPECT_EQ(differentialSimulationCarrierAtIndex(*documentText, 7), carrier);
    EXPECT_EQ(differentialSimulationCarrierAtIndex(*documentText, 8), nullptr);
    EXPECT_EQ(functionGraph2DCarrierAtIndex(*documentText, 7), nullptr);
    EXPECT_EQ(write(*documentText), "Before " + element + " after");

    LogCapture log;
    const std::string missing = "x <diffSimulation txobjectId=999999></diffSimulation> y";
    // No record has this key, so the element passes through reading and writing unchanged and the
    // stored text loses nothing.
    EXPECT_EQ(write(*read(*section, missing)), missing);

    auto target = newSection(nullptr, "Target");
    // The last argument asks for copies, as when text is carried into another section. The element
    // still names the original record, but the attachment gets a new one that belongs to the
    // target section.
    auto copied = read(*target, element, true);
    auto* copyCarrier = as<SDMDifferentialSimulationCarrier>(copied->attributeAtIndex(SDMDifferentialSimulationAttributeName(), 0, nullptr));
    ASSERT_NE(copyCarrier, nullptr);
    ASSERT_NE(copyCarrier->simulation(), nullptr);
    EXPECT_NE(copyCarrier->simulation(), simulation.get());
    EXPECT_TRUE(membersOf(*target, "textObjects")->containsObject(copyCarrier->simulation()));
}
