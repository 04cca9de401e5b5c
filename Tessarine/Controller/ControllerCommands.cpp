// The files the program opens itself ("tsrlite", "tsrl", "tsrd") and its menu commands.

#include "Tessarine/Controller/Controller.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Docuvane/Desktop/SDMPaletteController.h"
#include "Docuvane/Desktop/SDMStrokesController.h"
#include "Docuvane/Desktop/SRApplicationControllerLocalExtension.h"
#include "Entavo/Adaptors/OVHostChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Quarivo/Application/SRApplicationConnection.h"
#include "Quarivo/Application/SRApplicationControllerSupport.h"
#include "Quarivo/DatabaseWindows/SRDatabasesOverviewController.h"
#include "Quarivo/DatabaseWindows/SRDatabasesTableViewController.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "Quarivo/FormViews/SRLaterCollaborators.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Tessarine/Controller/ApplicationSettings.h"
#include "Tessarine/Controller/ControllerMessages.h"
#include "Tessarine/Controller/FileDocumentController.h"

namespace {

constexpr double openFileDelay = 0.1;

Ref<String> fileKind(const String& path) { return path.pathExtension()->lowercaseString(); }

bool isFileKind(const String& kind, const char* name) { return kind.isEqualToString(String::withUTF8(name).get()); }

// A nil dictionary, a missing key and a null value give an empty text, so openLinkFile can compare
// and report the results without testing for nil.
Ref<String> linkText(const Dictionary* dictionary, const char* key)
{
    Object* value = dictionary ? nilForNull(dictionary->objectForKey(key)) : nullptr;
    return value ? descriptionOf(value) : ""_s;
}

// A file that cannot be read gives nil silently; one that does not parse gives nil with a log
// line. The caller has to cope with nil.
Ref<Dictionary> readLinkFile(const String& path)
{
    auto data = Data::withContentsOfFile(path);
    if (!data)
        return nullptr;
    try {
        return Ref<Dictionary>(as<Dictionary>(PropertyList::propertyListFromData(*data).get()));
    } catch (const Exception& exception) {
        SRLog("The link file %@ is no property list: %@", &path, &exception.reason());
        return nullptr;
    }
}

} // namespace

bool Controller::applicationOpenFile(Object* application, String* path)
{
    if (!path)
        return false;
    // The extension is lowercased first, so "Plan.TSRL" is taken as "tsrl".
    auto kind = fileKind(*path);
    if (!isFileKind(*kind, "tsrlite") && !isFileKind(*kind, "tsrl") && !isFileKind(*kind, "tsrd"))
        return SRApplicationController::applicationOpenFile(application, path);
    // The answer means only that the kind is accepted. Opening happens later from a timer, so a
    // failure there reaches the person as a beep or message, not through this result.
    scheduleOpenFile(*path);
    return true;
}

void Controller::scheduleOpenFile(String& path)
{
    // The block holds references to the controller and the path, so both live until the timer
    // fires. Each timer fires once; while a log-on runs, a new one is made every 0.1 s until
    // loggingOn_ is false.
    Ref<Controller> self(this);
    Ref<String> file(&path);
    Timer::scheduledTimer(openFileDelay, false, [self, file](Timer&) {
        // A second log-on inside the launch's would run its panels twice.
        if (self->loggingOn_)
            self->scheduleOpenFile(*file);
        else
            self->openFile(file.get());
    });
}

void Controller::openFile(String* path)
{
    if (!path)
        return;
    auto kind = fileKind(*path);
    // Handled before the log-on test because a SQLite file brings its own connection: it opens
    // without logging on to the main database.
    if (isFileKind(*kind, "tsrlite")) {
        openSQLiteFile(*path);
        return;
    }
    if (!isLoggedOn())
        logOn(nullptr);
    // logOn can end without a connection, for instance when the person cancels, so the state is
    // tested again. The file is then dropped without a message.
    if (!isLoggedOn())
        return;
    if (isFileKind(*kind, "tsrl"))
        openLinkFile(*path);
    else if (isFileKind(*kind, "tsrd"))
        openDocumentFile(*path);
    else
        SRApplicationController::openFile(path);
}

