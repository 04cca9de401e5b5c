/*
 * Starts editor programs, learns their ports and keeps connections to them. A start launches the
 * program with its path, the server port and a token; the program calls back through the registrar
 * into registerPort, which checks the token and stores the port, and only then can a connection be
 * made. Tasks, ports and tokens are keyed by program path but connections by entity name, so
 * entities sharing a program share its process and port yet have a connection each. An ended
 * program is noticed when a connection or a start is next asked for.
 */
#include "Quarivo/Application/SREditorApplications.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRBoundedDescription.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/Application/SREditorApplicationConnection.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <string>

// The root object of the editor applications' server. The server connection holds its root object,
// so the registrations reach the editor applications through a weak link.
class SREditorApplicationRegistrar : public Object, public ClientAppManagementProtocol {
    OBJECT_CLASS(SREditorApplicationRegistrar)
public:
    explicit SREditorApplicationRegistrar(SREditorApplications& applications) : applications_(&applications) {}

    void registerPort(Number* port, String* identifier, String* token) override
    {
        // A registration arriving after the applications object has gone is dropped without a log
        // line.
        if (auto* applications = applications_.get())
            applications->registerPort(port, identifier, token);
    }

private:
    WeakRef<SREditorApplications> applications_;
};

DEFINE_CLASS(SREditorApplicationRegistrar, Object, c.adopts<ClientAppManagementProtocol>(););
DEFINE_CLASS(SREditorApplications, Object, c.adopts<ClientAppManagementProtocol>(););

namespace {

// The editor applications list: entity name → program path; nil when the file is missing or no
// property-list dictionary (logged).
Ref<Dictionary> editorApplicationPaths()
{
    // A configured path is used as it stands; only the default is placed under the root.
    auto configured = settingString("OVAppsPath", nullptr);
    auto path = configured ? configured : ProcessInfo::pathUnderRoot(*"/etc/OVApps"_s);
    auto contents = Data::withContentsOfFile(*path);
    // This case is not logged. Without a list, each later path lookup answers nil and no program
    // can be started.
    if (!contents)
        return nullptr;
    try {
        if (auto paths = as<Dictionary>(PropertyList::propertyListFromData(*contents)))
            return paths;
    } catch (const Exception& exception) {
        SRLog("The editor applications list %@ cannot be read: %s", path.get(), exception.what());
        return nullptr;
    }
    SRLog("The editor applications list %@ is no dictionary", path.get());
    return nullptr;
}

bool isPortNumber(const Number* port) { return port && port->intValue() > 0 && port->intValue() <= 65535; }

} // namespace

SREditorApplications::SREditorApplications(Object& owner, ContextGetter applicationContext)
    : owner_(&owner), applicationContext_(applicationContext), pathDic_(editorApplicationPaths()),
      taskDic_(MutableDictionary::dictionary()), portDic_(MutableDictionary::dictionary()),
      connectionDic_(MutableDictionary::dictionary()), tokenDic_(MutableDictionary::dictionary())
{
}

SREditorApplications::~SREditorApplications() = default;

int SREditorApplications::objectBrowserPort()
{
    assertMainThread();
    // A failed attempt leaves connection_ nil, so the next call tries again.
    if (!connection_) {
        // This object holds the connection and the connection holds its root object, so passing
        // this object instead of a registrar would make a reference cycle.
        connection_ = SRConnection::createConnectionForObject(make<SREditorApplicationRegistrar>(*this), &clientAppManagementProtocol(),
            port_, "127.0.0.1"_s.get());
        if (!connection_)
            SRLog("No port is free for the editor applications' server");
    }
    return connection_ ? port_ : 0;
}

Ref<String> SREditorApplications::applicationPathForEntityName(const String& entityName) const
{
    return pathDic_ ? as<String>(pathDic_->objectForKey(entityName)) : nullptr;
}

Task* SREditorApplications::taskForApplicationPath(const String& path) const { return as<Task>(taskDic_->objectForKey(path)); }

bool SREditorApplications::startApplicationForEntityName(const String& entityName)
{
    assertMainThread();
    auto path = applicationPathForEntityName(entityName);
    if (!path)
        return false;
    // A running program counts as started even if it has not registered its port yet, so YES does
    // not mean that a connection can be had.
    if (auto* task = taskForApplicationPath(*path); task && task->isRunning())
        return true;
    // The server has to listen before the launch, since its port is one of the program's
    // arguments.
    const int port = objectBrowserPort();
    if (port == 0)
        return false;
    auto token = ProcessInfo::processInfo().globallyUniqueString();
    auto task = make<Task>();
    task->setLaunchPath(path);
    // The path is also the identifier: registerPort looks the token up under it, so the program
    // must send back this same string.
    task->setArguments(Array::withObjects({path, String::format("%d", port), token}));
    task->setCurrentDirectoryPath(FileManager::defaultManager().temporaryDirectory());
    std::string error;
    if (!task->launch(&error)) {
        SRLog("The editor application %@ of %@ cannot be started: %s", path.get(), &entityName, error.c_str());
        return false;
    }
    // Recorded only after a successful launch; a failed start leaves the entries of the previous
    // run as they were.
    taskDic_->setObjectForKey(task.get(), *path);
    tokenDic_->setObjectForKey(token.get(), *path);
    // Forgets the port of an earlier run, so that it is not taken for that of the new process
    // before this one has registered.
    portDic_->removeObjectForKey(*path);
    return true;
}

