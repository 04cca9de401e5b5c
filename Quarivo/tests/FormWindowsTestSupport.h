#pragma once

// The ground of the form window tests: a temporary SQLite file with the meta rows of the
// application "Shop" and its module "Contacts" (companies of the class "Firm" with a viewer form,
// partners derived from them, persons tied to companies through a many-to-many property whose
// link rows are cared for by their company, stored files, the menu forms "F-COMPANIES",
// "F-PERSONS" and "F-DIRECTORY"), logged on through an application context with the application
// loaded, and the services of the application controller and the object browser that the tests
// watch.

#include "Desivo/Forms/UIForm.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Graphics/Images/Image.h"
#include "Quarivo/FormWindows/FormWindowServices.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

#include <gtest/gtest.h>

#include <string>
#include <functional>
#include <vector>

class Image;
class QPushButton;
class Timer;
class FBMarkupController;
class OVApplicationContext;
class OVDatabaseEditingContext;

// The business controller of the form "F-COMPANIES": it counts the approvals aimed at the window
// and the saves it is told of, and may refuse the close.
class CompaniesTestController : public NativeSuperController {
    OBJECT_CLASS(CompaniesTestController)
public:
    void approve(Object*) { ++approvals; }
    void prepareForSave() override { ++savesPrepared; }
    void preparePlugInMenuForWindowController(FBMarkupController*) override { ++menusPrepared; }
    bool windowShouldClose(Window*) override
    {
        ++closeQuestions;
        return !refuseClose;
    }
    int approvals = 0;
    int savesPrepared = 0;
    int menusPrepared = 0;
    int closeQuestions = 0;
    bool refuseClose = false;
};

// The custom logic of companies: a company named "Refused" cannot be saved.
class Contacts_Firm : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Firm)
public:
    std::shared_ptr<Exception> validateForSave(OVObject& object) override;
};

// The custom logic of stored files and e-mails as the contacts module derives their names: the
// file name from the name and the extension, the name in the store from the key and the
// extension.
class Contacts_File : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_File)
public:
    void didChangeProperty(const String& key, OVObject& object) override;
};

class Contacts_EMail : public Contacts_File {
    OBJECT_CLASS(Contacts_EMail)
};

// A desktop item of a stored file that notes what it is asked.
class FormWindowsFileItem : public Object, public FormDesktopItem {
    OBJECT_CLASS(FormWindowsFileItem)
public:
    void setServiceProvider(Object* provider) override { serviceProvider = provider; }
    void doubleClicked() override { ++opened; }
    void shutdown() override { ++shutdowns; }
    Object* serviceProvider = nullptr;
    int opened = 0;
    int shutdowns = 0;
};

// A running editor application that notes the objects it is given.
class RecordingEditor : public FormEditorApplication {
public:
    void editObjectWithObjectIDRepresentation(const String& representation) override { edited.push_back(representation.utf8()); }
    std::vector<std::string> edited;
};

// The application delegate, object browser and service provider, as far as the tests need them:
// they answer the test's application context, grants and file items, and note every call.
class RecordingFormServices : public FormApplicationServices, public EnterpriseObjectServiceProtocol {
public:
    OVApplicationContext* applicationContext() override { return context; }
    Ref<Array> formIntermediates() override { return grants; }
    Object* boxDic() override { return boxes.get(); }
    FBWindowController* openViewerForObjectID(OVObjectID& objectID, String* viewerIdent) override;
    FBWindowController* openViewerForObjectIDThroughDesktop(OVObjectID& objectID, String* viewerIdent) override;
    Ref<Object> fileItemWithObjectID(OVObjectID& objectID) override;
    EnterpriseObjectServiceProtocol* serviceProvider() override { return this; }
    bool startApplicationForEntityName(const String& entityName) override;
    FormEditorApplication* editorApplicationConnectionForEntityName(const String& entityName) override;
    Ref<Image> enterpriseObjectImage() override { return itemImage; }

    OVApplicationContext* context = nullptr;
    Ref<Array> grants;
    Ref<Object> boxes;
    bool fileItemsExist = true;
    // Editor applications start when asked and run once started.
    bool editorsStart = false;
    bool editorRuns = false;
    RecordingEditor editor;
    Ref<Image> itemImage;
    std::vector<std::string> calls;
    std::vector<Ref<FormWindowsFileItem>> fileItems;
};

// The push button of the title that shows, nil when none does.
QPushButton* visibleButtonTitled(const std::string& title);

// Answers the modal alerts of the window layer with the buttons given, in order, and counts the
// alerts; an alert beyond the answers given is cancelled ("Cancel") and counted as unexpected.
class AlertAnswers {
public:
    AlertAnswers();
    ~AlertAnswers();
    void answer(std::vector<std::string> titles) { pending = std::move(titles); }
    int shown = 0;
    int unexpected = 0;
    // The texts of each alert answered, its lines joined by line feeds.
    std::vector<std::string> texts;

private:
    Ref<Timer> timer;
    std::vector<std::string> pending;
};

// A ticket thread of a form context that, once asked to stop, keeps running until the test lets
// it end: the form then waits behind it. Installed as the process's factory while it lives.
class HeldTicketThread {
public:
    HeldTicketThread();
    ~HeldTicketThread();
    void letEnd();
    bool stopRequested() const;
    bool ended() const;
};

class FormWindowsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Further meta rows of the module "Contacts", made in the ROOT context before the log-on.
    virtual void extendContacts(OVDatabaseEditingContext& context) {}

    OVApplicationContext& applicationContext() const;
    // Rows written through the application context and saved.
    Ref<OVObject> insertObject(const char* entityName, const char* name);
    void save();
    // The link row of the person in the company's members.
    Ref<OVObject> membershipOf(OVObject& company, OVObject& person);
    // The stored form row of the identifier ("F-COMPANIES", "F-PERSONS").
    Ref<OVObject> formRow(const char* identifier);
    Ref<UIForm> formOfRow(const char* identifier);
    // A window of the form on a new form context over the application context; shut down at the
    // end of the test.
    Ref<FBMarkupController> openForm(const char* identifier);
    // A window of the form on the application context itself (shared), like the desktop's.
    Ref<FBMarkupController> openSharedForm(const char* identifier);
    Ref<FBMarkupController> keep(Ref<FBMarkupController> controller);
    // A grant of the form to the user with the access level (a TXForm_users row, not saved).
    Ref<OVObject> grant(const char* formIdentifier, int accessLevel);
    // A connection of another user (made a user of the database first), with the application
    // loaded through an application context.
    Ref<OVDatabaseConnection> logOnAs(const char* user);

    ScratchFolder folder;
    Ref<String> file;
    Ref<OVDatabaseConnection> connection;
    RecordingFormServices services;
    std::vector<Ref<FBMarkupController>> windows;
};
