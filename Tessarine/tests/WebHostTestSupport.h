#pragma once

// The web host program over a database of the program, on a free port, driven over HTTP by
// cpp-httplib's client; every HTML answer is kept for the HTML checker at the end of the test.

#include "Baserik/tests/ServiceProcess.h"
#include "Tessarine/tests/TessarineTestSupport.h"
#include "Webbara/tests/WebbaraTestSupport.h"

#include <httplib.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using WebHostRows = std::vector<std::vector<std::string>>;
using WebHostFields = std::vector<std::pair<std::string, std::string>>;

// The value of the hidden field of the page, empty without.
inline std::string hiddenField(const std::string& page, const std::string& name)
{
    std::smatch match;
    std::regex pattern("name=\"" + name + "\" value=\"([^\"]*)\"");
    return std::regex_search(page, match, pattern) ? match[1].str() : std::string();
}

// The "name=value" part of the response's cookie of that name, empty without.
inline std::string cookieOf(const httplib::Result& result, const std::string& name)
{
    if (!result)
        return {};
    for (const auto& [header, value] : result->headers)
        if (header == "Set-Cookie" && value.starts_with(name + "="))
            return value.substr(0, value.find(';'));
    return {};
}

class WebHostTest : public TessarineDatabaseTest {
protected:
    void SetUp() override
    {
        TessarineDatabaseTest::SetUp();
        importAsRoot(resourcePaths());
        {
            auto connection = logOn("ROOT");
            ASSERT_TRUE(connection);
            auto* application = static_cast<OVApplicationContext*>(connection->editingContext());
            application->loadApplication(text("Tessarine").get());
            auto ada = application->createObjectForEntity(application->entityNamed(*text("Demo_Person"), false).get());
            application->insertObject(*ada);
            ada->takeValueForKey(text("Ada").get(), text("name").get());
            ada->takeValueForKey(text("London").get(), text("city").get());
            application->saveChanges();
        }
        const std::string base = folder.path->utf8();
        connectionFile = base + "/connection.plist";
        std::ofstream(connectionFile) << "{ adaptorName = SQLite; databaseName = Tessarine; pathToDatabase = \"" << file->utf8()
                                      << "\"; userName = ROOT; password = \"\"; }\n";
        chmod(connectionFile.c_str(), 0600);
        configurationFile = base + "/webhost.plist";
        startHost(hostSettings());
    }
    // What the database is made of: the program's own resources unless a test needs more.
    virtual std::vector<LogOnResourcePaths> resourcePaths() const { return {applicationResourcePaths()}; }
    // The configuration's further entries the host starts with.
    virtual std::string hostSettings() const { return {}; }
    // The host (again) with the configuration's further entries ("key = value; ...").
    void startHost(const std::string& furtherSettings)
    {
        client = nullptr;
        host = nullptr;
        const std::string base = folder.path->utf8();
        std::ofstream(configurationFile) << "{ databaseConnectionDicPath = \"" << connectionFile << "\"; documentRoot = \"" << base
                                         << "/root\"; dieRequestPath = \"" << base << "/die\"; welcomeMessage = \"Welcome\"; " << furtherSettings
                                         << " }\n";
        host = std::make_unique<ServiceProcess>(WEB_HOST_PROGRAM, [this](int port, const std::string& portFile, const std::string&) {
            return std::vector<std::string> {"--config", configurationFile, "--port", std::to_string(port), "--port-file", portFile};
        });
        ASSERT_NE(host->port(), 0);
        prefix = "/cgi-bin/WebAdaptor/127.0.0.1:" + std::to_string(host->port()) + "/" + std::to_string(host->port()) + "/";
        client = makeClient(host->port());
    }
    // A client that waits for answers as long as a loaded machine under sanitizers needs: a log-on
    // digesting a password there takes seconds, well past the library's five.
    static std::unique_ptr<httplib::Client> makeClient(int port)
    {
        auto made = std::make_unique<httplib::Client>("127.0.0.1", port);
        made->set_read_timeout(std::chrono::minutes(2));
        made->set_write_timeout(std::chrono::minutes(2));
        return made;
    }
    void TearDown() override
    {
        client = nullptr;
        host = nullptr;
        std::string joined;
        for (const auto& body : bodies)
            joined += (joined.empty() ? "" : "\x1e") + body;
        if (!bodies.empty())
            EXPECT_EQ(htmlFaults(joined), "");
        TessarineDatabaseTest::TearDown();
    }

