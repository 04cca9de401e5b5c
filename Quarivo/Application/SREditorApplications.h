#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/Application/ClientAppManagementProtocol.h"

class Dictionary;
class FormEditorApplication;
class MutableDictionary;
class OVEditingContext;
class SRConnection;
class SREditorApplicationConnection;
class Task;

// The editor applications of the application controller: separate programs, one per entity name
// (the property list "/etc/OVApps", the setting OVAppsPath, read once: entity name → program path),
// that edit objects of their entity. It starts a program with the program's path, the port of
// its own server and a one-time token as arguments; the program registers its server's port
// through ClientAppManagementProtocol, whereupon EditorApplicationDidRegisterPortNotification is
// posted (object: the owner, user info "port" and "path"); it then hands out connections to the
// program, which it first tells the database connection of the owner's context.
//
// The server listens on 127.0.0.1 only and takes registrations only from programs it started, each
// with the token it was given; anything else is refused and logged (without the token). A program
// found dead (ended, or not answering keepAlive) loses its port and connection and is started anew
// by the next start. Programs outlive this object.
//
// The owner (the application controller) owns it; the context getter answers the owner's
// application context. Main thread only.
class SREditorApplications : public Object, public ClientAppManagementProtocol {
    OBJECT_CLASS(SREditorApplications)
public:
    using ContextGetter = OVEditingContext* (*)(Object& owner);

    SREditorApplications(Object& owner, ContextGetter applicationContext);
    ~SREditorApplications() override;

    // The port of the server that editor applications register at; made on first use. 0 when no
    // port could be bound.
    int objectBrowserPort();
    Ref<String> applicationPathForEntityName(const String& entityName) const;
    // YES when the entity's program runs or was started now.
    bool startApplicationForEntityName(const String& entityName);
    void registerPort(Number* port, String* identifier, String* token) override;
    // The port the entity's program registered; nil when none.
    Ref<Number> editorApplicationPortForEntityName(const String& entityName) const;
    // A connection to the entity's running program that has been told the database connection;
    // nil when the program is not registered or does not answer. Owned by this object.
    FormEditorApplication* editorApplicationConnectionForEntityName(const String& entityName);
    // The child process started for the program path; nil when none.
    Task* taskForApplicationPath(const String& path) const;

private:
    // Drops the program's task, port and connection when its task has ended; answers whether it did.
    bool dropDeadApplication(const String& path);
    // The entity's remembered connection when its program still answers keepAlive.
    FormEditorApplication* liveConnection(const String& entityName);
    void establishDatabaseConnection(SREditorApplicationConnection& editor);

    WeakRef<Object> owner_;
    ContextGetter applicationContext_;
    Ref<Dictionary> pathDic_;
    Ref<MutableDictionary> taskDic_;
    Ref<MutableDictionary> portDic_;
    Ref<MutableDictionary> connectionDic_;
    // Program path → the token its running child was started with.
    Ref<MutableDictionary> tokenDic_;
    Ref<SRConnection> connection_;
    int port_ = 0;
};
