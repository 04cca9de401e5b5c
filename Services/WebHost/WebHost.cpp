/*
 * Turns web requests into pages of an application that lives in this process. start() checks the
 * configuration, logs on to the database, loads the business libraries and the model, fills the
 * class-wide session settings and makes the log-on page last; it stops at the first error and
 * returns its text. handle() sorts a request by its path into pictures, downloads, bundle
 * resources, the log-on page or a page of a session, which is found only through its cookie. The
 * log-on form runs over short-lived pre-sessions, and stop() takes everything down in dependency
 * order.
 */
#include "Services/WebHost/WebHost.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/SRStringExtension.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/MetaObjects/TXSourceRows.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/Pages/WOMapPage.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Pages/WOPageExtension.h"
#include "Webbara/Sessions/SRWebSession.h"
#include "Webbara/Sessions/SRWebSessionManager.h"
#include "Webbara/Sessions/UserLoginPage.h"
#include "Webbara/Sessions/WebbaraSecrets.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* sessionCookie = "SRWebSession";
constexpr const char* preSessionCookie = "SRWebLogOn";
// In seconds; the Max-Age of the cookie set in logOnPage must agree with it.
constexpr double preSessionLifetime = 600;
// Each showing of the log-on form adds an entry, so their number needs a bound.
constexpr size_t maximumPreSessions = 10000;

Ref<String> utf8(const std::string& text) { return String::withUTF8(text); }

String* configurationText(const Dictionary& configuration, const char* key) { return as<String>(configuration.objectForKey(key)); }

// A plain file name: no folder, not hidden, not "..".
bool isPlainFileName(const std::string& name) { return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos && name[0] != '.'; }

// A file that cannot be opened gives an empty text and no error, so callers check it with stat
// first.
std::string readFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

// The text is converted to HTML here, so callers pass plain text; markup in it would be shown
// literally.
WebHostResponse textResponse(int status, const std::string& text)
{
    WebHostResponse response;
    response.status = status;
    response.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Tessarine</title></head><body><p>" + htmlRepresentation(*utf8(text))->utf8()
        + "</p></body></html>";
    return response;
}

// HttpOnly keeps the cookie from page scripts, and SameSite=Strict from requests that other sites
// start. Secure depends on the setting because browsers do not send such a cookie back over plain
// HTTP.
std::string cookieAttributes(bool secure) { return std::string("; HttpOnly; SameSite=Strict; Path=/") + (secure ? "; Secure" : ""); }

