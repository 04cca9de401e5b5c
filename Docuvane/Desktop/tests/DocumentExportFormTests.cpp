// The document window's export forms on a database file: the LaTeX print form typesets the shown
// document (read back by pdftotext), the HTML form writes its page and pictures into a folder
// chosen in an open panel (read back by python3's html.parser), and printing waits for unsaved
// changes.

#include "Docuvane/Desktop/tests/ExportFormTestSupport.h"
#include "Docuvane/Documents/SDMImage.h"
#include "Docuvane/tests/BrowserRendering.h"
#include "Platform/Core/Files/FileWrapper.h"

#include "Platform/Gui/tests/ViewPictureSupport.h"

#include <QBuffer>
#include <QImage>

TEST_F(ExportFormTest, PrintingWaitsForUnsavedChangesWhileTheHTMLFormOpensOnTheShownDocument)
{
    showSavedDocument();
    // Both actions are validated before any edit, so this covers only the enabled state. The
    // refusal further down comes from calling printLaTeX itself.
    for (const char* action : {"printLaTeX", "generateHTML"}) {
        auto item = make<MenuItem>(*text(action), Selector(action), *text(""));
        EXPECT_TRUE(view().validateMenuItem(item.get())) << action << " is enabled in a document window";
    }

    putCaret(indexOf("face"));
    type("x");
    // The typed letter must have reached the context as a change, or the refusal below would have
    // no cause.
    ASSERT_TRUE(context->hasChanges());
    // Clearing first makes sure that the message read after the call was set by this printLaTeX
    // and is not left over from earlier work.
    SRErrorManager::clear();
    view().printLaTeX();
    // The expected text is looked up by its code in the project's messages, so a new wording does
    // not break the test.
    EXPECT_EQ(utf8OrNil(SRErrorManager::message()), SRErrorManager::messageForErrorCode(18, docuvaneProjectKey())->utf8());
    EXPECT_EQ(controller->exportFormOwner("LaTeXPrint"), nullptr) << "nothing opens while changes are unsaved";

    // The same change is still pending here: the HTML form opens where the LaTeX form has just
    // been refused.
    view().generateHTML();
    auto* html = as<SDMGenerateHTMLController>(controller->exportFormOwner("GenerateHTML"));
    ASSERT_TRUE(html);
    EXPECT_EQ(html->subject(), root.get());
    Window* htmlWindow = formWindow("GenerateHTML");
    ASSERT_TRUE(htmlWindow);
    EXPECT_EQ(htmlWindow->title()->utf8(), "Generate HTML");
    EXPECT_TRUE(htmlWindow->isVisible());

    // The letter typed above has to be saved before the second printLaTeX. With it pending, the
    // same call left the form's owner null.
    controller->save(nullptr);
    context->saveChanges();
    view().printLaTeX();
    auto* latex = as<SDMPrintLateXController>(controller->exportFormOwner("LaTeXPrint"));
    ASSERT_TRUE(latex);
    Window* latexWindow = formWindow("LaTeXPrint");
    ASSERT_TRUE(latexWindow && latexWindow->isVisible());
    EXPECT_EQ(latexWindow->title()->utf8(), "Print with LaTeX");
    std::vector<std::string> classes;
    for (const Ref<String>& title : latex->documentClassPopUp()->itemTitles())
        classes.push_back(title->utf8());
    EXPECT_EQ(classes, (std::vector<std::string> {"Article", "Book", "Report"}));
    // The count is compared with the controller's own list, so adding a style needs no edit here.
    EXPECT_EQ(latex->bibliographyStylePopUp()->numberOfItems(), SDMPrintLateXController::bibliographyStyles().size());
    EXPECT_EQ(latex->titlePageButton()->state(), 0);
    view().printLaTeX();
    // Pointers are compared, so a second controller with equal settings would fail.
    EXPECT_EQ(controller->exportFormOwner("LaTeXPrint"), latex) << "a second Print brings the same form forward";
}

