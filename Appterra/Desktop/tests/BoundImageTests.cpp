/*
 * Covers images bound to the photo of an article: showing stored data, deriving smaller sizes,
 * taking dropped files and web addresses, and finding the icon of an entity. Drops are played by
 * filling a named pasteboard and handing it to concludeDragOperation, after which the tests look
 * at what the selected article stores. Display tests change the group, end the event and then look
 * at the view kept by the fixture. Sizes of a few pixels serve as marks that tell one generated
 * image from another.
 */
#include "BoundTestSupport.h"

#include "Appterra/Desktop/Associations/FBImageAssociation.h"
#include "Appterra/Desktop/Associations/FBObjectImageDisplay.h"
#include "Appterra/Desktop/Interface/OVObjectAppKitExtension.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/tests/FakeHTTPServer.h"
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
    // The fixed seed gives the same pixels, and so the same picture, in each run.
    std::mt19937 random(7);
    // The random number fills the colour bytes, and the top byte is set to ff so that each pixel
    // is opaque.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, static_cast<QRgb>(random()) | 0xff000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before the image is saved to it; the encoded file then
    // lies in the byte array.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Data::withBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A form's image view: it takes the image together with the object it belongs to.
class ObjectImageView : public ImageView, public FBObjectImageDisplay {
    OBJECT_CLASS(ObjectImageView)
public:
    using ImageView::ImageView;
    using ImageView::setImage;
    // Declaring this overload hides the one of the base class, which is why the class brings that
    // in again with a using declaration; the call inside needs it.
    void setImage(Image* image, Object* object) override
    {
        setImage(image);
        shownObject = object;
    }
    // Not owned. The tests only compare this pointer and do not follow it.
    Object* shownObject = nullptr;
};

DEFINE_CLASS(ObjectImageView, ImageView);

class BoundImageTest : public BoundControlTest {
protected:
    void SetUp() override
    {
        BoundControlTest::SetUp();
        // Anvil has no photo at all, while Bolt has ten bytes that are no image, so the two rows
        // separate \"no value\" from \"value that cannot be shown\".
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME, PHOTO) VALUES (1, 'Anvil', NULL), (2, 'Bolt', X'0102030405060708090A');");
        articles = fetchedGroup("Test_Article", "name");
    }

    // Makes a view of the wanted class and binds its value to the key. The view is kept in the
    // fixture, so another call replaces it; a test that binds repeatedly breaks the earlier
    // connection first.
    template <class View = ImageView>
    Ref<FBImageAssociation> boundView(const char* key)
    {
        view = make<View>(makeRect(10, 10, 100, 100));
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
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(contents.writeToFile(*path, true));
        auto pasteboard = Pasteboard::pasteboardWithName(*text("BoundImageDrop"));
        pasteboard->declareTypes(*Array::withObjects({String::withUTF8(PasteboardType::Filenames)}), nullptr);
        // The paths travel as an array, even when there is just one.
        pasteboard->setPropertyList(Array::withObjects({path}).get(), *String::withUTF8(PasteboardType::Filenames));
        // The association gets the finished drop directly, so no window and no mouse movement is
        // needed.
        association.concludeDragOperation(make<DraggingInfo>(*pasteboard, nullptr, 1u, nullptr).get());
    }

    // Drops the web address on the association.
    void dropAddress(FBImageAssociation& association, const std::string& address)
    {
        auto pasteboard = Pasteboard::pasteboardWithName(*text("BoundImageDrop"));
        pasteboard->declareTypes(*Array::withObjects({String::withUTF8(PasteboardType::URL)}), nullptr);
        pasteboard->setString(*String::withUTF8(address), *String::withUTF8(PasteboardType::URL));
        association.concludeDragOperation(make<DraggingInfo>(*pasteboard, nullptr, 1u, nullptr).get());
    }

    // Gives 0 for a missing value, for the null value and for a value that is not data, so the
    // tests read 0 as \"nothing stored\". An article must be selected.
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
    // No row is selected yet and nothing has changed, so the display is asked for directly.
    association->subjectChanged();
    EXPECT_FALSE(view->isEditable()) << "no object selected";
    select(1);
    // Checked first, because otherwise a missing preview and an empty view would count as equal.
    ASSERT_NE(FBImageAssociation::previewImage(), nullptr);
    EXPECT_EQ(view->image(), FBImageAssociation::previewImage()) << "bytes that are no image";
    EXPECT_TRUE(view->isEditable());

    articles->setSelectedObjectValue(noisePNG(12).get(), *text("photo"));
    endOfEvent();
    ASSERT_NE(view->image(), nullptr);
    EXPECT_EQ(view->image()->size().width, 12);
    // Anvil has no photo, so the view becomes empty; the preview is kept for data that cannot be
    // shown.
    select(0);
    EXPECT_EQ(view->image(), nullptr);
}

