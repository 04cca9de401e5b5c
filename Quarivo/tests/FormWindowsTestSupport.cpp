/*
 * Builds a small database of meta rows in a scratch SQLite file, logs on to it, and gives tests
 * form windows, data rows and recorded service calls to check. SetUp writes the meta rows through
 * a first connection and then logs on through a second, which the row and window helpers reach by
 * way of applicationContext. Windows opened by the helpers pass through keep, so that TearDown can
 * shut them down before the connection under them goes. Two further helpers work through
 * process-wide hooks: a timer in the modal panel's run loop presses alert buttons, and a ticket
 * traffic factory hands out a thread that the test can hold back.
 */
#include "Quarivo/tests/FormWindowsTestSupport.h"

#include "Desivo/Forms/UIForm.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/EditingContexts/OVChangeTicketTraffic.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXType.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/FormRows.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

DEFINE_CLASS(FormWindowsFileItem, Object, );
// The method name must equal the outlet "approve:" of the Action connection in companiesForm; a
// change in one place needs the same change in the other.
DEFINE_CLASS(CompaniesTestController, NativeSuperController,
    c.method("approve:", &CompaniesTestController::approve););
// The names are built like the entity names in the form descriptions, module before class: the
// class Firm of the module Contacts is Contacts_Firm.
DEFINE_CLASS(Contacts_Firm, OVCustomClassProtocol);
DEFINE_CLASS(Contacts_File, OVCustomClassProtocol);
// E-mails inherit didChangeProperty from stored files, so their file names are derived by the same
// rule.
DEFINE_CLASS(Contacts_EMail, Contacts_File);

// Derives both names anew from the current values. With name "Plan", extension "pdf" and primary
// key 12 it writes the filename "Plan.pdf" and the externalName "12.pdf"; with no extension they
// are "Plan" and "12", without a dot.
void Contacts_File::didChangeProperty(const String& key, OVObject& object)
{
    // The two keys written below are not among these, so a change notice for them ends here
    // instead of starting another round.
    if (!key.isEqualToASCII("name") && !key.isEqualToASCII("extension"))
        return;
    // A value that is nil, Null or not a String counts as empty text.
    auto textOf = [&object](const String& valueKey) {
        Ref<Object> value = object.valueForKey(valueKey);
        auto* found = as<String>(nilForNull(value.get()));
        return found ? found->utf8() : std::string();
    };
    const std::string name = textOf("name"_key);
    const std::string extension = textOf("extension"_key);
    const std::string suffix = extension.empty() ? "" : "." + extension;
    object.takeValueForKey(text((name + suffix).c_str()).get(), &"filename"_key);
    // An object without an ID still gets its filename, but externalName stays as it was.
    OVObjectID* objectID = object.objectID();
    if (objectID)
        object.takeValueForKey(text((std::to_string(objectID->primaryKey()) + suffix).c_str()).get(), &"externalName"_key);
}

// The exception is returned, not thrown, and null means no objection. The comparison is exact, so
// "refused" passes.
std::shared_ptr<Exception> Contacts_Firm::validateForSave(OVObject& object)
{
    if (textOfValue(object.valueForKey("name"_key).get()) != "Refused")
        return nullptr;
    return std::make_shared<Exception>("OVValidationException", "A company needs its real name");
}

namespace {

// The viewer of companies: the name of the one object shown.
const char* companyViewerForm = R"({
    identifier = V-COMPANY; name = CompanyViewer; title = Company;
    anchorDisplayGroup = { identifier = 1; entityName = Contacts_Firm; };
    elements = ({ identifier = 2; kind = Value; rect = "0,0,200,22"; label = "Name:"; },
                { identifier = 9; kind = Box; boxType = 2; elements = (2); });
    connections = ({ kind = Value; owner = 2; target = 1; aspect = value; outlet = name; });
})";

