// Code projects from the Documents menu: "New Code Project…" asks for a name and a template, makes
// the project, has the program's code-project logic set it up and opens its inspector; "Code
// Projects" lists the projects.

#include "Docuvane/Desktop/CreateCodingProjectController.h"
#include "Docuvane/Desktop/SDMCodingProjectControllers.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Projekta/Projects/ProjectMaker.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/tests/PanelsTestSupport.h"
#include "Tessarine/tests/ControllerTestSupport.h"
#include "Tessarine/tests/TessarineTestSupport.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

// The program's code-project logic as the business bundle would bring it, here only recording
// which project was set up from which template.
class SDM_CodingProject : public Object {
    OBJECT_CLASS(SDM_CodingProject)
public:
    // The list is a function-local static, so what one test records is still there for the next
    // until SetUp clears it. It hands out a reference, which is what lets SetUp empty the list
    // itself.
    static std::vector<std::pair<Ref<Object>, std::string>>& setUps()
    {
        static std::vector<std::pair<Ref<Object>, std::string>> made;
        return made;
    }
    void setupProject(Object* project, Object* templateName)
    {
        // The template arrives as a plain Object. Anything that is no String is recorded as
        // "(none)", so a missing name shows up in a test's comparison instead of ending in a null
        // dereference.
        auto* name = as<String>(templateName);
        setUps().emplace_back(Ref<Object>(project), name ? name->utf8() : "(none)");
    }
};

// Binds the method to its selector, whose two colons stand for the two arguments in order:
// project, then template name. A caller going by selector depends on this spelling, not on the C++
// name.
DEFINE_CLASS(SDM_CodingProject, Object, c.method("setupProject:fromTemplate:", &SDM_CodingProject::setupProject););

namespace {

using Titles = std::vector<std::string>;

// Keeps the order of the menu, so comparing two Titles compares order and repeats as well as
// names.
Titles titlesOf(const PopUpButton& popUp)
{
    Titles titles;
    for (const auto& title : popUp.itemTitles())
        titles.push_back(title->utf8());
    return titles;
}

// Runs the command through its real dialog and then looks at three traces: the recorded set-ups,
// the editing context and the open windows. What the dialog showed on opening is kept in shownName
// and shownTemplate.
class CodingProjectCommandTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // Emptied before the launch, so that index 0 and the size checks in a test refer to its
        // own projects.
        SDM_CodingProject::setUps().clear();
        launch();
        // A fatal failure here makes GoogleTest skip the test body, so the tests may use the
        // editing context without checking it again.
        ASSERT_TRUE(controller->editingContext());
        collectMessages();
    }

    // "New Code Project…" answered in the dialog: the name typed (nil: Cancel after typing
    // "Ignored"), the template chosen (nil: as proposed).
    void newCodingProject(const char* typed, const char* chosenTemplate = nullptr)
    {
        CreateCodingProjectController& dialog = CreateCodingProjectController::controller();
        // The answer is queued before the command is performed, because the dialog is answered
        // while perform is still running; by the time perform returns it would be too late.
        windowAnswers.push_back([&dialog, typed, chosenTemplate](Window&) {
            // Both values are read before anything is typed or chosen, so they are what the dialog
            // proposed.
            shownName = dialog.nameField()->stringValue()->utf8();
            shownTemplate = dialog.templatePopUp()->titleOfSelectedItem()->utf8();
            // Posted key strokes go to the first responder, hence the name field is given the
            // focus, and emptied so that the typed letters do not join a name already there.
            dialog.mainWin()->makeFirstResponder(dialog.nameField());
            dialog.nameField()->setStringValue(*String::string());
            // Three cases: nullptr types "Ignored", "Sensor" types itself, and "" posts no input
            // at all because its first character is the terminator.
            if (const char* letters = typed ? typed : "Ignored"; *letters) {
                postText(*dialog.mainWin(), QString::fromUtf8(letters));
                deliverPostedInput();
            }
            if (chosenTemplate)
                dialog.templatePopUp()->selectItemWithTitle(*text(chosenTemplate));
            buttonTitled(*dialog.mainWin()->contentView(), typed ? "OK" : "Cancel")->performClick(nullptr);
        });
        controller->perform(Selector("createCodingProject:"), {Ref<Object>()});
        EXPECT_TRUE(windowAnswers.empty()) << "the dialog was run";
    }

    // The visible inspector showing the project, and its controller.
    static std::pair<Window*, SDMCodingProjectInspectorController*> inspectorShowing(Object& project)
    {
        // Goes from window to delegate to file's owner to the selected anchor object, dropping out
        // at the first link that is missing or of another type. Projects are matched by object ID
        // rather than by pointer, so another instance with the same ID counts too. The project
        // passed in must be an OVObject.
        for (const Ref<Window>& shown : Application::sharedApplication().windows()) {
            auto* viewer = shown->isVisible() ? as<FBMarkupController>(shown->delegate()) : nullptr;
            auto* inspector = viewer ? as<SDMCodingProjectInspectorController>(viewer->filesOwner()) : nullptr;
            auto* anchor = inspector ? as<OVObject>(viewer->anchorDisplayGroup()->selectedObject()) : nullptr;
            if (anchor && anchor->objectID()->isEqual(as<OVObject>(&project)->objectID()))
                return {shown.get(), inspector};
        }
        return {nullptr, nullptr};
    }

    std::string loggedLines() const
    {
        std::string all;
        for (const auto& line : log.lines)
            all += line + "\n";
        return all;
    }

    // Static, because the queued answer writes them without capturing the fixture. They hold the
    // values of the latest dialog run.
    static inline std::string shownName;
    static inline std::string shownTemplate;
};

