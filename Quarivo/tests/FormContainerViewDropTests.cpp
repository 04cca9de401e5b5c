// Drops on the form container view: files and folders from the desktop, objects of its entity,
// refused stored-file objects, the drop position, and the titles and images of carrier forms.

#include "Quarivo/tests/FormContainerViewTestSupport.h"
#include "Quarivo/tests/PromisedFilesTestSupport.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Desivo/Elements/UIContainerViewElement.h"
#include "Facetta/ContainerViews/GSMarkupTagContainerView.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/FormViews/MyContainerViewAssociation.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A drag-and-drop handler that only names pasteboard types, so drops follow the view's own rules.
class TypeNamingHandler : public Object, public FormContainerViewDragAndDropHandler {
    OBJECT_CLASS(TypeNamingHandler)
public:
    Ref<Array> acceptedPboardTypesInContainerView(FormContainerView*) override { return Array::withObjects({text("HandlerType")}); }
    Ref<Array> acceptedEntityNamesInContainerView(FormContainerView*) override { return Array::withObjects({text("Test_Line"), text("Nowhere")}); }
    void concludeDragOperationDidFinish(FormContainerView*) override { ++finishedDrops; }
    int finishedDrops = 0;
};

DEFINE_CLASS(TypeNamingHandler, Object, c.adopts<FormContainerViewDragAndDropHandler>(););

// A drag-and-drop handler that concludes drops by its types or by object ids, and decides which
// objects it accepts, as told; it notes what it was given.
class RecordingDropHandler : public Object, public FormContainerViewDragAndDropHandler {
    OBJECT_CLASS(RecordingDropHandler)
public:
    Ref<Array> acceptedPboardTypesInContainerView(FormContainerView*) override { return byPasteboard ? Array::withObjects({text("HandlerType")}) : nullptr; }
    Ref<Array> acceptedEntityNamesInContainerView(FormContainerView*) override { return byObjectIDs ? Array::withObjects({text("Test_Customer")}) : nullptr; }
    bool answersConcludeDragWithPasteboard() override { return byPasteboard; }
    void containerViewConcludeDragWithPasteboardForPboardType(FormContainerView*, Pasteboard*, String* type) override { calls.push_back("type " + type->utf8()); }
    bool answersConcludeDragWithObjectIDs() override { return byObjectIDs; }
    void containerViewConcludeDragWithObjectIDsForEntiytName(FormContainerView*, Array* objectIDs, String* entityName) override
    {
        calls.push_back("ids " + entityName->utf8() + " " + std::to_string(objectIDs->count()));
    }
    bool answersAcceptObject() override { return decides; }
    bool acceptObjectContainerView(Object* object, FormContainerView*) override { return !object->valueForKey("id"_key)->isEqual(refusedKey.get()); }
    void concludeDragOperationDidFinish(FormContainerView*) override { calls.push_back("finished"); }
    void containerViewReceiveDroppedMails(FormContainerView*, Dictionary* mailsByPath) override
    {
        calls.push_back("mails " + std::to_string(mailsByPath->count()));
    }

    bool byPasteboard = false;
    bool byObjectIDs = false;
    bool decides = false;
    Ref<Object> refusedKey;
    std::vector<std::string> calls;
};

DEFINE_CLASS(RecordingDropHandler, Object, c.adopts<FormContainerViewDragAndDropHandler>(););

// The carrier of a form component, holding the container view element of the form description.
class ContainerCarrierView : public View, public FormComponentCarrier {
    OBJECT_CLASS(ContainerCarrierView)
public:
    using View::View;
    UIElement* componentElement() const override { return element.get(); }
    Ref<UIContainerViewElement> element;
};

DEFINE_CLASS(ContainerCarrierView, View, );

std::vector<std::string> textsOf(const Array& array)
{
    std::vector<std::string> texts;
    for (const Ref<Object>& element : array)
        texts.push_back(as<String>(element.get())->utf8());
    return texts;
}

} // namespace

