#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

// What the system's sources say about selectors, read from their text: the names they call by name
// (each selector literal: Selector("name"), a Selector variable made from one, Selector::existing)
// and the operations of the remote-messaging protocols they define (SRProtocol::method and
// onewayMethod), which are the registrations of what other processes serve.
struct SelectorScan {
    // Name → the first place ("path:line") that names it.
    std::map<std::string, std::string> called;
    std::set<std::string> protocolOperations;
};

// Scans every .cpp, .cc and .h file below the folder, leaving out tests (these included),
// benchmarks, fixtures, hidden folders, build folders and links to folders.
SelectorScan scanSources(const std::filesystem::path& root);
// Scans one file's text into the scan.
void scanText(const std::string& text, const std::string& path, SelectorScan& scan);
