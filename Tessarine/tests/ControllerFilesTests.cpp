// The files the program opens by extension and its new-database command, after a log-on.

#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Tessarine/Controller/FileDocumentController.h"
#include "Tessarine/tests/ControllerTestSupport.h"
#include "Tessarine/tests/TessarineTestSupport.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Opens files through the controller as the system or a person would, and checks what becomes of
// them: document files get a window, links lead to a record or a report, and database files add a
// connection. Most tests start logged on, write their files into the scratch folder, pass a path
// to the controller and then read back windows, messages, beeps or the file itself. Posted input
// has to be delivered before its effect is checked, and answers to alerts have to be queued before
// the call that asks. Messages, alerts and the beep count go on growing within a test, so a check
// either clears them first or compares with an earlier count.
class ControllerFilesTest : public ControllerTest {
protected:
    // Messages are collected only once the log-on is done. A failed ASSERT here keeps the test
    // body from running, so the tests may use the connection without checking it again.
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
        ASSERT_TRUE(controller->databaseConnection());
        collectMessages();
    }

    // A link file with the three connection keys and an object identity that names no object,
    // and the stable identity when given.
    Ref<String> linkFile(const char* host, const char* port, const char* database, const std::string& external = "")
    {
        // The counter gives each link of a test its own name, link-1.tsrl, link-2.tsrl and so on,
        // so a later link never overwrites an earlier one.
        auto path = folder / (std::string("link-") + std::to_string(++links_) + ".tsrl").c_str();
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned. Without an external identity its key is left out
        // altogether, not written with an empty value.
        std::ofstream(path->utf8()) << "{ hostName = \"" << host << "\"; port = \"" << port << "\"; databaseName = \"" << database
                                    << "\"; objectIDRepresentation = \"no identity\";"
                                    << (external.empty() ? "" : " objectExternalRepresentation = \"" + external + "\";") << " }";
        return path;
    }

    // Compares only the beginning of the text, because the rest names the host and database of the
    // particular link. A match anywhere in the messages collected so far counts, not just in the
    // last.
    bool reportedLinkElsewhere() const
    {
        return std::any_of(messages.begin(), messages.end(), [](const std::string& message) { return message.starts_with("The link points"); });
    }

    // Gives null when the window's delegate is not the controller of a document file, so a test
    // that is unsure of its window has to check the result.
    static SDMDocumentController* documentOf(Window& window)
    {
        auto* file = as<FileDocumentController>(window.delegate());
        return file ? file->documentController() : nullptr;
    }

private:
    int links_ = 0;
};

} // namespace

// The answer of applicationOpenFile tells only whether the extension is accepted. The opening
// itself is scheduled, so a true answer does not mean that the file exists or can be read.
TEST_F(ControllerFilesTest, FilesAreAcceptedByTheirExtensionInAnyCaseAndOpenedATenthOfASecondLater)
{
    struct Case {
        const char* name;
        bool accepted;
    };
    // No file of these names is written here, so the name alone decides. The last one, "tsrd", has
    // no dot and therefore no extension, and is refused although its letters are those of an
    // accepted one.
    for (const Case& each : {Case {"Notes.TSRD", true}, Case {"Notes.tsrd", true}, Case {"Link.Tsrl", true}, Case {"Shop.tsrlite", true},
             Case {"Notes.txt", false}, Case {"Notes.sdm", true}, Case {"tsrd", false}})
        EXPECT_EQ(controller->applicationOpenFile(nullptr, (folder / each.name).get()), each.accepted) << each.name;
    // What those scheduled is done before the next is timed.
    runUntil([] { return false; }, 0.3);

    // A document file opens in a window of its own, titled with the file's name; one that cannot
    // be read leaves it empty.
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(controller->applicationOpenFile(nullptr, (folder / "Report.TSRD").get()));
    // The event loop has not run since the call, so a window found here would mean that the file
    // was opened within the call.
    EXPECT_EQ(visibleWindowTitled("Report.TSRD"), nullptr) << "not at once";
    ASSERT_TRUE(runUntil([&] { return visibleWindowTitled("Report.TSRD") != nullptr; }));
    // The clock was read before the call, so the whole delay is measured. The limit is 90 and not
    // 100 milliseconds so that a timer firing slightly early does not fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(90));
    // Report.TSRD was never written, which makes it the file that cannot be read: its window comes
    // all the same, with no text.
    EXPECT_EQ(documentOf(*visibleWindowTitled("Report.TSRD"))->textStorage().length(), 0u);
}