// A dropped file becomes a new object holding its data, a dropped folder (with a beep) one
// holding the serialized folder; both are named by the path's last component.
TEST_F(FormContainerViewTest, DroppedFilesAndFoldersBecomeObjectsNamedByTheirLastComponent)
{
    showArticles();
    auto& files = FileManager::defaultManager();
    ASSERT_TRUE(files.createDirectoryAtPath(*(folder / "Album/inner"), true));
    ASSERT_TRUE(files.createFileAtPath(*(folder / "Album/inner/photo.txt"), Data::withString("a photo").get()));
    ASSERT_TRUE(files.createFileAtPath(*(folder / "letter.txt"), Data::withString("Dear Anna").get()));
    auto pasteboard = freshPasteboard();
    pasteboard->declareTypes(*Array::withObjects({text(PasteboardType::Filenames)}), nullptr);
    pasteboard->setPropertyList(Array::withObjects({folder / "letter.txt", folder / "Album"}).get(), *text(PasteboardType::Filenames));
    auto info = dropInfo(*pasteboard, makePoint(300, 250), DragOperationCopy, false);
    const unsigned long beeps = Application::beepCount();

    ASSERT_TRUE(container->performDragOperation(info.get()));
    container->concludeDragOperation(info.get());
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    ASSERT_EQ(articles->allObjects().count(), 2u);
    Object* letter = articles->allObjects().objectAtIndex(0);
    Object* album = articles->allObjects().objectAtIndex(1);
    EXPECT_EQ(letter->valueForKey("name"_key)->description()->utf8(), "letter.txt");
    EXPECT_TRUE(storedFile(letter)->isEqual(Data::withString("Dear Anna").get()));
    EXPECT_EQ(album->valueForKey("name"_key)->description()->utf8(), "Album");
    Ref<FileWrapper> stored = FileWrapper::withSerializedRepresentation(*storedFile(album));
    ASSERT_TRUE(stored && stored->isDirectory());
    auto* inner = as<FileWrapper>(stored->fileWrappers()->objectForKey("inner"));
    ASSERT_TRUE(inner);
    EXPECT_TRUE(as<FileWrapper>(inner->fileWrappers()->objectForKey("photo.txt"))->regularFileContents()->isEqual(Data::withString("a photo").get()));
    EXPECT_EQ(articles->selectedObject(), album) << "each new object is selected as it is inserted";
}

// A stored-file object of the system is refused by a view with a blob key; other drops are taken
// when they bring an accepted type.
TEST_F(FormContainerViewTest, AStoredFileObjectIsRefusedByAViewWithABlobKey)
{
    showArticles();
    struct Case {
        std::vector<std::string> types;
        bool hasBlobKey;
        bool accepted;
    };
    const std::vector<Case> cases {
        {{"ObjektoFilePboardType", "ObjektoTest_ArticlePboardType"}, true, false},
        {{"ObjektoFilePboardType", "ObjektoTest_ArticlePboardType"}, false, true},
        {{"ObjektoTest_ArticlePboardType"}, true, true},
        {{PasteboardType::Filenames}, true, true},
        {{PasteboardType::Filenames}, false, false},
        {{"SomethingElse"}, true, false},
    };
    for (const Case& each : cases) {
        container->setBlobKey(each.hasBlobKey ? text("photo").get() : nullptr);
        Array::Elements types;
        for (const std::string& type : each.types)
            types.push_back(text(type.c_str()));
        auto pasteboard = freshPasteboard();
        pasteboard->declareTypes(*Array::withElements(std::move(types)), nullptr);
        EXPECT_EQ(container->performDragOperation(dropInfo(*pasteboard, makePoint(10, 10)).get()), each.accepted) << each.types.at(0);
    }
}

// The accepted types: the entity's own, the handler's known entities and types, the file names
// with a blob key, the promised-file content; dropping follows the handler.
TEST_F(FormContainerViewTest, AcceptedTypesFollowTheEntityTheHandlerAndTheBlobKey)
{
    showArticles();
    EXPECT_TRUE(container->registeredDraggedTypes().empty());
    auto handler = make<TypeNamingHandler>();
    container->setDragAndDropHandler(handler.get());
    const std::vector<std::string> expected {"ObjektoTest_ArticlePboardType", "ObjektoTest_LinePboardType", "HandlerType",
        PasteboardType::Filenames, "com.apple.pasteboard.promised-file-content-type"};
    EXPECT_EQ(textsOf(*container->acceptedPboardTypes()), expected);
    EXPECT_EQ(container->registeredDraggedTypes(), expected);
    EXPECT_EQ(container->pboardType()->utf8(), "ObjektoTest_ArticlePboardType");
    container->setDragAndDropHandler(nullptr);
    EXPECT_TRUE(container->registeredDraggedTypes().empty());
}