// A list of companies with its business controller, a name field and a button whose action goes
// to the window ("NSOwner"), which only the controller answers.
const char* companiesForm = R"({
    identifier = F-COMPANIES; name = Companies; title = Companies;
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 3; className = CompaniesTestController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Firm; fetchOnLoad = 1; });
    elements = ({ identifier = 2; kind = Value; rect = "0,0,200,22"; label = "Name:"; },
                { identifier = 4; kind = Button; rect = "0,30,100,22"; title = Approve; },
                { identifier = 9; kind = Box; boxType = 2; elements = (2, 4); });
    connections = ({ kind = Value; owner = 2; target = 1; aspect = value; outlet = name; },
                   { kind = Action; owner = 4; target = -2; aspect = action; outlet = "approve:"; });
})";

// The plainest of the menu forms: one field on a fetched display group, with no business
// controller and no button.
const char* personsForm = R"({
    identifier = F-PERSONS; name = Persons; title = Persons;
    displayGroups = ({ identifier = 1; entityName = Contacts_Person; fetchOnLoad = 1; });
    elements = ({ identifier = 2; kind = Value; rect = "0,0,200,22"; label = "Name:"; },
                { identifier = 9; kind = Box; boxType = 2; elements = (2); });
    connections = ({ kind = Value; owner = 2; target = 1; aspect = value; outlet = name; });
})";

// Every company in a table; a double click opens the selected company's viewer.
const char* directoryForm = R"({
    identifier = F-DIRECTORY; name = Directory; title = Directory;
    displayGroups = ({ identifier = 1; entityName = Contacts_Firm; fetchOnLoad = 1; });
    elements = ({ identifier = 5; kind = TableView; rect = "0,0,300,100"; columns = ({ key = name; label = Name; }); },
                { identifier = 9; kind = Box; boxType = 2; elements = (5); });
    connections = ({ kind = TableView; owner = 5; target = 1; aspect = displayGroup; });
})";

// The user is root, as the first connection in SetUp needs it; logOnAs copies the dictionary and
// replaces userName.
Ref<Dictionary> shopConnection(const String& file)
{
    return connectionDictionary({{"databaseName", text("Shop").get()}, {"pathToDatabase", &file}, {"userName", text("root").get()},
        {"password", text("").get()}});
}

// The value comes as a Ref so that an object made in the call itself, such as text("members"),
// lives until it has been handed over.
void setValue(OVObject& row, const char* key, Ref<Object> value) { row.takeValueForKey(value.get(), text(key).get()); }

