/*
 * Loads whole documents from text and compares the recorded sequence of making, logging and waking
 * with the expected one. The first test runs a table of documents, well formed and not, and looks
 * at the lines a SpyLog collects. The second puts an unknown tag into a section and checks the nil
 * result, the report to the user and the shutdown of what was already made. In both, the log is
 * created before the load it observes.
 */
#include "Baserik/Errors/SRErrorManager.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One document with the complete list of lines its load must leave, in order; the name marks the
// case in a failure message.
struct LoadCase {
    const char* name;
    std::string markup;
    std::vector<std::string> expected;
};

Ref<GSMarkupCarrier> loadText(const std::string& markup, Object* owner = nullptr)
{
    return loadGSMarkupFromStringTable(*String::withUTF8(markup), owner, nullptr);
}

// Equal line by line; an expected line ending in "*" asks only for its beginning.
bool linesMatch(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    // A missing or surplus line fails at once, and the loop can then index both lists with the
    // same number.
    if (lines.size() != expected.size())
        return false;
    for (size_t index = 0; index < lines.size(); ++index) {
        const std::string& wanted = expected[index];
        // The star itself is cut off before comparing: "log: tagObject *" asks for a line that
        // begins with the 15 characters before it.
        bool matches = wanted.ends_with("*") ? lines[index].starts_with(wanted.substr(0, wanted.size() - 1)) : lines[index] == wanted;
        if (!matches)
            return false;
    }
    return true;
}

} // namespace