TEST_F(ExportFormTest, TheLaTeXFormTypesetsTheDocumentWithTitlePageAndContents)
{
    showSavedDocument();
    // The title is changed on the record after the document is shown, which leaves the context
    // dirty. The save that follows is needed before printLaTeX will open its form.
    root->takeValueForKey(text("Notes on sums").get(), text("title").get());
    context->saveChanges();
    view().printLaTeX();
    auto* latex = as<SDMPrintLateXController>(controller->exportFormOwner("LaTeXPrint"));
    ASSERT_TRUE(latex);
    // The choice made here returns as the class name in braces at the start of the source:
    // "Article" must give {article}.
    latex->documentClassPopUp()->selectItemWithTitle(*text("Article"));
    latex->titlePageButton()->setState(1);
    latex->tableOfContentsButton()->setState(1);
    Button* start = buttonTitled(*formWindow("LaTeXPrint")->contentView(), "Start");
    ASSERT_TRUE(start);
    start->performClick(nullptr);

    // The path is checked before it is dereferenced. The folder it names holds the source, the
    // bibliography, the figures and the PDF that are looked for below.
    ASSERT_TRUE(latex->latexPath());
    const std::string work = latex->latexPath()->utf8();
    const std::string tex = fileText(work + "/output.tex");
    // The file must match the text the controller holds, byte for byte, so nothing is lost or
    // converted on the way to disk.
    EXPECT_EQ(tex, latex->latexText());
    // Searching backwards from position 0 can match only at index 0, so this tests the prefix:
    // nothing may precede the document class.
    EXPECT_EQ(tex.rfind("\\documentclass[a4paper,11pt]{article}", 0), 0u) << tex;
    EXPECT_NE(tex.find("\\title{Notes on sums}"), std::string::npos) << tex;
    EXPECT_TRUE(std::filesystem::exists(work + "/output.bib"));
    EXPECT_TRUE(std::filesystem::exists(work + "/figure0.pdf")) << "the picture's file";
    // The checks above need only the generated files. Skipping here rather than at the top keeps
    // them in force on a machine without TeX.
    if (!programRunsHere("pdflatex") || !programRunsHere("pdftotext"))
        GTEST_SKIP() << "pdflatex or pdftotext does not run here";
    // The log is read before the PDF is looked for, so a failed typesetting run reports its own
    // output as the failure message.
    const std::string log = latex->textView()->string()->utf8();
    ASSERT_TRUE(std::filesystem::exists(work + "/output.pdf")) << log;
    ASSERT_FALSE(launcher.calls.empty());
    // Each recorded call is a pair whose second part is the argument list, and the file to open is
    // its last argument.
    EXPECT_EQ(launcher.calls.back().second.back(), work + "/output.pdf") << "the PDF is opened";
    Ref<Data> words;
    // The "-" makes pdftotext write to standard output, which the task collects in words, so no
    // text file is left behind.
    Task::run(*text("/usr/bin/pdftotext"), Array::withObjects({text(work + "/output.pdf"), text("-")}).get(), nullptr, &words, nullptr);
    // If the program gave no data, the order check receives an empty string instead of a null
    // reference.
    const std::string read = words ? utf8OrNil(String::withData(*words, StringEncoding::UTF8)) : std::string();
    // The words are listed in reading order. "One" and "Two" appear twice because the contents
    // name the sections before the body does: "1 One" and the first "Two" stand ahead of
    // "Preface", the second pair after it.
    EXPECT_EQ(firstWordOutOfOrder(read, {"Notes on sums", "Contents", "1 One", "1.1", "Two", "Preface", "One", "a + b", "cd", "bold", "Two", "below"}), "")
        << read;
    TextView& logView = *latex->textView();
    EXPECT_NE(logView.string()->utf8().find("CompilingLaTeX ..."), std::string::npos);
}

