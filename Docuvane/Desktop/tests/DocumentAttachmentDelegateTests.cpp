// The document window's controller as delegate of its text view for attachments, on a database
// file: what a copied picture or formula puts on the pasteboard (converted pictures through a
// private folder, read back by their leading bytes), what a double click on a record reference
// opens, and a document the user may not update.

#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Docuvane/Desktop/SDMFormulaInspectorController.h"
#include "Docuvane/Desktop/tests/DocumentControllerTestSupport.h"
#include "Docuvane/tests/DocumentContactsModuleTestSupport.h"
#include "Docuvane/Documents/SDMImageCarrier.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <QDrag>
#include <QMimeData>

#include <filesystem>

namespace {

// The form window the document window's viewers open through: what it was asked to open.
class ViewerOpeningWindow : public FBMarkupController {
    OBJECT_CLASS(ViewerOpeningWindow)
public:
    void openViewerForObject(Object* object) override { opened.emplace_back(object); }
    std::vector<Ref<Object>> opened;
};

} // namespace

DEFINE_CLASS(ViewerOpeningWindow, FBMarkupController);

namespace {

std::string typesOf(const Array* types)
{
    std::string joined;
    for (const Ref<Object>& type : types ? types->elements() : Array::Elements {})
        joined += textOf(type.get()) + "|";
    return joined;
}

std::string leadingBytes(const Data* data, size_t count)
{
    return data && data->length() >= count ? std::string(reinterpret_cast<const char*>(data->bytes()), count) : std::string();
}

class DocumentAttachmentDelegateTest : public DocumentControllerFixture<DocumentContactsModuleTest> {
protected:
    SDMTextAttachment& attachmentAt(size_t index)
    {
        auto* attachment = as<SDMTextAttachment>(storage->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), index, nullptr));
        EXPECT_NE(attachment, nullptr) << index;
        return *attachment;
    }
    Ref<Array> writableTypes(size_t index) { return controller->textViewWritablePasteboardTypesForCellAtIndex(view(), attachmentAt(index), index); }
    // The selection of the one attachment copied through the Edit menu's command.
    Pasteboard& copyAttachment(size_t index)
    {
        view().setSelectedRange(Range {index, 1});
        view().performTextCommand(TextCommand::Copy);
        return Pasteboard::generalPasteboard();
    }
    // The picture written as that type (TIFF, PDF) onto a pasteboard of its own.
    Ref<Pasteboard> writtenAs(size_t index, const char* type = PasteboardType::TIFF)
    {
        auto pasteboard = Pasteboard::pasteboardWithName(*text("attachment-test"));
        pasteboard->declareTypes(*Array::withObjects({text(type)}), nullptr);
        EXPECT_TRUE(controller->textViewWriteCellAtIndexToPasteboardType(view(), attachmentAt(index), index, *pasteboard, *text(type)));
        return pasteboard;
    }
};

// Documents carry rights, as every record does: another user than ROOT, the context's acting
// user, may not update one whose privileges grant nothing.
class ProtectedDocumentTest : public DocumentAttachmentDelegateTest {
protected:
    void actAsAnotherUserWithoutRights(OVObject& document)
    {
        auto user = insertRecord("_User_");
        user->takeValueForKey(text("jane").get(), text("username").get());
        document.takeValueForKey(Number::numberWithInt(0).get(), text("privileges").get());
        context->saveChanges();
        context->setActingUser(user.get());
    }
};

} // namespace