// Unlike applicationOpenFile, openFile works at once, so the window can be looked up right after
// the call without running the event loop.
TEST_F(ControllerFilesTest, ADocumentFileOpensOnceInAWindowWhoseSaveRewritesTheFile)
{
    // The program's menu bar, whose Save a person presses.
    auto mainMenu = loadGSMarkupFromString(*String::withContentsOfFile(*applicationResource("MainMenu-OSX.gsmarkup"), StringEncoding::UTF8), controller.get());
    ASSERT_TRUE(mainMenu);
    const Ref<String> path = folder / "X.TSRD";
    std::ofstream(path->utf8()) << "<section txobjectId=1>\n<title>Notes</title>\n<body>Hello\n</body>\n<section txobjectId=2>\n"
                                   "<title>Part</title>\n<body>word\n<formula isNumbered=1><ci>q</ci></formula>\n</body>\n</section>\n</section>\n";
    controller->openFile(path.get());
    Window* window = visibleWindowTitled("X.TSRD");
    ASSERT_TRUE(window);
    SDMDocumentController* document = documentOf(*window);
    ASSERT_TRUE(document && document->textView());
    // The sections run together into one text: the outer body "Hello", then the inner title "Part"
    // and its body "word", then the formula as the single character U+FFFC. The outer title
    // "Notes" is not part of the text.
    EXPECT_EQ(document->textStorage().string()->utf8(), "Hello\nPart\nword\n\uFFFC\n");

    // The same path again brings the same window forward.
    const size_t windowsBefore = Application::sharedApplication().windows().size();
    controller->openFile(path.get());
    EXPECT_EQ(Application::sharedApplication().windows().size(), windowsBefore);
    EXPECT_TRUE(runUntil([&] { return Application::sharedApplication().keyWindow() == window; }, 2))
;
    EXPECT_EQ(window->firstResponder(), static_cast<Responder*>(document->textView()));

    // Typed into the body and saved with the menu's key: the file holds the word, the mark goes.
    document->textView()->setSelectedRange(Range {document->textStorage().string()->utf8().find("word"), 0});
    // The caret was set to 11, just before "word": six characters of "Hello" and five of "Part",
    // line ends included. The search counts UTF-8 bytes, which agree with text positions only
    // because everything before the word is ASCII.
    postText(*window, "new ");
    deliverPostedInput();
    EXPECT_EQ(document->textStorage().string()->utf8(), "Hello\nPart\nnew word\n\uFFFC\n");
    auto* fileWindow = as<FileDocumentController>(window->delegate());
    EXPECT_TRUE(fileWindow->isDocumentEdited());
    pressCommandKey(*window, 's');
    deliverPostedInput();
    std::stringstream written;
    written << std::ifstream(path->utf8()).rdbuf();
    // Looks only for the changed body, so the test does not depend on how the rest of the file is
    // laid out when it is rewritten.
    EXPECT_NE(written.str().find("<body>new word\n"), std::string::npos) << written.str();
    EXPECT_FALSE(fileWindow->isDocumentEdited());

    // A file that is no UTF-8 text opens an empty window.
    const Ref<String> broken = folder / "broken.tsrd";
    // The bytes FF and FE occur in no UTF-8 text, while the markup around them is well formed, so
    // the encoding alone makes this file unreadable.
    std::ofstream(broken->utf8()) << "<section txobjectId=1>\n<body>\xff\xfe</body>\n</section>\n";
    controller->openFile(broken.get());
    Window* empty = visibleWindowTitled("broken.tsrd");
    ASSERT_TRUE(empty);
    EXPECT_EQ(documentOf(*empty)->textStorage().length(), 0u);
    // The application object is shared between tests, so the menu installed for this one is taken
    // out again.
    Application::sharedApplication().setMainMenu(nullptr);
}