TEST_F(ExportFormTest, TheHTMLFormWritesThePageAndItsPicturesIntoTheFolder)
{
    showSavedDocument();
    view().generateHTML();
    auto* html = as<SDMGenerateHTMLController>(controller->exportFormOwner("GenerateHTML"));
    ASSERT_TRUE(html);
    Button* generate = buttonTitled(*formWindow("GenerateHTML")->contentView(), "Generate HTML");
    ASSERT_TRUE(generate);

    // Relative and too short destinations are refused.
    for (const char* refused : {"", "/a", "pages/out"}) {
        // The count is read anew for each path, so each refusal must add exactly one beep and
        // cannot borrow one from the path before.
        const unsigned long beeps = Application::beepCount();
        html->pathField()->setStringValue(*text(refused));
        generate->performClick(nullptr);
        EXPECT_EQ(Application::beepCount(), beeps + 1) << refused;
    }
    EXPECT_FALSE(std::filesystem::exists(folder->utf8() + "/index.html"));

    // One run of the form: the text of the frame file, the style text, and whether the page is
    // expected to carry the frame's "page" element. The third frame has no content marker, so its
    // run must still produce the full document, without the frame.
    struct Case {
        const char* frame; // "" none
        const char* style;
        bool framed;
    };
    const Case cases[] = {
        {"", "<style>h2 {color: navy}</style>", false},
        {"<html><body><div id=\"page\"><content/></div></body></html>", "", true},
        {"<html><body>no marker</body></html>", "", false},
    };
    std::string destination;
    for (const Case& each : cases) {
        // The address of the case less the start of the array is its index, giving site0, site1
        // and site2. This works because the loop variable is a reference; a copy would have an
        // unrelated address. Separate folders keep an earlier page from satisfying a later check.
        destination = path("site" + std::to_string(&each - cases));
        std::string framePath;
        if (*each.frame) {
            framePath = path("frame.html");
            // The unnamed stream is destroyed at the end of the statement, which flushes and
            // closes the file before the click makes the form read it.
            std::ofstream(framePath) << each.frame;
        }
        html->pathField()->setStringValue(*text(destination));
        // The path is empty in the first case, and the style below is empty in the other two. Both
        // are set on each round because the one form serves all the cases and would keep the
        // previous values.
        html->frameField()->setStringValue(*text(framePath));
        html->styleTextView()->setString(*text(each.style));
        generate->performClick(nullptr);

        const std::string page = fileText(destination + "/index.html");
        ASSERT_FALSE(page.empty()) << destination;
        // For an empty style the search is for an empty string, which matches at 0, so only the
        // first case really tests anything here.
        EXPECT_EQ(page.rfind(*each.style ? each.style : "", 0), 0u) << "the style stands in front only without a frame";
        EXPECT_EQ(page.find("id=\"page\"") != std::string::npos, each.framed) << page;
        HTMLReadBack read = readHTMLBack(page);
        // A skip returns from the whole test, not just from this round, so without python3 the
        // later cases and the stored default go unchecked.
        if (!read.available)
            GTEST_SKIP() << "python3 does not run here";
        const std::vector<HTMLEvent> headings = read.starts("h2");
        ASSERT_EQ(headings.size(), 1u) << page;
        EXPECT_NE(read.text().find("One"), std::string::npos);
        EXPECT_NE(read.text().find("below"), std::string::npos);
        ASSERT_FALSE(read.starts("b").empty()) << "emphasis";
        const std::vector<HTMLEvent> pictures = read.starts("img");
        ASSERT_EQ(pictures.size(), 3u) << "two formulas and the picture: " << page;
        for (const HTMLEvent& picture : pictures) {
            // The source is relative to the page, so the destination folder is put in front. A
            // missing attribute or file throws, which the test framework reports as a failure.
            const std::string source = picture.attributes.at("src");
            EXPECT_GT(std::filesystem::file_size(destination + "/" + source), 0u) << source;
        }
        // The picture comes after both formulas in the document, hence the last element, and its
        // file name is built from the key of its record.
        EXPECT_EQ(pictures.back().attributes.at("src"), "figure" + keyOf(*image) + ".png");
        ASSERT_FALSE(launcher.calls.empty());
        EXPECT_EQ(launcher.calls.back().second.back(), destination + "/index.html");
    }
    // The variable is declared outside the loop so that it still holds the last case's folder,
    // site2, here.
    EXPECT_EQ(utf8OrNil(UserDefaults::standardUserDefaults().stringForKey(*text("GenerateHTMLDefaultPath"))), destination)
        << "the last folder is kept";
}