// Inserts the meta rows without saving them; SetUp saves afterwards. Classes come before the
// attributes, properties and forms that refer to them, so new rows belong after whatever they
// point to.
void buildContacts(OVDatabaseEditingContext& context)
{
    auto application = context.createApplication(*text("Shop"));
    auto contacts = context.createModule(*text("Contacts"));
    context.addModuleToApplication(*contacts, *application);
    auto company = context.createClass(*text("Firm"), *contacts);
    auto partner = context.createSubclass(*text("Partner"), *company, *contacts);
    auto person = context.createClass(*text("Person"), *contacts);
    auto file = context.createClass(*text("File"), *contacts);
    // Each of these classes gets a type row that points back to it. The one for Person has to be
    // there before typeForClass asks for it in the members property below.
    for (TXClass* txclass : {company.get(), partner.get(), person.get(), file.get()}) {
        auto type = TXBase::insertRow(context, "TXType");
        setValue(*type, "name", txclass->name());
        setValue(*type, "class", Ref<Object>(txclass));
    }
    auto email = context.createClass(*text("EMail"), *contacts);
    // Partner is not listed: it was made as a subclass of Firm, which has the name.
    for (TXClass* txclass : {company.get(), person.get(), file.get(), email.get()})
        context.addAttribute(*text("name"), *text("String"), *txclass, *contacts);
    // The keys of stored files and e-mails that the desktop reads and writes.
    for (TXClass* txclass : {file.get(), email.get()}) {
        // Contacts_File reads the extension and writes the other two, so these names must match
        // the keys used there.
        for (const char* key : {"filename", "extension", "externalName"})
            context.addAttribute(*text(key), *text("String"), *txclass, *contacts);
        context.addAttribute(*text("data"), *text("Data"), *txclass, *contacts);
        context.addAttribute(*text("blob"), *text("Blob"), *txclass, *contacts);
    }
    for (const char* key : {"messageID", "from", "to"})
        context.addAttribute(*text(key), *text("String"), *email, *contacts);
    context.addAttribute(*text("date"), *text("DateTime"), *email, *contacts);

    // The cast gives a plain pointer into a temporary reference, so it is wrapped in a Ref of its
    // own before that temporary ends.
    auto members = Ref<TXProperty>(as<TXProperty>(TXBase::insertRow(context, "TXProperty").get()));
    setValue(*members, "name", text("members"));
    setValue(*members, "type", TXType::typeForClass(*person, context));
    // The property leads from Firm to Person: its type is that of the target class, and the owning
    // class is set by the relationship below.
    setValue(*members, "category", TXCategory::categoryForKind(TXCategory::ManyToMany, context));
    company->addObjectToBothSidesOfRelationshipWithKey(members.get(), *"properties"_s);
    contacts->addObjectToBothSidesOfRelationshipWithKey(members.get(), *"properties"_s);

    // The name equals the one inside companyViewerForm. The box hangs on both the class and the
    // module, like the members property.
    auto viewer = TXBase::insertRow(context, "TXBox");
    setValue(*viewer, "name", text("CompanyViewer"));
    setValue(*viewer, "identification", text("companyViewer"));
    setValue(*viewer, "viewer", Number::numberWithInt(1));
    setValue(*viewer, "propertyList", text(companyViewerForm));
    company->addObjectToBothSidesOfRelationshipWithKey(viewer.get(), *"boxes"_s);
    contacts->addObjectToBothSidesOfRelationshipWithKey(viewer.get(), *"boxes"_s);

    // Just the first entry spells out std::tuple and the others take its type, so each must remain
    // three C strings.
    for (auto [identifier, menuName, description] : {std::tuple {"F-COMPANIES", "Companies", companiesForm}, {"F-PERSONS", "Persons", personsForm},
             {"F-DIRECTORY", "Directory", directoryForm}}) {
        auto form = TXBase::insertRow(context, "TXForm");
        setValue(*form, "name", text(menuName));
        // The identifier is stored on the row as well as inside the description, because formRow
        // searches by the row's value. The two must agree.
        setValue(*form, "identifier", text(identifier));
        setValue(*form, "menuName", text(menuName));
        setValue(*form, "propertyList", text(description));
        contacts->addObjectToBothSidesOfRelationshipWithKey(form.get(), *"forms"_s);
    }
}


// The thread held by HeldTicketThread: it ends once it was asked to stop and the test let it.
class FormWindowsHeldTraffic : public OVChangeTicketTraffic {
    OBJECT_CLASS(FormWindowsHeldTraffic)
public:
    // The thread starts during construction and sleeps until both flags are set, in whichever
    // order. The condition is tested before the first wait, so a notice sent before the thread got
    // that far is not lost.
    FormWindowsHeldTraffic()
        : thread_([this] {
            std::unique_lock lock(mutex_);
            ended_.wait(lock, [this] { return stopRequested_ && released_; });
            running_ = false;
        })
    {
    }
    // stop must have been called by now: letEnd sets one of the two flags the thread waits for,
    // and join blocks until both are set.
    ~FormWindowsHeldTraffic() override
    {
        letEnd();
        thread_.join();
    }
    void queueRegistration(Dictionary&) override {}
    void queueImport(const OVTicketImportJob&) override {}
    // Returns at once and merely notes the wish; isRunning stays true until letEnd has been called
    // too and the thread has woken.
    void stop() override
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        ended_.notify_all();
    }
    bool isRunning() const override { return running_; }
    bool ticketEqualUDPReflection() const override { return false; }
    size_t queuedRegistrations() const override { return 0; }
    size_t queuedImports() const override { return 0; }
    size_t mainThreadWaits() const override { return 0; }
    // Not "release": a reference to the object calls that name to let go of it.
    void letEnd()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        ended_.notify_all();
    }
    bool stopRequested()
    {
        std::lock_guard lock(mutex_);
        return stopRequested_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool stopRequested_ = false;
    bool released_ = false;
    // True from construction on, even before the thread has run its first line. It is atomic
    // because isRunning reads it without the mutex.
    std::atomic<bool> running_ {true};
    // Declared last because members are initialised in the order of declaration, and the new
    // thread uses the mutex, the condition and the flags straight away.
    std::thread thread_;
};