void Controller::openDocumentFile(String& path)
{
    // The form manager keeps the window under its absolute path: the same file again brings it
    // forward.
    Ref<String> absolute = path.isAbsolutePath() ? Ref<String>(&path) : FileManager::defaultManager().currentDirectoryPath()->stringByAppendingPathComponent(path);
    // The absolute path is the form identifier. Its leading slash is what
    // createWindowControllerForIdentifierUserInfo looks for when it chooses a document window over
    // an ordinary form.
    FBWindowController* window = formManager().controllerForFormWithIdentifier(absolute.get());
    if (!window) {
        Application::beep();
        return;
    }
    window->showMainWin();
}

void Controller::openSQLiteFile(String& path)
{
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey("SQLite"_s.get(), "adaptorName");
    // The path is both location and name: for "/home/a/x.tsrlite" both keys hold that whole text.
    dictionary->setObjectForKey(&path, "pathToDatabase");
    dictionary->setObjectForKey(&path, "databaseName");
    // The file's own users decide: it is opened as the user of the log-on (before one as the
    // default user), without password, so a file whose user has a password refuses.
    auto userName = isLoggedOn() ? editingContext()->currentUserName() : defaultDatabaseUser();
    if (userName)
        dictionary->setObjectForKey(userName.get(), "userName");
    auto connection = SRApplicationConnection::initWithConnectionDictionary(*dictionary);
    if (!connection)
        return;
    // The connection is registered before the return below, so it stays with the controller even
    // when nothing is loaded into it. With a boxDic() present that is the whole effect: no
    // application is loaded and no browser opens.
    addApplicationConnection(*connection);
    auto* fileContext = as<OVDatabaseEditingContext>(connection->editingContext());
    if (boxDic() || !fileContext)
        return;
    auto application = UserDefaults::standardUserDefaults().stringForKey(*"application"_s);
    loadApplicationIntoContext(*fileContext, application.get());
    // The menu is prepared for the file's current user, who need not be the user of the main
    // log-on, and only when the defaults name an application.
    if (application)
        prepareMenuForUser(fileContext->currentUser().get());
    hideApplicationProgress();
    // Commits the file's context after the application is loaded and before the browser opens on
    // it.
    fileContext->commit();
    connection->openObjectBrowser();
}

void Controller::openLinkFile(String& path)
{
    auto link = readLinkFile(path);
    // Needs a log-on, which openFile ensures before calling. The model or its connection
    // dictionary may still be nil; current is then nil and the link is refused below.
    auto* model = editingContext()->model();
    const Dictionary* current = model ? model->connectionDictionary().get() : nullptr;
    auto host = linkText(link.get(), "hostName");
    auto port = linkText(link.get(), "port");
    auto database = linkText(link.get(), "databaseName");
    // The test for a host name in the current connection matters because missing texts are empty:
    // without it, a link and a connection that both lack a host would compare as equal.
    const bool sameHost = link && current && current->objectForKey("hostName") && host->isEqualToString(linkText(current, "hostName").get());
    const bool sameDatabase = port->isEqualToString(linkText(current, "port").get()) || database->isEqualToString(linkText(current, "databaseName").get());
    if (!sameHost || !sameDatabase) {
        Application::beep();
        // An unreadable link file ends here too, with empty texts, because sameHost requires a
        // link; past this block link and current are not nil. The message names the port when the
        // link has one, otherwise the database.
        reportApplicationMessage(4, port->length() > 0 ? port.get() : database.get(), host.get());
        return;
    }
    // The stable "<entity>#<key>" first: the in-process text names another record in another
    // process.
    auto objectID = OVObjectID::objectIDWithExternalRepresentation(as<String>(nilForNull(link->objectForKey("objectExternalRepresentation"))), editingContext());
    if (!objectID)
        objectID = OVObjectID::objectIDWithStringRepresentation(as<String>(nilForNull(link->objectForKey("objectIDRepresentation"))));
    if (!objectID) {
        Application::beep();
        return;
    }
    ObjectBrowserController* desktop = ObjectBrowserController::sharedObjectBrowserController();
    // A well-formed identifier is not enough: the record must also be found through the desktop's
    // own context, so a link to a record that is not there beeps instead of opening a viewer.
    if (!desktop || !desktop->editingContext()->objectForObjectID(*objectID)) {
        Application::beep();
        return;
    }
    desktop->openViewerForObjectID(*objectID);
}

