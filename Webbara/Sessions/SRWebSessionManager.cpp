/*
 * Keeps the live web sessions of a service process in a dictionary keyed by session ident, next to
 * settings that all managers share. A log-on goes through sessionForUser, which reuses a matching
 * session or makes and registers one; later lookups go by ident or by form context. The
 * dictionary's reference is what keeps a session alive here, while callers get plain pointers.
 * closeIdleSessions drops sessions by their last touched date and then asks
 * checkWhetherWeShouldDie whether the process may end. The application context has to be set
 * before new sessions can be made.
 */
#include "Webbara/Sessions/SRWebSessionManager.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Date.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/Pages/WOWebSettings.h"
#include "Webbara/Sessions/SRWebSession.h"

DEFINE_CLASS(SRWebSessionManager, Object, );

namespace {

struct SessionSettings {
    Ref<String> welcomeMessage;
    Ref<String> downloadsPath;
    Ref<String> databaseConnectionDicPath;
    Ref<Array> pageNamesForWebsiteUsers;
    Ref<Dictionary> designatedPages;
    Ref<String> userEntityName;
    Ref<String> websiteUsersDatabaseUser;
    Ref<Array> servedPageClasses;
    // In seconds, so 25 minutes until a host sets another value.
    int idleTimeout = 1500;
    Ref<String> dieRequestPath;
};

// The settings are built on the first call, so a setter may run before any manager exists.
SessionSettings& sessionSettings()
{
    static SessionSettings settings;
    return settings;
}

// Copies the characters, so a later change to the caller's string doesn't reach the setting. Null
// stays null, which clears the setting.
Ref<String> copied(const String* text) { return text ? String::withCharacters(text->characters()) : nullptr; }

} // namespace

SRWebSessionManager::SRWebSessionManager() : sessionDic_(MutableDictionary::dictionary()), clock_([] { return Date::date()->timeIntervalSince1970(); }) {}
SRWebSessionManager::~SRWebSessionManager() = default;

SRWebSessionManager& SRWebSessionManager::sharedManager()
{
    static Ref<SRWebSessionManager> manager = make<SRWebSessionManager>();
    return *manager;
}

void SRWebSessionManager::setWelcomeMessage(const String* message) { sessionSettings().welcomeMessage = copied(message); }
Ref<String> SRWebSessionManager::welcomeMessage() { return sessionSettings().welcomeMessage; }
void SRWebSessionManager::setDownloadsPath(const String* path) { sessionSettings().downloadsPath = copied(path); }
Ref<String> SRWebSessionManager::downloadsPath() { return sessionSettings().downloadsPath; }
void SRWebSessionManager::setDatabaseConnectionDicPath(const String* path) { sessionSettings().databaseConnectionDicPath = copied(path); }
Ref<String> SRWebSessionManager::databaseConnectionDicPath() { return sessionSettings().databaseConnectionDicPath; }
// Keeps the caller's array itself, unlike setServedPageClasses, which builds its own list; a later
// change to that array shows here. The const_cast is there only because Ref holds a non-const
// pointer.
void SRWebSessionManager::setPageNamesForWebsiteUsers(const Array* names) { sessionSettings().pageNamesForWebsiteUsers = Ref<Array>(const_cast<Array*>(names)); }
Ref<Array> SRWebSessionManager::pageNamesForWebsiteUsers() { return sessionSettings().pageNamesForWebsiteUsers; }
void SRWebSessionManager::setDesignatedPagesDicForWebsiteUsers(const Dictionary* pages) { sessionSettings().designatedPages = Ref<Dictionary>(const_cast<Dictionary*>(pages)); }

Ref<Array> SRWebSessionManager::designatedPageNamesForWebsiteUser(const String& username)
{
    auto& pages = sessionSettings().designatedPages;
    // Null when no dictionary is set, which callers must tell apart from an empty list.
    return pages ? Ref<Array>(as<Array>(pages->objectForKey(username))) : nullptr;
}

void SRWebSessionManager::setUserEntityName(const String* entityName) { sessionSettings().userEntityName = copied(entityName); }
Ref<String> SRWebSessionManager::userEntityName() { return sessionSettings().userEntityName; }
void SRWebSessionManager::setWebsiteUsersDatabaseUser(const String* username) { sessionSettings().websiteUsersDatabaseUser = copied(username); }
Ref<String> SRWebSessionManager::websiteUsersDatabaseUser() { return sessionSettings().websiteUsersDatabaseUser; }
void SRWebSessionManager::setServedPageClasses(const Array* classNames) { sessionSettings().servedPageClasses = classNames ? Array::withElements(classNames->elements()) : nullptr; }
Ref<Array> SRWebSessionManager::servedPageClasses()
{
    auto& names = sessionSettings().servedPageClasses;
    return names ? names : Array::array();
}
bool SRWebSessionManager::servesPageClass(const Class& pageClass)
{
    auto& names = sessionSettings().servedPageClasses;
    // Matches the whole class name. With no list set, no class is served.
    return names && names->containsObject(String::withUTF8(pageClass.name()).get());
}
void SRWebSessionManager::setIdleTimeout(int seconds) { sessionSettings().idleTimeout = seconds; }
int SRWebSessionManager::idleTimeout() { return sessionSettings().idleTimeout; }
void SRWebSessionManager::setHost(const String* host) { WOWebSettings::setHost(host); }
Ref<String> SRWebSessionManager::host() { return WOWebSettings::host(); }
void SRWebSessionManager::setPort(int port) { WOWebSettings::setPort(port); }
int SRWebSessionManager::port() { return WOWebSettings::port(); }
void SRWebSessionManager::setSecureCGIPrefix(bool secure) { WOWebSettings::setSecureCGIPrefix(secure); }
bool SRWebSessionManager::secureCGIPrefix() { return WOWebSettings::secureCGIPrefix(); }
void SRWebSessionManager::setDieRequestPath(const String* path) { sessionSettings().dieRequestPath = copied(path); }

