// Plug-ins in document text: pictures other modules keep in records of their own, refreshed once
// per event when the record's picture changes, and records made only of text plug-in classes.
#include "Docuvane/tests/DocumentContactsModuleTestSupport.h"
#include "Docuvane/tests/DocumentTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Documents/SDMPlugInCarrier.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

namespace {

Ref<Data> pngOfPixels(int width, int height)
{
    return BitmapImageRep::imageRepWithPixelsWide(width, height, false)->representationUsingType(BitmapImageFileType::PNG, nullptr);
}

// A meta class as a database with the meta tables describes it: its entity's name.
class MetaClassStandIn : public Object, public TXClassDescription {
public:
    explicit MetaClassStandIn(const char* entityName) : entityName_(entityName) {}
    bool isTableClass() const override { return true; }
    Ref<String> entityNameWithModulePrefix() const override { return String::withUTF8(entityName_); }

private:
    std::string entityName_;
};

// The text view showing the plug-in: counts what it is asked to lay out again.
class RelayoutCounter : public Object, public SDMPlugInRelayoutProtocol {
public:
    void relayoutTextAttachment(SDMTextAttachment&) override { ++relayouts; }
    int relayouts = 0;
};

// A section holding a plug-in, on the document module or on a model the test builds.
template <class DatabaseTest>
class PlugInFixture : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        section = this->newSection(nullptr, "Schematics");
        plugIn = newTextObjectOfSection(*section, "SDM_TextPlugIn");
    }
    // Whether a carrier of the stored class made a record of its own in the section.
    bool madeOfClass(const char* className)
    {
        const size_t before = membersOf(*section, "textObjects")->count();
        auto attributes = Dictionary::withEntries({{text("class"), text(className)}});
        auto carrier = SDMPlugInCarrier::carrierWithSection(*section, nullptr, false, attributes.get());
        EXPECT_NE(carrier, nullptr);
        const bool made = carrier && carrier->textPlugIn();
        EXPECT_EQ(membersOf(*section, "textObjects")->count(), before + (made ? 1 : 0));
        if (carrier && !made)
            EXPECT_EQ(carrier->cell().cellSize(), (Size {200, 200}));
        return made;
    }
    Ref<OVObject> section, plugIn;
};

using PlugInCarrierTest = PlugInFixture<DocumentContactsModuleTest>;
// Meta classes stood in by name: a class whose entity no class row of a module names.
using PlugInStandInClassTest = PlugInFixture<DocumentDatabaseTest>;

} // namespace

TEST_F(PlugInCarrierTest, TheCellTakesThePicturesSizeElseAGreyOutlinedSquare)
{
    plugIn->takeValueForKey(pngOfPixels(120, 80).get(), text("imageData").get());
    auto carrier = SDMPlugInCarrier::carrierWithSection(*section, plugIn.get(), false, nullptr);
    EXPECT_EQ(carrier->textPlugIn(), plugIn.get());
    EXPECT_EQ(carrier->cell().cellSize(), (Size {120, 80}));
    EXPECT_EQ(carrier->imageSize(), (Size {120, 80}));
    auto documentText = read(*section, "[plug-in]");
    size_t length = 0;
    ASSERT_TRUE(carrier->awakeInRange(Range {0, 9}, *documentText, length));
    EXPECT_EQ(write(*documentText), "<plugIn txobjectId=" + keyOf(*plugIn) + "></plugIn>");

    LogCapture log;
    auto empty = SDMPlugInCarrier::carrierWithSection(*section, newTextObjectOfSection(*section, "SDM_TextPlugIn").get(), false, nullptr);
    EXPECT_EQ(empty->cell().cellSize(), (Size {200, 200}));
    EXPECT_TRUE(log.contains("Ups, no imageData for plugInCarrier, setting to default cel size"));
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(40, 40, false);
    {
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        CurrentGraphicsContext current(*context);
        empty->cell().drawWithFrame(makeRect(0, 0, 40, 40), nullptr);
    }
    auto centre = bitmap->colorAtX(20, 20);
    EXPECT_GT(centre->redComponent(), 0.95) << "white inside";
    auto edge = bitmap->colorAtX(0, 20);
    EXPECT_LT(edge->redComponent(), 0.8) << "grey outline";
}

TEST_F(PlugInCarrierTest, ThreePictureChangesInOneEventRefreshOnceAnotherPropertyNotAtAll)
{
    auto carrier = SDMPlugInCarrier::carrierWithSection(*section, plugIn.get(), false, nullptr);
    auto view = make<RelayoutCounter>();
    carrier->setObserver(view.get());
    for (int size : {10, 20, 30})
        plugIn->takeValueForKey(pngOfPixels(size, size).get(), text("imageData").get());
    EXPECT_EQ(view->relayouts, 0) << "after the event";
    endOfEvent();
    EXPECT_EQ(view->relayouts, 1);
    EXPECT_EQ(carrier->cell().cellSize(), (Size {30, 30}));
    newSection(nullptr, "Other")->addObjectToBothSidesOfRelationshipWithKey(plugIn.get(), *text("textObjects"));
    endOfEvent();
    EXPECT_EQ(view->relayouts, 1) << "the plug-in moved to another section";

    // A carrier released with a refresh pending is not called.
    plugIn->takeValueForKey(pngOfPixels(5, 5).get(), text("imageData").get());
    carrier = nullptr;
    endOfEvent();
    EXPECT_EQ(view->relayouts, 1);
}

// The class of a stored tag is outside input: a record is made only of a text plug-in's entity,
// the class found among the modules' rows by its name (the contacts module's "File" is a stored
// file's).
TEST_F(PlugInCarrierTest, ARecordIsMadeOnlyOfATextPlugInClass)
{
    // "File" is refused for its entity, not for want of a class.
    TXClassDescription* file = context->classNamed(*text("File"), nullptr);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->entityNameWithModulePrefix()->utf8(), "Contacts_File");
    for (const auto& [className, made] : {std::pair {"TextPlugIn", true}, {"Section", false}, {"Link", false}, {"File", false}, {"Unknown", false}}) {
        SCOPED_TRACE(className);
        EXPECT_EQ(madeOfClass(className), made);
    }
    auto copy = SDMPlugInCarrier::carrierWithSection(*section, plugIn.get(), true, Dictionary::withEntries({{text("class"), text("TextPlugIn")}}).get());
    ASSERT_NE(copy->textPlugIn(), nullptr);
    EXPECT_EQ(copy->textPlugIn()->entity()->name()->utf8(), "SDM_TextPlugIn");
    EXPECT_NE(copy->textPlugIn(), plugIn.get()) << "a copy is a new record";
}

// No user's record is made of a class that names one, which no class row of a module can.
TEST_F(PlugInStandInClassTest, NoUserRecordIsMadeOfAClass)
{
    testContext->classes["SchematicTextPlugIn"] = make<MetaClassStandIn>("SDM_TextPlugIn");
    testContext->classes["TXUser"] = make<MetaClassStandIn>("_User_");
    for (const auto& [className, made] : {std::pair {"SchematicTextPlugIn", true}, {"TXUser", false}}) {
        SCOPED_TRACE(className);
        EXPECT_EQ(madeOfClass(className), made);
    }
}
