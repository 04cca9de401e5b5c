// The panels of the code-project tools on real widgets, offscreen: the project settings, the
// new-file panel with a recording project controller (no menu reaches it yet) and the modal
// save-modified panel.

#include "Projekta/Panels/NewFileController.h"
#include "Projekta/Panels/NewFileProjectController.h"
#include "Projekta/Panels/SaveModifiedFilesController.h"
#include "Projekta/Projects/ProjectInspector.h"
#include "Projekta/Projects/ProjectMaker.h"
#include "Projekta/Projects/Projekta.h"
#include "Projekta/tests/ProjektaTestSupport.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Controls/GSChoiceControls.h"
#include "Facetta/Controls/GSTextField.h"
#include "Facetta/Controls/GSValueViews.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The project controller of the new-file panel, recording each request.
class RecordingProjectController : public Object, public NewFileProjectController {
    OBJECT_CLASS(RecordingProjectController)
public:
    // Every request returns a string that names it, in place of a real file, so the later
    // selection shows which request its file came from.
    Ref<Object> newCFileWithName(String* name) override { return record("newCFileWithName:", name); }
    Ref<Object> newSmibWithName(String* name) override { return record("newSmibWithName:", name); }
    Ref<Object> newClassWithName(String* name) override { return record("newClassWithName:", name); }
    Ref<Object> newHeaderWithName(String* name) override { return record("newHeaderWithName:", name); }
    // The cast holds because the panel can only pass back what record() returned, and that is a
    // string.
    void selectFile(Object* file) override { calls.push_back("selectFile:" + static_cast<String*>(file)->utf8()); }

    // In the order of the calls, which the tests compare as well.
    std::vector<std::string> calls;

private:
    Ref<Object> record(const char* operation, String* name)
    {
        calls.push_back(std::string(operation) + (name ? name->utf8() : "<nil>"));
        // The same text as the entry in the list, so choosing the new class is recorded as
        // "selectFile:newClassWithName:Widget".
        return String::format("%s%@", operation, name);
    }
};

// A controller that adopts the protocol in C++ but answers none of the requests by name.
class SilentProjectController : public Object, public NewFileProjectController {
    OBJECT_CLASS(SilentProjectController)
public:
    // It records the call, so a request that went past the check by name and straight to the C++
    // method would show up in the list.
    Ref<Object> newCFileWithName(String* name) override { return record("newCFileWithName:"); }
    Ref<Object> newClassWithName(String* name) override { return record("newClassWithName:"); }

    std::vector<std::string> calls;

private:
    Ref<Object> record(const char* operation)
    {
        calls.push_back(operation);
        return "file"_s;
    }
};

std::vector<std::string> folderNames(ProjectInspector& inspector)
{
    std::vector<std::string> names;
    auto folders = inspector.frameworkSearchPathArray();
    for (const auto& folder : *folders)
        names.push_back(static_cast<String*>(folder.get())->utf8());
    return names;
}

std::string selectedFolder(ProjectInspector& inspector)
{
    auto* record = as<Dictionary>(inspector.displayGroup().selectedObject());
    return record ? static_cast<String*>(record->objectForKey("foldername"))->utf8() : "<none>";
}

// The German translations of the file kinds, from the library's resources, as the log-on sets the
// translations of the user's language.
Ref<Dictionary> germanFileKinds()
{
    Projekta::initialize_Projekta();
    auto bundle = resourcesBundleForKey(Projekta::projectKey());
    auto dictionary = MutableDictionary::dictionary();
    for (const char* kind : {"Class", "Header", "C File", "Smib"}) {
        auto key = String::withUTF8(kind);
        // The English name is the key and the German one the value, as in "Class" to "Klasse" or
        // "C File" to "C-Datei". The last argument asks for German whatever the user's language
        // is.
        dictionary->setObjectForKey(localizedStringForKey(*bundle, *key, nullptr, 1).get(), *key);
    }
    return dictionary;
}

} // namespace