// The close question's "Save" writes the file as the menu's Save does; a file that can no longer be
// written keeps its window's mark, and the person is told.
TEST_F(ControllerFilesTest, TheCloseQuestionsSaveWritesTheFileAndAFileThatCannotBeWrittenKeepsTheMark)
{
    auto mainMenu = loadGSMarkupFromString(*String::withContentsOfFile(*applicationResource("MainMenu-OSX.gsmarkup"), StringEncoding::UTF8), controller.get());
    ASSERT_TRUE(mainMenu);
    // Writes a one-section file, opens it and types "kept " before "word", so the window it
    // returns has unsaved text, "kept word".
    const auto openTyped = [&](const Ref<String>& path, const char* title) -> Window* {
        std::ofstream(path->utf8()) << "<section txobjectId=1>\n<title>Notes</title>\n<body>word\n</body>\n</section>\n";
        controller->openFile(path.get());
        Window* window = visibleWindowTitled(title);
        SDMDocumentController* document = window ? documentOf(*window) : nullptr;
        // A gtest ASSERT can only be used in a function returning void, so the lambda reports a
        // failure as null and the callers assert on that.
        if (!document || !document->textView())
            return nullptr;
        document->textView()->setSelectedRange(Range {document->textStorage().string()->utf8().find("word"), 0});
        postText(*window, "kept ");
        deliverPostedInput();
        return window;
    };
    // Reads the file anew at each call, so it shows what is on disk at that moment. A file that
    // cannot be opened gives an empty text, which fails the search with a plain message.
    const auto fileText = [](const Ref<String>& path) {
        std::stringstream written;
        written << std::ifstream(path->utf8()).rdbuf();
        return written.str();
    };

    const Ref<String> path = folder / "Y.tsrd";
    Window* window = openTyped(path, "Y.tsrd");
    ASSERT_TRUE(window);
    // Held here: closing the window releases its controller.
    Ref<FileDocumentController> fileWindow(as<FileDocumentController>(window->delegate()));
    ASSERT_TRUE(fileWindow && fileWindow->isDocumentEdited());
    // The answer has to wait in the queue before performClose, because the question is asked and
    // answered within that call.
    alertButtons.push_back("Save");
    window->performClose(nullptr);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(fileWindow->gotCloseWindow());
    EXPECT_NE(fileText(path).find("<body>kept word\n"), std::string::npos) << fileText(path);

    // The folder of the file is gone: nothing is written, the mark stays, and the person is told.
    const Ref<String> gone = folder / "gone";
    // The folder must exist while openTyped writes and opens the file. It is removed only after
    // the typing, so that the save is the first step to miss it.
    std::filesystem::create_directory(gone->utf8());
    const Ref<String> lost = gone->stringByAppendingPathComponent(*"Z.tsrd"_s);
    Window* other = openTyped(lost, "Z.tsrd");
    ASSERT_TRUE(other);
    std::filesystem::remove_all(gone->utf8());
    // Drops what was reported before, so the comparison below sees only the messages of this save.
    messages.clear();
    pressCommandKey(*other, 's');
    deliverPostedInput();
    // The save does not bring the missing folder back to make room for the file.
    EXPECT_FALSE(std::filesystem::exists(lost->utf8()));
    EXPECT_TRUE(as<FileDocumentController>(other->delegate())->isDocumentEdited());
    EXPECT_EQ(messages, (std::vector<std::string> {"The file Z.tsrd could not be written."}));
    // The window still holds unsaved text, so closing it asks again. This answer lets it go
    // without another attempt to write.
    alertButtons.push_back("Don't Save");
    other->performClose(nullptr);
    Application::sharedApplication().setMainMenu(nullptr);
}

