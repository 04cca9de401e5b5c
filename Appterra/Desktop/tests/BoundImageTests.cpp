#include "BoundTestSupport.h"

#include "Appterra/Desktop/Associations/FBImageAssociation.h"
#include "Appterra/Desktop/Interface/OVObjectAppKitExtension.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// A PNG of noise (which compresses to about three bytes a pixel), side by side pixels.
Ref<Data> noisePNG(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, static_cast<QRgb>(random()) | 0xff000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Data::withBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
}

class BoundImageTest : public BoundControlTest {
protected:
    void SetUp() override
    {
        BoundControlTest::SetUp();
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME, PHOTO) VALUES (1, 'Anvil', NULL), (2, 'Bolt', X'0102030405060708090A');");
        articles = fetchedGroup("Test_Article", "name");
    }

    Ref<FBImageAssociation> boundView(const char* key)
    {
        view = make<ImageView>(makeRect(10, 10, 100, 100));
        auto association = FBAssociation::associationWithObject<FBImageAssociation>(view.get());
        association->bindAspect(&"value"_key, articles.get(), text(key).get());
        return connect(association);
    }

    void select(int64_t index)
    {
        articles->selectObjectAtIndex(index);
        endOfEvent();
    }

    // Drops the file, written under the name into the scratch folder, on the association.
    void dropFile(FBImageAssociation& association, const char* name, const Data& contents)
    {
        Ref<String> path = folder / name;
        ASSERT_TRUE(contents.writeToFile(*path, true));
        auto pasteboard = Pasteboard::pasteboardWithName(*text("BoundImageDrop"));
        pasteboard->declareTypes(*Array::withObjects({String::withUTF8(PasteboardType::Filenames)}), nullptr);
        pasteboard->setPropertyList(Array::withObjects({path}).get(), *String::withUTF8(PasteboardType::Filenames));
        association.concludeDragOperation(make<DraggingInfo>(*pasteboard, nullptr, 1u, nullptr).get());
    }

    size_t storedLength(const char* key) const
    {
        auto* data = as<Data>(nilForNull(articles->selectedObject()->valueForKey(*text(key))).get());
        return data ? data->length() : 0;
    }

    Ref<OVDisplayGroup> articles;
    Ref<ImageView> view;
};

} // namespace

TEST_F(BoundImageTest, StoredDataShowsAsImageOrAsThePreviewAndNoValueAsNone)
{
    auto association = boundView("photo");
    association->subjectChanged();
    EXPECT_FALSE(view->isEditable()) << "no object selected";
    select(1);
    ASSERT_NE(FBImageAssociation::previewImage(), nullptr);
    EXPECT_EQ(view->image(), FBImageAssociation::previewImage()) << "bytes that are no image";
    EXPECT_TRUE(view->isEditable());

    articles->setSelectedObjectValue(noisePNG(12).get(), *text("photo"));
    endOfEvent();
    ASSERT_NE(view->image(), nullptr);
    EXPECT_EQ(view->image()->size().width, 12);
    select(0);
    EXPECT_EQ(view->image(), nullptr);
}

TEST_F(BoundImageTest, AChangeOfAnotherPropertyDoesNotRedisplayTheImage)
{
    auto association = boundView("photo");
    select(1);
    auto shown = Image::imageWithSize(Size {3, 3});
    view->setImage(shown.get());
    articles->setSelectedObjectValue(text("Renamed").get(), *text("name"));
    endOfEvent();
    EXPECT_EQ(view->image(), shown.get());
    articles->setSelectedObjectValue(noisePNG(5).get(), *text("photo"));
    endOfEvent();
    ASSERT_NE(view->image(), nullptr);
    EXPECT_EQ(view->image()->size().width, 5);
}

