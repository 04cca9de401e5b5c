/*
 * Runs the web host as a child process on this computer and answers the address of its log-on
 * page. start() writes the host's files into a temporary folder, launches it and polls a port file
 * in that folder until the host has written the port it got. The process, the folder and the port
 * belong together: stop() clears all three, and start() calls it before a new launch so that
 * nothing of an earlier host remains.
 */
#include "Tessarine/Controller/WebServiceLauncher.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace {

// The text written into a file readable by this user only.
bool writePrivateFile(const std::string& path, const std::string& text)
{
    {
        std::ofstream file(path, std::ios::trunc);
        if (!file)
            return false;
    }
    // The mode is narrowed while the file is still empty; with the text written first, it would
    // lie there with the default mode until this call. Opening the file again below keeps the
    // mode.
    if (chmod(path.c_str(), 0600) != 0)
        return false;
    std::ofstream file(path, std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

} // namespace

WebServiceLauncher::~WebServiceLauncher() { stop(); }

Ref<String> WebServiceLauncher::hostProgram()
{
    if (auto setting = UserDefaults::standardUserDefaults().stringForKey(*String::withUTF8("WebHostProgram")))
        return setting;
    // For a bundle at /Apps/Tessarine.app this gives /Apps/WebHost.
    return Bundle::mainBundle().bundlePath()->stringByDeletingLastPathComponent()->stringByAppendingPathComponent(*String::withUTF8("WebHost"));
}

bool WebServiceLauncher::isRunning() const { return task_ && task_->isRunning(); }

// A call while the host runs launches nothing and ignores the dictionary: it only builds the
// address again from port_. `error` must not be null, since failures are written through it.
Ref<String> WebServiceLauncher::start(const Dictionary& connectionDictionary, std::string* error)
{
    if (!isRunning()) {
        // A host that ended by itself, or a failed start, can leave task_, folder_ or port_
        // behind.
        stop();
        folder_ = FileManager::defaultManager().createPrivateTemporaryDirectory(error);
        if (!folder_)
            return nullptr;
        const std::string folder = folder_->utf8();
        auto configuration = MutableDictionary::dictionary();
        configuration->setObjectForKey(String::withUTF8(folder + "/connection.plist").get(), "databaseConnectionDicPath");
        configuration->setObjectForKey(String::withUTF8(folder + "/root").get(), "documentRoot");
        // Where the program finds SQLite files, the host finds them too; its pages speak the
        // program's language, and the map page asks the map server the program asks.
        auto defaults = MutableDictionary::dictionary();
        for (const char* key : {"SQLiteHomeBased", "language", "OSM_SERVER", "OSM_PORT", "OSM_ROUTE_PORT"})
            if (auto value = UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(key)))
                defaults->setObjectForKey(value.get(), key);
        configuration->setObjectForKey(defaults.get(), "userDefaults");
        configuration->setObjectForKey(Number::numberWithInt(SRMapRequest::mapserver()).get(), "mapServer");
        if (!writePrivateFile(folder + "/connection.plist", PropertyList::openStepText(&connectionDictionary)->utf8())
            || !writePrivateFile(folder + "/webhost.plist", PropertyList::openStepText(configuration.get())->utf8())) {
            *error = "the configuration of the web host could not be written";
            return nullptr;
        }
        task_ = make<Task>();
        task_->setLaunchPath(hostProgram());
        auto arguments = MutableArray::array();
        // Port 0 lets the system choose a free port, so the host has to report the real one
        // through the port file.
        for (const std::string& argument : std::vector<std::string> {"--config", folder + "/webhost.plist", "--port", "0", "--port-file", folder + "/port", "--remove-config"})
            arguments->addObject(String::withUTF8(argument).get());
        task_->setArguments(arguments);
        if (!task_->launch(error)) {
            task_ = nullptr;
            return nullptr;
        }
        port_ = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (port_ == 0 && task_->isRunning() && std::chrono::steady_clock::now() < deadline) {
            // A missing or still empty file leaves port_ at 0 and the loop tries again after 20
            // ms. It also ends when the host exits or 30 seconds have passed.
            std::ifstream(folder + "/port") >> port_;
            if (port_ == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (port_ == 0) {
            *error = "the web host did not start";
            stop();
            return nullptr;
        }
        SRLog("The web host listens on 127.0.0.1:%d", port_);
    }
    const std::string host = "127.0.0.1:" + std::to_string(port_);
    // The port stands here three times: with 8123, the path after WebAdaptor is the host with
    // 8123, then 8123 alone.
    return String::withUTF8("http://" + host + "/cgi-bin/WebAdaptor/" + host + "/" + std::to_string(port_) + "/");
}

void WebServiceLauncher::stop()
{
    if (task_) {
        if (task_->isRunning())
            task_->terminate();
        // The wait comes before the folder is deleted, because the host may still be using files
        // in it.
        task_->waitUntilExitWithin(10);
        task_ = nullptr;
    }
    if (folder_)
        FileManager::defaultManager().removeItemAtPath(*folder_);
    folder_ = nullptr;
    port_ = 0;
}