// Editing inside a formula must change that formula alone: the nesting of the sections is compared
// before and after by a reader that shares no code with the program.
TEST_F(ControllerFilesTest, StrokesTypedIntoAFormulaOfADocumentFileAreSavedWithEverySection)
{
    auto mainMenu = loadGSMarkupFromString(*String::withContentsOfFile(*applicationResource("MainMenu-OSX.gsmarkup"), StringEncoding::UTF8), controller.get());
    ASSERT_TRUE(mainMenu);
    const Ref<String> path = folder / "Sections.tsrd";
    // Section 1 holds sections 2 and 3, and section 3 holds section 4. The tree thus goes down,
    // back up and down twice, which a save that lost the depth of a section would not reproduce.
    std::ofstream(path->utf8()) << "<section txobjectId=1>\n<title>Notes</title>\n<body>First words\n</body>\n"
                                   "<section txobjectId=2>\n<title>Results</title>\n<body>The energy is\n"
                                   "<formula isNumbered=1><apply><eq/><ci>E</ci><ci>m</ci></apply></formula>\n</body>\n</section>\n"
                                   "<section txobjectId=3>\n<title>Appendix</title>\n<body>More\n</body>\n"
                                   "<section txobjectId=4>\n<title>Tables</title>\n<body>Rows\n</body>\n</section>\n</section>\n</section>\n";
    // The file's section outline ("depth title" lines) and its counts of the formula's first
    // identifier and of the typed number, as an independent reader of the text sees them.
    const auto outlineOfFile = [&] {
        // The depth d rises at an opening section tag, falls at a closing one and is printed with
        // each title. Here Notes prints 1, Results 2, then d falls back to 1, Appendix prints 2
        // and Tables 3. A section tag closed in itself leaves d alone, and formula tags do not
        // match the pattern.
        const std::string script = "import re,sys\n"
                                   "t=open(sys.argv[1],encoding='utf-8').read()\n"
                                   "d=0\n"
                                   "for m in re.finditer(r'<section[^>]*>|</section>|<title>(.*?)</title>',t,re.S):\n"
                                   "  s=m.group(0)\n"
                                   "  if s=='</section>': d-=1\n"
                                   "  elif s.startswith('<section'): d+=0 if s.endswith('/>') else 1\n"
                                   "  else: print(d,m.group(1))\n"
                                   "print('E',t.count('<ci>E</ci>'),'ones',t.count('<cn>1</cn>'))\n";
        Ref<Data> output;
        // After "-c" and the script, the path is the script's sys.argv[1], so it needs no quoting
        // inside the Python text. If the run fails, the text returned matches no expected outline
        // and the comparison shows the reason.
        const int status = Task::run(*"/usr/bin/python3"_s, Array::withElements({"-c"_s, String::withUTF8(script), path}).get(), nullptr, &output, nullptr);
        return status == 0 && output ? std::string(output->span().begin(), output->span().end()) : "python3 failed";
    };
    const std::string outline = "1 Notes\n2 Results\n2 Appendix\n3 Tables\n";
    // Checked before the program touches the file, so a later difference comes from the save and
    // not from the reader.
    ASSERT_EQ(outlineOfFile(), outline + "E 1 ones 0\n");

    controller->openFile(path.get());
    Window* window = visibleWindowTitled("Sections.tsrd");
    ASSERT_TRUE(window);
    SDMDocumentController* document = documentOf(*window);
    ASSERT_TRUE(document && document->textView());
    const std::string shown = document->textStorage().string()->utf8();
    EXPECT_EQ(shown, "First words\nResults\nThe energy is\n\uFFFC\nAppendix\nMore\nTables\nRows\n");

    // Onto the formula from behind it with the left arrow key, into its end with the down arrow key,
    // "+1", out with Escape, Save from the menu.
    const size_t formula = document->textStorage().string()->characters().find(u'\uFFFC');
    // The formula is one character at position 34, after lines of 12, 8 and 14 characters, so
    // formula + 1 is the place directly behind it. From there a single left arrow reaches the
    // formula.
    document->textView()->setSelectedRange(Range {formula + 1, 0});
    pressKey(*window, Qt::Key_Left);
    pressKey(*window, Qt::Key_Down);
    postText(*window, "+1");
    pressKey(*window, Qt::Key_Escape);
    deliverPostedInput();
    auto* fileWindow = as<FileDocumentController>(window->delegate());
    EXPECT_TRUE(fileWindow->isDocumentEdited());
    pressCommandKey(*window, 's');
    deliverPostedInput();
    EXPECT_FALSE(fileWindow->isDocumentEdited());
    // The typed 1 is saved as a number, E is still there once, and all four titles keep their
    // depth.
    EXPECT_EQ(outlineOfFile(), outline + "E 1 ones 1\n");
    // The relation keeps its operator and the typed plus is one (before, the program had no
    // operator's on-screen text: "=" was dropped and "+" saved as an identifier).
    std::stringstream saved;
    saved << std::ifstream(path->utf8()).rdbuf();
    // The caret stood behind m, so the plus joins m and 1 in an apply of its own on the right of
    // the relation, and does not wrap the whole equation.
    EXPECT_NE(saved.str().find("<apply><eq/><ci>E</ci><apply><plus/><ci>m</ci><cn>1</cn></apply></apply>"), std::string::npos) << saved.str();

    // Opened again, the file shows the same sections.
    window->close();
    // The old window has to be gone first. Otherwise openFile would bring it forward again, and
    // the text compared below would not have been read from the saved file.
    runUntil([&] { return visibleWindowTitled("Sections.tsrd") == nullptr; }, 1);
    controller->openFile(path.get());
    Window* reopened = visibleWindowTitled("Sections.tsrd");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(documentOf(*reopened)->textStorage().string()->utf8(), shown);
    Application::sharedApplication().setMainMenu(nullptr);
}

