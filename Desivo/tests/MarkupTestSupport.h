#pragma once

// What the markup tests share: golden markup with the address prefixes of nested forms numbered,
// and an independent XML parser (python3's xml.etree) that reads the markup back.

#include "Desivo/Access/UIAuthenticator.h"
#include "Desivo/Access/UITranslator.h"
#include "Desivo/Components/UIElement.h"
#include "Desivo/tests/FormTestSupport.h"
#include "Platform/Core/Processes/Task.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

// The text with every form address ("0x…", the prefix of a nested form's parts) replaced by P1,
// P2, … in order of first appearance, so that golden markup is the same in every run.
inline std::string withAddressesNumbered(const std::string& text)
{
    static const std::regex address("0x[0-9a-f]+");
    std::map<std::string, int> numbers;
    std::string result;
    auto last = text.cbegin();
    for (std::sregex_iterator match(text.begin(), text.end(), address), end; match != end; ++match) {
        result.append(last, text.cbegin() + match->position());
        auto [entry, added] = numbers.emplace(match->str(), static_cast<int>(numbers.size()) + 1);
        result += "P" + std::to_string(entry->second);
        last = text.cbegin() + match->position() + match->length();
    }
    result.append(last, text.cend());
    return result;
}

// The first python3 on PATH; none when there is none.
inline std::optional<std::string> python3OnPath()
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::string candidate = (folder.empty() ? "." : folder) + "/python3";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// One value of the parsed markup: an element's attribute, or its text ("#text").
struct ParsedValue {
    std::string tag;
    std::string attribute;
    std::string value;
    auto operator<=>(const ParsedValue&) const = default;
};

// What python3's xml.etree reads from each markup document: every attribute and every element
// text of every element. The documents go to one python3 run (its start is slow), values come
// back as hexadecimal UTF-8 after an "x", so no text can disturb the listing. A document that
// does not parse fails the calling test with the parser's message and answers nothing.
inline std::optional<std::vector<std::set<ParsedValue>>> valuesParsedByPython(const std::vector<std::string>& documents, const std::string& python)
{
    constexpr const char* Listing = "import sys, xml.etree.ElementTree as ET\n"
                                    "for number, document in enumerate(sys.stdin.buffer.read().split(b'\\0')):\n"
                                    "    for element in ET.fromstring(document).iter():\n"
                                    "        for name, value in element.attrib.items():\n"
                                    "            print(number, element.tag, name, 'x' + value.encode('utf-8').hex())\n"
                                    "        if element.text is not None and element.text.strip():\n"
                                    "            print(number, element.tag, '#text', 'x' + element.text.encode('utf-8').hex())\n";
    std::string input;
    for (const auto& document : documents)
        input += (input.empty() ? "" : std::string(1, '\0')) + document;
    Ref<Data> output;
    Ref<Data> error;
    int status = Task::run(*String::withUTF8(python), Array::withObjects({"-c"_s, String::withUTF8(Listing)}).get(),
        Data::withBytes(input.data(), input.size()).get(), &output, &error);
    EXPECT_EQ(status, 0) << (error ? std::string(error->view()) : std::string());
    if (status != 0)
        return std::nullopt;
    std::vector<std::set<ParsedValue>> values(documents.size());
    std::stringstream lines {std::string(output->view())};
    size_t number = 0;
    for (std::string tag, attribute, hex; lines >> number >> tag >> attribute >> hex && number < values.size();) {
        std::string value;
        for (size_t digit = 1; digit + 1 < hex.size(); digit += 2)
            value.push_back(static_cast<char>(std::stoi(hex.substr(digit, 2), nullptr, 16)));
        values[number].insert({tag, attribute, value});
    }
    return values;
}

inline constexpr const char* noPython3 = "python3 is not on PATH: the markup cannot be read back by an independent XML parser";

// The user may see only the listed boxes while the scope lives; afterwards every box again.
class BoxAccessScope {
public:
    explicit BoxAccessScope(std::initializer_list<const char*> boxIdentifiers)
    {
        auto entries = MutableArray::array();
        for (const char* identifier : boxIdentifiers)
            entries->addObject(Dictionary::withEntries({{"box"_s, Dictionary::withEntries({{"identifier"_s, String::withUTF8(identifier)}})}}).get());
        UIAuthenticator::sharedAuthenticator().setUserBoxEntries(entries.get());
    }
    ~BoxAccessScope() { UIAuthenticator::sharedAuthenticator().setUserBoxEntries(nullptr); }
    BoxAccessScope(const BoxAccessScope&) = delete;
    BoxAccessScope& operator=(const BoxAccessScope&) = delete;
};

// The shared translator uses the translations while the scope lives; afterwards none.
class TranslationScope {
public:
    explicit TranslationScope(const char* openStepTranslations)
    {
        UITranslator::sharedTranslator().setDictionary(description(openStepTranslations).get());
    }
    ~TranslationScope() { UITranslator::sharedTranslator().setDictionary(nullptr); }
    TranslationScope(const TranslationScope&) = delete;
    TranslationScope& operator=(const TranslationScope&) = delete;
};

// The element read from a record of its kind with identifier 7 and the rectangle 0,0,300.7,100.2
// and the element's own keys (OpenStep text, without braces).
inline Ref<UIElement> elementOfRecord(const char* kind, const std::string& ownKeys, UIForm* form = nullptr)
{
    auto holder = form ? Ref<UIForm>(form) : make<UIForm>();
    auto record = "{ identifier = 7; kind = " + std::string(kind) + "; rect = \"0,0,300.7,100.2\"; " + ownKeys + " }";
    return UIElement::elementForPropertyList(*description(record.c_str()), *holder);
}

// The keys an element's record holds besides identifier, kind and rectangle, as OpenStep text.
inline std::string ownEntriesOf(const UIElement& element)
{
    auto record = element.propertyList();
    for (const char* key : {"identifier", "kind", "rect"})
        record->removeObjectForKey(*String::withUTF8(key));
    return textOfValue(record.get());
}

// One row of an element table: the element's own record keys in, its own keys written back (as
// the OpenStep text of a dictionary) and its markup.
struct ElementCase {
    const char* kind;
    std::string record;
    std::string written;
    std::string markup;
};

inline void expectElementCases(std::initializer_list<ElementCase> cases)
{
    for (const auto& [kind, record, written, markup] : cases) {
        SCOPED_TRACE(std::string(kind) + " { " + record + " }");
        auto element = elementOfRecord(kind, record);
        ASSERT_TRUE(element);
        EXPECT_EQ(ownEntriesOf(*element), textOfValue(description(written.c_str()).get()));
        EXPECT_EQ(textOfValue(element->markup().get()), markup);
    }
}