TEST_F(DocumentAttachmentDelegateTest, CopiedPicturesAndFormulasCarryTheirRecordsAndPicturesConvertedInAPrivateFolder)
{
    makeThreeLevelDocument();
    context->saveChanges();
    showThroughController({root.get()});
    const size_t inlineFormula = attachmentIndex(0), picture = attachmentIndex(2);
    ASSERT_NE(picture, std::u16string::npos) << shown();
    ASSERT_TRUE(as<SDMImageCarrier>(&attachmentAt(picture)));

    EXPECT_EQ(typesOf(writableTypes(picture).get()), std::string("SDMImagePboardType|") + PasteboardType::PNG + "|");
    EXPECT_EQ(typesOf(writableTypes(inlineFormula).get()), std::string("SDMFormulaPboardType|") + PasteboardType::PNG + "|");

    // The picture copied: its record's identity and its file as it is (PNG).
    Pasteboard& copied = copyAttachment(picture);
    EXPECT_EQ(textOf(copied.stringForType(*text("SDMImagePboardType")).get()), image->objectID()->stringRepresentation()->utf8());
    Ref<Data> png = copied.dataForType(*text(PasteboardType::PNG));
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->isEqualToData(*solidPNG()));

    // The formula between letters has no record yet: copying makes one in its section, which is
    // written back.
    auto* formula = as<SDMFormulaCarrier>(&attachmentAt(inlineFormula));
    ASSERT_TRUE(formula && !formula->formula());
    copyAttachment(inlineFormula);
    ASSERT_TRUE(formula->formula());
    EXPECT_EQ(textOf(Pasteboard::generalPasteboard().stringForType(*text("SDMFormulaPboardType")).get()),
        formula->formula()->objectID()->stringRepresentation()->utf8());
    EXPECT_EQ(formula->formula()->valueForKey(*text("backTo_Section_textObjects")).get(), one.get());
    EXPECT_EQ(leadingBytes(Pasteboard::generalPasteboard().dataForType(*text(PasteboardType::PNG)).get(), 8), "\x89PNG\r\n\x1a\n");

    // Asked for TIFF: converted in a private folder, whose file is named on the pasteboard too.
    Ref<Pasteboard> tiff = writtenAs(picture);
    const std::string bytes = leadingBytes(tiff->dataForType(*text(PasteboardType::TIFF)).get(), 4);
    EXPECT_TRUE(bytes == std::string("II*\0", 4) || bytes == std::string("MM\0*", 4)) << "not TIFF";
    const Ref<Object> named = tiff->propertyListForType(*text(PasteboardType::Filenames));
    auto* files = as<Array>(named.get());
    ASSERT_TRUE(files && files->count() == 1u);
    const std::filesystem::path converted = textOf(files->objectAtIndex(0));
    EXPECT_EQ(converted.filename(), "TempFile.tiff");
    EXPECT_TRUE(std::filesystem::exists(converted));
    EXPECT_EQ(std::filesystem::status(converted.parent_path()).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

    // Asked for PDF: a page of the picture's size (30 x 20 points), read back by an outside reader.
    Ref<Pasteboard> pdf = writtenAs(picture, PasteboardType::PDF);
    Ref<Data> pdfData = pdf->dataForType(*text(PasteboardType::PDF));
    EXPECT_EQ(leadingBytes(pdfData.get(), 5), "%PDF-");
    const Ref<Object> pdfNamed = pdf->propertyListForType(*text(PasteboardType::Filenames));
    auto* pdfFiles = as<Array>(pdfNamed.get());
    ASSERT_TRUE(pdfFiles && pdfFiles->count() == 1u);
    const Ref<String> pdfFile = String::withUTF8(textOf(pdfFiles->objectAtIndex(0)));
    EXPECT_EQ(std::filesystem::path(pdfFile->utf8()).filename(), "TempFile.pdf");
    Ref<Data> pdfFileData = Data::withContentsOfFile(*pdfFile);
    EXPECT_TRUE(pdfData && pdfFileData && pdfData->isEqualToData(*pdfFileData)) << "the data is the named file's";
    if (std::filesystem::exists("/usr/bin/pdfinfo")) {
        Ref<Data> info;
        EXPECT_EQ(Task::run(*text("/usr/bin/pdfinfo"), Array::withObjects({pdfFile}).get(), nullptr, &info, nullptr), 0);
        const std::string infoText = info ? std::string(info->view()) : std::string();
        EXPECT_NE(infoText.find("Pages:           1\n"), std::string::npos) << infoText;
        EXPECT_NE(infoText.find("Page size:       30 x 20 pts"), std::string::npos) << infoText;
    }

    // A picture the converter cannot read stays PNG data under the TIFF type, naming no file.
    auto broken = FileWrapper::regularFileWithContents(*Data::withBytes(std::string("\x89PNG\r\n\x1a\nnot a picture").data(), 21));
    broken->setFilename(text("broken.png").get());
    SDMImage::setFileWrapper(*broken, *image);
    Ref<Pasteboard> kept = writtenAs(picture);
    EXPECT_EQ(leadingBytes(kept->dataForType(*text(PasteboardType::TIFF)).get(), 8), "\x89PNG\r\n\x1a\n");
    EXPECT_FALSE(kept->propertyListForType(*text(PasteboardType::Filenames)));

    // The controller's folder goes with it.
    controller = nullptr;
    window->close();
    window = nullptr;
    EXPECT_FALSE(std::filesystem::exists(converted.parent_path()));
}