// The HTML form's folder and frame are chosen in open panels: a folder that exists is taken only
// once the person says "Yes" to writing into it; a cancelled panel changes nothing.
TEST_F(ExportFormTest, TheHTMLFormsFolderAndFrameAreChosenInOpenPanels)
{
    showSavedDocument();
    view().generateHTML();
    auto* html = as<SDMGenerateHTMLController>(controller->exportFormOwner("GenerateHTML"));
    ASSERT_TRUE(html);
    std::vector<Button*> chooseButtons;
    // The lambda calls itself to walk the view tree, which is why it is held in a std::function
    // and captured by reference. Buttons are gathered parent first and in subview order, and the
    // cases below rely on that: index 0 is the folder's button, index 1 the frame's.
    const std::function<void(View&)> collect = [&](View& each) {
        if (auto* button = as<Button>(&each); button && button->title()->utf8() == "Choose…")
            chooseButtons.push_back(button);
        for (const auto& subview : each.subviews())
            collect(*subview);
    };
    collect(*formWindow("GenerateHTML")->contentView());
    ASSERT_EQ(chooseButtons.size(), 2u) << "one beside the folder, one beside the frame";
    const std::string frame = path("frame.html");
    std::ofstream(frame) << "<html><content/></html>";

    struct Case {
        const char* what;
        Button* button;
        std::string chosen; // "" cancels the panel
        const char* alertButton; // nullptr: no question expected
        const char* panelTitle;
        std::string field;
        const char* defaultKey;
    };
    // The rows share one form, so their order matters. The refusal must come before the
    // confirmation, because afterwards the field would already hold the folder and an unchanged
    // field would prove nothing.
    const Case cases[] = {
        {"cancelled", chooseButtons[0], "", nullptr, "Destination Folder", "", "GenerateHTMLDefaultPath"},
        {"an existing folder refused", chooseButtons[0], folder->utf8(), "No", "Destination Folder", "", "GenerateHTMLDefaultPath"},
        {"an existing folder confirmed", chooseButtons[0], folder->utf8(), "Yes", "Destination Folder", folder->utf8(), "GenerateHTMLDefaultPath"},
        {"a frame page", chooseButtons[1], frame, nullptr, "Frame HTML", frame, "GenerateHTMLDefaultFrame"},
    };
    for (const Case& each : cases) {
        std::vector<std::string> shown;
        // Declared outside the panel's callback so that the reference to the second timer outlives
        // that callback, which returns before the question is answered.
        Ref<Timer> alertAnswer;
        // The timer is armed before the click, since the click does not return while the panel is
        // up, and it is set for the modal run loop mode so that it fires there.
        auto answer = after(0.05, ModalPanelRunLoopMode, [&] {
            auto* panel = as<OpenPanel>(Application::sharedApplication().modalWindow());
            // A failed assertion leaves only this callback, not the test. The modal window would
            // then stay up until the ten-second timer below aborts it.
            ASSERT_NE(panel, nullptr);
            shown.push_back(panel->title()->utf8());
            if (each.chosen.empty()) {
                panel->cancel(nullptr);
                return;
            }
            // The second answer is armed before the panel is accepted, because the question that
            // follows holds up the click until someone replies.
            if (each.alertButton)
                alertAnswer = after(0.05, ModalPanelRunLoopMode, [&] {
                    // The alert is the toolkit's message box: its button of that title.
                    for (QWidget* top : QApplication::topLevelWidgets())
                        for (QPushButton* button : top->findChildren<QPushButton*>())
                            if (top->isVisible() && button->text().toStdString() == each.alertButton) {
                                std::string question;
                                for (QLabel* label : top->findChildren<QLabel*>())
                                    question += label->text().toStdString();
                                // A question that names the chosen folder is recorded as a fixed
                                // phrase, so its wording may change. Any other question is
                                // recorded in full and shows up in the failure.
                                shown.push_back(question.find(each.chosen) != std::string::npos ? "question naming the folder" : question);
                                button->click();
                                // Leaving at once matters: the click can close the box, and the
                                // window and button lists being walked were taken before it.
                                return;
                            }
                });
            panel->setNameFieldStringValue(*text(each.chosen));
            panel->ok(nullptr);
        });
        // Ends a modal session that nobody answers, so a fault fails the test instead of hanging
        // it. It is invalidated after the click, or it could abort the panel of a later case.
        auto safety = after(10, ModalPanelRunLoopMode, [] { Application::sharedApplication().abortModal(); });
        each.button->performClick(nullptr);
        safety->invalidate();
        std::vector<std::string> expected {each.panelTitle};
        if (each.alertButton)
            expected.push_back("question naming the folder");
        EXPECT_EQ(shown, expected) << each.what;
        TextField* field = std::string(each.defaultKey) == "GenerateHTMLDefaultPath" ? html->pathField() : html->frameField();
        EXPECT_EQ(field->stringValue()->utf8(), each.field) << each.what;
        // An empty field is paired with "(nil)": after a cancelled panel or a "No" the default
        // must still be unset, not stored as an empty string.
        EXPECT_EQ(utf8OrNil(UserDefaults::standardUserDefaults().stringForKey(*text(each.defaultKey))), each.field.empty() ? "(nil)" : each.field)
            << each.what;
    }
}

