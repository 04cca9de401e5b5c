/*
 * Checks how LaTeX snippets are inserted into a document at places given as section numbers with
 * an optional table number. The tests go from the parts to the whole: splitting a place into its
 * numbers, finding the n-th occurrence of a text, and applying hacks to a document. Whole results
 * are compared with golden files, and a place that is not found must leave the text untouched.
 */
#include "Appterra/Printing/LaTeXLayoutHackExtension.h"
#include "Appterra/Printing/LaTeXLayoutHacks.h"
#include "Appterra/Printing/PrintManager.h"

#include "Baserik/tests/FixtureFiles.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const std::string layoutHackFolder = TEST_FIXTURES_DIR "/LayoutHacks/";

// Hacks at the places, each inserting "\small{}" (or, when marked, "\mark{<place>}").
Ref<Array> hacksAt(std::initializer_list<const char*> places, bool marked = false)
{
    Array::Elements hacks;
    for (const char* place : places) {
        auto hack = MutableDictionary::dictionary();
        hack->setObjectForKey(String::withUTF8(place).get(), "section");
        hack->setObjectForKey(String::withUTF8(marked ? std::string("\\mark{") + place + "}" : std::string("\\small{}")).get(), "latex");
        hacks.push_back(hack);
    }
    return Array::withElements(std::move(hacks));
}

} // namespace

TEST(LayoutHacks, SectionPartsGiveNumberAndTable)
{
    struct Case {
        const char* text;
        int section;
        int table;
    };
    // A part that is missing on either side of the underscore counts as 0, so "_4" is table 4 of
    // section 0.
    const Case cases[] = {{"3", 3, 0}, {"3_2", 3, 2}, {"", 0, 0}, {"_4", 0, 4}, {"12_", 12, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at -1, which no case expects, so a 0 must have been written by the call.
        int32_t table = -1;
        EXPECT_EQ(PrintManager::sectionForString(*String::withUTF8(c.text), &table), c.section);
        EXPECT_EQ(table, c.table);
    }
}

TEST(LayoutHacks, OccurrencesAreCountedWithinTheirHeading)
{
    // The headings stand at 0 and 34, the tables at 14, 24 and 46.
    auto text = String::withUTF8("\\section{A} x \\begin{t} \\begin{t} \\section{B} \\begin{t}");
    auto sections = Array::withObjects({"\\section{"_s});
    struct Case {
        int occurance;
        int start;
        bool forbidden;
        int expected;
    };
    // With forbidden headings the third table from 0 is not reached, because the heading at 34
    // lies before it. A heading exactly at the start does not stop the search: from 34 the table
    // at 46 is found. A match at the start itself counts, and occurrence 0 finds nothing.
    const Case cases[] = {
        {1, 0, false, 14},
        {2, 0, false, 24},
        {3, 0, false, 46},
        {4, 0, false, -1},
        {1, 0, true, 14},
        {2, 0, true, 24},
        {3, 0, true, -1},
        {1, 34, true, 46},
        {1, 46, false, 46},
        {0, 0, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.occurance) + " from " + std::to_string(c.start));
        LogCapture log;
        EXPECT_EQ(locationOfString(*text, *"\\begin{t}"_s, c.occurance, c.start, c.forbidden ? sections.get() : nullptr), c.expected);
    }
}

// Regenerate deliberately: TESSARINE_REGENERATE_GOLDEN=1 bin/AppterraTests --gtest_filter='LayoutHacks.Golden*'
TEST(LayoutHacks, GoldenTextsOfEachPlace)
{
    struct Case {
        const char* place;
        bool startFromZero;
        // nullptr: the text stays as it is.
        const char* golden;
    };
    // 1.2.1_2 shares its golden file with 1.2.1, so its snippet goes in at the same spot as
    // without a table number, while 2_2 and 3_1 change nothing.
    const Case cases[] = {
        {"2_1", true, "Group-2_1-FromZero.tex"},
        {"3_1", true, nullptr},
        {"1.2", false, "Before-1.2.tex"},
        {"2.1", false, nullptr},
        {"4.4", false, nullptr},
        {"1.2.1", false, "Before-1.2.1.tex"},
        {"1.2.1_1", false, "Table-1.2.1_1.tex"},
        {"1.2.1_2", false, "Before-1.2.1.tex"},
        {"1.2.1.1", false, "Before-1.2.1.1.tex"},
        {"1.2.1.1_1", false, "Table-1.2.1.1_1.tex"},
        {"2_2", false, nullptr},
        {"1.2.3.4.5", false, nullptr},
        {"9", false, nullptr},
    };
    const auto document = readFileContents(layoutHackFolder + "Document.tex").value_or("");
    // Without this check a missing document would let the unchanged cases pass by comparing empty
    // texts.
    ASSERT_FALSE(document.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        auto text = MutableString::withString(*String::withUTF8(document));
        LogCapture log;
        applyLayoutHacks(*text, *hacksAt({c.place}), c.startFromZero);
        if (!c.golden) {
            EXPECT_EQ(text->utf8(), document);
            continue;
        }
        const std::string path = layoutHackFolder + c.golden;
        // The temporary stream is closed at the end of this statement, so the comparison below
        // reads the finished file. Binary mode keeps the line ends as they are.
        if (std::getenv("TESSARINE_REGENERATE_GOLDEN"))
            std::ofstream(path, std::ios::binary) << text->utf8();
        EXPECT_EQ(text->utf8(), readFileContents(path).value_or("(missing " + path + ")"));
    }
}

TEST(LayoutHacks, HacksApplyInTheirOrderAndIncompleteOnesAreSkipped)
{
    auto text = MutableString::withString(*String::withUTF8("\\section{A}\n\\section{B}\n"));
    // The later section comes first in the list, and the marks name their places, so the result
    // shows that each snippet reached its own heading. The empty dictionary added next has neither
    // a section nor a text.
    auto hacks = MutableArray::withArray(*hacksAt({"2", "1"}, true));
    hacks->addObject(Dictionary::dictionary().get());
    LogCapture log;
    applyLayoutHacks(*text, *hacks, false);
    EXPECT_EQ(text->utf8(), "\\mark{1}\\section{A}\n\\mark{2}\\section{B}\n");
    EXPECT_TRUE(log.containsText("needs the texts"));
}