// Dropped objects of the entity are inserted and selected; identities of objects that do not
// exist report error 14.
TEST_F(FormContainerViewTest, DroppedObjectsOfTheEntityAreInsertedAndSelected)
{
    storeArticles({1, 2, 3});
    showArticles();
    Ref<Object> third(articles->allObjects().objectAtIndex(2));
    articles->removeObject(third.get());
    endOfEvent();
    auto pasteboard = freshPasteboard();
    Ref<String> type = text("ObjektoTest_ArticlePboardType");
    pasteboard->declareTypes(*Array::withObjects({type}), nullptr);
    pasteboard->setData(archivedObjectIDsOfObjects(*Array::withObjects({third})).get(), *type);
    container->concludeDragOperation(dropInfo(*pasteboard, makePoint(390, 290)).get());
    EXPECT_EQ(articles->allObjects().count(), 3u);
    EXPECT_EQ(articles->selectedObject(), third.get());
    EXPECT_EQ(container->subviews().size(), 3u) << "the view shows the drop";

    const std::string thirdID = as<OVObject>(third.get())->objectID()->stringRepresentation()->utf8();
    Ref<OVObjectID> missing = OVObjectID::objectIDWithStringRepresentation(text((thirdID.substr(0, thirdID.find('_')) + "_99").c_str()).get());
    pasteboard->declareTypes(*Array::withObjects({type}), nullptr);
    pasteboard->setData(SRSerializer::serializedObject(Array::withObjects({missing}).get()).get(), *type);
    CollectedErrors errors;
    container->concludeDragOperation(dropInfo(*pasteboard, makePoint(390, 290)).get());
    EXPECT_EQ(errors.text(), "The dropped objects no longer exist.");
    EXPECT_EQ(articles->allObjects().count(), 3u);
}

// Object identities and archives name objects of the process they were dragged in: from another
// process they insert nothing, neither by the view's rules nor through a handler, which gets only
// its own types.
TEST_F(FormContainerViewTest, ADropOfAnotherProcessInsertsNoObjects)
{
    storeArticles({1, 2, 3});
    showArticles();
    Ref<Array> dropped = Array::withObjects({Ref<Object>(articles->allObjects().objectAtIndex(2))});
    articles->removeObjects(*dropped);
    endOfEvent();
    Ref<String> archiveType = text("ObjektoTest_ArticlePboardType");
    auto pasteboard = freshPasteboard();
    pasteboard->declareTypes(*Array::withObjects({archiveType, text("OVObjectsPboardType"), text("HandlerType")}), nullptr);
    pasteboard->setData(archivedObjectIDsOfObjects(*dropped).get(), *archiveType);
    pasteboard->setPropertyList(Array::withObjects({as<OVObject>(dropped->objectAtIndex(0))->objectID()->stringRepresentation()}).get(), *text("OVObjectsPboardType"));
    pasteboard->setString(*text("x"), *text("HandlerType"));

    auto foreign = dropInfo(*pasteboard, makePoint(390, 290), DragOperationCopy, false);
    EXPECT_FALSE(container->performDragOperation(foreign.get()));
    container->concludeDragOperation(foreign.get());
    EXPECT_EQ(keysOf(&articles->allObjects()), (std::vector<long long> {1, 2}));

    auto handler = make<RecordingDropHandler>();
    container->setDragAndDropHandler(handler.get());
    handler->decides = true;
    handler->byObjectIDs = true;
    container->concludeDragOperation(dropInfo(*pasteboard, makePoint(390, 290), DragOperationCopy, false).get());
    EXPECT_EQ(handler->calls, (std::vector<std::string> {"finished"}));
    handler->byObjectIDs = false;
    handler->byPasteboard = true;
    handler->calls.clear();
    EXPECT_TRUE(container->performDragOperation(dropInfo(*pasteboard, makePoint(390, 290), DragOperationCopy, false).get()));
    container->concludeDragOperation(dropInfo(*pasteboard, makePoint(390, 290), DragOperationCopy, false).get());
    EXPECT_EQ(handler->calls, (std::vector<std::string> {"type HandlerType", "finished"}));
    EXPECT_EQ(keysOf(&articles->allObjects()), (std::vector<long long> {1, 2}));

    container->setDragAndDropHandler(nullptr);
    container->concludeDragOperation(dropInfo(*pasteboard, makePoint(390, 290)).get());
    EXPECT_EQ(keysOf(&articles->allObjects()), (std::vector<long long> {1, 2, 3})) << "dragged in this process";
}