// Adopting the protocol makes its requests known by name, so the panel finds each of them on this
// controller.
DEFINE_CLASS(RecordingProjectController, Object, c.adopts<NewFileProjectController>(););
// Only selectFile: is registered. The two creating methods exist in C++ but cannot be found by
// name, which is the case the logging test needs.
DEFINE_CLASS(SilentProjectController, Object, c.method("selectFile:", &NewFileProjectController::selectFile););

TEST(ProjectInspectorPanel, TheSettingsFollowTypingAndClosing)
{
    auto inspector = make<ProjectInspector>();
    ASSERT_TRUE(inspector->window());
    ASSERT_TRUE(inspector->compilerFlagsField() && inspector->principalClassField());
    // Set before the panel opens, because it is the opening that must bring the value into the
    // field.
    inspector->setCompilerFlags(&*"-O1"_s);
    inspector->open();
    EXPECT_EQ(inspector->compilerFlagsField()->stringValue()->utf8(), "-O1");
    EXPECT_EQ(inspector->linkerFlagsField()->stringValue()->utf8(), "") << "an unset value shows as empty text";
    ASSERT_TRUE(runUntil([&] { return inspector->window()->isVisible(); }));
    // The field needs the focus first, as posted text goes to the first responder of the window.
    inspector->window()->makeFirstResponder(inspector->compilerFlagsField());
    // Entering the field selects its text, which the typing replaces.
    postText(*inspector->window(), "-O2 -g");
    // Posted input waits in the event queue, so it has to be delivered before the setting can be
    // checked.
    deliverPostedInput();
    EXPECT_EQ(inspector->compilerFlags()->utf8(), "-O2 -g");
    // This setting was never given a value. Typing in another field has turned it into empty text,
    // so one edit takes over all the fields and not just the edited one.
    EXPECT_EQ(inspector->principalClass()->utf8(), "") << "every field is taken";

    // Setting a field from code is not typing, so the setting stays empty until close() reads the
    // fields one last time.
    inspector->principalClassField()->setStringValue(*"MainClass"_s);
    EXPECT_EQ(inspector->principalClass()->utf8(), "");
    inspector->close();
    EXPECT_EQ(inspector->principalClass()->utf8(), "MainClass");
}

TEST(ProjectInspectorPanel, FoldersMoveWithWrapAroundAndStaySelected)
{
    auto inspector = make<ProjectInspector>();
    inspector->setFrameworkSearchPathArray(Array::withObjects({"/a"_s, "/b"_s, "/c"_s}).get());
    inspector->displayGroup().setSelectedIndex(0);
    // The first folder has nothing above it, so moving up carries /a to the end: /a /b /c becomes
    // /b /c /a. Moving down from the end brings it back to the front.
    inspector->orderUp();
    EXPECT_EQ(folderNames(*inspector), (std::vector<std::string> {"/b", "/c", "/a"}));
    // The selection belongs to the folder and not to its position. If it stayed at index 0, the
    // next move would take /b.
    EXPECT_EQ(selectedFolder(*inspector), "/a");
    inspector->orderDown();
    EXPECT_EQ(folderNames(*inspector), (std::vector<std::string> {"/a", "/b", "/c"}));
    EXPECT_EQ(selectedFolder(*inspector), "/a");
    inspector->orderDown();
    EXPECT_EQ(folderNames(*inspector), (std::vector<std::string> {"/b", "/a", "/c"}));
    EXPECT_EQ(selectedFolder(*inspector), "/a");

    // Without a selection the moves and the removal must leave the list alone.
    inspector->displayGroup().clearSelection();
    inspector->orderUp();
    inspector->orderDown();
    inspector->removeFrameworkSearchFolder();
    EXPECT_EQ(folderNames(*inspector), (std::vector<std::string> {"/b", "/a", "/c"}));
    // Index 1 is /a after the moves above, so /b and /c remain.
    inspector->displayGroup().setSelectedIndex(1);
    inspector->removeFrameworkSearchFolder();
    EXPECT_EQ(folderNames(*inspector), (std::vector<std::string> {"/b", "/c"}));
}

