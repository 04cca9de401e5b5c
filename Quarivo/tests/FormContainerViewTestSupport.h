#pragma once

// What the form container view tests share: articles on a temporary SQLite file whose "picture"
// holds the stored file and whose "name" its file name, with the object locks of the store; a
// form container view bound to them in a shown window, its own double-click target like in a
// carrier form; a fresh temporary folder and home; the workspace's launches and the questions
// asked, recorded.

#include "Appterra/Desktop/tests/BoundTestSupport.h"

#include "Appterra/Desktop/Containers/FBContainerItemView.h"
#include "Appterra/Desktop/Containers/FBContainerViewAssociation.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/tests/WorkspaceTestSupport.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "Quarivo/FormViews/FormContainerViewHandlers.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// TMPDIR moved to the path for the life of the object.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const String& path)
    {
        if (const char* previous = std::getenv("TMPDIR"))
            previous_ = previous;
        setenv("TMPDIR", path.utf8().c_str(), 1);
    }
    ~ScopedTemporaryFolder()
    {
        if (previous_)
            setenv("TMPDIR", previous_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

private:
    std::optional<std::string> previous_;
};

// An access handler refusing what it is told, counting what it is asked.
class ItemAccessHandler : public Object, public FormContainerViewAccessHandler {
    OBJECT_CLASS(ItemAccessHandler)
public:
    bool shouldOpenItem(Object* item) override { return !refusesOpening; }
    bool shouldModifyItem(Object* item) override
    {
        modifyQuestions.push_back(std::chrono::steady_clock::now());
        return !refusesChanges;
    }
    bool shouldDeleteItem(Object* item) override
    {
        ++deleteQuestions;
        return !item->valueForKey("id"_key)->isEqual(refusedDeletionKey.get());
    }
    bool refusesOpening = false;
    bool refusesChanges = false;
    Ref<Object> refusedDeletionKey;
    std::vector<std::chrono::steady_clock::time_point> modifyQuestions;
    int deleteQuestions = 0;
};

inline DEFINE_CLASS(ItemAccessHandler, Object, c.adopts<FormContainerViewAccessHandler>(););

// The bound model plus the store's object locks.
inline Ref<OVModel> lockingArticleModel()
{
    auto model = boundModel();
    auto lock = tableEntity(*model, "ObjectLocking", "OBJECTLOCKING", "objectlockingId");
    typedAttribute(*lock, "entityName", "String");
    typedAttribute(*lock, "primkey", "Integer");
    typedAttribute(*lock, "user", "String", "USERNAME");
    typedAttribute(*lock, "editingContext", "Integer");
    typedAttribute(*lock, "timestamp", "DateTime");
    return model;
}

class FormContainerViewTest : public BoundControlTest {
protected:
    Ref<OVModel> makeModel() override { return lockingArticleModel(); }

    void SetUp() override
    {
        BoundControlTest::SetUp();
        ensureQuarivo();
        temporaryFolder.emplace(*folder.path);
        home.emplace(*folder.path);
        Workspace::setLauncher(&launcher);
        SRAlertPanel::setAskStep([this](const String& title, const String& message, const String& defaultButton, const String& alternateButton) {
            questions.push_back({title.utf8(), message.utf8(), defaultButton.utf8(), alternateButton.utf8()});
            return answer;
        });
    }

    void TearDown() override
    {
        if (container)
            container->powerdown();
        SRAlertPanel::setAskStep(nullptr);
        Workspace::setLauncher(nullptr);
        BoundControlTest::TearDown();
        home.reset();
        temporaryFolder.reset();
    }

    // Articles by key with their stored file and name (each written as SQL text literals).
    void storeFiles(const std::vector<std::pair<int, std::pair<std::string, std::string>>>& files)
    {
        std::string sql = "BEGIN;";
        for (const auto& [key, stored] : files)
            sql += "INSERT INTO TEST_ARTICLE (ID, NAME, PHOTO) VALUES (" + std::to_string(key) + ", " + stored.first + ", " + stored.second + ");";
        runSQL(*file, sql + "COMMIT;");
    }

    static std::string hexBlob(const Data& data)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string text = "X'";
        for (size_t index = 0; index < data.length(); ++index) {
            text += digits[data.bytes()[index] >> 4];
            text += digits[data.bytes()[index] & 15];
        }
        return text + "'";
    }

    // The view bound to all articles by key of the context (nil: the database context), shown at
    // the window content's top left and filled in.
    FormContainerView& showArticles(double width = 400, double height = 300, OVEditingContext* groupContext = nullptr)
    {
        articles = fetchedGroup("Test_Article", "id", groupContext);
        scrollView = make<ScrollView>(makeRect(0, 300 - height, width, height));
        container = make<FormContainerView>(makeRect(0, 0, width, height));
        scrollView->setDocumentView(container.get());
        window = &showInWindow(*scrollView);
        container->setBlobKey(text("photo").get());
        container->setNameKey(text("name").get());
        container->setConfirmDeletion(false);
        container->setTarget(container.get());
        auto association = FBAssociation::associationWithObject<FBContainerViewAssociation>(container.get());
        association->bindAspect(&"source"_key, articles.get(), nullptr);
        connect(association);
        OVObserverCenter::notifyObserversObjectWillChange(articles.get());
        endOfEvent();
        return *container;
    }

    View& itemView(size_t index) const { return *container->subviews().at(index); }
    Object* itemAt(size_t index) const { return container->itemViewOfSubview(&itemView(index))->item(); }

    // A real double click on the item view (after a click elsewhere, so that earlier clicks do not
    // count), with the modifiers.
    void doubleClickItem(size_t index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Rect frame = itemView(index).frame();
        double top = 300 - scrollView->frame().origin.y - scrollView->frame().size.height;
        QPointF point(frame.origin.x + frame.size.width / 2, top + frame.origin.y + frame.size.height / 2);
        postMousePress(*window, 395, 295);
        postMouseRelease(*window, 395, 295);
        for (int click = 0; click < 2; ++click) {
            postMousePress(*window, point.x(), point.y(), Qt::LeftButton, modifiers);
            postMouseRelease(*window, point.x(), point.y(), Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
    }

    // A drop at the point of the container's coordinates of a pasteboard of its own, dragged in
    // this process (the container as its source) or in another.
    Ref<DraggingInfo> dropInfo(Pasteboard& pasteboard, Point inContainer, unsigned mask = DragOperationCopy, bool fromThisProcess = true)
    {
        auto info = make<DraggingInfo>(pasteboard, fromThisProcess ? static_cast<Object*>(container.get()) : nullptr, mask, window);
        Point inWindow = container->convertPointToView(inContainer, nullptr);
        info->setLocations(inWindow, inWindow);
        return info;
    }

    static Ref<Pasteboard> freshPasteboard()
    {
        static int counter = 0;
        return Pasteboard::pasteboardWithName(*String::withUTF8("FormContainerViewTest" + std::to_string(++counter)));
    }

    Ref<Data> storedFile(Object* item) const { return Ref<Data>(as<Data>(nilForNull(item->valueForKey("photo"_key)).get())); }

    struct Question {
        std::string title;
        std::string message;
        std::string defaultButton;
        std::string alternateButton;
    };

    std::optional<ScopedTemporaryFolder> temporaryFolder;
    std::optional<ScopedHome> home;
    RecordingLauncher launcher;
    std::vector<Question> questions;
    SRAlertPanel::Answer answer = SRAlertPanel::Answer::DefaultButton;
    Ref<OVDisplayGroup> articles;
    Ref<ScrollView> scrollView;
    Ref<FormContainerView> container;
    Window* window = nullptr;
};

inline std::string fileText(const String& path)
{
    Ref<Data> data = Data::withContentsOfFile(path);
    return data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : std::string("<none>");
}

inline unsigned modeOf(const String& path)
{
    struct stat status {};
    return lstat(path.utf8().c_str(), &status) == 0 ? (status.st_mode & 07777) : 0xFFFFu;
}