// A link fits the log-on when its host is the same and its port or its database name is too. One
// that does not fit is reported; one that fits is searched for its object.
TEST_F(ControllerFilesTest, ALinkOpensWhenHostAndPortOrDatabaseMatchTheLogOnElseItIsReportedWithTheLinksDatabase)
{
    // The local database has no host name: no link matches it.
    controller->openFile(linkFile("", "", "Tessarine").get());
    EXPECT_TRUE(reportedLinkElsewhere());

    auto connection = controller->editingContext()->model()->connectionDictionary();
    // Only the entries that a link is compared with are changed, so that the local log-on looks
    // like one to a server. The log-on made by launch stays in use.
    connection->setObjectForKey(text("db-host").get(), "hostName");
    connection->setObjectForKey(text("20000").get(), "port");
    connection->setObjectForKey(text("Tessarine").get(), "databaseName");
    struct Case {
        const char* host;
        const char* port;
        const char* database;
        const char* reported; // message 4, or "" when the link opens
    };
    // The first link fits by its database although the port differs, the second by its port
    // although the database differs. The third has the right host but neither of the two, and the
    // fourth has both on another host.
    const Case cases[] = {
        {"db-host", "9", "Tessarine", ""},
        {"db-host", "20000", "Other", ""},
        {"db-host", "", "Other", "The link points into the database Other on db-host, not into the database you are logged on to."},
        {"elsewhere", "20000", "Tessarine", "The link points into the database 20000 on elsewhere, not into the database you are logged on to."},
    };
    for (const Case& each : cases) {
        // Without this the last message of an earlier case would be taken for the answer to this
        // one.
        messages.clear();
        const unsigned long beeps = Application::beepCount();
        controller->openFile(linkFile(each.host, each.port, each.database).get());
        EXPECT_EQ(messages.empty() ? "" : messages.back(), each.reported) << each.host << " " << each.port << " " << each.database;
        // The count runs on for the whole program, so it is compared with its value just before
        // the call. Fitting and reported links alike must beep exactly once.
        EXPECT_EQ(Application::beepCount(), beeps + 1) << "an identity that names no object beeps as well";
    }
    // The stable identity of a record reaches it, whatever the in-process text says.
    OVEditingContext* context = controller->editingContext();
    Ref<OVObject> user = context->currentUser();
    ASSERT_NE(user, nullptr);
    const unsigned long beeps = Application::beepCount();
    // The file still carries "no identity" under the other key, so the missing beep shows that the
    // record was found by its external representation.
    controller->openFile(linkFile("db-host", "20000", "Tessarine", user->objectID()->externalRepresentationWithEditingContext(context)->utf8()).get());
    EXPECT_EQ(Application::beepCount(), beeps) << "the record opens";
    messages.clear();
    // This link fits the log-on and adds no message, so the one counted below comes from the
    // missing file.
    controller->openFile(linkFile("db-host", "20000", "Tessarine").get());
    controller->openFile((folder / "missing.tsrl").get());
    EXPECT_EQ(messages.size(), 1u) << "an unreadable link is reported like one into another database";
}