TEST(ProjectInspectorPanel, TheSearchFolderComesFromTheAnsweredOpenPanel)
{
    TemporaryProjectFolder folder;
    std::filesystem::create_directory(folder.path / "Frameworks");
    auto inspector = make<ProjectInspector>();
    // The call below blocks in a modal run, so the answer has to come from a timer that was set up
    // before and runs in the modal mode of the run loop.
    auto answer = after(0.05, ModalPanelRunLoopMode, [&] {
        auto* panel = as<OpenPanel>(Application::sharedApplication().modalWindow());
        // Inside the lambda this leaves only the lambda and not the test, so the rest of the test
        // still runs after a failure here.
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->title()->utf8(), "Open Framework search folder");
        EXPECT_EQ(panel->prompt()->utf8(), "Open");
        EXPECT_TRUE(panel->canChooseDirectories() && !panel->canChooseFiles());
        // The folder and the name field together make the chosen path, as if the user had picked
        // "Frameworks" in the list.
        panel->setDirectory(*folder.text());
        panel->setNameFieldStringValue(*"Frameworks"_s);
        panel->ok(nullptr);
    });
    auto safety = modalRunGuard(0);
    inspector->addFrameworkSearchFolder();
    // The guard's timer must go once the modal run has ended, or it could still fire during a
    // later one.
    safety->invalidate();
    EXPECT_EQ(folderNames(*inspector), std::vector<std::string> {(folder.path / "Frameworks").string()});
    // The display group must show the new folder too, not just the array behind it.
    EXPECT_EQ(inspector->displayGroup().numberOfDisplayedObjects(), 1u);
}

TEST(NewFilePanel, RequestsGoToTheProjectControllerInEnglishAndGerman)
{
    struct Case {
        const char* kind;
        bool headerSwitch;
        std::vector<std::string> calls;
    };
    // Only "Class" heeds the header switch: it asks for class and header, and then selects the
    // class. "Header" with the switch on still asks for a single header, and an unknown kind asks
    // for nothing.
    const Case cases[] = {
        {"Class", true, {"newClassWithName:Widget", "newHeaderWithName:Widget", "selectFile:newClassWithName:Widget"}},
        {"Class", false, {"newClassWithName:Widget", "selectFile:newClassWithName:Widget"}},
        {"Header", true, {"newHeaderWithName:Widget", "selectFile:newHeaderWithName:Widget"}},
        {"Header", false, {"newHeaderWithName:Widget", "selectFile:newHeaderWithName:Widget"}},
        {"C File", false, {"newCFileWithName:Widget", "selectFile:newCFileWithName:Widget"}},
        {"Smib", true, {"newSmibWithName:Widget", "selectFile:newSmibWithName:Widget"}},
        {"Nothing", false, {}},
    };
    for (bool german : {false, true}) {
        // The translations are set before the panel is made, because the titles in its pop-up are
        // expected in the user's language from the start.
        SRInfoCenter::infoCenter().setLanguageDic(german ? germanFileKinds().get() : nullptr);
        auto panel = make<NewFileController>();
        ASSERT_TRUE(panel->window() && panel->fileTypePopUp() && panel->createHeaderSwitch() && panel->fileNameField());
        EXPECT_EQ(panel->fileTypePopUp()->itemTitles().front()->utf8(), german ? "Klasse" : "Class");
        EXPECT_EQ(panel->createHeaderSwitch()->state(), 1);
        for (const Case& c : cases) {
            // A new controller for each case, so its list starts empty and holds the calls of that
            // case alone.
            auto controller = make<RecordingProjectController>();
            panel->setProjectController(controller.get());
            // A leftover name shows that opening the panel clears the field.
            panel->fileNameField()->setStringValue(*"stale"_s);
            panel->open();
            EXPECT_EQ(panel->fileNameField()->stringValue()->utf8(), "");
            // The kind is given in English in both rounds, so the panel has to match it to the
            // German title as well.
            panel->selectType(String::withUTF8(c.kind).get());
            bool first = std::string(c.kind) == "Class";
            // Choosing a kind sets the switch by itself: on for a class, off for everything else,
            // even for a kind that does not exist.
            EXPECT_EQ(panel->createHeaderSwitch()->state(), first ? 1 : 0) << c.kind;
            if (std::string(c.kind) == "Nothing") {
                EXPECT_EQ(panel->fileTypePopUp()->indexOfSelectedItem(), NotFound);
            }
            // This has to come after selectType, which would otherwise overwrite the wanted state.
            panel->createHeaderSwitch()->setState(c.headerSwitch ? 1 : 0);
            panel->fileNameField()->setStringValue(*"Widget"_s);
            panel->ok();
            EXPECT_EQ(controller->calls, c.calls) << c.kind << (german ? " (German)" : "");
            // The panel closes on OK even when no request was made, as for the unknown kind.
            EXPECT_FALSE(panel->window()->isVisible());
        }
        // The translated title selects too.
        if (german) {
            panel->selectType(&*"C-Datei"_s);
            EXPECT_EQ(panel->fileTypePopUp()->titleOfSelectedItem()->utf8(), "C-Datei");
        }
        panel->shutdown();
    }
    // The translations are shared by the whole program, so later tests must find none set.
    SRInfoCenter::infoCenter().setLanguageDic(nullptr);
}