void SREditorApplications::registerPort(Number* port, String* identifier, String* token)
{
    assertMainThread();
    auto* expected = identifier ? as<String>(tokenDic_->objectForKey(*identifier)) : nullptr;
    // The order matters: expected is compared only once it is known to exist, and the port is
    // looked at only after the token has matched.
    const char* refusal = !expected ? "no editor application was started for it"
        : !token || !token->isEqualToString(expected) ? "its token is missing or wrong"
        : !isPortNumber(port) ? "the port is no port number"
        : nullptr;
    if (refusal) {
        // Both values come from the remote caller, hence the bounded descriptions.
        SRLog("The registration of port %@ for %@ is refused: %s", boundedDescriptionOf(port).get(), boundedDescriptionOf(identifier).get(), refusal);
        return;
    }
    // Makes the token good for one registration: a second call with the same identifier finds no
    // expected token and is refused until the program is started again.
    tokenDic_->removeObjectForKey(*identifier);
    portDic_->setObjectForKey(port, *identifier);
    // Posted after the port is stored, so an observer can ask for a connection at once.
    NotificationCenter::defaultCenter().postNotificationName(EditorApplicationDidRegisterPortNotification, owner_.get(),
        Dictionary::withEntries({{"port"_s, Ref<Object>(port)}, {"path"_s, Ref<Object>(identifier)}}).get());
}

Ref<Number> SREditorApplications::editorApplicationPortForEntityName(const String& entityName) const
{
    auto path = applicationPathForEntityName(entityName);
    return path ? as<Number>(portDic_->objectForKey(*path)) : nullptr;
}

FormEditorApplication* SREditorApplications::editorApplicationConnectionForEntityName(const String& entityName)
{
    assertMainThread();
    auto path = applicationPathForEntityName(entityName);
    // Checked before a remembered connection is used. A program found ended gives nil for this
    // call, and the caller has to start it again.
    if (!path || dropDeadApplication(*path))
        return nullptr;
    // When the remembered connection fails its keepAlive, the code goes on to try a new one at the
    // registered port.
    if (auto* live = liveConnection(entityName))
        return live;
    auto port = editorApplicationPortForEntityName(entityName);
    if (!port)
        return nullptr;
    auto editor = SREditorApplicationConnection::connectToPort(port->intValue());
    if (!editor) {
        SRLog("The editor application %@ does not answer at port %@", path.get(), port.get());
        return nullptr;
    }
    try {
        establishDatabaseConnection(*editor);
    } catch (const Exception& exception) {
        SRLog("The editor application %@ cannot take the database connection: %s", path.get(), exception.what());
        return nullptr;
    }
    // Remembered only once the program has accepted the database connection; after a failure the
    // local reference releases the editor and the next call connects afresh.
    connectionDic_->setObjectForKey(editor.get(), entityName);
    // The dictionary keeps the editor alive after the local reference ends, so the raw pointer
    // holds only until the entry is removed or replaced.
    return editor.get();
}

bool SREditorApplications::dropDeadApplication(const String& path)
{
    auto* task = taskForApplicationPath(path);
    // A path without a task also answers false; the caller then stops at the missing port.
    if (!task || task->isRunning())
        return false;
    SRLog("Application died!");
    taskDic_->removeObjectForKey(path);
    tokenDic_->removeObjectForKey(path);
    portDic_->removeObjectForKey(path);
    // Every entity mapped to the path loses its connection: if A and B both name /x/ed, the end of
    // /x/ed removes both entries. pathDic_ cannot be nil here, as the caller took the path from
    // it.
    for (const auto& [entityName, entityPath] : *pathDic_)
        if (::isEqual(entityPath.get(), &path))
            connectionDic_->removeObjectForKey(*entityName);
    return true;
}

FormEditorApplication* SREditorApplications::liveConnection(const String& entityName)
{
    auto* editor = as<SREditorApplicationConnection>(connectionDic_->objectForKey(entityName));
    if (!editor)
        return nullptr;
    try {
        editor->keepAlive();
        return editor;
    } catch (const Exception& exception) {
        SRLog("The editor application of %@ does not answer: %s", &entityName, exception.what());
        connectionDic_->removeObjectForKey(entityName);
        return nullptr;
    }
}

void SREditorApplications::establishDatabaseConnection(SREditorApplicationConnection& editor)
{
    // The owner is held weakly. Without an owner or a context the program is still told, with nil
    // for both arguments.
    auto* owner = owner_.get();
    auto* context = owner ? applicationContext_(*owner) : nullptr;
    auto* model = context ? context->model() : nullptr;
    auto application = context ? context->loadedApplication() : nullptr;
    editor.establishDatabaseConnection(model ? model->connectionDictionary().get() : nullptr,
        application ? as<String>(application->valueForKey("name"_key)).get() : nullptr);
}
