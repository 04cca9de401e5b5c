// Drops on the form container view: files and folders from the desktop, objects of its entity,
// refused stored-file objects, the drop position, and the titles and images of carrier forms.

#include "Quarivo/tests/FormContainerViewTestSupport.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Desivo/Elements/UIContainerViewElement.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/FormViews/MyContainerViewAssociation.h"

#include <gtest/gtest.h>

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
    auto info = dropInfo(*pasteboard, makePoint(300, 250));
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
    Ref<FileWrapper> stored = FileWrapper::fileWrapperWithSerializedRepresentation(*storedFile(album));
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

    View& hit = itemView(1);
    Point middle = makePoint(hit.frame().origin.x + hit.frame().size.width / 2, hit.frame().origin.y + hit.frame().size.height / 2);
    container->concludeDragOperation(dropInfo(*pasteboard, middle).get());
    EXPECT_EQ(container->hitItem(), container->itemViewOfSubview(&hit)->item());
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