TEST(NewFilePanel, AControllerWithoutTheOperationIsLoggedAndNotCalled)
{
    auto* panel = NewFileController::sharedController();
    ASSERT_EQ(panel, NewFileController::sharedController());
    auto controller = make<SilentProjectController>();
    panel->setProjectController(controller.get());
    panel->open();
    panel->selectType(&*"C File"_s);
    panel->fileNameField()->setStringValue(*"util"_s);
    // The capture starts before OK, so the messages of both attempts below land in it.
    LogCapture log;
    panel->ok();
    // The controller does have the C++ method, so an empty list shows that the panel asks by name
    // first and leaves the call out when the name is not answered.
    EXPECT_TRUE(controller->calls.empty());
    EXPECT_TRUE(log.containsText("does not respond to newCFileWithName:"));
    EXPECT_FALSE(panel->window()->isVisible());

    // Choosing a kind in the pop-up sends its action through the form: the switch follows.
    panel->fileTypePopUp()->nativeChose(0);
    EXPECT_EQ(panel->createHeaderSwitch()->state(), 1);
    panel->fileTypePopUp()->nativeChose(2);
    EXPECT_EQ(panel->createHeaderSwitch()->state(), 0);
    // A second kind shows that the check is made for each request. Opening has cleared the name,
    // and the request for a class is still tried and logged.
    panel->open();
    panel->selectType(&*"Class"_s);
    panel->ok();
    EXPECT_TRUE(controller->calls.empty());
    EXPECT_TRUE(log.containsText("does not respond to newClassWithName:"));
}

TEST(SaveModifiedFilesPanel, TheButtonsAnswerTheirCodesAndTheCloseBoxZero)
{
    auto* panel = SaveModifiedFilesController::sharedController();
    ASSERT_TRUE(panel->window() && panel->saveButton() && panel->dontSaveButton() && panel->filesTextView());
    // These titles hold for the word "Close", which is in force before any word is set.
    EXPECT_EQ(panel->saveButton()->title()->utf8(), "Save and Close");
    EXPECT_EQ(panel->dontSaveButton()->title()->utf8(), "Close anyway");
    panel->setFiles(*Array::withObjects({"main.m"_s, "Widget.h"_s}));
    // Each name gets its own line, and the last one ends with a line break too.
    EXPECT_EQ(panel->filesTextView()->string()->utf8(), "main.m\nWidget.h\n");
    panel->setContextString(*"Quit"_s);
    EXPECT_EQ(panel->saveButton()->title()->utf8(), "Save and Quit");
    EXPECT_EQ(panel->dontSaveButton()->title()->utf8(), "Quit anyway");
    // The controller is shared, so the word goes back to the one it started with.
    panel->setContextString(*"Close"_s);

    struct Case {
        const char* how;
        // A plain function pointer is enough, since the lambdas in the table capture nothing and
        // get the panel as their argument.
        void (*answer)(SaveModifiedFilesController&);
        int code;
    };
    const Case cases[] = {
        {"close box", [](SaveModifiedFilesController& p) { p.window()->performClose(nullptr); }, 0},
        {"save", [](SaveModifiedFilesController& p) { p.saveButton()->performClick(nullptr); }, 1},
        {"discard", [](SaveModifiedFilesController& p) { p.dontSaveButton()->performClick(nullptr); }, 2},
        {"cancel", [](SaveModifiedFilesController& p) { p.cancel(); }, 3},
    };
    for (const Case& c : cases) {
        // openModal() blocks until an answer comes, so the answer is put on a timer beforehand.
        // Capturing by reference is fine, as the case and the panel are still there when it fires
        // during the call.
        auto answer = after(0.05, ModalPanelRunLoopMode, [&] { c.answer(*panel); });
        // 99 is a code that no case expects, so a run ended by the guard cannot pass for a real
        // answer.
        auto safety = modalRunGuard(99);
        EXPECT_EQ(panel->openModal(), c.code) << c.how;
        safety->invalidate();
        EXPECT_FALSE(panel->window()->isVisible()) << c.how;
    }
}

