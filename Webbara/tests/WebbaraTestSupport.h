#pragma once

// What the web front end's tests share: the HTML checker (python3's html.parser: table, form and
// select elements nest, attribute values are quoted) and the text a browser reads of a fragment,
// elements read from markup text, and pages of articles on a temporary SQLite file.

#include "Baserik/Markup/XMLExtension.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/Model/OVAttribute.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/HTML/WebbaraTagObject.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Pages/WOWebSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

// What the shell command printed; its exit status (as pclose gives it) through `status`.
inline std::string commandOutput(const std::string& command, int* status = nullptr)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    for (size_t read; pipe && (read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), read);
    int result = pipe ? pclose(pipe) : -1;
    if (status)
        *status = result;
    return output;
}

// The output of the checker script in the mode on the text; the exit status through `status`.
inline std::string runHTMLChecker(const char* mode, const std::string& html, int* status = nullptr)
{
    char path[] = "/tmp/webbara-html-XXXXXX";
    int descriptor = mkstemp(path);
    if (descriptor < 0)
        return "(no temporary file)";
    close(descriptor);
    std::ofstream(path, std::ios::binary) << html;
    auto output = commandOutput(std::string("/usr/bin/python3 ") + WEBBARA_HTML_CHECKER + " " + mode + " " + path, status);
    std::remove(path);
    return output;
}

// Empty when the page nests and quotes as it must; the checker's faults otherwise.
inline std::string htmlFaults(const std::string& html)
{
    int status = 0;
    auto output = runHTMLChecker("check", html, &status);
    return status == 0 ? std::string() : (output.empty() ? "(checker failed)" : output);
}

// The text a browser shows of the fragment, attribute values as "@name=value" lines.
inline std::string browserText(const std::string& html) { return runHTMLChecker("text", html); }

// Whether python3's HTML reader finds the text field of the name holding the value.
inline bool showsField(const std::string& page, const char* name, const char* value)
{
    return browserText(page).find(std::string("@name=") + name + "\n\n@value=" + value + "\n") != std::string::npos;
}

// The same for several fragments in one run of the checker.
inline std::vector<std::string> browserTexts(const std::vector<std::string>& fragments)
{
    std::string joined;
    for (const auto& fragment : fragments)
        joined += (joined.empty() && &fragment == &fragments.front() ? "" : "\x1e") + fragment;
    auto output = runHTMLChecker("text", joined);
    std::vector<std::string> texts;
    size_t start = 0;
    for (size_t separator; (separator = output.find('\x1e', start)) != std::string::npos; start = separator + 1)
        texts.push_back(output.substr(start, separator - start));
    texts.push_back(output.substr(start));
    return texts;
}

inline Ref<String> utf8Text(const std::string& text) { return String::withUTF8(text); }

// The first element of the markup: its tag, contents and attributes.
struct ParsedElement {
    Ref<String> tag;
    Ref<String> contents;
    Ref<Dictionary> attributes;
};

inline ParsedElement parsedElement(const std::string& markup)
{
    ParsedElement element;
    element.contents = contentsForTag(*utf8Text(markup), &element.tag, &element.attributes);
    return element;
}

// The HTML a generator gives for the element, with the carrier.
inline std::string generatedHTML(const std::string& markup, SRMarkupCarrier& carrier, WOPage* page = nullptr)
{
    auto element = parsedElement(markup);
    if (!element.tag)
        return "(no element in " + markup + ")";
    auto html = WebbaraTagObject::htmlForTag(*element.tag, element.contents.get(), element.attributes.get(), carrier, page);
    return html ? html->utf8() : "(nil)";
}

inline std::string bodyOf(const Dictionary* response)
{
    auto* value = response ? as<String>(response->objectForKey("value")) : nullptr;
    return value ? value->utf8() : "(no body)";
}

// The fixtures' resources bundle (forms of the pages, a picture) as a registered resources bundle.
inline void registerWebbaraFixtures()
{
    static const bool registered = [] {
        auto bundle = Bundle::bundleWithPath(*utf8Text(std::string(TEST_FIXTURES_DIR) + "/WebbaraTests.bundle"));
        registerResourceBundle(bundle.get(), utf8Text("WebbaraTests").get());
        return bundle != nullptr;
    }();
    EXPECT_TRUE(registered);
}

// Articles on a temporary SQLite file; "note" is marked as HTML in its model, "price" is a
// decimal (Money), "weight" a double. Host and port of generated URLs come from the settings.
class WebPageTest : public DatabaseContextTest {
protected:
    void SetUp() override
    {
        DatabaseContextTest::SetUp();
        registerWebbaraFixtures();
        WOWebSettings::setHost(utf8Text("web.example").get());
        WOWebSettings::setPort(8081);
        WOWebSettings::setSecureCGIPrefix(false);
    }
    void TearDown() override
    {
        // Every page the test produced passes the checker, in one run of it.
        std::string joined;
        for (const auto& body : bodies)
            joined += (joined.empty() ? "" : "\x1e") + body;
        if (!bodies.empty())
            EXPECT_EQ(htmlFaults(joined), "") << joined;
        pages.clear();
        WOWebSettings::setHost(nullptr);
        WOWebSettings::setPort(-1);
        DatabaseContextTest::TearDown();
    }
    Ref<OVModel> makeModel() override
    {
        auto model = shopModel();
        auto note = model->entityNamed(*text("Test_Article"))->findAttributeNamed(*text("note"));
        note->setUserInfo(Dictionary::withEntries({{text("html"), text("YES")}}));
        return model;
    }

    // A page showing the fixture form (a ".smib" of the fixtures bundle), kept until the test ends.
    WOPage* pageForForm(const char* formFile, const char* pageTemplate = "<html><body><content/></body></html>")
    {
        auto page = make<WOPage>();
        page->setResourceName(utf8Text(formFile).get());
        EXPECT_TRUE(page->initWithEditingContext(context.get(), utf8Text(pageTemplate).get(), utf8Text("sss1/ArticlesPage").get()));
        pages.push_back(page);
        return page.get();
    }

    // A post of the page's form "Articles" with the values.
    Ref<Dictionary> post(WOPage& page, std::initializer_list<std::pair<const char*, const char*>> values, const char* formName = "Articles")
    {
        auto request = MutableDictionary::dictionary();
        request->setObjectForKey(text("POST").get(), "method");
        request->setObjectForKey(&page, "sendingPage");
        request->setObjectForKey(text(formName).get(), "sendingFormName");
        for (const auto& [key, value] : values)
            request->setObjectForKey(text(value).get(), key);
        return request;
    }

    // The body of the page's answer to the request; the HTML checker reads it when the test ends.
    std::string respond(WOPage& page, const Dictionary* request)
    {
        auto response = page.processSessionInfo(request, nullptr);
        auto body = bodyOf(response.get());
        bodies.push_back(body);
        return body;
    }

    std::vector<Ref<WOPage>> pages;
    std::vector<std::string> bodies;
};
