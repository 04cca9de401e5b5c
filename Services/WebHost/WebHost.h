#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"
#include "Services/WebHost/WebHostMessages.h"

#include <map>
#include <string>

class Array;
class Dictionary;
class OVDatabaseConnection;
class OVFormContext;
class SRMapRequest;
class SRWebSession;
class String;
class UserLoginPage;
class WOPage;

// The web thread's side of the web host: logs on to the database, sets the session manager's
// settings from the configuration and answers each request. URLs:
//   /cgi-bin/WebAdaptor/<host>/<port>/                  the log-on page (also "UserLoginPage")
//   …/<port>/<session ident>/<page>                      a page of the session (one it holds by
//                                                        identifier, "Page<n>" or form name; a
//                                                        TXPage row of its menu; a listed page
//                                                        class)
//   …/<session ident>/<page>&select_<primary key>         the page with that row of its display
//                                                        groups selected
//   …/<session ident>/<page>&<action>                    the page, given "actionText"
//   …/<port>/<session ident>/<key>, …/<session ident>&<key>   content registered in the session
//   …/<port>/<file.ext>                                  a resource of the bundles
//   /cachedImages/<file>                                 the cached table pictures
//   /downloads/<session ident>/<file>                    the session's download folder
// A session's URLs need its cookie; every POST needs the session's form token (the log-on form's
// is bound to a short-lived pre-session cookie). Main thread only.
class WebHost {
public:
    struct Settings {
        // The configuration's property list.
        Ref<Dictionary> configuration;
        int port = 0;
        std::string address = "127.0.0.1";
        bool removeConnectionFile = false;
    };

    WebHost();
    ~WebHost();
    // Reads the connection file (refused unless the user owns it with mode 0600), logs on and sets
    // the manager's settings. An error text, empty on success.
    std::string start(const Settings& settings);
    WebHostResponse handle(const WebHostRequest& request);
    // The idle check: YES when the service is asked to end.
    bool shouldDie();
    void stop();

private:
    WebHostResponse handleAdaptor(const WebHostRequest& request, const std::string& rest);
    WebHostResponse handleSession(const WebHostRequest& request, SRWebSession& session, const std::string& rest);
    WebHostResponse logOnPage(const WebHostRequest& request, bool post);
    WebHostResponse responseOfDictionary(const Dictionary* response);
    WebHostResponse fileResponse(const std::string& path);
    // The session the request's cookie proves, nil otherwise.
    SRWebSession* sessionOfRequest(const WebHostRequest& request, const std::string& ident);
    Ref<Dictionary> requestDictionary(const WebHostRequest& request, SRWebSession* session) const;
    std::string preSessionToken(const WebHostRequest& request, WebHostResponse& response);
    // The map settings of the configuration; an error text, empty on success.
    std::string takeMapSettings(const Dictionary& configuration);
    // What a new map page of a session shows: the configured server's request for the start
    // section at 600 × 400 pixels.
    Ref<SRMapRequest> newMapRequest() const;

    Ref<OVDatabaseConnection> connection_;
    Ref<OVFormContext> logOnContext_;
    Ref<UserLoginPage> logOnPage_;
    std::string hostText_;
    int port_ = 0;
    int mapServerKind_ = 0;
    Rect mapStartSection_ {{6, 47}, {9, 8}};
    // Pre-session cookie → {form token, expiry}.
    std::map<std::string, std::pair<std::string, double>> preSessions_;
};