// Every load makes the top-level platform objects in document order, reads the connectors after
// all objects, and wakes the tags children first; the log says in which order it happened.
TEST(MarkupLoading, DocumentsLoadInTheOrderOfTheirSections)
{
    const std::string twoSpies = R"(<instance id="a" instanceOf="Spy"/><instance id="b" instanceOf="Spy"/>)";
    // Two cases with their sections in opposite order share this list. The failed outlet logs its
    // line after both spies are made and before the first wakes, which shows when connectors are
    // read.
    const std::vector<std::string> twoSpiesWithConnector
        = {"make a", "make b", "log: Failure: controllerObject *", "awake a", "awake b"};
    // Nested objects are made during waking, so in the three-deep case "make after" precedes "make
    // inner". The malformed cases show how far the damage goes: a comment drops the rest of its
    // section, here b. The line break drops b and c inside outer, while d after outer still loads.
    // The element without a stop tag is lost together with its child c, but a before it loads. An
    // instance without a class keeps its tag and costs a log line when its turn to wake comes.
    const LoadCase cases[] = {
        {"objects before connectors", objectsDocument(twoSpies, R"(<outlet source="a" target="b" key="x"/>)"), twoSpiesWithConnector},
        {"connectors before objects",
            R"(<markup><connectors><outlet source="a" target="b" key="x"/></connectors><objects>)" + twoSpies + "</objects></markup>",
            twoSpiesWithConnector},
        {"two objects sections in document order",
            R"(<markup><objects><instance id="a" instanceOf="Spy"/></objects><objects><instance id="b" instanceOf="Spy"/></objects></markup>)",
            {"make a", "make b", "awake a", "awake b"}},
        {"a section inside an unrelated wrapper",
            R"(<?xml version="1.0"?><markup><wrapper><objects><instance id="a" instanceOf="Spy"/></objects></wrapper></markup>)",
            {"make a", "awake a"}},
        {"same-name elements three deep balance",
            objectsDocument(R"(<instance id="outer" instanceOf="Spy"><instance id="middle" instanceOf="Spy">)"
                            R"(<instance id="inner" instanceOf="Spy"/></instance></instance><instance id="after" instanceOf="Spy"/>)"),
            {"make outer", "make after", "make inner", "awake inner", "make middle", "awake middle", "awake outer", "awake after"}},
        {"a comment ends the section",
            objectsDocument(R"(<instance id="a" instanceOf="Spy"/><!-- note --><instance id="b" instanceOf="Spy"/>)"),
            {"make a", "awake a"}},
        {"a line break after a tag name ends the enclosing text",
            objectsDocument("<instance id=\"outer\" instanceOf=\"Spy\"><instance id=\"a\" instanceOf=\"Spy\"/><instance\n id=\"b\" "
                            "instanceOf=\"Spy\"/><instance id=\"c\" instanceOf=\"Spy\"/></instance><instance id=\"d\" instanceOf=\"Spy\"/>"),
            {"make outer", "make d", "make a", "awake a", "awake outer", "awake d"}},
        {"an element without its stop tag is left with what follows it",
            objectsDocument(R"(<instance id="a" instanceOf="Spy"/><instance id="b" instanceOf="Spy"><instance id="c" instanceOf="Spy"/>)"),
            {"make a", "awake a"}},
        {"a tag without platform object is logged at waking",
            objectsDocument(R"(<instance id="a"/><instance id="b" instanceOf="Spy"/>)"),
            {"make b", "log: tagObject *", "awake b"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SpyLog log;
        // The carrier is declared after the log and therefore destroyed first, while the log can
        // still record.
        Ref<GSMarkupCarrier> carrier = loadText(test.markup);
        ASSERT_TRUE(carrier);
        EXPECT_TRUE(linesMatch(log.lines(carrier.get()), test.expected)) << ::testing::PrintToString(log.lines(carrier.get()));
    }
}

// A tag no table holds stops the load: nothing of it stays alive, the caller gets nil and the user
// the reason, once.
TEST(MarkupLoading, AnUnknownTagAnswersNilAndShutsDownWhatWasMade)
{
    struct Case {
        const char* section;
        // Start of the message expected for this section; it names the operation that did not know
        // the tag.
        const char* operation;
        // Serves for both counts, since whatever was made must also have been shut down.
        size_t spiesMadeAndShutDown;
    };
    // The objects sections are all read before any platform object is made; connectors come after.
    for (const auto& test : {Case {"objects", "objectForTag:contents:attributes:markupCarrier:", 0},
             Case {"connectors", "connectorForTag:contents:attributes:markupCarrier:", 1}}) {
        SCOPED_TRACE(test.section);
        SpyLog log;
        std::vector<std::string> reported;
        // The step writes into a local vector, so it must be removed before that vector goes. The
        // guard is declared later and thus runs first, also when an assertion leaves the test
        // early.
        SRErrorManager::setOutputStep([&reported](const String& message) { reported.push_back(message.utf8()); });
        auto restore = ScopeGuard([] { SRErrorManager::setOutputStep(nullptr); });
        // For "objects" this gives a second objects section after the one with the spy; for
        // "connectors" the unknown tag follows in a section of that kind.
        std::string markup = std::string("<markup><objects><instance id=\"a\" instanceOf=\"Spy\"/></objects><") + test.section
            + "><unknownThing/></" + test.section + "></markup>";
        EXPECT_FALSE(loadText(markup));
        // There is no carrier to take names from, so spies appear as "?"; the search below needs
        // the log lines alone.
        auto lines = log.lines(nullptr);
        const std::string message = std::string(test.operation) + " needs to be extended (-1)!";
        // Both ends are compared because the logged line may hold more text between its prefix and
        // the message.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with("log: ") && line.ends_with(message); }))
            << ::testing::PrintToString(lines);
        // Stops here unless there is exactly one report, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(reported.size(), 1u) << ::testing::PrintToString(reported);
        EXPECT_TRUE(reported.front().ends_with(message)) << reported.front();
        // Counting goes by the event text without names, so it works although the load handed back
        // no carrier. For connectors one spy was made and one shut down; for objects none was made
        // at all.
        EXPECT_EQ(log.count("make"), test.spiesMadeAndShutDown);
        EXPECT_EQ(log.count("shutdown"), test.spiesMadeAndShutDown);
    }
}