// A person presses on the picture and drags it 12 pixels away; the desktop's drag step is replaced
// by one that reads what is offered and copies it.
TEST_F(DocumentAttachmentDelegateTest, APictureDraggedOutOfTheTextOffersItsRecordAndFileAndLeavesTheText)
{
    makeThreeLevelDocument();
    context->saveChanges();
    showThroughController({root.get()});
    const size_t picture = attachmentIndex(2);
    ASSERT_NE(picture, std::u16string::npos) << shown();
    auto* carrier = as<SDMImageCarrier>(&attachmentAt(picture));
    ASSERT_TRUE(carrier && carrier->imageRecord());
    Point onPicture {-1, -1};
    for (double y = 0; y < view().bounds().size.height && onPicture.x < 0; y += 2)
        for (double x = 0; x < view().bounds().size.width && onPicture.x < 0; x += 2)
            if (size_t probed = 0; view().attachmentAtPoint(Point {x, y}, probed) && probed == picture)
                onPicture = Point {x + 2, y + 2};
    ASSERT_GE(onPicture.x, 0) << "the picture is shown";
    View& content = *window->contentView();
    const Point inContent = content.convertPointFromView(view().convertPointToView(onPicture, nullptr), nullptr);
    const double pressY = content.isFlipped() ? inContent.y : content.bounds().size.height - inContent.y;
    const std::string before = shown();

    int drags = 0;
    std::string offeredPNG;
    struct StepReset {
        ~StepReset() { setSystemDragStep({}); }
    } reset;
    setSystemDragStep([&](QDrag& drag, Qt::DropActions) {
        ++drags;
        offeredPNG = drag.mimeData()->data("image/png").toStdString();
        return Qt::CopyAction;
    });
    const auto pressAndDrag = [&](double x) {
        postMousePress(*window, x, pressY);
        deliverPostedInput();
        postMouseMove(*window, x + 12, pressY, Qt::LeftButton);
        postMouseRelease(*window, x + 12, pressY);
        deliverPostedInput();
    };
    pressAndDrag(inContent.x);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(offeredPNG, std::string(solidPNG()->view())) << "the picture's file as stored";
    Ref<Pasteboard> dragged = Pasteboard::pasteboardWithName(*text(PasteboardName::Drag));
    EXPECT_EQ(textOf(dragged->stringForType(*text("SDMImagePboardType")).get()), carrier->imageRecord()->objectID()->stringRepresentation()->utf8());
    EXPECT_EQ(shown(), before) << "a drag out copies";

    // A press on text and a drag select text; nothing is dragged.
    const double textX = content.convertPointFromView(view().convertPointToView(Point {3, 10}, nullptr), nullptr).x;
    pressAndDrag(textX);
    EXPECT_EQ(drags, 1);
}

