#pragma once

// A document on a database file shown in a document scroll view of an offscreen window: a root
// with body text, a level-1 section holding two formulas, a picture, a link and an emphasised run,
// and a level-2 section below it, read with the library's own carriers. The window controller
// that will show documents is stood in for by a delegate answering the root section.

#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/Desktop/tests/ShapeViewTestSupport.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMDocumentStyling.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMImage.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Docuvane/tests/DocumentModuleTestSupport.h"
#include "Docuvane/tests/DocumentTestSupport.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <sqlite3.h>

#include <map>
#include <string>

// The document window as the view meets it: the root section, and the commands it is sent.
class DocumentWindowStandIn : public Object, public TextViewDelegate, public SDMDocumentTextViewDelegate {
    OBJECT_CLASS(DocumentWindowStandIn)
public:
    OVObject* section() override { return root.get(); }
    void setScaleFactorOnSubWindows(float factor) override { scales.push_back(factor); }
    void showTOC(Object*) { commands.push_back("showTOC:"); }
    void printLaTeX() { commands.push_back("printLaTeX"); }

    Ref<OVObject> root;
    std::vector<float> scales;
    std::vector<std::string> commands;
};

// The makers the library registered when it was loaded.
inline const std::map<std::string, SDMCarrierMaker>& libraryCarrierMakers()
{
    static const std::map<std::string, SDMCarrierMaker> makers = [] {
        std::map<std::string, SDMCarrierMaker> found;
        for (const char* kind : {"formula", "image", "table", "plugIn", "eo"})
            found[kind] = SDMCarrierRegistry::carrierMaker(kind);
        return found;
    }();
    return makers;
}

// The view's fixture over a database fixture.
template <class DatabaseTest>
class DocumentTextViewFixture : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ensureDesktopKits();
        // The library's carriers, not the model tests' stand-ins.
        for (const auto& [kind, maker] : libraryCarrierMakers())
            SDMCarrierRegistry::registerCarrier(kind, maker);
        tables = std::make_unique<SeededFormulaTables>();
        ASSERT_TRUE(tables->initialized);
        beepsBefore = Application::beepCount();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        scrollView = nullptr;
        window = nullptr;
        storage = nullptr;
        tables.reset();
        DatabaseTest::TearDown();
    }

    static std::string formulaElement(const char* mathml) { return std::string("<formula>") + mathml + "</formula>"; }

    // Root "Preface" body; "One" (level 1) with a formula between letters, a display formula, a
    // picture, a link and an emphasised run; "Two" (level 2) below it.
    void makeThreeLevelDocument()
    {
        root = this->newDocument();
        root->takeValueForKey(text("Preface\n").get(), text("body").get());
        one = this->newSection(root.get(), "One");
        image = newTextObjectOfSection(*one, "SDM_Image");
        auto picture = FileWrapper::regularFileWithContents(*solidPNG());
        picture->setFilename(text("grey.png").get());
        SDMImage::setFileWrapper(*picture, *image);
        link = this->insertRecord("SDM_Link");
        link->takeValueForKey(text("see").get(), text("string").get());
        one->addObjectToBothSidesOfRelationshipWithKey(link.get(), *text("links"));
        const std::string body = "ab" + formulaElement("<apply><plus/><ci>a</ci><ci>b</ci></apply>") + "cd\n" + formulaElement("<ci>z</ci>")
            + "\n<image txobjectId=" + DatabaseTest::keyOf(*image) + "></image>\nA <link txobjectId=" + DatabaseTest::keyOf(*link) + " targetId=0>see</link> and <emphasize>bold</emphasize>\n";
        one->takeValueForKey(String::withUTF8(body).get(), text("body").get());
        two = this->newSection(one.get(), "Two", "below");
        one->takeValueForKey(Number::numberWithInt(0).get(), text("sortIndex").get());
        two->takeValueForKey(Number::numberWithInt(0).get(), text("sortIndex").get());
    }

    // The view over the document text of the root, in a shown window.
    void showDocument(OVObject& documentRoot)
    {
        window = makeShownWindow(makeRect(100, 100, 600, 500));
        scrollView = make<SDMDocumentScrollView>(makeRect(0, 0, 600, 500));
        window->contentView()->addSubview(*scrollView);
        delegate = make<DocumentWindowStandIn>();
        delegate->root = &documentRoot;
        view().setDelegate(delegate.get());
        storage = make<SDMTextStorage>();
        Ref<Dictionary> identifiers = tables->identifierDictionary();
        storage->setSuppressModificationNotification(true);
        storage->setAttributedString(*SDMSection::attributedStringForLevel(0, false, documentRoot, identifiers.get()));
        storage->setSuppressModificationNotification(false);
        storage->forgetAllUndoOperations();
        scrollView->setTextStorage(*storage);
        storage->setIdentifierClassesWithIdentifierDic(identifiers.get(), &view());
        window->makeFirstResponder(&view());
        endOfEvent();
    }
    SDMDocumentTextView& view() const { return scrollView->textView(); }
    std::string shown() const { return storage->string()->utf8(); }
    size_t indexOf(const std::u16string& needle) const { return storage->string()->characters().find(needle); }
    size_t indexOf(const std::string& needle) const { return indexOf(String::withUTF8(needle)->characters()); }
    size_t attachmentIndex(size_t nth) const
    {
        size_t index = indexOf(std::u16string(1, SDMAttachmentCharacter));
        for (; nth > 0 && index != std::u16string::npos; --nth)
            index = storage->string()->characters().find(SDMAttachmentCharacter, index + 1);
        return index;
    }
    unsigned long beeps() const { return Application::beepCount() - beepsBefore; }
    void press(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& typed = {})
    {
        postKey(*window, qtKey, modifiers, typed);
        postKey(*window, qtKey, modifiers, typed, true);
        deliverPostedInput();
    }
    void type(const QString& typed)
    {
        postText(*window, typed);
        deliverPostedInput();
    }

    static Ref<Data> solidPNG()
    {
        auto bitmap = BitmapImageRep::imageRepWithPixelsWide(30, 20, false);
        return bitmap->representationUsingType(BitmapImageFileType::PNG, nullptr);
    }

    // One text value read straight from the file.
    std::string valueInFile(const std::string& sql) const
    {
        sqlite3* db = nullptr;
        std::string value = "(none)";
        if (sqlite3_open_v2(this->file->utf8().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
                const unsigned char* column = sqlite3_column_text(statement, 0);
                value = column ? reinterpret_cast<const char*>(column) : "(null)";
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return value;
    }

    std::unique_ptr<SeededFormulaTables> tables;
    Ref<OVObject> root, one, two, image, link;
    Ref<Window> window;
    Ref<SDMDocumentScrollView> scrollView;
    Ref<DocumentWindowStandIn> delegate;
    Ref<SDMTextStorage> storage;
    unsigned long beepsBefore = 0;
};

// The view over the entities the tests build, and over the module the program imports.
using DocumentTextViewTest = DocumentTextViewFixture<DocumentDatabaseTest>;
using DocumentModuleTextViewTest = DocumentTextViewFixture<DocumentModuleTest>;

// Taken while the library's makers are the ones registered (at load), before any fixture replaces
// them with the model tests' stand-ins.
inline const bool documentTextViewLibraryCarriersKnown = !libraryCarrierMakers().empty();