// The installed templates as the folder of the code-project tools' resources holds them.
std::set<std::string> installedTemplates()
{
    std::set<std::string> names;
    // A null list of templates counts as an empty one.
    Ref<Array> listed = ProjectMaker::sprojectTemplates();
    for (const auto& name : listed ? listed->elements() : Array::Elements {})
        names.insert(as<String>(name.get())->utf8());
    return names;
}

} // namespace

TEST_F(CodingProjectCommandTest, ANewCodeProjectIsNamedAndSetUpFromItsTemplateAndItsInspectorOpens)
{
    // The beep count runs on across tests, so it is compared with a starting value and not with
    // zero.
    const unsigned long beeps = Application::beepCount();
    newCodingProject("Sensor");
    EXPECT_EQ(shownName, "") << "no name is proposed";
    EXPECT_EQ(shownTemplate, "ZidivOruDovuvod");
    ASSERT_EQ(SDM_CodingProject::setUps().size(), 1u);
    auto* project = as<OVObject>(SDM_CodingProject::setUps()[0].first.get());
    ASSERT_TRUE(project);
    EXPECT_EQ(SDM_CodingProject::setUps()[0].second, "ZidivOruDovuvod");
    EXPECT_EQ(textOfValue(project->valueForKey(*text("name")).get()), "Sensor");
    EXPECT_EQ(textOfValue(project->valueForKey(*text("projectType")).get()), "ZidivOruDovuvod");
    EXPECT_TRUE(project->isInsertedObject()) << "the command does not save";
    EXPECT_EQ(Application::beepCount(), beeps);

    // The inspector lists the installed templates, the project's own chosen.
    ASSERT_TRUE(runUntil([project] { return inspectorShowing(*project).first != nullptr; })) << loggedLines();
    PopUpButton* types = inspectorShowing(*project).second->projectTypePopUp();
    ASSERT_TRUE(types);
    const Titles listed = titlesOf(*types);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), installedTemplates());
    // The set comparison alone would miss a repeated title: A, A, B gives the same set as A, B,
    // but 3 titles are not 2.
    EXPECT_EQ(listed.size(), installedTemplates().size());
    // The selection may arrive later than the window, so it is waited for, and the title may be
    // null until then.
    EXPECT_TRUE(runUntil([types] { return types->titleOfSelectedItem() && types->titleOfSelectedItem()->utf8() == "ZidivOruDovuvod"; }))
        << "shows " << (types->titleOfSelectedItem() ? types->titleOfSelectedItem()->utf8() : "nothing");
}