// After a drop between two item views they are the left and right views and no item is hit;
// after a drop on an item view its item is hit and there are no side views.
TEST_F(FormContainerViewTest, LeftViewRightViewAndHitItemDescribeTheDrop)
{
    storeArticles({1, 2, 3});
    showArticles();
    ASSERT_EQ(container->subviews().size(), 3u);
    View& first = itemView(0);
    View& second = itemView(1);
    ASSERT_EQ(first.frame().origin.y, second.frame().origin.y) << "the items stand in one row";
    const double between = (first.frame().origin.x + first.frame().size.width + second.frame().origin.x) / 2;
    ASSERT_LT(first.frame().origin.x + first.frame().size.width, between);
    auto pasteboard = freshPasteboard();
    pasteboard->declareTypes(*Array::withObjects({text("Nothing")}), nullptr);

    container->concludeDragOperation(dropInfo(*pasteboard, makePoint(between, second.frame().origin.y + 5), DragOperationLink).get());
    EXPECT_EQ(container->leftView(), &first);
    EXPECT_EQ(container->rightView(), &second);
    EXPECT_EQ(container->hitItem(), nullptr);
    EXPECT_EQ(container->draggingSourceOperationMask(), DragOperationLink);

    // The drop reloads the view: its item views are new, its items the same.
    const Rect hit = itemView(1).frame();
    Ref<Object> hitItem(itemAt(1));
    container->concludeDragOperation(dropInfo(*pasteboard, makePoint(hit.origin.x + hit.size.width / 2, hit.origin.y + hit.size.height / 2)).get());
    EXPECT_EQ(container->hitItem(), hitItem.get());
    EXPECT_EQ(container->leftView(), nullptr);
    EXPECT_EQ(container->rightView(), nullptr);
}

// Titles of a carrier form's items: one line per column whose value is a text, a number or a
// date, in the column's format; other values give no line. Images: the file type's icon, else
// the engine's document icon.
TEST_F(FormContainerViewTest, CarrierTitlesShowTextNumberAndDateColumnsAndImagesFollowTheName)
{
    storeArticles({7});
    runSQL(*file, "UPDATE TEST_ARTICLE SET NAME = 'offer.pdf', DELIVERED = 43200, PHOTO = X'00' WHERE ID = 7;");
    articles = fetchedGroup("Test_Article", "id");
    Object* article = articles->allObjects().objectAtIndex(0);
    auto element = make<UIContainerViewElement>();
    const std::vector<std::pair<const char*, const char*>> columns {{"name", nullptr}, {"stock", "0.00"}, {"delivered", "%d.%m.%Y"},
        {"photo", nullptr}, {"code", nullptr}};
    for (size_t index = 0; index < columns.size(); ++index) {
        element->insertColumnAtIndex(index);
        element->setKeyForColumnAtIndex(text(columns[index].first).get(), index);
        if (columns[index].second)
            element->setFormatForColumnAtIndex(text(columns[index].second).get(), index);
    }
    auto carrier = make<ContainerCarrierView>(makeRect(0, 0, 200, 200));
    carrier->element = element;
    auto view = make<FormContainerView>(makeRect(0, 0, 200, 200));
    carrier->addSubview(*view);
    auto association = FBAssociation::associationWithObject<MyContainerViewAssociation>(view.get());

    EXPECT_EQ(association->containerViewTitleForItem(view.get(), article)->utf8(), "offer.pdf\n1.00\n01.01.1970\nA-7");
    EXPECT_TRUE(as<Image>(association->containerViewImageForItem(view.get(), article).get())) << "no name key: the document icon";
    view->setNameKey(text("name").get());
    Ref<Object> icon = association->containerViewImageForItem(view.get(), article);
    EXPECT_TRUE(as<Image>(icon.get()));

    view->setNameKey(nullptr);
    Ref<Object> documentIcon = association->containerViewImageForItem(view.get(), article);
    ASSERT_TRUE(as<Image>(documentIcon.get()));
    EXPECT_EQ(as<Image>(documentIcon.get())->size().width, 32);
}