// Turning the title page on asks for the title page's texts: OK stores what the record's entity
// has (a plain section has a title but no authors, organization or thanks, whose fields stay
// disabled; a document has all four), Cancel changes nothing, turning the switch off asks nothing.
TEST_F(ExportFormTest, TheTitlePageSwitchAsksForTheTextsTheExportedRecordHas)
{
    // Both rounds start from the title "Draft", so the first panel is expected to show the same
    // title for either kind of record.
    for (const bool document : {false, true}) {
        SCOPED_TRACE(document ? "document" : "plain section");
        if (document) {
            makeThreeLevelDocument();
            root->takeValueForKey(text("Draft").get(), text("title").get());
        } else {
            root = newSection(nullptr, "Draft", "Body\n");
        }
        context->saveChanges();
        showThroughController({root.get()});
        view().printLaTeX();
        auto* latex = as<SDMPrintLateXController>(controller->exportFormOwner("LaTeXPrint"));
        ASSERT_TRUE(latex);
        Button* titlePage = latex->titlePageButton();
        ASSERT_TRUE(titlePage);

        struct Case {
            const char* what;
            bool confirm;
            const char* typed;
            const char* title;
            const char* authors;
        };
        // The cancelled run depends on the confirmed one before it: "Ignored" is typed over the
        // stored "Notes on sums" and must not replace it.
        const Case cases[] = {
            {"confirmed", true, "Notes on sums", "Notes on sums", "Ada"},
            {"cancelled", false, "Ignored", "Notes on sums", "Ada"},
        };
        for (const Case& each : cases) {
            // The switch is put back to off so that the click turns it on. After the confirmed run
            // it stands at 1, and a click from there would ask nothing.
            titlePage->setState(0);
            std::vector<std::string> editable;
            ModalAnswer answer([&] {
                auto* panel = Application::sharedApplication().modalWindow();
                ASSERT_TRUE(panel);
                EXPECT_EQ(panel->title()->utf8(), "Title Page");
                std::vector<TextField*> fields;
                const std::function<void(View&)> collect = [&](View& view) {
                    // Only bezelled fields count as inputs, which leaves the panel's captions out
                    // of the four.
                    if (auto* field = as<TextField>(&view); field && field->isBezeled())
                        fields.push_back(field);
                    for (const auto& subview : view.subviews())
                        collect(*subview);
                };
                collect(*panel->contentView());
                for (TextField* field : fields)
                    editable.push_back(field->isEditable() ? field->stringValue()->utf8() : "-");
                ASSERT_EQ(fields.size(), 4u);
                fields[0]->setStringValue(*text(each.typed));
                if (fields[1]->isEditable())
                    fields[1]->setStringValue(*text(each.confirm ? "Ada" : "Ignored"));
                buttonTitled(*panel->contentView(), each.confirm ? "OK" : "Cancel")->performClick(nullptr);
            });
            titlePage->performClick(nullptr);
            // The switch stays on even after Cancel, which drops the typed texts but not the
            // choice of a title page.
            EXPECT_EQ(titlePage->state(), 1) << each.what;
            // The first case finds the record as it was made, "Draft" without authors. The second
            // must find what the first stored, which shows that the panel is filled from the
            // record each time.
            const std::string shownTitle = &each == cases ? "Draft" : "Notes on sums";
            const std::string shownAuthors = &each == cases ? "" : "Ada";
            EXPECT_EQ(editable, document ? (std::vector<std::string> {shownTitle, shownAuthors, "", ""}) : (std::vector<std::string> {shownTitle, "-", "-", "-"}))
                << each.what;
            EXPECT_EQ(utf8OrNil(as<String>(root->valueForKey(*text("title")).get())), each.title) << each.what;
            if (document)
                EXPECT_EQ(utf8OrNil(as<String>(root->valueForKey(*text("authors")).get())), each.authors) << each.what;
        }
        const unsigned long windows = Application::sharedApplication().windows().size();
        // The cancelled case left the switch at 1, so this click turns it off. No answer is
        // scheduled here, so the click has to return by itself.
        titlePage->performClick(nullptr);
        EXPECT_EQ(titlePage->state(), 0);
        EXPECT_EQ(Application::sharedApplication().windows().size(), windows) << "switching the title page off asks nothing";
    }
}