TEST_F(BoundImageTest, ALargeDroppedFileIsReducedAndADroppedPDFNamesAnEmptyRemark)
{
    auto association = boundView("photo");
    select(0);
    Ref<Data> large = noisePNG(1000);
    ASSERT_GT(large->length(), 2500000u);
    {
        ScopedUserDefault resolution("DefaultImageResolution", text("1024x768"));
        dropFile(*association, "scan.pdf", *large);
    }
    EXPECT_GT(storedLength("photo"), 0u);
    EXPECT_LT(storedLength("photo"), large->length()) << "reduced to 768 by 768 pixels";
    EXPECT_EQ(textOfValue(articles->selectedObject()->valueForKey(*text("remark")).get()), "scan.pdf");

    articles->setSelectedObjectValue(text("kept").get(), *text("remark"));
    dropFile(*association, "other.pdf", *large);
    EXPECT_EQ(storedLength("photo"), large->length()) << "no default resolution: stored unchanged";
    EXPECT_EQ(textOfValue(articles->selectedObject()->valueForKey(*text("remark")).get()), "kept");

    ScopedUserDefault resolution("DefaultImageResolution", text("1024x768"));
    auto small = Data::withBytes(std::vector<uint8_t>(900000, 0x2a));
    dropFile(*association, "small.png", *small);
    EXPECT_EQ(storedLength("photo"), 900000u) << "small enough: stored unchanged";
}

TEST_F(BoundImageTest, AKeyWithASizeSuffixStoresUnderItsAttributeAndOtherSuffixesStoreNothing)
{
    struct Case {
        const char* key;
        size_t stored;
    };
    auto png = noisePNG(4);
    for (const Case& each : {Case {"photo@thumb", 0}, Case {"photo@200x200", png->length()}}) {
        articles->selectObjectAtIndex(0);
        articles->setSelectedObjectValue(nullptr, *text("photo"));
        endOfEvent();
        auto association = boundView(each.key);
        dropFile(*association, "photo.png", *png);
        EXPECT_EQ(storedLength("photo"), each.stored) << each.key;
        association->breakConnection();
    }
}

TEST_F(BoundImageTest, ADropWithoutAFileOrImageTypeStoresNothing)
{
    auto association = boundView("photo");
    select(0);
    auto pasteboard = Pasteboard::pasteboardWithName(*text("BoundImageDrop"));
    pasteboard->declareTypes(*Array::withObjects({String::withUTF8(PasteboardType::String)}), nullptr);
    pasteboard->setString(*text("just text"), *String::withUTF8(PasteboardType::String));
    LogCapture log;
    association->concludeDragOperation(make<DraggingInfo>(*pasteboard, nullptr, 1u, nullptr).get());
    EXPECT_EQ(storedLength("photo"), 0u);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().find("do not contain NSFilenamesPboardType"), std::string::npos) << log.lines.back();
}

TEST_F(BoundImageTest, AnEntitysIconIsReadOnceForAllItsObjects)
{
    Ref<String> bundle = folder / "Icons.bundle";
    Ref<String> icon = folder / "Icons.bundle/Resources/Test_Article.tiff";
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*(folder / "Icons.bundle/Resources"), true));
    ASSERT_TRUE(Data::withContentsOfFile(*pathForResource(*"Preview"_s, &"tiff"_key, *"AppterraDesktop"_s))->writeToFile(*icon, true));
    registerResourceBundle(Bundle::bundleWithPath(*bundle).get(), text("BoundIcons").get());

    Ref<Image> first = imageRepresentation(*as<OVObject>(articles->displayedObjectAtIndex(0)));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(FileManager::defaultManager().removeItemAtPath(*icon));
    EXPECT_EQ(imageRepresentation(*as<OVObject>(articles->displayedObjectAtIndex(1))), first) << "read once, kept for the entity";
    auto customer = context->createObjectForEntity(model->entityNamed(*text("Test_Customer")).get());
    EXPECT_EQ(imageRepresentation(*customer), nullptr) << "an entity without an icon resource";
}
