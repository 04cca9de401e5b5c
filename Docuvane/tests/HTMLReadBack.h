#pragma once

// HTML read back by Python's html.parser (html_events.py beside the tests): the start tags with
// their attributes, end tags and texts, entities decoded.

#include "Baserik/tests/StringTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>
#include <map>
#include <set>

// Test programs built elsewhere name the reader script with HTML_EVENTS_SCRIPT.
#ifndef HTML_EVENTS_SCRIPT
#define HTML_EVENTS_SCRIPT TEST_FIXTURES_DIR "/../html_events.py"
#endif
#include <sstream>
#include <string>
#include <vector>

struct HTMLEvent {
    std::string kind; // "start", "end" or "data"
    std::string tag;  // or the text of "data"
    std::map<std::string, std::string> attributes;
};

struct HTMLReadBack {
    bool available = false; // python3 runs here
    std::vector<HTMLEvent> events;

    // The start tags of the name, in order.
    std::vector<HTMLEvent> starts(const std::string& tag) const
    {
        std::vector<HTMLEvent> found;
        for (const HTMLEvent& event : events)
            if (event.kind == "start" && event.tag == tag)
                found.push_back(event);
        return found;
    }
    // What breaks the nesting of the elements: an end tag that closes no open element ("</b>
    // without start"), an element closed only by its parent's end tag or left open ("<a> not
    // closed"). Empty elements and paragraphs, whose end tags HTML leaves out, are not counted.
    std::vector<std::string> nestingFaults() const
    {
        static const std::set<std::string> withoutEnd {"br", "img", "hr", "meta", "link", "input", "col", "p"};
        std::vector<std::string> faults;
        std::vector<std::string> open;
        for (const HTMLEvent& event : events) {
            if (withoutEnd.count(event.tag) > 0 || event.kind == "data")
                continue;
            if (event.kind == "start") {
                open.push_back(event.tag);
                continue;
            }
            const auto match = std::find(open.rbegin(), open.rend(), event.tag);
            if (match == open.rend()) {
                faults.push_back("</" + event.tag + "> without start");
                continue;
            }
            for (auto inner = open.rbegin(); inner != match; ++inner)
                faults.push_back("<" + *inner + "> not closed");
            open.erase(std::prev(match.base()), open.end());
        }
        for (const std::string& tag : open)
            faults.push_back("<" + tag + "> not closed");
        return faults;
    }
    // The texts one after the other.
    std::string text() const
    {
        std::string all;
        for (const HTMLEvent& event : events)
            if (event.kind == "data")
                all += event.tag;
        return all;
    }
};

inline std::string unescapedField(const std::string& field)
{
    std::string plain;
    for (size_t index = 0; index < field.size(); ++index) {
        if (field[index] != '\\' || index + 1 == field.size()) {
            plain += field[index];
            continue;
        }
        const char next = field[++index];
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return plain;
}

inline HTMLReadBack readHTMLBack(const std::string& html)
{
    HTMLReadBack result;
    static const Ref<String> python = "/usr/bin/python3"_s;
    FileManager& files = FileManager::defaultManager();
    if (!files.fileExistsAtPath(*python))
        return result;
    Ref<String> folder = files.createPrivateTemporaryDirectory();
    if (!folder)
        return result;
    Ref<String> path = folder->stringByAppendingPathComponent(*"page.html"_s);
    Ref<Data> output;
    if (String::withUTF8(html)->writeToFile(*path, true, StringEncoding::UTF8)) {
        const Ref<String> script = String::withUTF8(HTML_EVENTS_SCRIPT);
        result.available = Task::run(*python, Array::withObjects({script, path}).get(), nullptr, &output, nullptr) == 0;
    }
    files.removeItemAtPath(*folder);
    std::istringstream lines(output ? utf8OrNil(String::withData(*output, StringEncoding::UTF8)) : std::string());
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 2)
            fields.resize(2);
        HTMLEvent event {fields[0], unescapedField(fields[1]), {}};
        for (size_t index = 2; index < fields.size(); ++index) {
            const size_t equals = fields[index].find('=');
            event.attributes[unescapedField(fields[index].substr(0, equals))] =
                equals == std::string::npos ? std::string() : unescapedField(fields[index].substr(equals + 1));
        }
        result.events.push_back(std::move(event));
    }
    return result;
}
