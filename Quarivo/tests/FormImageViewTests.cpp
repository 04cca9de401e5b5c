#include "Quarivo/FormViews/FormImageViews.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include "Appterra/Desktop/Associations/FBImageAssociation.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Facetta/Controls/GSMarkupTagValueViews.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Gui/tests/WorkspaceTestSupport.h"

#include <QBuffer>
#include <QDrag>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// An image association whose double actions the tests can send: it notes each one.
class NotingImageAssociation : public FBImageAssociation {
    OBJECT_CLASS(NotingImageAssociation)
public:
    using FBImageAssociation::FBImageAssociation;
    void showImage(Object*) { ++shown; }
    int shown = 0;
};

DEFINE_CLASS(NotingImageAssociation, FBImageAssociation, c.method("showImage:", &NotingImageAssociation::showImage););

class ControlDoubleTarget : public Object {
    OBJECT_CLASS(ControlDoubleTarget)
public:
    void inspect(Object*) { ++inspected; }
    int inspected = 0;
};

DEFINE_CLASS(ControlDoubleTarget, Object, c.method("inspect:", &ControlDoubleTarget::inspect););

// The article logic computes an image ("customLogicValue_picture").
class PictureLogic : public OVCustomClassProtocol {
    OBJECT_CLASS(PictureLogic)
public:
    bool implementsCustomLogicValues() const override { return true; }
    Ref<Object> customLogicValueForKey(const String& key, OVObject&) override { return key.utf8() == "picture" ? picture : nullptr; }
    Ref<Object> picture;
};

DEFINE_CLASS(PictureLogic, OVCustomClassProtocol);

// The drag answered with no drop; the file names the drag pasteboard held are kept.
class CapturedFileDrag {
public:
    CapturedFileDrag()
    {
        setSystemDragStep([this](QDrag& drag, Qt::DropActions) {
            ++drags;
            if (auto* data = dynamic_cast<const PasteboardMimeData*>(drag.mimeData())) {
                Ref<Object> names = data->pasteboard().propertyListForType(*String::withUTF8(PasteboardType::Filenames));
                if (auto* list = as<Array>(names.get()); list && list->count() == 1)
                    path = as<String>(list->objectAtIndex(0))->utf8();
            }
            return Qt::IgnoreAction;
        });
    }
    ~CapturedFileDrag() { setSystemDragStep({}); }
    CapturedFileDrag(const CapturedFileDrag&) = delete;
    CapturedFileDrag& operator=(const CapturedFileDrag&) = delete;

    int drags = 0;
    std::string path;
};

Ref<Data> pngData()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Data::withBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
}

Ref<Data> storedWrapper(const char* name, const char* contents)
{
    auto wrapper = FileWrapper::regularFileWithContents(*Data::withString(contents));
    if (name)
        wrapper->setFilename(String::withUTF8(name).get());
    return wrapper->serializedRepresentation();
}

std::string hex(const Data& data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t index = 0; index < data.length(); ++index) {
        text += digits[data.bytes()[index] >> 4];
        text += digits[data.bytes()[index] & 15];
    }
    return text;
}

mode_t modeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Articles with a photo (Data) in a database context on a temporary SQLite file, shown by a form
// image view in an offscreen window through a display group, with written files kept in a scratch
// temporary folder and the desktop's opener recorded.
class FormImageViewTest : public DatabaseContextTest {
protected:
    void SetUp() override
    {
        DatabaseContextTest::SetUp();
        ensureQuarivo();
        Workspace::setLauncher(&launcher);
        logic = make<PictureLogic>();
        article->setCustomInstance(logic.get());
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME, PHOTO) VALUES (1, 'Anvil', X'" + hex(*pngData()) + "');");
        articles = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Article"), context.get());
        articles->fetch();
        articles->selectObjectAtIndex(0);
        endOfEvent();