TEST_F(ProtectedDocumentTest, ADocumentTheUserMayNotUpdateTakesNoTypingAndCopiesAFormulaWithoutRecordAsPictureOnly)
{
    makeThreeLevelDocument();
    context->saveChanges();
    actAsAnotherUserWithoutRights(*root);
    showThroughController({root.get()});
    const std::string before = shown();
    putCaret(indexOf("Preface"));
    type("xy");
    EXPECT_EQ(shown(), before);
    EXPECT_FALSE(controller->isDocumentEditable());

    const size_t inlineFormula = attachmentIndex(0);
    auto* formula = as<SDMFormulaCarrier>(&attachmentAt(inlineFormula));
    ASSERT_TRUE(formula && !formula->formula());
    EXPECT_EQ(typesOf(writableTypes(inlineFormula).get()), std::string(PasteboardType::PNG) + "|");
    copyAttachment(inlineFormula);
    EXPECT_FALSE(formula->formula());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(leadingBytes(Pasteboard::generalPasteboard().dataForType(*text(PasteboardType::PNG)).get(), 8), "\x89PNG\r\n\x1a\n");

    // The formula inspector over the document's own text view changes nothing either.
    formula->setObserver(&view());
    SDMFormulaInspectorController& inspector = SDMFormulaInspectorController::controller();
    inspector.setFormulaCarrier(formula, context.get());
    ASSERT_NE(inspector.boxedButton(), nullptr);
    const bool boxed = formula->isBoxed();
    inspector.boxedButton()->performClick(nullptr);
    EXPECT_EQ(formula->isBoxed(), boxed);
    EXPECT_EQ(shown(), before);
    inspector.setFormulaCarrier(nullptr, nullptr);
    context->setActingUser(nullptr);
}

TEST_F(DocumentAttachmentDelegateTest, ADoubleClickOnARecordReferenceOpensItsRecordAndOnTextOnlySelects)
{
    root = newDocument();
    auto file = newStoredFile("pdf");
    auto reference = newTextObjectOfSection(*root, "SDM_EnterpriseObject");
    reference->takeValueForKey(file.get(), text("object").get());
    root->takeValueForKey(String::withUTF8("Before <eo txobjectId=" + keyOf(*reference) + "></eo> after\n").get(), text("body").get());
    context->saveChanges();
    showThroughController({root.get()});
    auto opener = make<ViewerOpeningWindow>();
    window->setDelegate(opener.get());
    const size_t index = attachmentIndex(0);
    ASSERT_NE(index, std::u16string::npos) << shown();

    // Points of the reference's picture and of the word before it, found through the view.
    View& content = *window->contentView();
    const auto click = [&](Point inView) {
        const Point inWindow = view().convertPointToView(inView, nullptr);
        const Point inContent = content.convertPointFromView(inWindow, nullptr);
        const double y = content.isFlipped() ? inContent.y : content.bounds().size.height - inContent.y;
        for (int press = 0; press < 2; ++press) {
            postMousePress(*window, inContent.x, y);
            postMouseRelease(*window, inContent.x, y);
        }
        deliverPostedInput();
    };
    const Size shownSize = view().shownAttachmentSize(attachmentAt(index), index);
    Point middle {};
    for (double x = 0; x < 300 && middle.x == 0; x += 1)
        if (size_t probed = 0; view().attachmentAtPoint(Point {x, 10}, probed) && probed == index)
            middle = Point {x + shownSize.width / 2 - 1, 10};
    ASSERT_GT(middle.x, 0) << "the picture is found on the first line";
    size_t found = 0;
    EXPECT_EQ(view().attachmentAtPoint(Point {3, 10}, found), nullptr) << "the word before it";
    EXPECT_EQ(view().attachmentAtPoint(Point {middle.x + shownSize.width, 10}, found), nullptr) << "the word after it";

    click(Point {3, 10});
    EXPECT_TRUE(opener->opened.empty());
    // The blob manager reaches no service here: the stored file opens in its viewer.
    click(middle);
    ASSERT_EQ(opener->opened.size(), 1u);
    EXPECT_EQ(opener->opened.front().get(), file.get());
    window->setDelegate(nullptr);
}