// The one place where the factory and the methods of HeldTicketThread meet. It is empty until a
// form context has asked the factory for its traffic.
Ref<FormWindowsHeldTraffic>& heldTraffic()
{
    static Ref<FormWindowsHeldTraffic> traffic;
    return traffic;
}

// There is room for one saved factory, so two HeldTicketThread objects must not live at the same
// time: the second would save the first one's factory as the previous one.
OVChangeTicketTraffic::Factory previousTrafficFactory = nullptr;

} // namespace

// The title must match exactly, and the first match in Qt's widget list wins. The button stays the
// property of its window.
QPushButton* visibleButtonTitled(const std::string& title)
{
    // While a modal panel runs only its buttons can be pressed; a window another test left shown
    // may hold a button of the same title.
    Window* modal = Application::sharedApplication().modalWindow();
    QWidget* within = modal ? topLevelWidgetOfWindow(*modal) : nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* button = qobject_cast<QPushButton*>(widget);
        if (button && button->isVisible() && button->text() == QString::fromStdString(title) && (!within || button->window() == within))
            return button;
    }
    return nullptr;
}

DEFINE_CLASS(FormWindowsHeldTraffic, OVChangeTicketTraffic, );

// Every 0.05 seconds at most one button is pressed. If the wanted one does not show, the tick
// changes nothing and the next one tries again. After answer({"Save"}) and two alerts, the first
// gets "Save" and the second "Cancel", which leaves shown at 2 and unexpected at 1.
AlertAnswers::AlertAnswers()
    : timer(make<Timer>(0.05, true, [this](Timer&) {
        const std::string title = pending.empty() ? "Cancel" : pending.front();
        QPushButton* button = visibleButtonTitled(title);
        if (!button)
            return;
        ++shown;
        std::string shownText;
        // The labels are read before the click, while the alert is still certain to exist.
        for (QLabel* label : button->window()->findChildren<QLabel*>())
            shownText += (shownText.empty() ? "" : "\n") + label->text().toStdString();
        texts.push_back(shownText);
        if (pending.empty())
            ++unexpected;
        else
            pending.erase(pending.begin());
        // Comes last because the click may run code that brings up a further alert; by then the
        // counts are right and the used answer is gone.
        button->click();
    }))
{
    // Added for the modal panel's mode alone, so buttons of ordinary windows are not pressed while
    // no panel runs.
    RunLoop::main().addTimer(*timer, ModalPanelRunLoopMode);
}

// The timer's function uses this object, so it must not fire once the object is gone, even if the
// run loop still holds the timer.
AlertAnswers::~AlertAnswers() { timer->invalidate(); }

// Must exist before the form context whose thread is to be held asks for its traffic, since the
// factory has no effect on traffic already made.
HeldTicketThread::HeldTicketThread()
{
    previousTrafficFactory = OVChangeTicketTraffic::factory();
    OVChangeTicketTraffic::setFactory([](OVEditingContext&) -> Ref<OVChangeTicketTraffic> {
        // Each new traffic takes the place of the last one here, so letEnd, stopRequested and
        // ended speak of the newest.
        heldTraffic() = make<FormWindowsHeldTraffic>();
        return heldTraffic();
    });
}

// The thread is released first, because dropping the last reference runs the destructor that joins
// it. A form context that still refers to the traffic puts off that join.
HeldTicketThread::~HeldTicketThread()
{
    letEnd();
    OVChangeTicketTraffic::setFactory(previousTrafficFactory);
    heldTraffic() = nullptr;
}

void HeldTicketThread::letEnd()
{
    if (heldTraffic())
        heldTraffic()->letEnd();
}

bool HeldTicketThread::stopRequested() const { return heldTraffic() && heldTraffic()->stopRequested(); }