// A handler that concludes drops by its types, or by the object ids of its entities, does so in
// place of the view's own rules.
TEST_F(FormContainerViewTest, AHandlerConcludesDropsInPlaceOfTheViewsOwnRules)
{
    runSQL(*file, "INSERT INTO TEST_CUSTOMER (ID, NAME) VALUES (1, 'Anna');");
    showArticles();
    auto handler = make<RecordingDropHandler>();
    container->setDragAndDropHandler(handler.get());
    ASSERT_TRUE(FileManager::defaultManager().createFileAtPath(*(folder / "letter.txt"), Data::withString("Dear Anna").get()));
    Ref<Object> customer(context->objectWithPrimaryKey(Number::numberWithInt(1).get(), *text("Test_Customer")).get());
    ASSERT_TRUE(customer);
    auto pasteboard = freshPasteboard();
    Ref<String> customerType = text("ObjektoTest_CustomerPboardType");
    pasteboard->declareTypes(*Array::withObjects({text("HandlerType"), text(PasteboardType::Filenames), customerType}), nullptr);
    pasteboard->setPropertyList(Array::withObjects({folder / "letter.txt"}).get(), *text(PasteboardType::Filenames));
    pasteboard->setData(archivedObjectIDsOfObjects(*Array::withObjects({customer})).get(), *customerType);

    handler->byPasteboard = true;
    container->concludeDragOperation(dropInfo(*pasteboard, makePoint(300, 250)).get());
    EXPECT_EQ(handler->calls, (std::vector<std::string> {"type HandlerType", "finished"}));
    handler->calls.clear();
    handler->byPasteboard = false;
    handler->byObjectIDs = true;
    container->concludeDragOperation(dropInfo(*pasteboard, makePoint(300, 250)).get());
    EXPECT_EQ(handler->calls, (std::vector<std::string> {"ids Test_Customer 1", "finished"}));
    EXPECT_EQ(articles->allObjects().count(), 0u) << "the dropped file made no object";

    handler->calls.clear();
    handler->byObjectIDs = false;
    container->concludeDragOperation(dropInfo(*pasteboard, makePoint(300, 250)).get());
    EXPECT_EQ(articles->allObjects().count(), 1u) << "without a concluding handler the view's rules take the file";
}

// A handler that decides on objects gets each dropped object of the entity and only the accepted
// ones are inserted, without selecting them.
TEST_F(FormContainerViewTest, AHandlerThatDecidesLetsOnlyAcceptedObjectsIn)
{
    storeArticles({1, 2, 3});
    showArticles();
    Ref<Array> dropped = Array::withObjects({Ref<Object>(articles->allObjects().objectAtIndex(1)), Ref<Object>(articles->allObjects().objectAtIndex(2))});
    articles->removeObjects(*dropped);
    articles->selectObject(articles->allObjects().objectAtIndex(0));
    endOfEvent();
    auto handler = make<RecordingDropHandler>();
    handler->decides = true;
    handler->refusedKey = Number::numberWithInt(3);
    container->setDragAndDropHandler(handler.get());
    auto pasteboard = freshPasteboard();
    Ref<String> type = text("ObjektoTest_ArticlePboardType");
    pasteboard->declareTypes(*Array::withObjects({type}), nullptr);
    pasteboard->setData(archivedObjectIDsOfObjects(*dropped).get(), *type);

    container->concludeDragOperation(dropInfo(*pasteboard, makePoint(390, 290)).get());
    EXPECT_EQ(keysOf(&articles->allObjects()), (std::vector<long long> {1, 2}));
    EXPECT_EQ(keysOf(articles->selectedObjects().get()), (std::vector<long long> {1}));
}

// Objects of the entity the items care for become new items that refer to them, once per dropped
// object not referred to yet.
TEST_F(FormContainerViewTest, DroppedCaredForObjectsBecomeNewItemsReferringToThem)
{
    article->setCareRelationshipName(text("customer").get());
    runSQL(*file, "INSERT INTO TEST_CUSTOMER (ID, NAME) VALUES (1, 'Anna'); INSERT INTO TEST_CUSTOMER (ID, NAME) VALUES (2, 'Ben');"
                  "INSERT INTO TEST_ARTICLE (ID, NAME, CUSTOMERID) VALUES (1, 'for Anna', 1);");
    showArticles();
    Ref<Array> customers = fetch("Test_Customer");
    ASSERT_EQ(customers->count(), 2u);
    EXPECT_EQ(textsOf(*container->acceptedCarePboardTypes()), (std::vector<std::string> {"ObjektoTest_CustomerPboardType"}));
    auto pasteboard = freshPasteboard();
    Ref<String> type = text("ObjektoTest_CustomerPboardType");
    pasteboard->declareTypes(*Array::withObjects({type}), nullptr);
    pasteboard->setData(archivedObjectIDsOfObjects(*customers).get(), *type);

    container->concludeDragOperation(dropInfo(*pasteboard, makePoint(390, 290)).get());
    ASSERT_EQ(articles->allObjects().count(), 2u);
    Object* added = articles->allObjects().objectAtIndex(1);
    EXPECT_EQ(nilForNull(added->valueForKey("customer"_key)).get(), customers->objectAtIndex(1));
    EXPECT_EQ(articles->selectedObject(), added);
}