// The HTML form's pages read as HTML and as a browser shows them: a title that is markup stays
// text, every element opened is closed, and the pictures (the two formulas, a red picture) load
// from the folder. The style text whitens the words, so dark pixels come from the formulas alone.
TEST_F(ExportFormTest, TheHTMLFormsPageShowsItsPicturesInABrowserAndItsMarkupTitleAsText)
{
    showSavedDocument();
    two->takeValueForKey(text("<script>x</script>").get(), text("title").get());
    QImage red(60, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "PNG"));
    // The picture is encoded in memory and put into the existing image record. Its 60 by 40 pixels
    // are measured again in the screenshot.
    auto picture = FileWrapper::regularFileWithContents(*Data::withBytes(png.constData(), static_cast<size_t>(png.size())));
    picture->setFilename(text("red.png").get());
    SDMImage::setFileWrapper(*picture, *image);
    context->saveChanges();
    view().generateHTML();
    auto* html = as<SDMGenerateHTMLController>(controller->exportFormOwner("GenerateHTML"));
    ASSERT_TRUE(html);
    const std::string destination = path("site");
    html->pathField()->setStringValue(*text(destination));
    html->styleTextView()->setString(*text("<style>body {color: white; background: white}</style>"));
    buttonTitled(*formWindow("GenerateHTML")->contentView(), "Generate HTML")->performClick(nullptr);
    const std::string page = fileText(destination + "/index.html");

    const HTMLReadBack read = readHTMLBack(page);
    if (!read.available)
        GTEST_SKIP() << "python3 does not run here";
    EXPECT_EQ(read.nestingFaults(), std::vector<std::string> {}) << page;
    EXPECT_TRUE(read.starts("script").empty()) << page;
    // The parser turns entities back into characters, so the title is expected here as it was
    // typed. The browser's serialised page further down must hold it in escaped form.
    EXPECT_EQ(firstWordOutOfOrder(read.text(), {"Preface", "One", "ab", "cd", "see", "bold", "<script>x</script>", "below"}), "") << page;
    const std::vector<HTMLEvent> pictures = read.starts("img");
    ASSERT_EQ(pictures.size(), 3u) << page;
    for (const HTMLEvent& shown : pictures)
        EXPECT_GT(std::filesystem::file_size(destination + "/" + shown.attributes.at("src")), 0u) << shown.attributes.at("src");

    const BrowserRendering browser = renderInBrowser(destination + "/index.html", 640, 480);
    if (!browser.available)
        GTEST_SKIP() << "no headless browser runs here";
    ASSERT_TRUE(browser.screenshot);
    // The closing tag right after each title also fixes the heading levels: "Two" is an h3 below
    // the h2 of "One".
    EXPECT_NE(browser.dom.find("&lt;script&gt;x&lt;/script&gt;</h3>"), std::string::npos) << browser.dom;
    EXPECT_NE(browser.dom.find("One</h2>"), std::string::npos) << browser.dom;
    const BitmapImageRep& shot = *browser.screenshot;
    // Strong red with little green and blue: white at 255, 255, 255 fails on green, and the dark
    // strokes of a formula fail on red.
    const PixelBounds redPicture = boundsOfPixels(shot, [](const std::array<unsigned, 4>& pixel) { return pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60; });
    EXPECT_EQ(redPicture.width(), 60) << "the picture at its size";
    EXPECT_EQ(redPicture.height(), 40);
    // Pictures that do not load draw nothing dark; the words are white.
    const auto dark = [](const std::array<unsigned, 4>& pixel) { return pixel[0] < 110 && pixel[1] < 110 && pixel[2] < 110; };
    // The page is split by columns to tell the formulas apart. In a shot 640 pixels wide the
    // quarter is 160: the inline formula is sought left of it, the displayed one from there on.
    // Both searches end at the top of the red picture.
    const long quarter = static_cast<long>(shot.pixelsWide()) / 4;
    const PixelBounds inlineFormula = boundsOfPixels(shot, dark, 0, quarter, 0, redPicture.top);
    const PixelBounds displayedFormula = boundsOfPixels(shot, dark, quarter, -1, 0, redPicture.top);
    EXPECT_GT(inlineFormula.width(), 10) << "a + b at the start of its line";
    EXPECT_GT(displayedFormula.height(), 3) << "z in the middle of its own line";
    // Rows are counted downwards, so a bottom smaller than the other's top means that the first
    // formula lies wholly above the second.
    EXPECT_LT(inlineFormula.bottom, displayedFormula.top) << "one below the other, both above the picture";
}