// Also true when no traffic was ever made, so a test that wants proof of a held thread should
// first see this answer false.
bool HeldTicketThread::ended() const { return !heldTraffic() || !heldTraffic()->isRunning(); }

// Answers null, as if no viewer had opened; the entry in calls is what a test checks. The viewer's
// identifier is not noted.
FBWindowController* RecordingFormServices::openViewerForObjectID(OVObjectID& objectID, String* viewerIdent)
{
    calls.push_back("openViewerForObjectID " + objectID.stringRepresentation()->utf8());
    return nullptr;
}

// The leading underscore in the entry tells this way through the desktop from the direct one
// above.
FBWindowController* RecordingFormServices::openViewerForObjectIDThroughDesktop(OVObjectID& objectID, String* viewerIdent)
{
    calls.push_back("_openViewerForObjectID " + objectID.stringRepresentation()->utf8());
    return nullptr;
}

// The call is noted even when no item is to exist. A copy of the reference stays in fileItems, so
// a test can read an item's counters after the window has let go of it.
Ref<Object> RecordingFormServices::fileItemWithObjectID(OVObjectID& objectID)
{
    calls.push_back("fileItem " + objectID.stringRepresentation()->utf8());
    if (!fileItemsExist)
        return nullptr;
    fileItems.push_back(make<FormWindowsFileItem>());
    return fileItems.back();
}

bool RecordingFormServices::startApplicationForEntityName(const String& entityName)
{
    calls.push_back("startApplication " + entityName.utf8());
    return editorsStart;
}

// The same editor answers for all entity names, and the question leaves no entry in calls. The
// pointer is to a member and lasts as long as the services.
FormEditorApplication* RecordingFormServices::editorApplicationConnectionForEntityName(const String& entityName)
{
    return editorRuns ? &editor : nullptr;
}

void FormWindowsTest::SetUp()
{
    ensureQuarivo();
    loadSQLiteAdaptor();
    file = folder / "Shop.sqlite";
    ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
    {
        // The block gives up the first connection before logOnAs opens the same file, so the tests
        // work on what was stored and not on objects left in memory.
        auto first = OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file), true);
        ASSERT_TRUE(first);
        buildContacts(*first->editingContext());
        first->saveChanges();
        // Runs after the first save, so an override finds the basic meta rows stored; its own rows
        // are then saved separately.
        extendContacts(*first->editingContext());
        first->saveChanges();
        endOfEvent();
    }
    connection = logOnAs("root");
    ASSERT_TRUE(connection);
    // Possible only after the log-on, as the context belongs to the connection.
    services.context = &applicationContext();
    setFormApplicationServices(&services);
}

Ref<OVDatabaseConnection> FormWindowsTest::logOnAs(const char* user)
{
    // The first call, from SetUp, finds no connection and creates no user. Later calls create the
    // user through the connection that is already open.
    if (connection) {
        OVDatabaseChannel* channel = connection->editingContext()->masterChannel();
        channel->createUser(*text(user));
        // Commits if creating the user has left a transaction open, before the second connection
        // is made.
        if (channel->hasTransaction())
            channel->commitAndNotify(false);
    }
    ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
    auto dictionary = MutableDictionary::withDictionary(*shopConnection(*file));
    dictionary->setObjectForKey(text(user).get(), "userName");
    // The context class is a setting of the whole process. It is switched for this one connection,
    // and applicationContext relies on it for its cast.
    OVDatabaseConnection::setContextClass(OVApplicationContext::staticClass());
    auto logged = OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, false);
    // Set back before the result is tested, so a failed log-on does not leave the application
    // context class in force for later connections.
    OVDatabaseConnection::setContextClass(OVDatabaseEditingContext::staticClass());
    if (!logged)
        return nullptr;
    auto* context = logged->editingContext();
    context->loadApplication(text("Shop").get());
    // A failure here is reported, yet the connection is still returned.
    EXPECT_TRUE(context->synchronizeSchema());
    context->setAccessMode(0);
    endOfEvent();
    return logged;
}