        window = makeShownDesignModeWindow(makeRect(100, 100, 300, 200));
        carrier = make<ComponentCarrierTestView>(makeRect(0, 0, 200, 200));
        window->contentView()->addSubview(*carrier);
        view = make<FormImageView>(makeRect(20, 20, 100, 100));
        carrier->addSubview(*view);
        association = FBAssociation::associationWithObject<NotingImageAssociation>(view.get());
        association->bindAspect(&"value"_key, articles.get(), &"photo"_key);
        association->establishConnection();
        association->subjectChanged();
        endOfEvent();
    }

    void TearDown() override
    {
        association->breakConnection();
        window->close();
        endOfEvent();
        Workspace::setLauncher(nullptr);
        SRAlertPanel::setAskStep(nullptr);
        DatabaseContextTest::TearDown();
    }

    Ref<OVModel> makeModel() override
    {
        auto shop = shopModel();
        typedAttribute(*shop->entityNamed(*text("Test_Article")), "photo", "Data");
        return shop;
    }

    // Presses elsewhere first, so that earlier presses do not count as clicks of this one.
    void clickView(int clicks, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        postMousePress(*window, 290, 10);
        postMouseRelease(*window, 290, 10);
        for (int click = 0; click < clicks; ++click) {
            postMousePress(*window, 70, 130, Qt::LeftButton, modifiers);
            postMouseRelease(*window, 70, 130, Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
        endOfEvent();
    }

    void dragFromView()
    {
        postMousePress(*window, 290, 10);
        postMouseRelease(*window, 290, 10);
        postMousePress(*window, 70, 130);
        postMouseMove(*window, 90, 150, Qt::LeftButton);
        postMouseRelease(*window, 90, 150);
        deliverPostedInput();
        endOfEvent();
    }

    Ref<Object> photo() const { return nilForNull(as<OVObject>(articles->selectedObject())->valueForKey(*text("photo"))); }

    // A written file: in a folder of its own (0700) in the user's private folder under the
    // temporary folder, no execute bit.
    void expectPrivatelyWritten(const std::string& path)
    {
        EXPECT_EQ(folderOf(folderOf(folderOf(path))), scratch.path->utf8()) << path;
        EXPECT_EQ(modeOf(folderOf(folderOf(path))), 0700u) << path;
        EXPECT_EQ(modeOf(folderOf(path)), 0700u) << path;
        EXPECT_EQ(modeOf(path) & 0111, 0u) << path;
    }

    ScratchFolder scratch;
    ScopedEnvironmentVariable temporary {"TMPDIR", *scratch.path};
    RecordingLauncher launcher;
    Ref<PictureLogic> logic;
    Ref<OVDisplayGroup> articles;
    Ref<DesignModeTestWindow> window;
    Ref<ComponentCarrierTestView> carrier;
    Ref<FormImageView> view;
    Ref<NotingImageAssociation> association;
};

} // namespace

// Double clicks in a running form, by modifier: a double action wins over Shift and keeps the
// image; Shift alone clears the bound value; Control needs its own action and target, whatever
// else is set; a plain double click opens the stored PNG.
TEST_F(FormImageViewTest, DoubleClicksActOnTheBoundImageByModifier)
{
    auto controlTarget = make<ControlDoubleTarget>();
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool doubleAction;
        bool controlTarget;
        int shown;
        int inspected;
        bool cleared;
        size_t opened;
    };
    const std::vector<Case> cases {
        {"Shift with a double action", Qt::ShiftModifier, true, false, 1, 0, false, 0},
        {"Shift without double action", Qt::ShiftModifier, false, false, 0, 0, true, 0},
        {"Control without control target", Qt::MetaModifier, true, false, 0, 0, false, 0},
        {"Control with control action and target", Qt::MetaModifier, true, true, 0, 1, false, 0},
        {"no modifier without double action", Qt::NoModifier, false, false, 0, 0, false, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(articles->setSelectedObjectValue(pngData().get(), *text("photo")));
        endOfEvent();
        ASSERT_NE(view->image(), nullptr);
        association->shown = 0;
        controlTarget->inspected = 0;
        launcher.calls.clear();
        view->setDoubleAction(test.doubleAction ? std::optional(Selector("showImage:")) : std::nullopt);
        view->setControlDoubleAction(Selector("inspect:"));
        view->setControlDoubleTarget(test.controlTarget ? controlTarget.get() : nullptr);

        clickView(2, test.modifiers);

        EXPECT_EQ(association->shown, test.shown);
        EXPECT_EQ(controlTarget->inspected, test.inspected);
        EXPECT_EQ(photo() == nullptr, test.cleared);
        EXPECT_EQ(view->image() == nullptr, test.cleared) << "the association shows the value";
        EXPECT_EQ(launcher.calls.size(), test.opened);
    }
}

