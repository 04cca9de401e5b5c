#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <functional>
#include <string>

class Array;
class Dictionary;
class MutableDictionary;
class OVApplicationContext;
class OVEditingContext;
class SRWebSession;

// The web sessions of one web service process and its process-wide settings. Sessions are found by
// ident, made for a user at log-on and dropped when idle; a service asked to end (the die-request
// file holds its port) ends once its last session is gone. Host, port and secure prefix are the
// web settings the pages read (WOWebSettings). The clock is injectable for tests. Web thread only.
class SRWebSessionManager : public Object {
    OBJECT_CLASS(SRWebSessionManager)
public:
    SRWebSessionManager();
    ~SRWebSessionManager() override;
    static SRWebSessionManager& sharedManager();

    // Settings.
    static void setWelcomeMessage(const String* message);
    static Ref<String> welcomeMessage();
    static void setDownloadsPath(const String* path);
    static Ref<String> downloadsPath();
    static void setDatabaseConnectionDicPath(const String* path);
    static Ref<String> databaseConnectionDicPath();
    static void setPageNamesForWebsiteUsers(const Array* names);
    static Ref<Array> pageNamesForWebsiteUsers();
    static void setDesignatedPagesDicForWebsiteUsers(const Dictionary* pages);
    static Ref<Array> designatedPageNamesForWebsiteUser(const String& username);
    static void setUserEntityName(const String* entityName);
    static Ref<String> userEntityName();
    // The "_User_" name website users' requests act as (their reads, owners and rights).
    static void setWebsiteUsersDatabaseUser(const String* username);
    static Ref<String> websiteUsersDatabaseUser();
    // The names of the page classes a session may open by name besides the rows of its menu.
    static void setServedPageClasses(const Array* classNames);
    // The names given, in order; an empty list when none.
    static Ref<Array> servedPageClasses();
    static bool servesPageClass(const Class& pageClass);
    static void setIdleTimeout(int seconds);
    static int idleTimeout();
    static void setHost(const String* host);
    static Ref<String> host();
    static void setPort(int port);
    static int port();
    static void setSecureCGIPrefix(bool secure);
    static bool secureCGIPrefix();
    // The file that asks a service to end; "/etc/SRWebServiceDieRequest" under the root prefix at first.
    static void setDieRequestPath(const String* path);
    static Ref<String> dieRequestPath();

    void setApplicationContext(OVApplicationContext* context);
    OVApplicationContext* applicationContext() const { return applicationContext_.get(); }
    // Seconds on the manager's clock (the system's at first).
    double now() const { return clock_(); }
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

    SRWebSession* sessionForSessionIdent(const String& ident) const;
    // The session whose form context it is, else nil: what business logic asks for the visitor.
    SRWebSession* sessionOfFormContext(const OVEditingContext& context) const;
    // The last live session of the user made by the same kind of log-on, else a new one when asked.
    SRWebSession* sessionForUser(const String& username, bool create, int logOnKind);
    size_t numberOfSessions() const;
    // The idle check: drops sessions idle longer than the timeout (never with -1); answers YES
    // when no session is left and the die-request file holds this service's port.
    bool closeIdleSessions();
    bool checkWhetherWeShouldDie() const;
    // Drops every session (the service ends).
    void removeAllSessions();

private:
    Ref<MutableDictionary> sessionDic_;
    Ref<OVApplicationContext> applicationContext_;
    std::function<double()> clock_;
};