// Sets the form and the level on a new row. The list in services.grants, which formIntermediates
// answers, is not touched.
Ref<OVObject> FormWindowsTest::grant(const char* formIdentifier, int accessLevel)
{
    auto row = TXBase::insertRow(applicationContext(), "TXForm_users");
    row->takeValueForKey(formRow(formIdentifier).get(), &"txform"_key);
    row->takeValueForKey(Number::numberWithInt(accessLevel).get(), &"accesslevel"_key);
    return row;
}

// The order matters: windows go first, while their services and the application context still
// exist, then the services, then the connection. Windows that a test has already closed are not
// shut down again.
void FormWindowsTest::TearDown()
{
    for (auto& window : windows)
        if (!window->gotCloseWindow())
            window->shutdown();
    windows.clear();
    endOfEvent();
    setFormApplicationServices(nullptr);
    connection = nullptr;
    endOfEvent();
}

// The cast is unchecked and holds because logOnAs made the connection with this context class. It
// needs a connection, so it cannot be used before the log-on.
OVApplicationContext& FormWindowsTest::applicationContext() const { return *static_cast<OVApplicationContext*>(connection->editingContext()); }

// The row is inserted but not stored until save is called. A null name leaves the attribute unset,
// and a failed insertion is reported as a test failure without ending the test.
Ref<OVObject> FormWindowsTest::insertObject(const char* entityName, const char* name)
{
    auto& context = applicationContext();
    auto object = context.createObjectForEntity(context.model()->entityNamed(*text(entityName)).get());
    EXPECT_TRUE(object && context.insertObject(*object)) << entityName;
    if (object && name)
        object->takeValueForKey(text(name).get(), &"name"_key);
    return object;
}

void FormWindowsTest::save()
{
    applicationContext().saveChanges();
    endOfEvent();
}

// Adds the person and saves, then looks through the company's relationships for the link row. The
// first row found is returned without comparing its person, so the company should have no other
// members beforehand.
Ref<OVObject> FormWindowsTest::membershipOf(OVObject& company, OVObject& person)
{
    company.addObjectToBothSidesOfRelationshipWithKey(&person, *"members"_s);
    save();
    OVEntity* companies = company.entity();
    for (const auto& relationship : companies->relationships()) {
        OVEntity* destination = relationship->destinationEntity();
        // Link rows live in a help entity reached by a to-many relationship; the rest, such as
        // to-one relationships, are passed over.
        if (!destination || !destination->isHelpEntity() || !relationship->isToMany())
            continue;
        for (const auto& link : *membersOf(company, relationship->name()->utf8().c_str()))
            if (auto* row = as<OVObject>(link.get()))
                return Ref<OVObject>(row);
    }
    return nullptr;
}

Ref<OVObject> FormWindowsTest::formRow(const char* identifier)
{
    return applicationContext().objectForEntityName(*text("TXForm"), *text("identifier"), text(identifier).get());
}

Ref<UIForm> FormWindowsTest::formOfRow(const char* identifier)
{
    auto row = formRow(identifier);
    return row ? formFromRow(*row) : nullptr;
}

// Null passes through without being listed, so TearDown can use each entry unchecked, and the open
// methods can wrap their result in this call.
Ref<FBMarkupController> FormWindowsTest::keep(Ref<FBMarkupController> controller)
{
    if (controller)
        windows.push_back(controller);
    return controller;
}

// An unknown identifier gives null before a form context is made. Each call makes a context of its
// own, so two windows opened this way do not edit in the same one.
Ref<FBMarkupController> FormWindowsTest::openForm(const char* identifier)
{
    auto form = formOfRow(identifier);
    if (!form)
        return nullptr;
    auto context = OVFormContext::formContextWithApplicationContext(applicationContext());
    return keep(FBMarkupController::initWithEditingContext(context.get(), *form));
}

Ref<FBMarkupController> FormWindowsTest::openSharedForm(const char* identifier)
{
    auto form = formOfRow(identifier);
    return form ? keep(FBMarkupController::initWithSharedEditingContext(&applicationContext(), *form)) : nullptr;
}