// The opened PNG is written as ".png" under a unique name into a new private folder, byte for
// byte, and handed to the desktop's opener as one argument.
TEST_F(FormImageViewTest, StoredPNGDataIsWrittenAsPNGAndOpened)
{
    clickView(2);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].first, "xdg-open");
    ASSERT_EQ(launcher.calls[0].second.size(), 1u);
    const std::string path = launcher.calls[0].second[0];
    EXPECT_TRUE(path.ends_with(".png")) << path;
    expectPrivatelyWritten(path);
    Ref<Data> written = Data::withContentsOfFile(*String::withUTF8(path));
    ASSERT_NE(written, nullptr);
    EXPECT_TRUE(written->isEqual(pngData().get()));

    clickView(2);
    ASSERT_EQ(launcher.calls.size(), 2u);
    EXPECT_NE(folderOf(launcher.calls[1].second[0]), folderOf(path)) << "every written file gets a new folder";
}

// A stored wrapper opens under its own name, or "temp.pdf"; a name that points elsewhere keeps only
// its last component. A file that could run code is opened only after a "Yes", and never gets
// an execute bit.
TEST_F(FormImageViewTest, StoredWrappersOpenUnderTheirNameAndProgramsOnlyAfterAsking)
{
    std::vector<std::string> questions;
    SRAlertPanel::Answer answer = SRAlertPanel::Answer::DefaultButton;
    SRAlertPanel::setAskStep([&](const String&, const String& message, const String& defaultButton, const String&) {
        questions.push_back(message.utf8());
        EXPECT_EQ(defaultButton.utf8(), "No");
        return answer;
    });
    struct Case {
        const char* storedName;
        const char* contents;
        const char* writtenName;
        bool asks;
    };
    const std::vector<Case> cases {
        {"Bericht 2026.pdf", "%PDF-1.4", "Bericht 2026.pdf", false},
        {nullptr, "%PDF-1.4", "temp.pdf", false},
        {"../../.profile", "export PATH=.", ".profile", false},
        {"..", "%PDF-1.4", "temp.pdf", false},
        {"install.sh", "#!/bin/sh\nrm -rf ~\n", "install.sh", true},
        {"notes", "#!/bin/sh\n", "notes", true},
        {"launcher.desktop", "[Desktop Entry]\nExec=sh\n", "launcher.desktop", true},
    };
    for (const Case& test : cases) {
        for (auto given : {SRAlertPanel::Answer::DefaultButton, SRAlertPanel::Answer::AlternateButton}) {
            SCOPED_TRACE(test.writtenName);
            answer = given;
            questions.clear();
            launcher.calls.clear();
            ASSERT_TRUE(articles->setSelectedObjectValue(storedWrapper(test.storedName, test.contents).get(), *text("photo")));
            endOfEvent();

            clickView(2);

            ASSERT_EQ(questions.size(), test.asks ? 1u : 0u);
            if (test.asks) {
                EXPECT_NE(questions[0].find(std::string(" ") + test.writtenName + " "), std::string::npos) << questions[0];
            }
            const bool opens = !test.asks || given == SRAlertPanel::Answer::AlternateButton;
            ASSERT_EQ(launcher.calls.size(), opens ? 1u : 0u);
            if (!opens)
                continue;
            const std::string path = launcher.calls[0].second[0];
            EXPECT_EQ(path.substr(path.rfind('/') + 1), test.writtenName);
            expectPrivatelyWritten(path);
            EXPECT_EQ(Data::withContentsOfFile(*String::withUTF8(path))->length(), std::string(test.contents).size());
        }
    }
}