Ref<FBWindowController> Controller::createWindowControllerForIdentifierUserInfo(String* identifier, Dictionary* userInfo)
{
    // A path names a document file.
    if (identifier && identifier->hasPrefix(*"/"_s))
        return FileDocumentController::initWithPath(*identifier);
    return SRApplicationController::createWindowControllerForIdentifierUserInfo(identifier, userInfo);
}

void Controller::newSQLiteDatabase(Object*)
{
    auto panel = SavePanel::savePanel();
    panel->setPrompt(*"New Database"_s);
    panel->setTitle(*"Create new database"_s);
    panel->setRequiredFileType(&*"tsrlite"_s);
    // Any result but 1, or a panel without a file name, ends the command quietly with nothing
    // created.
    if (panel->runModalForDirectoryFile(nullptr, nullptr) != 1 || !panel->filename())
        return;
    createSQLiteDatabase(*panel->filename());
}

// The class is looked up by name, and a missing class gives nil. The channel comes back
// uninitialized: createSQLiteDatabase gives it a path, defaultSQLiteDatabaseIsMissing a host name,
// before either uses it.
Ref<OVHostChannel> Controller::sqliteHostChannel()
{
    const Class* channelClass = OVHostChannel::hostChannelClassForClassName(*"OVSQLiteHostChannel"_s);
    auto instance = channelClass ? channelClass->createInstance() : nullptr;
    return Ref<OVHostChannel>(as<OVHostChannel>(instance.get()));
}

bool Controller::createSQLiteDatabase(const String& path)
{
    // An existing file is refused, never replaced, even when the person picked it in the save
    // panel. The test comes before a channel is made.
    if (FileManager::defaultManager().fileExistsAtPath(path)) {
        Application::beep();
        return false;
    }
    auto channel = sqliteHostChannel();
    if (channel)
        channel->initWithDatabasePath(path);
    if (!channel || !channel->createDatabaseNamed(*""_s)) {
        Application::beep();
        return false;
    }
    reportApplicationMessage(11, &path);
    return true;
}

// May run the log-on and its panels before returning. createDocument and createBook pass the
// result on untested, so createTitledRecord receives nil after a failed log-on; openDocument uses
// it only as a test.
OVEditingContext* Controller::loggedOnContext()
{
    if (!isLoggedOn())
        logOn(nullptr);
    return isLoggedOn() ? editingContext() : nullptr;
}

void Controller::createDocument(Object*) { createTitledRecord(loggedOnContext(), "SDM_Document", "Create Document"); }

void Controller::createBook(Object*) { createTitledRecord(loggedOnContext(), "SDM_Book", "Create Book"); }

void Controller::openDocument(Object*)
{
    if (loggedOnContext())
        showDocumentManager(formManager());
}

void Controller::showListView(Object*) { SRDatabasesOverviewController::sharedController().showMainWin(); }

void Controller::showDatabaseMonitor(Object*) { SRDatabasesTableViewController::sharedController().showMainWin(nullptr); }

void Controller::showPalette(Object*) { SDMPaletteController::controller().showMainWin(); }

void Controller::showStrokeMap(Object*) { SDMStrokesController::showEditor(); }

void Controller::enableAssistant(Object*)
{
    // Shows no assistant now: the setting is stored, and applicationDidFinishLaunching reads it at
    // the next launch.
    settings().set("AssistantEnabled", "YES"_s.get());
    reportApplicationMessage(9);
}
