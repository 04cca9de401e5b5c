#pragma once

// An HTML file as a headless browser shows it: Debian's chromium-headless-shell (else Chromium in
// its headless mode) takes a screenshot of the page, read back as pixels, and dumps the document
// it built from the file.

#include "Baserik/tests/StringTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <filesystem>
#include <string>

struct BrowserRendering {
    bool available = false; // a headless browser runs here
    Ref<BitmapImageRep> screenshot; // the window's pixels; nil when the browser drew none
    std::string dom;                // the document as the browser built it
};

inline BrowserRendering renderInBrowser(const std::string& htmlFile, int width, int height)
{
    BrowserRendering result;
    std::string program;
    for (const char* candidate : {"/usr/bin/chromium-headless-shell", "/usr/bin/chromium"})
        if (program.empty() && std::filesystem::exists(candidate))
            program = candidate;
    FileManager& files = FileManager::defaultManager();
    Ref<String> profile = program.empty() ? nullptr : files.createPrivateTemporaryDirectory();
    if (!profile)
        return result;
    const std::string screenshot = profile->utf8() + "/screenshot.png";
    const auto run = [&](const std::string& what, Ref<Data>* output) {
        // No sandbox: the tests may run as root, where Chromium refuses its own.
        Ref<Array> arguments = Array::withObjects({String::withUTF8("--headless"), String::withUTF8("--no-sandbox"), String::withUTF8("--disable-gpu"),
            String::withUTF8("--hide-scrollbars"), String::withUTF8("--no-first-run"), String::withUTF8("--user-data-dir=" + profile->utf8() + "/profile"),
            String::withUTF8("--window-size=" + std::to_string(width) + "," + std::to_string(height)), String::withUTF8(what),
            String::withUTF8("file://" + htmlFile)});
        Ref<Data> error;
        return Task::run(*String::withUTF8(program), arguments.get(), nullptr, output, &error) == 0;
    };
    Ref<Data> dom;
    result.available = run("--screenshot=" + screenshot, nullptr) && run("--dump-dom", &dom);
    if (Ref<Data> pixels = Data::withContentsOfFile(*String::withUTF8(screenshot)))
        result.screenshot = BitmapImageRep::imageRepWithData(*pixels);
    result.dom = dom ? utf8OrNil(String::withData(*dom, StringEncoding::UTF8)) : std::string();
    files.removeItemAtPath(*profile);
    return result;
}