Ref<String> SRWebSessionManager::dieRequestPath()
{
    if (auto path = sessionSettings().dieRequestPath)
        return path;
    // Worked out on each call while no path is set, so setting null brings this default back.
    return ProcessInfo::pathUnderRoot(*webText("/etc/SRWebServiceDieRequest"));
}

// Until a context is set, sessionForUser can find sessions but makes none.
void SRWebSessionManager::setApplicationContext(OVApplicationContext* context) { applicationContext_ = context; }

// Finding a session doesn't touch it, so a lookup alone doesn't put off its idle timeout.
SRWebSession* SRWebSessionManager::sessionForSessionIdent(const String& ident) const
{
    auto* session = as<SRWebSession>(sessionDic_->objectForKey(ident));
    if (!session)
        SRLog("No session for a session ident; %d sessions live", static_cast<int>(sessionDic_->count()));
    return session;
}

SRWebSession* SRWebSessionManager::sessionForUser(const String& username, bool create, int logOnKind)
{
    assertMainThread();
    SRWebSession* found = nullptr;
    // The scan goes on after a match, so the last one in the dictionary's order wins. Name and
    // kind must both agree: a database user "anna" and a website user "anna" get separate
    // sessions.
    for (const auto& [ident, value] : sessionDic_->entries()) {
        auto* session = as<SRWebSession>(value.get());
        if (session && session->username()->isEqualToString(&username) && static_cast<int>(session->logOnKind()) == logOnKind)
            found = session;
    }
    if (found) {
        SRLog("There is already a session for user %@! We reuse it!", &username);
        return found;
    }
    if (!create || !applicationContext_)
        return nullptr;
    auto session = make<SRWebSession>();
    // A session that fails to initialise is never registered and goes away with the local
    // reference.
    if (!session->initWithApplicationContext(applicationContext_.get(), username, static_cast<SRWebSession::LogOnKind>(logOnKind), now()))
        return nullptr;
    // Registering comes before the return because the local reference ends there; the dictionary's
    // reference then keeps the returned pointer valid until the session is removed.
    sessionDic_->setObjectForKey(session.get(), *session->sessionIdent());
    return session.get();
}

SRWebSession* SRWebSessionManager::sessionOfFormContext(const OVEditingContext& context) const
{
    for (const auto& [ident, session] : *sessionDic_)
        if (auto* webSession = as<SRWebSession>(session.get()); webSession && webSession->formContext() == &context)
            return webSession;
    return nullptr;
}

size_t SRWebSessionManager::numberOfSessions() const { return sessionDic_->count(); }

bool SRWebSessionManager::closeIdleSessions()
{
    assertMainThread();
    const int timeout = idleTimeout();
    // This returns before the die-request check too, so with -1 the answer is false even when no
    // session is left.
    if (timeout == -1)
        return false;
    const double current = now();
    // The keys are gathered first so that nothing is removed from the dictionary while it is being
    // walked.
    auto idents = sessionDic_->allKeys();
    for (const auto& key : idents->elements()) {
        auto* session = as<SRWebSession>(sessionDic_->objectForKey(*as<String>(key.get())));
        // Strictly longer: with a timeout of 1500 and a last touch at 1000, the session stays at
        // 2500 and goes at 2501.
        if (session && current - session->lastTouchedDate() > timeout) {
            SRLog("Closing a session ...");
            sessionDic_->removeObjectForKey(*as<String>(key.get()));
        }
    }
    return checkWhetherWeShouldDie();
}

bool SRWebSessionManager::checkWhetherWeShouldDie() const
{
    // Live sessions hold off the end, and the file isn't read while there are any.
    if (sessionDic_->count() > 0)
        return false;
    auto contents = FileManager::defaultManager().contentsAtPath(*dieRequestPath());
    if (!contents)
        return false;
    // The length is passed because file bytes carry no terminating zero.
    std::string text(reinterpret_cast<const char*>(contents->bytes()), contents->length());
    try {
        size_t used = 0;
        // A trailing newline does no harm: "8080\n" reads as 8080. Text without a leading number,
        // or a number too large for int, throws and counts as no request.
        const int requested = std::stoi(text, &used);
        // The check above zero keeps a service whose port is 0 from taking a file holding "0" as
        // its request.
        return requested == port() && requested > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// Pointers handed out earlier don't keep their sessions alive, so they must not be used after
// this.
void SRWebSessionManager::removeAllSessions() { sessionDic_->removeAllObjects(); }