// Dragging items out writes them first and hands their paths to the file names type; an item that
// cannot be written stops the drag.
TEST_F(FormContainerViewTest, DraggingItemsOutWritesThemAndGivesTheirPaths)
{
    storeFiles({{1, {"'a.txt'", "X'61'"}}, {2, {"'b.txt'", "X'62'"}}, {3, {"'..'", "X'63'"}}});
    showArticles();
    container->selectItemAtIndex(0, false);
    container->selectItemAtIndex(1, true);
    ASSERT_TRUE(container->beginDragOperationInContainerView(container.get()));
    auto pasteboard = freshPasteboard();
    Ref<String> filenames = text(PasteboardType::Filenames);
    pasteboard->declareTypes(*Array::withObjects({filenames}), nullptr);
    container->pasteboardProvideDataForTypes(pasteboard.get(), Array::withObjects({filenames}).get());
    Ref<Array> paths(as<Array>(pasteboard->propertyListForType(*filenames).get()));
    ASSERT_TRUE(paths);
    ASSERT_EQ(paths->count(), 2u);
    EXPECT_EQ(fileText(*as<String>(paths->objectAtIndex(0))), "a");
    EXPECT_EQ(fileText(*as<String>(paths->objectAtIndex(1))), "b");

    container->selectItemAtIndex(2, true);
    EXPECT_FALSE(container->beginDragOperationInContainerView(container.get()));
}

// In this process the markup's "containerView" makes a form container view with the file keys of
// its attributes, whose double clicks go to the tag.
TEST(FormContainerViewMarkup, TheContainerViewTagMakesAFormContainerViewWithItsFileKeys)
{
    ensureQuarivo();
    Ref<GSMarkupCarrier> carrier = loadGSMarkupFromStringTable(
        *text(R"(<gsmarkup><objects><containerView id="files" nameKey="fileName" blobKey="contents"/></objects><connectors/></gsmarkup>)"), nullptr,
        nullptr);
    ASSERT_TRUE(carrier);
    auto* view = as<FormContainerView>(carrier->platformObjectForKey(text("files").get()));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->nameKey()->utf8(), "fileName");
    EXPECT_EQ(view->blobKey()->utf8(), "contents");
    EXPECT_TRUE(as<GSMarkupTagContainerView>(view->target()));
    carrier->shutdown();
}

// Promised mails dropped on the view are taken by the handler once they arrived; none becomes an
// item of the view.
TEST_F(FormContainerViewTest, PromisedMailsReachTheHandlerOnceTheyArrived)
{
    storeArticles({1});
    showArticles();
    auto handler = make<RecordingDropHandler>();
    container->setDragAndDropHandler(handler.get());
    auto source = make<MailSource>();
    source->promised = {"mail.eml"};
    source->writtenAtOnce = {{"mail.eml", "Subject: hello"}};
    Ref<Pasteboard> pasteboard = promisePasteboard(true);
    auto info = make<DraggingInfo>(*pasteboard, source.get(), DragOperationCopy, window);

    ASSERT_TRUE(container->performDragOperation(info.get()));
    ASSERT_TRUE(container->promiseManager());
    container->concludeDragOperation(info.get());
    container->draggingEnded(info.get());
    EXPECT_TRUE(runUntil([&] { return container->promiseManager() == nullptr; }, 5));
    EXPECT_EQ(handler->calls, (std::vector<std::string> {"finished", "mails 1"}));
    EXPECT_EQ(articles->allObjects().count(), 1u) << "a mail becomes no item";
    ASSERT_TRUE(source->folder);
    std::filesystem::remove_all(source->folder->utf8());
}