// A project, its settings panel and the panel's form go together: nothing of them outlives the
// project.
TEST(ProjectInspectorPanel, AProjectLeavesNoPanelBehind)
{
    // Without live counts the comparison below would say nothing, so the test stops here.
    ASSERT_TRUE(Class::liveCountsKept());
    const char* const counted[] = {"ProjectMaker", "ProjectInspector", "GSMarkupCarrier", "GSWindow", "OVDisplayGroup"};
    // A class that cannot be found by its name gets -1, which keeps it apart from a class with no
    // live objects.
    auto liveCounts = [&] {
        std::vector<long> counts;
        for (const char* name : counted)
            counts.push_back(Class::named(name) ? Class::named(name)->liveCount() : -1);
        return counts;
    };
    // The condition is never true, so this just runs the event loop for a tenth of a second.
    // Objects that earlier tests left to be released can go before the starting counts are taken.
    runUntil([] { return false; }, 0.1);
    const auto before = liveCounts();
    {
        TemporaryProjectFolder folder;
        auto project = ProjectMaker::withPath(*folder.text("Gone"), false);
        project->inspector().open();
        project->inspector().close();
        ASSERT_TRUE(project->createProjectOfType(&*"Tool"_s));
        // If the counts did not move while the project lives, their being equal at the end would
        // prove nothing.
        EXPECT_NE(liveCounts(), before) << "the counts see the project and its panel";
    }
    // Some releases come only when the event loop turns, so the counts get up to two seconds to
    // fall back.
    EXPECT_TRUE(runUntil([&] { return liveCounts() == before; }, 2));
    // Checked once more because this form prints both lists, and so shows which class has objects
    // left.
    EXPECT_EQ(liveCounts(), before);
}

TEST(ProjectTemplates, TheInstalledNamesAreListedAndNothingWithoutTool)
{
    auto names = ProjectMaker::sprojectTemplates();
    ASSERT_TRUE(names);
    std::set<std::string> listed;
    for (const auto& name : *names)
        listed.insert(static_cast<String*>(name.get())->utf8());
    // The expected names come from the folder itself, without the ending: "Tool.sprojecttemp"
    // counts as "Tool". Sets are compared, so the order of the list does not matter.
    std::set<std::string> installed;
    for (const auto& entry : std::filesystem::directory_iterator(TEST_BINARY_DIR "/testroot/Library/Bundles/ProjektaResources.bundle/Resources"))
        if (entry.path().extension() == ".sprojecttemp")
            installed.insert(entry.path().stem().string());
    EXPECT_EQ(listed, installed);
    // A set hides duplicates, so the plain counts of the two lists are compared as well.
    EXPECT_EQ(names->count(), ProjectMaker::projectTemplatesArray().count());
    for (const auto& type : ProjectMaker::projectTemplatesArray())
        EXPECT_TRUE(listed.count(static_cast<String*>(type.get())->utf8())) << static_cast<String*>(type.get())->utf8();

    TemporaryProjectFolder empty;
    ScopedProjektaResources own(*empty.text());
    // With an empty folder for the resources the answer is null and not an empty array, so a
    // caller has to check it before going through the names.
    EXPECT_FALSE(ProjectMaker::sprojectTemplates());
}