// The text after the last dot: "a.tar.gz" gives "gz", a name without a dot gives nothing.
std::string extensionOf(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The folder of the system's own libraries (the object framework's among them), where the business
// modules' libraries lie too. Named whole, since a loader standing between the program and dlopen
// (the sanitizers' do) hides the program's own library search path.
std::string ownLibraryFolder()
{
    Dl_info info {};
    // dladdr names the loaded file that contains this function. If it cannot, the empty folder
    // lets dlopen look for the bare library name along the loader's own search path.
    if (!dladdr(reinterpret_cast<void*>(&OVApplicationContext::staticClass), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The libraries of the business modules without windows (page classes, custom logic; never their
// plug-ins, which need windows), "lib<name>.so" of the configuration's "libraries", by default the
// application's contacts module; and the business bundle "<application>Bundle" as the resources of
// that name, its module not loaded. An error text, empty on success.
std::string loadBusinessLibraries(const Dictionary& configuration, const String& applicationName)
{
    auto* listed = as<Array>(configuration.objectForKey("libraries"));
    // With the application name "Tessarine" the default is "TessarineContacts", hence
    // "libTessarineContacts.so".
    Ref<Array> libraries = listed ? Ref<Array>(listed) : Array::withObjects({String::format("%@Contacts", &applicationName)});
    const std::string folder = ownLibraryFolder();
    for (const auto& each : libraries->elements()) {
        // The name becomes part of a path, so it must not lead out of the folder.
        auto* name = as<String>(each.get());
        if (!name || !isPlainFileName(name->utf8()))
            return "the configuration's libraries hold no plain library name";
        // RTLD_NOW makes unresolved symbols fail here, with a message, and not at a first call
        // later. RTLD_GLOBAL lets a library use symbols of those listed before it, so the order of
        // the list can matter. The handles are not kept: the libraries stay loaded for the life of
        // the process.
        if (!dlopen((folder + "lib" + name->utf8() + ".so").c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            // Read once into a variable, since dlerror clears its message when called.
            const char* reason = dlerror();
            return "the library " + name->utf8() + " cannot be loaded: " + (reason ? reason : "");
        }
    }
    auto bundleName = String::format("%@Bundle", &applicationName);
    // A missing bundle is no error; the application then has no such resources.
    if (auto bundle = bundleNamed(*bundleName))
        registerResourceBundle(bundle.get(), bundleName.get());
    return {};
}

} // namespace

WebHost::WebHost() = default;
WebHost::~WebHost() { stop(); }

// The order of the steps matters, as many use what an earlier one set up. What was done before an
// error stays in place until stop(), which the destructor calls as well.
std::string WebHost::start(const Settings& settings)
{
    if (!settings.configuration)
        return "the configuration is no property list";
    const Dictionary& configuration = *settings.configuration;
    port_ = settings.port;
    // Settings the host shares with the program that started it (where SQLite files lie, say).
    if (auto* defaults = as<Dictionary>(configuration.objectForKey("userDefaults")))
        for (const auto& [key, value] : defaults->entries())
            if (auto* name = as<String>(key.get()))
                UserDefaults::standardUserDefaults().setObjectForKey(value.get(), *name);
    String* connectionPath = configurationText(configuration, "databaseConnectionDicPath");
    if (!connectionPath)
        return "the configuration names no databaseConnectionDicPath";
    struct stat status {};
    if (stat(connectionPath->utf8().c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return "the connection file cannot be read";
    // Exactly 0600 is asked for: 0640 is refused, and so is the stricter 0400. The mask drops the
    // file type bits from the mode.
    if (status.st_uid != geteuid() || (status.st_mode & 0777) != 0600)
        return "the connection file must belong to this user and have mode 0600";
    // Read before the removal, and removed before parsing, so the file is gone even when a later
    // step of the start fails.
    const std::string connectionText = readFile(connectionPath->utf8());
    if (settings.removeConnectionFile)
        std::remove(connectionPath->utf8().c_str());
    Ref<Dictionary> connectionDictionary;
    // A text that cannot be parsed and one that holds no dictionary end in the same error below.
    try {
        connectionDictionary = as<Dictionary>(PropertyList::propertyListFromString(*utf8(connectionText)));
    } catch (const Exception&) {
    }
    if (!connectionDictionary)
        return "the connection file is no property list";
    // Set before connecting, because the cast below needs the connection's editing context to be
    // of this class.
    OVDatabaseConnection::setContextClass(OVApplicationContext::staticClass());
    connection_ = OVDatabaseConnection::connectionWithConnectionDictionary(*connectionDictionary, false);
    auto* application = connection_ ? as<OVApplicationContext>(connection_->editingContext()) : nullptr;
    if (!application)
        return "the log-on to the database failed";
    String* applicationName = configurationText(configuration, "applicationName");
    const Ref<String> applicationTitle = applicationName ? Ref<String>(applicationName) : utf8("Tessarine");
    // The modules' classes are known before the application's model looks its logic up.
    if (std::string error = loadBusinessLibraries(configuration, *applicationTitle); !error.empty())
        return error;
    application->loadApplication(applicationTitle.get());
    // Menus and the modules' messages are translated into the language the program is set to, as
    // after a log-on on the desktop.
    auto language = UserDefaults::standardUserDefaults().stringForKey(*utf8("language"));
    SRInfoCenter::infoCenter().setLanguageDic(TXTranslation::translationDicForLanguage(language ? *language : *utf8("English"), *application).get());

    auto& manager = SRWebSessionManager::sharedManager();
    manager.setApplicationContext(application);
    // Links carry the port unless it is the standard one, so a browser reaches this host itself.
    String* host = configurationText(configuration, "host");
    // A configured host is taken as it is, with no port added. Otherwise port 8080 gives
    // "<address>:8080" and port 80 the address alone.
    hostText_ = host ? host->utf8() : settings.address + (port_ == 80 ? std::string() : ":" + std::to_string(port_));
    SRWebSessionManager::setHost(utf8(hostText_).get());
    SRWebSessionManager::setPort(port_);
    auto* secure = configuration.objectForKey("secureCGIPrefix");
    // The value is read through its text form, so the configuration may hold a string or a number;
    // the time-out and the map settings are read the same way.
    SRWebSessionManager::setSecureCGIPrefix(secure && descriptionOf(secure)->boolValue());
    if (auto* timeout = configuration.objectForKey("idleTimeout"))
        SRWebSessionManager::setIdleTimeout(descriptionOf(timeout)->intValue());
    SRWebSessionManager::setWelcomeMessage(configurationText(configuration, "welcomeMessage"));
    SRWebSessionManager::setUserEntityName(configurationText(configuration, "userEntityName"));
    SRWebSessionManager::setWebsiteUsersDatabaseUser(configurationText(configuration, "websiteUsersDatabaseUser"));
    SRWebSessionManager::setPageNamesForWebsiteUsers(as<Array>(configuration.objectForKey("pageNamesForWebsiteUsers")));
    SRWebSessionManager::setDesignatedPagesDicForWebsiteUsers(as<Dictionary>(configuration.objectForKey("designatedPagesForWebsiteUsers")));
    SRWebSessionManager::setDownloadsPath(configurationText(configuration, "downloadsPath"));
    SRWebSessionManager::setDatabaseConnectionDicPath(connectionPath);
    if (String* diePath = configurationText(configuration, "dieRequestPath"))
        SRWebSessionManager::setDieRequestPath(diePath);
    if (String* root = configurationText(configuration, "documentRoot")) {
        SRWebSession::setDocumentRootPath(root);
        FileManager::defaultManager().createDirectoryAtPath(*root->stringByAppendingPathComponent(*utf8("cachedImages")), true);
    }

    String* welcome = configurationText(configuration, "welcomePage");
    auto welcomeName = welcome ? Ref<String>(welcome) : utf8("WelcomePage");
    // Looked up by name after the libraries were loaded, since the page class may come from one of
    // them. The check for WOPage refuses a class that exists but is no page.
    const Class* welcomeClass = Class::named(welcomeName->utf8());
    if (!welcomeClass || !welcomeClass->isSubclassOf(WOPage::staticClass()))
        return "welcomePage names no page class";
    // handleSession reads this back when an address names a session but no page.
    UserDefaults::standardUserDefaults().setObjectForKey(welcomeName.get(), *utf8("welcomePage"));
    auto* listed = as<Array>(configuration.objectForKey("pageClasses"));
    // Without a list only the welcome page and the map page are given to the session manager as
    // served classes.
    SRWebSessionManager::setServedPageClasses(listed ? listed : Array::withObjects({welcomeName, utf8("WOMapPage")}).get());
    if (std::string error = takeMapSettings(configuration); !error.empty())
        return error;

    String* templatePath = configurationText(configuration, "templatePath");
    // A template folder is one a website was written into: its pages come in the site's template.
    auto templateFile = templatePath ? Ref<String>(templatePath) : pathForResource(*utf8("template"), utf8("html").get(), *utf8("Webbara"));
    auto templateText = templateFile ? templateTextAtPath(*templateFile) : nullptr;
    // Without a template the bare placeholder for the content is used, so the start does not fail.
    // It must be set before the log-on page, which is made with it.
    SRWebSession::setDefaultTemplate(templateText ? templateText.get() : utf8("<content/>").get());

    auto logOnContext = OVFormContext::formContextWithApplicationContext(*application);
    logOnPage_ = make<UserLoginPage>();
    if (!logOnPage_->initWithEditingContext(logOnContext.get(), SRWebSession::defaultTemplate().get(), utf8("UserLoginPage").get()))
        return "the log-on page could not be made";
    // Kept so that stop() can shut the context down after the page is released.
    logOnContext_ = logOnContext;
    return {};
}

std::string WebHost::takeMapSettings(const Dictionary& configuration)
{
    // The own map engine's requests are made here, in the host.
    SRMapRequest::registerClassForMapServer(2, &VIZMapRequest::staticClass());
    if (auto* kind = configuration.objectForKey("mapServer"))
        mapServerKind_ = descriptionOf(kind)->intValue();
    else
        mapServerKind_ = SRMapRequest::mapserver();
    if (String* section = configurationText(configuration, "mapStartSection")) {
        const Rect rect = rectFromText(*section);
        // The sizes are tested as "not greater than 0" so that a NaN, for which each comparison is
        // false, is refused too; an infinite size fails the upper limit. "{{5, 45}, {10, 8}}"
        // passes.
        if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) || !(rect.size.width > 0) || !(rect.size.height > 0)
            || rect.size.width > 360 || rect.size.height > 180 || std::fabs(rect.origin.x) > 180 || std::fabs(rect.origin.y) > 90)
            return "mapStartSection is no section of the earth in degrees (\"{{x, y}, {width, height}}\")";
        mapStartSection_ = rect;
    }
    if (auto* limit = configuration.objectForKey("mapRequestTimeLimit")) {
        const double seconds = descriptionOf(limit)->doubleValue();
        // Written this way round to refuse NaN together with zero and negative values.
        if (!(seconds > 0) || !std::isfinite(seconds))
            return "mapRequestTimeLimit is no positive number of seconds";
        WOMapPage::setRequestTimeLimit(seconds);
    }
    return {};
}

// Makes the request for a map page that has none yet, showing the start section. handleSession
// does not ask again once the page holds one, so later requests do not set it back to the start.
// Nil, after a log line, when the configured kind has no class that can be instantiated.
Ref<SRMapRequest> WebHost::newMapRequest() const
{
    const Class* requestClass = SRMapRequest::classForMapServer(mapServerKind_);
    auto request = requestClass && requestClass->hasFactory() ? as<SRMapRequest>(requestClass->createInstance()) : nullptr;
    if (!request) {
        SRLog("No map request for the map server kind %d", mapServerKind_);
        return nullptr;
    }
    request->setImageSize({600, 400});
    request->setVisibleMapSection(mapStartSection_);
    request->setVisibleRect(mapStartSection_);
    return request;
}

// The page goes before its context, and the sessions and the manager's application context before
// the connection they rest on. After an explicit stop() the destructor comes here again;
// logOnContext_ is then nil and is not shut down twice.
void WebHost::stop()
{
    logOnPage_ = nullptr;
    if (logOnContext_)
        logOnContext_->shutdown();
    logOnContext_ = nullptr;
    SRWebSessionManager::sharedManager().removeAllSessions();
    SRWebSessionManager::sharedManager().setApplicationContext(nullptr);
    connection_ = nullptr;
}

// Not a mere question: asking closes the sessions that have been idle too long.
bool WebHost::shouldDie() { return SRWebSessionManager::sharedManager().closeIdleSessions(); }

WebHostResponse WebHost::handle(const WebHostRequest& request)
{
    // Nothing derived from these two exception classes leaves this method. The details go to the
    // log, and the visitor gets a general text with status 500.
    try {
        static const std::string adaptor = "/cgi-bin/WebAdaptor/";
        if (request.path.starts_with(adaptor)) {
            // "<host>/<port>/<rest>": the host part may be anything, the port must be this host's.
            std::string afterAdaptor = request.path.substr(adaptor.size());
            // "www/8080/sss12/Home" has its slashes at 3 and 8, so the port is "8080" and the rest
            // "sss12/Home". Without a second slash the port runs to the end and the rest is empty,
            // which leads to the log-on page; without any slash the port is empty and the address
            // is refused.
            size_t hostEnd = afterAdaptor.find('/');
            size_t portEnd = hostEnd == std::string::npos ? hostEnd : afterAdaptor.find('/', hostEnd + 1);
            std::string port = hostEnd == std::string::npos ? std::string() : afterAdaptor.substr(hostEnd + 1, portEnd == std::string::npos ? std::string::npos : portEnd - hostEnd - 1);
            if (port != std::to_string(port_))
                return textResponse(404, "This web service has no such address.");
            return handleAdaptor(request, portEnd == std::string::npos ? std::string() : afterAdaptor.substr(portEnd + 1));
        }
        if (request.path.starts_with("/cachedImages/")) {
            // 14 is the length of "/cachedImages/", as 11 below is that of "/downloads/".
            std::string name = request.path.substr(14);
            auto folder = WOPage::cachedImagesFolder();
            if (!folder || !isPlainFileName(name))
                return textResponse(404, "There is no such picture.");
            return fileResponse(folder->utf8() + "/" + name);
        }
        if (request.path.starts_with("/downloads/")) {
            std::string rest = request.path.substr(11);
            size_t slash = rest.find('/');
            // The path is "<session>/<name>", but the session must also match the request's
            // cookie, and the folder comes from the session itself, not from the path.
            SRWebSession* session = slash == std::string::npos ? nullptr : sessionOfRequest(request, rest.substr(0, slash));
            std::string name = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
            auto folder = session ? session->temporaryDownloadDirectory() : nullptr;
            if (!folder || !isPlainFileName(name))
                return textResponse(404, "There is no such file.");
            auto response = fileResponse(folder->utf8() + "/" + name);
            // Only a file that was found is offered for saving; the error page is shown as a page.
            if (response.status == 200)
                response.headers.emplace_back("Content-Disposition", attachmentDisposition(name));
            return response;
        }
        // The root address only shows the form, whatever the method; posted log-ons are taken by
        // handleAdaptor.
        if (request.path == "/")
            return logOnPage(request, false);
        return textResponse(404, "This web service has no such address.");
    } catch (const Exception& exception) {
        SRLog("A request failed: %@", &exception.reason());
    } catch (const std::exception& exception) {
        SRLog("A request failed: %s", exception.what());
    }
    return textResponse(500, WOPage::generalFailureText()->utf8());
}

WebHostResponse WebHost::handleAdaptor(const WebHostRequest& request, const std::string& rest)
{
    const bool post = request.method == "POST";
    if (rest.empty() || rest == "UserLoginPage")
        return logOnPage(request, post);
    // This start tells session addresses from files, so no resource whose name begins with it can
    // be asked for here.
    if (!rest.starts_with("sss")) {
        // A resource of the bundles, by its plain file name.
        auto name = utf8(rest);
        auto path = isPlainFileName(rest) && !extensionOf(rest).empty()
            ? pathForResource(*name->stringByDeletingPathExtension(), name->pathExtension().get())
            : nullptr;
        return path ? fileResponse(path->utf8()) : textResponse(404, "There is no such file.");
    }
    // The session ends at the first "/" or "&", which stays in front of the rest: "sss12/Home"
    // leaves "/Home" and "sss12&logo" leaves "&logo".
    size_t identEnd = rest.find_first_of("/&");
    std::string ident = rest.substr(0, identEnd);
    SRWebSession* session = sessionOfRequest(request, ident);
    // Without its cookie a session's address is the log-on page.
    if (!session)
        return logOnPage(request, false);
    if (post) {
        // A browser sends the cookie along by itself, so a post must also carry the token that
        // belongs to the session. Other methods are not asked for it.
        auto posted = request.fields.find("csrfToken");
        auto token = session->csrfToken();
        if (posted == request.fields.end() || !token || !constantTimeEquals(posted->second, token->utf8()))
            return textResponse(403, "The form was not sent from this session's page.");
    }
    return handleSession(request, *session, identEnd == std::string::npos ? std::string() : rest.substr(identEnd));
}

WebHostResponse WebHost::handleSession(const WebHostRequest& request, SRWebSession& session, const std::string& rest)
{
    session.prepareForRequest();
    // Hands the session back on each way out, exceptions included. It is set up after
    // prepareForRequest, so a preparation that raises is not followed by finishRequest.
    ScopeGuard handBack([&session] { session.finishRequest(); });
    auto& manager = SRWebSessionManager::sharedManager();
    session.touch(manager.now());
    std::string name = rest.empty() ? std::string() : rest.substr(1);
    // "&<key>" right after the session asks for stored content of the session, not for a page.
    if (!rest.empty() && rest[0] == '&') {
        auto* content = session.contentDicForKey(*utf8(name));
        return content ? responseOfDictionary(content) : textResponse(404, "There is no such content.");
    }
    // "<page>&select_<key>" chooses a row the page shows; "<page>&<action>" hands the page the
    // action text as "actionText".
    std::string suffix;
    // "Home&select_7" becomes the page "Home" and the suffix "select_7"; further ampersands stay
    // in the suffix.
    if (size_t ampersand = name.find('&'); ampersand != std::string::npos) {
        suffix = name.substr(ampersand + 1);
        name.erase(ampersand);
    }
    if (name.empty()) {
        auto* welcomeName = as<String>(UserDefaults::standardUserDefaults().objectForKey(*utf8("welcomePage")).get());
        name = welcomeName ? welcomeName->utf8() : std::string();
    }
    auto nameText = utf8(name);
    // The order decides what a name means: the two lookups by name alone come first, then stored
    // content under that key, and last the call that takes a template and the form address
    // "<session>/<name>". Stored content therefore wins over a page that only the last call would
    // find.
    WOPage* page = session.pageForIdentifier(*nameText);
    if (!page)
        page = session.pageForFormName(*nameText);
    if (!page) {
        if (auto* content = session.contentDicForKey(*nameText))
            return responseOfDictionary(content);
        auto action = String::format("%@/%@", session.sessionIdent(), nameText);
        page = session.pageForIdentifier(*nameText, SRWebSession::defaultTemplate().get(), action.get(), manager.now());
    }
    if (!page)
        return textResponse(404, "This page is not available to you.");
    if (auto* mapPage = as<WOMapPage>(page); mapPage && !mapPage->mapRequest())
        mapPage->setMapRequest(newMapRequest().get());
    auto dictionary = MutableDictionary::withDictionary(*requestDictionary(request, &session));
    // The row is selected before the page is processed, so the answer already shows it:
    // "select_12" selects the row with primary key 12. A page without a markup carrier ignores the
    // choice.
    if (suffix.starts_with("select_")) {
        if (auto* carrier = page->markupCarrier())
            carrier->selectDisplayedObjectWithPrimaryKey(*utf8(suffix.substr(7)));
    } else if (!suffix.empty()) {
        dictionary->setObjectForKey(utf8(suffix).get(), "actionText");
    }
    return responseOfDictionary(page->processSessionInfo(dictionary.get(), nullptr).get());
}

// Shows the log-on form and takes the posted one. Each showing gets its own cookie and token, kept
// together in preSessions_, and a post is taken only when both belong to one entry. The posted
// form and the answer to it share one run, so a failed log-on returns with a fresh form at once.
WebHostResponse WebHost::logOnPage(const WebHostRequest& request, bool post)
{
    WebHostResponse response;
    // There is no page before start() has made it and none after stop().
    if (!logOnPage_)
        return textResponse(503, "The web service is not ready.");
    auto found = request.cookies.find(preSessionCookie);
    auto preSession = found == request.cookies.end() ? preSessions_.end() : preSessions_.find(found->second);
    const double now = SRWebSessionManager::sharedManager().now();
    if (post) {
        auto posted = request.fields.find("csrfToken");
        // The age is tested here as well, because expired entries are swept only further down. An
        // unknown cookie, an old entry, a missing token and a wrong token all get the same answer.
        if (preSession == preSessions_.end() || preSession->second.second < now || posted == request.fields.end()
            || !constantTimeEquals(posted->second, preSession->second.first))
            return textResponse(403, "The log-on form has expired. Please open the log-on page again.");
    }
    // A fresh pre-session for every showing of the form: its cookie and the token of the form.
    if (preSession != preSessions_.end())
        preSessions_.erase(preSession);
    // The entry that came with the request is already gone, so a form can be posted once only.
    // Expired entries go next, which leaves only live ones to count against the bound; when it is
    // reached, the first entry in the container's order makes room.
    for (auto entry = preSessions_.begin(); entry != preSessions_.end();)
        entry = entry->second.second < now ? preSessions_.erase(entry) : std::next(entry);
    if (preSessions_.size() >= maximumPreSessions)
        preSessions_.erase(preSessions_.begin());
    std::string cookie = randomHex(32);
    std::string token = randomHex(32);
    preSessions_[cookie] = {token, now + preSessionLifetime};
    auto dictionary = MutableDictionary::withDictionary(*requestDictionary(request, nullptr));
    // Set after requestDictionary, which strips a posted token, so the form carries the new one.
    dictionary->setObjectForKey(utf8(token).get(), "csrfToken");
    // Named as sender only after the token check above, so that the page takes the fields as
    // coming from its own form.
    if (post)
        dictionary->setObjectForKey(logOnPage_.get(), "sendingPage");
    auto answer = logOnPage_->processSessionInfo(dictionary.get(), nullptr, true);
    response = responseOfDictionary(answer.get());
    const bool secure = SRWebSessionManager::secureCGIPrefix();
    response.headers.emplace_back("Set-Cookie", std::string(preSessionCookie) + "=" + cookie + "; Max-Age=600" + cookieAttributes(secure));
    // The page reports a successful log-on by putting the session into its answer. The cookie
    // "<session>.<secret>" is split again at the first dot by sessionOfRequest, so the session's
    // name must hold none. It has no Max-Age and ends with the browser session.
    if (auto* session = answer ? as<SRWebSession>(answer->objectForKey("loggedOnSession")) : nullptr) {
        response.headers.emplace_back("Set-Cookie", std::string(sessionCookie) + "=" + session->sessionIdent()->utf8() + "." + session->cookieSecret() + cookieAttributes(secure));
        SRLog("A visitor logged on; %d sessions live", static_cast<int>(SRWebSessionManager::sharedManager().numberOfSessions()));
    }
    return response;
}

// The session named in the address must be the one in the cookie, and the cookie's secret must
// match too, so an address alone opens nothing. With "sss12.ab34" the address must name "sss12",
// and "ab34" is compared. Each mismatch gives nil, without telling which part failed.
SRWebSession* WebHost::sessionOfRequest(const WebHostRequest& request, const std::string& ident)
{
    auto cookie = request.cookies.find(sessionCookie);
    if (cookie == request.cookies.end())
        return nullptr;
    size_t dot = cookie->second.find('.');
    if (dot == std::string::npos || cookie->second.substr(0, dot) != ident)
        return nullptr;
    SRWebSession* session = SRWebSessionManager::sharedManager().sessionForSessionIdent(*utf8(ident));
    if (!session || !constantTimeEquals(cookie->second.substr(dot + 1), session->cookieSecret()))
        return nullptr;
    return session;
}

Ref<Dictionary> WebHost::requestDictionary(const WebHostRequest& request, SRWebSession* session) const
{
    // Filled in order of rising authority: posted fields, then files, which replace a field of the
    // same name, then the host's own values. The callers check the token in request.fields, so its
    // removal from the dictionary does not affect them.
    auto dictionary = MutableDictionary::dictionary();
    for (const auto& [name, value] : request.fields)
        dictionary->setObjectForKey(utf8(value).get(), *utf8(name));
    for (const auto& [name, file] : request.files) {
        auto upload = MutableDictionary::dictionary();
        upload->setObjectForKey(Data::withString(file.content).get(), "mimeData");
        // Some browsers send a whole path as the file name; only its last part is passed on.
        upload->setObjectForKey(utf8(lastPathPart(file.filename)).get(), "filename");
        dictionary->setObjectForKey(upload.get(), *utf8(name));
    }
    // What the host says wins over posted fields of the same names.
    for (const char* key : {"sendingPage", "csrfToken", "actionText"})
        dictionary->removeObjectForKey(*utf8(key));
    dictionary->setObjectForKey(utf8(request.method).get(), "method");
    dictionary->setObjectForKey(utf8(hostText_).get(), "host");
    dictionary->setObjectForKey(utf8(std::to_string(port_)).get(), "port");
    dictionary->setObjectForKey(utf8(request.remoteAddress).get(), "remoteAddress");
    auto number = request.fields.find("sendingPageNumber");
    // Page numbers are looked up across all sessions, hence the check below that this session
    // holds the page. Without a session, as on the log-on page, no sender is taken from the
    // fields.
    if (session && number != request.fields.end()) {
        WOPage* sender = WOPage::pageForPageNumber(utf8(number->second).get());
        // Only a page of this very session sends.
        if (sender && session->holdsPage(sender))
            dictionary->setObjectForKey(sender, "sendingPage");
    }
    return dictionary;
}

WebHostResponse WebHost::responseOfDictionary(const Dictionary* response)
{
    WebHostResponse answer;
    if (!response)
        return textResponse(500, WOPage::generalFailureText()->utf8());
    auto* contentType = as<String>(response->objectForKey("contentType"));
    // Content of no stated type is declared as plain bytes, which a browser offers to save instead
    // of showing.
    answer.contentType = contentType ? contentType->utf8() : "application/octet-stream";
    if (auto* text = as<String>(response->objectForKey("value"))) {
        answer.body = text->utf8();
        // A charset that the page gave itself is kept and not stated twice.
        if (answer.contentType.starts_with("text/") && answer.contentType.find("charset") == std::string::npos)
            answer.contentType += "; charset=utf-8";
    } else if (auto* data = as<Data>(response->objectForKey("value"))) {
        answer.body.assign(reinterpret_cast<const char*>(data->bytes()), data->length());
    }
    if (auto* disposition = as<String>(response->objectForKey("contentDisposition"))) {
        std::string text = disposition->utf8();
        // Only the file name is taken over and the header is built anew: "attachment;
        // filename=list.csv" gives "list.csv", 9 being the length of "filename=". Without a name
        // an empty one is passed on.
        size_t equals = text.find("filename=");
        answer.headers.emplace_back("Content-Disposition", attachmentDisposition(equals == std::string::npos ? std::string() : text.substr(equals + 9)));
    }
    return answer;
}

WebHostResponse WebHost::fileResponse(const std::string& path)
{
    struct stat status {};
    // Folders and other things that are no regular files count as missing. Callers have already
    // checked the name or found the path among the resources.
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return textResponse(404, "There is no such file.");
    WebHostResponse response;
    response.contentType = WOPage::mimeTypeForExtension(*utf8(extensionOf(path)))->utf8();
    // Text files are declared as UTF-8 without looking at their bytes, so they must be stored that
    // way.
    if (response.contentType.starts_with("text/"))
        response.contentType += "; charset=utf-8";
    response.body = readFile(path);
    return response;
}