TEST_F(BoundImageTest, AMissingValueIsDerivedFromTheStoredImageStoredAndShown)
{
    select(1);
    // The 40 pixel source is stored before the view is bound, so that the size asked for below can
    // be derived from it.
    articles->setSelectedObjectValue(noisePNG(40).get(), *text("photo"));
    endOfEvent();
    auto association = boundView("photo@8x8");
    // Starts just before the refresh that derives the image, so that its log line is caught.
    LogCapture log;
    association->subjectChanged();
    ASSERT_NE(view->image(), nullptr);
    EXPECT_EQ(view->image()->size().width, 8);
    EXPECT_EQ(view->image()->size().height, 8);
    EXPECT_TRUE(log.containsText("Setting derived value")) << "derived once, and stored";
    // The reduced picture is stored under the full key with its suffix. Reading it back gives a
    // width of 8, not the 40 of the source.
    auto* stored = as<Data>(nilForNull(articles->selectedObject()->valueForKey(*text("photo@8x8"))).get());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Image::imageWithData(*stored)->size().width, 8);
}

TEST_F(BoundImageTest, AFormsImageViewGetsTheImageWithTheSelectedObject)
{
    auto association = boundView<ObjectImageView>("photo");
    // The cast holds only because boundView was asked for this very class.
    auto& display = static_cast<ObjectImageView&>(*view);
    select(1);
    EXPECT_EQ(view->image(), FBImageAssociation::previewImage()) << "no image: the preview, without an object";
    EXPECT_EQ(display.shownObject, nullptr);
    articles->setSelectedObjectValue(noisePNG(7).get(), *text("photo"));
    endOfEvent();
    ASSERT_NE(view->image(), nullptr);
    EXPECT_EQ(view->image()->size().width, 7);
    EXPECT_EQ(display.shownObject, articles->selectedObject());
}

TEST_F(BoundImageTest, AChangeOfAnotherPropertyDoesNotRedisplayTheImage)
{
    auto association = boundView("photo");
    select(1);
    // An image of 3 by 3 pixels is put into the view behind the association's back. A needless
    // refresh would replace it with what the stored photo shows, so finding it again proves that
    // the view was left alone.
    auto shown = Image::imageWithSize(Size {3, 3});
    view->setImage(shown.get());
    articles->setSelectedObjectValue(text("Renamed").get(), *text("name"));
    endOfEvent();
    EXPECT_EQ(view->image(), shown.get());
    // The counterpart: a change of the bound property must still replace the mark.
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
    // Three bytes for each of the 1000 by 1000 pixels give about 3 million. The check makes sure
    // the file is really large, as the reduction below would otherwise prove nothing.
    ASSERT_GT(large->length(), 2500000u);
    {
        // The default holds only within this block, so the later drop of the same data runs
        // without it. Fitting 1000 by 1000 into 1024 by 768 is limited by the height and gives 768
        // by 768.
        ScopedUserDefault resolution("DefaultImageResolution", text("1024x768"));
        // The contents are a PNG; the remark is filled because of the file's name.
        dropFile(*association, "scan.pdf", *large);
    }
    EXPECT_GT(storedLength("photo"), 0u);
    EXPECT_LT(storedLength("photo"), large->length()) << "reduced to 768 by 768 pixels";
    EXPECT_EQ(textOfValue(articles->selectedObject()->valueForKey(*text("remark")).get()), "scan.pdf");

    // A remark that already has text must survive the next PDF.
    articles->setSelectedObjectValue(text("kept").get(), *text("remark"));
    dropFile(*association, "other.pdf", *large);
    EXPECT_EQ(storedLength("photo"), large->length()) << "no default resolution: stored unchanged";
    EXPECT_EQ(textOfValue(articles->selectedObject()->valueForKey(*text("remark")).get()), "kept");

    ScopedUserDefault resolution("DefaultImageResolution", text("1024x768"));
    // The default resolution is set again here, so only the smaller length of 900000 bytes can
    // keep this drop from being reduced.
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
    // The suffix 200x200 is a size, so the whole file is stored under photo. The suffix thumb is
    // none, and nothing is stored.
    for (const Case& each : {Case {"photo@thumb", 0}, Case {"photo@200x200", png->length()}}) {
        articles->selectObjectAtIndex(0);
        // Empties the photo first, so that the length measured below comes from the drop of this
        // round.
        articles->setSelectedObjectValue(nullptr, *text("photo"));
        endOfEvent();
        auto association = boundView(each.key);
        dropFile(*association, "photo.png", *png);
        EXPECT_EQ(storedLength("photo"), each.stored) << each.key;
        // The next round binds a new view to the same group, and this association must not go on
        // listening beside it.
        association->breakConnection();
    }
}

