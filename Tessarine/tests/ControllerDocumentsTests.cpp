// Database documents in the program: "Create Document" asks for the title, saves the new document
// and opens its viewer, the document form, where typed text is saved into the row or reverted,
// and whose LaTeX form asks for the title page's authors.

#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/Desktop/SDMPrintLateXController.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/tests/PanelsTestSupport.h"
#include "Tessarine/tests/ControllerTestSupport.h"
#include "Tessarine/tests/TessarineTestSupport.h"

#include <string>
#include <vector>

namespace {

class ControllerDocumentsTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
        ASSERT_TRUE(controller->databaseConnection());
        collectMessages();
    }

    // "Create Document" with the title typed into the input panel: nil cancels it, "" confirms
    // the panel as it stands.
    void createDocument(const char* typed)
    {
        windowAnswers.push_back([typed](Window&) {
            GetObjectNameController& panel = GetObjectNameController::controller();
            if (!typed) {
                buttonTitled(*panel.mainWin()->contentView(), "Cancel")->performClick(nullptr);
                return;
            }
            if (*typed) {
                panel.nameField()->setStringValue(*String::string());
                typeIntoNameField(panel, typed);
            }
            pressKey(*panel.mainWin(), Qt::Key_Return);
        });
        controller->createDocument(nullptr);
        EXPECT_TRUE(windowAnswers.empty()) << "the title was asked for";
    }

    static SDMDocumentController* documentOf(Window& window)
    {
        auto* viewer = as<FBMarkupController>(window.delegate());
        return viewer ? as<SDMDocumentController>(viewer->filesOwner()) : nullptr;
    }

    // Sections and documents live in the table of the class "Section", each attribute in a column
    // named after its property row.
    std::string sectionsTable() const { return "C" + textInFile("SELECT TXCLASSID FROM TXCLASS WHERE IDENTIFICATION = 'SDM.Section'"); }
    std::string sectionColumn(const char* attribute) const
    {
        return "A" + textInFile(std::string("SELECT TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'SDM.Section.") + attribute + "'");
    }
    std::string bodyOfDocument(const char* title) const
    {
        return textInFile("SELECT " + sectionColumn("body") + " FROM " + sectionsTable() + " WHERE " + sectionColumn("title") + " = '" + title + "'");
    }
    long long sectionCount() const { return std::stoll(textInFile("SELECT COUNT(*) FROM " + sectionsTable())); }
};

} // namespace

TEST_F(ControllerDocumentsTest, CreateDocumentSavesATitledDocumentAndOpensItsViewerUnlessCancelled)
{
    const long long before = sectionCount();
    createDocument(nullptr);
    EXPECT_EQ(sectionCount(), before) << "a cancelled panel makes nothing";

    // Confirmed as it stands, the panel's text is the title.
    createDocument("");
    EXPECT_EQ(textInFile("SELECT " + sectionColumn("title") + " FROM " + sectionsTable() + " ORDER BY ROWID DESC"), "<title>");
    ASSERT_TRUE(runUntil([] { return visibleWindowTitled("<title>") != nullptr; }));

    createDocument("Minutes");
    EXPECT_EQ(sectionCount(), before + 2);
    ASSERT_TRUE(runUntil([] { return visibleWindowTitled("Minutes") != nullptr; }));
    Window* window = visibleWindowTitled("Minutes");
    SDMDocumentController* document = documentOf(*window);
    ASSERT_TRUE(document && document->textView()) << "the viewer is the document form";
    ASSERT_TRUE(document->section());
    EXPECT_EQ(document->section()->valueForKey(*"title"_s)->description()->utf8(), "Minutes");
    EXPECT_TRUE(document->isDocumentEditable());
    EXPECT_TRUE(runUntil([&] { return Application::sharedApplication().keyWindow() == window; }, 2));
    EXPECT_TRUE(runUntil([&] { return window->firstResponder() == static_cast<Responder*>(document->textView()); }, 2))
        << "typing goes into the text";
}

// Typed text reaches the row through the form's Save; Revert drops what was typed since.
TEST_F(ControllerDocumentsTest, TheDocumentFormSavesTypedTextIntoTheRowAndRevertDropsLaterTyping)
{
    createDocument("Minutes");
    ASSERT_TRUE(runUntil([] { return visibleWindowTitled("Minutes") != nullptr; }));
    Window* window = visibleWindowTitled("Minutes");
    SDMDocumentController* document = documentOf(*window);
    ASSERT_TRUE(document && document->textView());
    ASSERT_TRUE(runUntil([&] { return window->firstResponder() == static_cast<Responder*>(document->textView()); }, 2));
    postText(*window, "Agenda");
    deliverPostedInput();
    EXPECT_EQ(document->textStorage().string()->utf8(), "Agenda");
    auto* viewer = as<FBMarkupController>(window->delegate());
    EXPECT_TRUE(viewer->isDocumentEdited());

    Button* save = buttonIn(*window, "Save");
    ASSERT_TRUE(save);
    save->performClick(nullptr);
    EXPECT_EQ(bodyOfDocument("Minutes"), "Agenda");
    EXPECT_FALSE(viewer->isDocumentEdited());

    // Saving ends editing: typing goes on after a click behind the text.
    document->textView()->setSelectedRange(Range {6, 0});
    window->makeFirstResponder(document->textView());
    postText(*window, " and more");
    deliverPostedInput();
    ASSERT_EQ(document->textStorage().string()->utf8(), "Agenda and more");
    Button* revert = buttonIn(*window, "Revert");
    ASSERT_TRUE(revert);
    revert->performClick(nullptr);
    EXPECT_EQ(document->textStorage().string()->utf8(), "Agenda");
    save->performClick(nullptr);
    EXPECT_EQ(bodyOfDocument("Minutes"), "Agenda");
}

// A document's title page names its authors and organization, asked for when the LaTeX form's
// title page is turned on.
TEST_F(ControllerDocumentsTest, TheTitlePageOfADocumentNamesTheAuthorsAskedFor)
{
    createDocument("Minutes");
    ASSERT_TRUE(runUntil([] { return visibleWindowTitled("Minutes") != nullptr; }));
    SDMDocumentController* document = documentOf(*visibleWindowTitled("Minutes"));
    ASSERT_TRUE(document);
    document->printLaTeX();
    auto* latex = as<SDMPrintLateXController>(document->exportFormOwner("LaTeXPrint"));
    ASSERT_TRUE(latex && latex->titlePageButton());
    std::vector<bool> editable;
    ModalAnswer answer([&] {
        Window* panel = Application::sharedApplication().modalWindow();
        ASSERT_TRUE(panel);
        std::vector<TextField*> fields;
        for (TextField* field : viewsIn<TextField>(*panel))
            if (field->isBezeled())
                fields.push_back(field);
        ASSERT_EQ(fields.size(), 4u) << "title, authors, organization and thanks";
        for (TextField* field : fields)
            editable.push_back(field->isEditable());
        fields[1]->setStringValue(*"Ada Lovelace"_s);
        fields[2]->setStringValue(*"Analytical Society"_s);
        buttonTitled(*panel->contentView(), "OK")->performClick(nullptr);
    });
    latex->titlePageButton()->performClick(nullptr);
    EXPECT_EQ(editable, (std::vector<bool> {true, true, true, true})) << "a document has every text of its title page";
    Button* start = buttonTitled(*latex->textView()->window()->contentView(), "Start");
    ASSERT_TRUE(start);
    start->performClick(nullptr);
    EXPECT_NE(latex->latexText().find("\\title{Minutes}\n\\author{Ada Lovelace \\\\ Analytical Society}"), std::string::npos) << latex->latexText();
}