// Dragging the bound value out: an image goes as a ".tiff" file, a stored wrapper under its name;
// other data, and a click without moving, start no drag.
TEST_F(FormImageViewTest, DraggingTheValueOutOffersAPrivatelyWrittenFile)
{
    struct Case {
        const char* name;
        const char* key;
        Ref<Object> value;
        const char* writtenSuffix;
    };
    logic->picture = Image::imageWithData(*pngData());
    const std::vector<Case> cases {
        {"an image", "customLogicValue_picture", nullptr, ".tiff"},
        {"a stored wrapper", "photo", storedWrapper("Lieferschein.pdf", "%PDF-1.4"), "/Lieferschein.pdf"},
        {"a wrapper without name", "photo", storedWrapper(nullptr, "%PDF-1.4"), "/temp.pdf"},
        {"plain PNG data", "photo", pngData(), nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        association->bindAspect(&"value"_key, articles.get(), text(test.key).get());
        if (test.value) {
            ASSERT_TRUE(articles->setSelectedObjectValue(test.value.get(), *text("photo")));
        }
        endOfEvent();
        CapturedFileDrag captured;

        clickView(1);
        EXPECT_EQ(captured.drags, 0) << "a click without moving drags nothing";
        dragFromView();

        if (!test.writtenSuffix) {
            EXPECT_EQ(captured.drags, 0);
            continue;
        }
        ASSERT_EQ(captured.drags, 1);
        EXPECT_TRUE(captured.path.ends_with(test.writtenSuffix)) << captured.path;
        expectPrivatelyWritten(captured.path);
        if (test.writtenSuffix == std::string(".tiff")) {
            EXPECT_NE(Image::imageWithContentsOfFile(*String::withUTF8(captured.path)), nullptr) << "the file is the image";
        }
    }
    EXPECT_TRUE(launcher.calls.empty()) << "dragging opens nothing";
}

// While the form is designed a single click selects the element (its carrier gets it), a double
// click still sends the double action, and the view never takes the focus; in a running form it
// may.
TEST_F(FormImageViewTest, InDesignModeClicksGoToTheCarrierAndTheFocusStaysAway)
{
    window->designing = true;
    view->setDoubleAction(Selector("showImage:"));
    CapturedFileDrag captured;
    clickView(1);
    dragFromView();
    EXPECT_EQ(carrier->clicks, 2);
    EXPECT_EQ(captured.drags, 0);
    clickView(2);
    EXPECT_EQ(association->shown, 1);
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_FALSE(window->makeFirstResponder(view.get()));
    EXPECT_NE(window->firstResponder(), view.get());

    window->designing = false;
    EXPECT_TRUE(view->acceptsFirstMouse(nullptr));
}

// The three views of the family behave alike; the map view has a target (the image association that
// binds it, or the one it is given), the web view none, so its double clicks send nothing. In this
// process the markup tags make them.
TEST(FormImageFamily, TheMapAndWebViewsActAsTheImageViewAndReplaceTheTagsViews)
{
    ensureQuarivo();
    auto window = makeShownDesignModeWindow(makeRect(100, 100, 300, 200));
    auto carrier = make<ComponentCarrierTestView>(makeRect(0, 0, 280, 200));
    window->contentView()->addSubview(*carrier);
    auto map = make<FormMapView>(makeRect(20, 20, 100, 100));
    auto web = make<FormWebView>(makeRect(160, 20, 100, 100));
    carrier->addSubview(*map);
    carrier->addSubview(*web);
    auto target = make<ControlDoubleTarget>();
    {
        auto association = FBAssociation::associationWithObject<FBImageAssociation>(map.get());
        association->establishConnection();
        EXPECT_EQ(map->target(), association.get()) << "the image association binding a map view is its target";
        association->breakConnection();
        EXPECT_EQ(map->target(), nullptr);
    }
    map->setTarget(target.get());
    for (FormImageFamily* family : {static_cast<FormImageFamily*>(map.get()), static_cast<FormImageFamily*>(web.get())})
        family->setDoubleAction(Selector("inspect:"));

    auto clickAt = [&](double x, int clicks) {
        postMousePress(*window, 295, 10);
        postMouseRelease(*window, 295, 10);
        for (int click = 0; click < clicks; ++click) {
            postMousePress(*window, x, 130);
            postMouseRelease(*window, x, 130);
        }
        deliverPostedInput();
    };
    window->designing = true;
    clickAt(70, 1);
    clickAt(210, 1);
    EXPECT_EQ(carrier->clicks, 2);
    EXPECT_FALSE(window->makeFirstResponder(web.get()));
    window->designing = false;
    clickAt(70, 2);
    EXPECT_EQ(target->inspected, 1) << "the map view's double action reaches its target";
    clickAt(210, 2);
    EXPECT_EQ(target->inspected, 1) << "the web view keeps no target";
    EXPECT_EQ(map->draggingSourceOperationMaskForLocal(true), DragOperationCopy);
    EXPECT_EQ(web->draggingEntered(nullptr), DragOperationLink);
    window->close();

    auto carrierOfTags = GSMarkupCarrier::carrierWithDictionary(nullptr);
    struct TagCase {
        Ref<GSMarkupTagObject> tag;
        const char* element;
        const char* className;
    };
    const std::vector<TagCase> tags {
        {make<GSMarkupTagImageView>(), "<imageView/>", "FormImageView"},
        {make<GSMarkupTagMapView>(), "<mapView/>", "FormMapView"},
        {make<GSMarkupTagWebView>(), "<webView/>", "FormWebView"},
    };
    for (const TagCase& test : tags) {
        GSMarkupDocument document(String::withUTF8(test.element));
        test.tag->initWithContents(document.elements().at(0), *carrierOfTags, 1);
        EXPECT_EQ(test.tag->platformObject()->objectClass().name(), test.className);
    }
}