    // An HTML answer, kept for the checker.
    httplib::Result get(const std::string& path, const std::string& cookies = {})
    {
        httplib::Headers headers;
        if (!cookies.empty())
            headers.emplace("Cookie", cookies);
        auto result = client->Get(path.c_str(), headers);
        keep(result);
        return result;
    }
    httplib::Result post(const std::string& path, const WebHostFields& fields, const std::string& cookies = {})
    {
        httplib::Headers headers;
        if (!cookies.empty())
            headers.emplace("Cookie", cookies);
        httplib::MultipartFormDataItems items;
        for (const auto& [name, value] : fields)
            items.push_back({name, value, "", ""});
        auto result = client->Post(path.c_str(), headers, items);
        keep(result);
        return result;
    }
    void keep(const httplib::Result& result)
    {
        if (result && result->get_header_value("Content-Type").starts_with("text/html"))
            bodies.push_back(result->body);
    }

    // Logs on with the form as the user; the session cookie ("SRWebSession=…") and the welcome page.
    std::pair<std::string, std::string> logOnAs(const char* user, const char* password)
    {
        auto form = get(prefix);
        if (!form)
            return {};
        auto preSession = cookieOf(form, "SRWebLogOn");
        auto answer = post(prefix + "UserLoginPage",
            {{"id_1", user}, {"id_2", password}, {"id_3", "Log on"}, {"sendingFormName", "UserLoginPage"},
                {"sendingPageNumber", hiddenField(form->body, "sendingPageNumber")}, {"csrfToken", hiddenField(form->body, "csrfToken")}},
            preSession);
        return {cookieOf(answer, "SRWebSession"), answer ? answer->body : "(no answer: " + httplib::to_string(answer.error()) + ")"};
    }

    // web-browser-check.py in Chromium headless, logging on as ROOT at this host, its screenshot
    // at the path, with the further arguments; what it printed, and its exit status in status.
    std::string runBrowserCheck(const std::string& screenshot, const std::string& furtherArguments, int& status)
    {
        return runBrowserScript(WEB_BROWSER_CHECK, screenshot, furtherArguments, status);
    }
    // The same for another script of the same arguments, next to web-browser-check.py.
    std::string runBrowserScript(const std::string& script, const std::string& screenshot, const std::string& furtherArguments, int& status)
    {
        const std::string command = "/usr/bin/python3 " + script + " /usr/bin/chromium http://127.0.0.1:" + std::to_string(host->port()) + prefix + " ROOT "
            + screenshotOfThisZone(screenshot) + " " + furtherArguments + " 2>&1";
        return commandOutput(command, &status);
    }
    // The scripts read their screenshots back, and the runs of one test in several time zones go at
    // once: a run under TZ keeps its screenshot under a name of its own ("web-map-check-Europe-Berlin.png").
    static std::string screenshotOfThisZone(const std::string& screenshot)
    {
        const char* zone = std::getenv("TZ");
        if (!zone || !*zone)
            return screenshot;
        std::string tag = zone;
        std::replace_if(tag.begin(), tag.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '-');
        const std::filesystem::path path(screenshot);
        return (path.parent_path() / (path.stem().string() + "-" + tag + path.extension().string())).string();
    }

    // The persons' table in the file and the column of their names.
    std::pair<std::string, std::string> personColumns()
    {
        return {rowsInFile(*file, "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Person'")[0][0],
            rowsInFile(*file, "SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'Demo.Person.name'")[0][0]};
    }
    std::vector<std::string> personNames()
    {
        auto [table, column] = personColumns();
        std::vector<std::string> names;
        for (const auto& row : rowsInFile(*file, ("SELECT " + column + " FROM " + table + " ORDER BY 1").c_str()))
            names.push_back(row[0]);
        return names;
    }
    std::string storedWebsitePassword(const char* user)
    {
        auto table = rowsInFile(*file, "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'WebUser'")[0][0];
        auto column = [&](const char* name) {
            return rowsInFile(*file, (std::string("SELECT 'A' || TXPROPERTYID FROM TXPROPERTY P JOIN TXCLASS C ON C.TXCLASSID = P.BACKTOTXCLASSPROPERTIESID "
                                                  "WHERE C.NAME = 'WebUser' AND P.NAME = '") + name + "'").c_str())[0][0];
        };
        return rowsInFile(*file, ("SELECT " + column("password") + " FROM " + table + " WHERE " + column("username") + " = '" + user + "'").c_str())[0][0];
    }

    std::string connectionFile;
    std::string configurationFile;
    std::unique_ptr<ServiceProcess> host;
    std::unique_ptr<httplib::Client> client;
    std::string prefix;
    std::vector<std::string> bodies;
};