TEST_F(BoundImageTest, ADropWithoutAFileOrImageTypeStoresNothing)
{
    auto association = boundView("photo");
    select(0);
    auto pasteboard = Pasteboard::pasteboardWithName(*text("BoundImageDrop"));
    // The pasteboard offers plain text only, which is neither a file nor an image.
    pasteboard->declareTypes(*Array::withObjects({String::withUTF8(PasteboardType::String)}), nullptr);
    pasteboard->setString(*text("just text"), *String::withUTF8(PasteboardType::String));
    LogCapture log;
    association->concludeDragOperation(make<DraggingInfo>(*pasteboard, nullptr, 1u, nullptr).get());
    EXPECT_EQ(storedLength("photo"), 0u);
    // Guards the call of back below, which needs at least one line.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().find("do not contain NSFilenamesPboardType"), std::string::npos) << log.lines.back();
}

TEST_F(BoundImageTest, AnEntitysIconIsReadOnceForAllItsObjects)
{
    Ref<String> bundle = folder / "Icons.bundle";
    Ref<String> icon = folder / "Icons.bundle/Resources/Test_Article.tiff";
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*(folder / "Icons.bundle/Resources"), true));
    // The icon is found by the entity's name, so an existing picture is copied under the name
    // Test_Article.
    ASSERT_TRUE(Data::withContentsOfFile(*pathForResource(*"Preview"_s, &"tiff"_key, *"AppterraDesktop"_s))->writeToFile(*icon, true));
    registerResourceBundle(Bundle::bundleWithPath(*bundle).get(), text("BoundIcons").get());

    Ref<Image> first = imageRepresentation(*as<OVObject>(articles->displayedObjectAtIndex(0)));
    ASSERT_NE(first, nullptr);
    // With the file gone, the second article can get its icon only from the image kept after the
    // first reading.
    ASSERT_TRUE(FileManager::defaultManager().removeItemAtPath(*icon));
    EXPECT_EQ(imageRepresentation(*as<OVObject>(articles->displayedObjectAtIndex(1))), first) << "read once, kept for the entity";
    auto customer = context->createObjectForEntity(model->entityNamed(*text("Test_Customer")).get());
    EXPECT_EQ(imageRepresentation(*customer), nullptr) << "an entity without an icon resource";
}

TEST_F(BoundImageTest, ADroppedWebAddressIsReadOverHTTPWithinItsLimitsOrStoresNothingAndSaysWhy)
{
    auto association = boundView("photo");
    select(0);
    Ref<Data> png = noisePNG(6);
    // The length is given explicitly, because a PNG contains zero bytes at which a plain C string
    // would end.
    const std::string pngBytes(reinterpret_cast<const char*>(png->bytes()), png->length());
    FakeHTTPServer server({FakeHTTPServer::okReply(pngBytes, "image/png")});
    dropAddress(*association, "http://127.0.0.1:" + std::to_string(server.port()) + "/photo.png");
    EXPECT_EQ(storedLength("photo"), png->length());
    // Exactly one request shows that the address is not fetched twice for one drop.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].requestLine(), "GET /photo.png HTTP/1.1");

    Ref<String> localFile = folder / "local.png";
    // The file exists and holds a proper image, so the refusal below is due to the kind of address
    // and not to a missing file.
    ASSERT_TRUE(png->writeToFile(*localFile, true));
    struct Case {
        const char* name;
        std::string reply;
        std::string address;
        const char* reason;
    };
    // The answer only announces one byte more than the limit and sends no body, so it must be
    // refused by its header.
    const std::string tooLong = "Content-Length: " + std::to_string(FBImageAssociation::largestDroppedAddressAnswer + 1) + "\r\n";
    const Case cases[] = {
        {"a local file by its address", "", "file://" + localFile->utf8(), "Only http and https addresses are read"},
        {"an answer over the size limit", "HTTP/1.1 200 OK\r\n" + tooLong + "\r\n", "/big.png", "is longer than"},
        {"an error status", FakeHTTPServer::answer("404 Not Found", "gone"), "/gone.png", "404"},
    };
    for (const Case& each : cases) {
        // Removes the photo stored by the drop before the loop; otherwise a refused drop would
        // seem to have stored something.
        articles->setSelectedObjectValue(nullptr, *text("photo"));
        server.setReply(each.reply);
        // A path such as /big.png is completed with the server's host and port, while the file
        // address is used as it stands.
        const std::string address = each.address.starts_with("/") ? "http://127.0.0.1:" + std::to_string(server.port()) + each.address : each.address;
        LogCapture log;
        dropAddress(*association, address);
        EXPECT_EQ(storedLength("photo"), 0u) << each.name;
        EXPECT_TRUE(log.containsText("The dropped address is not read, nothing is stored")) << each.name;
        EXPECT_TRUE(log.containsText(each.reason)) << each.name;
    }
}