TEST_F(CodingProjectCommandTest, CancelOrAnEmptyNameMakeNoProjectAndAnUnknownTemplateIsStillSetUp)
{
    newCodingProject(nullptr);
    EXPECT_TRUE(SDM_CodingProject::setUps().empty()) << "Cancel answers nothing, though a name was typed";
    // Taken after the Cancel run, so the one beep expected below belongs to the empty name.
    const unsigned long beeps = Application::beepCount();
    newCodingProject("");
    EXPECT_EQ(shownName, "") << "the name typed before Cancel is gone";
    EXPECT_TRUE(SDM_CodingProject::setUps().empty());
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "an empty name beeps";
    EXPECT_FALSE(controller->editingContext()->hasChanges());

    // A template the code-project tools do not have installed.
    CreateCodingProjectController& dialog = CreateCodingProjectController::controller();
    // The dialog's controller is shared between runs, so an item added here is still in the pop-up
    // when newCodingProject opens the dialog.
    dialog.templatePopUp()->addItemWithTitle(*text("Robot"));
    newCodingProject("Tools", "Robot");
    // Removed before the next ASSERT, which could leave the test early and hand "Robot" on to
    // later tests.
    dialog.templatePopUp()->removeItemAtIndex(dialog.templatePopUp()->indexOfItemWithTitle(*text("Robot")));
    ASSERT_EQ(SDM_CodingProject::setUps().size(), 1u);
    auto* project = as<OVObject>(SDM_CodingProject::setUps()[0].first.get());
    EXPECT_EQ(textOfValue(project->valueForKey(*text("name")).get()), "Tools");
    EXPECT_EQ(textOfValue(project->valueForKey(*text("projectType")).get()), "(nil)") << "no type of an unknown template";
    EXPECT_EQ(SDM_CodingProject::setUps()[0].second, "Robot") << "set up all the same";
}

TEST_F(CodingProjectCommandTest, CodeProjectsListsTheSavedProjectsAndEveryTemplate)
{
    newCodingProject("Logger", "Tool");
    ASSERT_EQ(SDM_CodingProject::setUps().size(), 1u);
    // The command leaves the project unsaved; without this save the queries below would find no
    // row for it.
    controller->editingContext()->saveChanges();
    ASSERT_FALSE(controller->editingContext()->hasChanges());
    // Read back from the file: the class's table, a column per property row.
    const std::string table = "C" + textInFile("SELECT TXCLASSID FROM TXCLASS WHERE IDENTIFICATION = 'SDM.CodingProject'");
    const std::string nameColumn = "A" + textInFile("SELECT TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'SDM.CodingProject.name'");
    const std::string typeColumn = "A" + textInFile("SELECT TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'SDM.CodingProject.projectType'");
    // With class ID 12 and property IDs 34 for the name and 35 for the type, this reads SELECT A35
    // FROM C12 WHERE A34 = 'Logger'.
    EXPECT_EQ(textInFile("SELECT " + typeColumn + " FROM " + table + " WHERE " + nameColumn + " = 'Logger'"), "Tool");

    controller->perform(Selector("showCodingProjects:"), {Ref<Object>()});
    ASSERT_TRUE(runUntil([] { return visibleWindowTitled("Code Projects") != nullptr; })) << loggedLines();
    auto* form = as<FBMarkupController>(visibleWindowTitled("Code Projects")->delegate());
    auto* list = form ? as<SDMCodingProjectsController>(form->filesOwner()) : nullptr;
    ASSERT_TRUE(list && list->projectDisplayGroup() && list->projectTypePopUp());
    ASSERT_EQ(list->projectDisplayGroup()->numberOfObjects(), 1u);
    auto* shown = as<OVObject>(list->projectDisplayGroup()->displayedObjects()[0]);
    EXPECT_EQ(textOfValue(shown->valueForKey(*text("name")).get()), "Logger");
    EXPECT_EQ(textOfValue(shown->valueForKey(*text("projectType")).get()), "Tool");
    Titles every;
    for (const auto& name : ProjectMaker::projectTemplatesArray())
        every.push_back(as<String>(name.get())->utf8());
    // Compared as lists, so the order must agree too, unlike the inspector's pop-up, which is
    // compared as a set.
    EXPECT_EQ(titlesOf(*list->projectTypePopUp()), every);
}
