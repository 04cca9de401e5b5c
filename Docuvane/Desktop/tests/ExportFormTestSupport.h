/*
 * Each test runs against process-wide state that SetUp replaces and TearDown puts back: the
 * workspace's launcher, the error manager's raise mode and a set of user defaults. A test shows
 * its document with showSavedDocument, reaches a form's window through formWindow, and builds and
 * reads file names in the temporary folder with path and fileText.
 */
#pragma once

// The document window's export forms on a database file: a saved document shown through the
// window's controller, the forms' windows, a private folder and the workspace's recorded calls.

#include "Baserik/Errors/SRErrorManager.h"
#include "Docuvane/Desktop/SDMGenerateHTMLController.h"
#include "Docuvane/Desktop/SDMPrintLateXController.h"
#include "Docuvane/Desktop/tests/DocumentControllerTestSupport.h"
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Docuvane/tests/DocumentTypesetting.h"
#include "Docuvane/tests/HTMLReadBack.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/WorkspaceTestSupport.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

class ExportFormTest : public DocumentModuleControllerTest {
protected:
    void SetUp() override
    {
        DocumentModuleControllerTest::SetUp();
        // The workspace is given the address of a member of this fixture, so TearDown must reset
        // it before the fixture is destroyed.
        Workspace::setLauncher(&launcher);
        SRErrorManager::setRaiseImmediately(false);
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        ASSERT_TRUE(folder);
        // Must come before the loop below, because the two script keys are among those it clears.
        clearSettings();
        // The scripts the application's launch names.
        Ref<Bundle> resources = docuvaneResourcesBundle();
        ASSERT_TRUE(resources);
        for (const char* script : {"generateLaTeXPDF", "generateLaTeXPDFWithIndex"}) {
            Ref<String> path = resources->pathForResource(*text(script), &*text(""));
            ASSERT_TRUE(path) << script;
            // Compared as std::string, since == on two char pointers would compare addresses.
            // "generateLaTeXPDF" is stored under GenerateLaTeXScript, the other name under
            // GenerateLaTeXWithIndexScript.
            UserDefaults::standardUserDefaults().setObjectForKey(path.get(), *text(std::string(script) == "generateLaTeXPDF" ? "GenerateLaTeXScript" : "GenerateLaTeXWithIndexScript"));
        }
    }
    void TearDown() override
    {
        clearSettings();
        Workspace::setLauncher(nullptr);
        SRErrorManager::setRaiseImmediately(true);
        // TearDown also runs after a failed assertion in SetUp, when the folder may be null.
        if (folder)
            FileManager::defaultManager().removeItemAtPath(*folder);
        DocumentModuleControllerTest::TearDown();
    }

    // Runs at both ends of a test, so that settings neither leak in from an earlier one nor out to
    // a later one. A test that stores another key has to add it here.
    static void clearSettings()
    {
        for (const char* key : {"GenerateHTMLDefaultPath", "GenerateHTMLDefaultFrame", "GenerateHTMLDefaultStyle", "GenerateLaTeXScript",
                 "GenerateLaTeXWithIndexScript", "PrintScriptTimeLimit", "TessarineFootNote"})
            UserDefaults::standardUserDefaults().setObjectForKey(nullptr, *text(key));
    }

    // The three-level document, saved and shown, with the document classes of the resources.
    void showSavedDocument()
    {
        makeThreeLevelDocument();
        // Comes before the save, so that one save covers both the document and its classes.
        SDMRealmManager::sharedManager().ensureExistenceOfWellKnownDocumentClassesWithEditingContext(*context);
        context->saveChanges();
        showThroughController({root.get()});
    }
    // Finds the window through the log text view of whichever of the two controllers owns the
    // form; null if the owner is neither or has no log view.
    Window* formWindow(const char* formName)
    {
        Object* owner = controller->exportFormOwner(formName);
        auto* latex = as<SDMPrintLateXController>(owner);
        auto* html = as<SDMGenerateHTMLController>(owner);
        TextView* log = latex ? latex->textView() : html ? html->textView() : nullptr;
        return log ? log->window() : nullptr;
    }
    std::string path(const std::string& name) const { return folder->utf8() + "/" + name; }
    // A file that can't be opened gives an empty string, just as an empty file does.
    static std::string fileText(const std::string& file)
    {
        std::ifstream in(file);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    RecordingLauncher launcher;
    Ref<String> folder;
};