TEST_F(ControllerFilesTest, ANewDatabaseIsAnSQLiteFileAndAnExistingPathIsLeftAlone)
{
    auto existing = folder / "kept.tsrlite";
    std::ofstream(existing->utf8()) << "kept";
    const unsigned long beeps = Application::beepCount();
    // The refusal is told by the false result and one beep, and the file must keep its content,
    // which is read back below.
    EXPECT_FALSE(controller->createSQLiteDatabase(*existing));
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    std::ifstream kept(existing->utf8());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");

    auto made = folder / "made.tsrlite";
    ASSERT_TRUE(controller->createSQLiteDatabase(*made));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(made->utf8().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // SQLite reads a file only at the first statement, so opening alone proves little. A file with
    // other content would fail here, and the read-only mode keeps the check from creating the file
    // itself.
    EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "The database " + made->utf8() + " was created. Open it to log on to it.");
}

TEST_F(ControllerFilesTest, ALocalDatabaseOpenedAfterTheLogOnOnlyAddsAConnection)
{
    auto copy = folder / "copy.tsrlite";
    // A copy of the database in use has the tables the program needs but another path, so opening
    // it is not the same as the log-on.
    std::filesystem::copy_file(databaseFile()->utf8(), copy->utf8());
    const size_t windows = Application::sharedApplication().windows().size();
    controller->openFile(copy.get());
    ASSERT_TRUE(controller->applicationConnections());
    // The connection of the log-on is not counted here: one opened file gives a count of one.
    EXPECT_EQ(controller->applicationConnections()->count(), 1u);
    EXPECT_EQ(Application::sharedApplication().windows().size(), windows);

    controller->openFile((folder / "missing.tsrlite").get());
    EXPECT_EQ(controller->applicationConnections()->count(), 1u) << "a file that cannot be opened adds nothing";
}

// Built on ControllerTest directly, because the other fixture's SetUp logs on and this test needs
// a program without a connection. The first launch only provides a database file to copy.
TEST_F(ControllerTest, ALocalDatabaseOpenedBeforeAnyLogOnLoadsTheApplicationOnItsConnection)
{
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    auto copy = folder / "copy.tsrlite";
    std::filesystem::copy_file(databaseFile()->utf8(), copy->utf8());
    answers = {{"", ""}};
    launch();
    ASSERT_FALSE(controller->databaseConnection());
    // No box dictionary yet means that the application has not been loaded, so the check after
    // openFile shows that the file brought it about.
    EXPECT_FALSE(controller->boxDic());

    controller->openFile(copy.get());
    ASSERT_TRUE(controller->applicationConnections());
    EXPECT_EQ(controller->applicationConnections()->count(), 1u);
    EXPECT_TRUE(controller->boxDic()) << "the application is loaded as by a log-on";
    EXPECT_TRUE(controller->bundleLoaded());
    MenuItem* demo = formMenu->itemWithTitle(*"Demo"_s);
    ASSERT_TRUE(demo && demo->submenu()) << "the forms menu serves the file's database";
    EXPECT_TRUE(demo->submenu()->itemWithTitle(*"Persons"_s));
    // The path is the same as before and still a second connection is counted. Document files are
    // matched by their path, connections are not.
    controller->openFile(copy.get());
    EXPECT_EQ(controller->applicationConnections()->count(), 2u) << "a second file only adds its connection";
}
