/*
 * Checks how error messages are looked up, buffered and output. A code or identifier is resolved
 * through the string tables of registered resource bundles, and the text then goes either straight
 * to the output step or into a buffer until raise. Output step, mode, buffer and user language are
 * shared static state, so the fixture redirects the output into a list and restores defaults after
 * each test.
 */
#include "Baserik/Errors/SRErrorManager.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Runtime/Exception.h"
#include "LogCapture.h"
#include "ResourceTestTree.h"

#include <string>
#include <vector>

namespace {

class ErrorManager : public ResourceTestTree {
protected:
    void SetUp() override
    {
        ResourceTestTree::SetUp();
        // The step captures this fixture, so it must be removed in TearDown before the fixture is
        // destroyed.
        SRErrorManager::setOutputStep([this](const String& message) { outputs.push_back(message.utf8()); });
    }
    void TearDown() override
    {
        SRErrorManager::setOutputStep(nullptr);
        // Setting the mode also empties the buffer, so no pending message reaches the next test.
        SRErrorManager::setRaiseImmediately(true);
        setUserLanguage(0);
        ResourceTestTree::TearDown();
    }

    // A resources bundle registered under the project key, with German and English tables.
    void registerProject(const String& project, const std::string& german, const std::string& english)
    {
        auto name = project.utf8() + "Resources";
        auto path = makeBundle(name);
        write("Library/Bundles/" + name + ".bundle/Resources/German.lproj/Localizable.strings", german);
        write("Library/Bundles/" + name + ".bundle/Resources/English.lproj/Localizable.strings", english);
        // The bundle is registered after both tables have been written, so a lookup finds complete
        // files.
        registerResourceBundle(Bundle::bundleWithPath(*path).get(), &project);
    }

    std::vector<std::string> outputs;
};

TEST_F(ErrorManager, MessagesByCodeAndIdentifierInTheUserLanguage)
{
    // Unique project names keep registrations from different tests apart, as the fixture does not
    // undo them.
    auto project = String::withUTF8(uniqueName("Quarivo"));
    registerProject(*project,
        "\"21\" = \"Objekt %@ fehlt\";\n\"noRights\" = \"Keine Rechte\";\n",
        "\"21\" = \"Object %@ missing\";\n\"noRights\" = \"No rights\";\n");

    struct Case {
        int language;
        std::string code21;
        std::string noRights;
    };
    // Language 1 reads the German table and 0 the English one. The placeholder %@ stays in the
    // text, since the lookup fills in nothing.
    for (const auto& testCase : {Case {1, "Objekt %@ fehlt", "Keine Rechte"}, Case {0, "Object %@ missing", "No rights"}}) {
        setUserLanguage(testCase.language);
        EXPECT_EQ(SRErrorManager::messageForErrorCode(21, *project)->utf8(), testCase.code21);
        EXPECT_EQ(SRErrorManager::messageForErrorIdent(*"noRights"_s, *project)->utf8(), testCase.noRights);
    }
    // The language argument wins over the user language, which the loop left at 0.
    EXPECT_EQ(SRErrorManager::messageForErrorIdent(*"noRights"_s, *project, 1)->utf8(), "Keine Rechte");

    // Without an entry the answer is built from the project name and the code or identifier, so a
    // caller always has a text to show here.
    EXPECT_EQ(SRErrorManager::messageForErrorCode(5, *project)->utf8(), project->utf8() + " Error: 5");
    EXPECT_EQ(SRErrorManager::messageForErrorIdent(*"unknownIdent"_s, *project)->utf8(), project->utf8() + " Error: unknownIdent");
}

TEST_F(ErrorManager, ProjectTableComesFirstThenAnyRegisteredTable)
{
    auto project = String::withUTF8(uniqueName("Entavo"));
    auto other = String::withUTF8(uniqueName("Other"));
    auto onlyElsewhere = String::withUTF8(uniqueName("onlyElsewhere"));
    // Registered first, so a search that skipped the project's own table would find this one.
    registerProject(*other, "", "\"shared\" = \"from elsewhere\";\n\"" + onlyElsewhere->utf8() + "\" = \"found elsewhere\";\n");
    registerProject(*project, "", "\"shared\" = \"from the project\";\n");

    EXPECT_EQ(SRErrorManager::messageForErrorIdent(*"shared"_s, *project)->utf8(), "from the project");
    EXPECT_EQ(SRErrorManager::messageForErrorIdent(*onlyElsewhere, *project)->utf8(), "found elsewhere");
    // A project with no bundle of its own still gets the text from another registered table.
    auto unregistered = String::withUTF8(uniqueName("Unregistered"));
    EXPECT_EQ(SRErrorManager::messageForErrorIdent(*onlyElsewhere, *unregistered)->utf8(), "found elsewhere");
}

TEST_F(ErrorManager, ReportsAreOutputAtOnceByDefault)
{
    auto project = String::withUTF8(uniqueName("Immediate"));
    registerProject(*project, "", "\"21\" = \"Object missing\";\n");

    SRErrorManager::errorCode(21, *project);
    // "7" has no entry in the table, so the fallback text is what gets output.
    SRErrorManager::errorIdent(*"7"_s, *project);
    EXPECT_EQ(outputs, (std::vector<std::string> {"Object missing", project->utf8() + " Error: 7"}));
    EXPECT_FALSE(SRErrorManager::hasMessage());
}

TEST_F(ErrorManager, BufferedReportsWaitForRaise)
{
    auto project = String::withUTF8(uniqueName("Buffered"));
    SRErrorManager::setRaiseImmediately(false);
    EXPECT_FALSE(SRErrorManager::raise()) << "nothing to raise";

    SRErrorManager::errorCode(1, *project);
    SRErrorManager::errorIdent(*"two"_s, *project);
    EXPECT_TRUE(outputs.empty());
    ASSERT_TRUE(SRErrorManager::hasMessage());

    std::string reports = project->utf8() + " Error: 1\n" + project->utf8() + " Error: two";
    // The main message is set after the reports but still comes first in the combined text.
    SRErrorManager::setMessage("Saving failed"_s.get());
    EXPECT_EQ(SRErrorManager::errorMessage()->utf8(), "Saving failed\n" + reports);

    EXPECT_TRUE(SRErrorManager::raise());
    // Raising twice outputs the same text twice, because raise does not empty the buffer.
    EXPECT_TRUE(SRErrorManager::raise());
    EXPECT_EQ(outputs, (std::vector<std::string> {"Saving failed\n" + reports, "Saving failed\n" + reports}))
        << "raise keeps the buffer";

    // Unlike errorMessage, message answers the main message alone and empties the buffer,
    // including the reports it left out. Nothing is output by it, so the count stays at 2.
    EXPECT_EQ(SRErrorManager::message()->utf8(), "Saving failed");
    EXPECT_FALSE(SRErrorManager::hasMessage());
    EXPECT_EQ(SRErrorManager::errorMessage()->utf8(), "");
    EXPECT_EQ(outputs.size(), 2u);
}

// Reports held back during a step are answered, not output; the mode and the buffer of before
// stay, also when the step throws.
TEST_F(ErrorManager, ReportsHeldBackDuringAStepAreAnsweredAndTheModeStays)
{
    // No main message is set, so the answer is just the two reports joined by a line feed.
    auto held = SRErrorManager::messagesReportedDuring([] {
        SRErrorManager::inputMessage(*"refused"_s);
        SRErrorManager::inputMessage(*"again"_s);
    });
    ASSERT_TRUE(held);
    EXPECT_EQ(held->utf8(), "refused\nagain");
    EXPECT_TRUE(outputs.empty());
    // A step that reports nothing answers nil, not an empty string.
    EXPECT_FALSE(SRErrorManager::messagesReportedDuring([] {})) << "nothing reported";
    SRErrorManager::inputMessage(*"after"_s);
    EXPECT_EQ(outputs, (std::vector<std::string> {"after"})) << "output at once again";

    // From here on the outer mode is buffered and already holds a message, so the throwing step
    // has something to restore.
    SRErrorManager::setRaiseImmediately(false);
    SRErrorManager::addMessage(*"earlier"_s);
    EXPECT_THROW(SRErrorManager::messagesReportedDuring([] {
        SRErrorManager::inputMessage(*"lost with the exception"_s);
        throw InvalidArgumentException("step failed");
    }),
        InvalidArgumentException);
    // The report made before the throw is gone, while the earlier one is back in the buffer.
    EXPECT_EQ(SRErrorManager::errorMessage()->utf8(), "earlier");
    SRErrorManager::inputMessage(*"buffered"_s);
    EXPECT_EQ(SRErrorManager::errorMessage()->utf8(), "earlier\nbuffered") << "still buffered";
    // The single output is still "after" from above; neither the exception nor the buffered
    // messages added one.
    EXPECT_EQ(outputs.size(), 1u);
}

// A caught exception reaches the user with its reason as the text, at once or buffered like any
// other report.
TEST_F(ErrorManager, AnExceptionIsReportedByItsReason)
{
    SRErrorManager::reportException(InvalidArgumentException("the schema cannot be read"));
    EXPECT_EQ(outputs, std::vector<std::string> {"the schema cannot be read"});

    SRErrorManager::setRaiseImmediately(false);
    SRErrorManager::reportException(GenericException("Eine Verbindung fehlt"));
    EXPECT_EQ(outputs.size(), 1u) << "buffered until raised";
    // Reading the message also empties the buffer, so the text is not left for a later raise.
    EXPECT_EQ(SRErrorManager::message()->utf8(), "Eine Verbindung fehlt");
}

TEST_F(ErrorManager, BufferWithoutMainMessageAndItsClearing)
{
    SRErrorManager::setRaiseImmediately(false);
    SRErrorManager::inputMessage(*"first"_s);
    SRErrorManager::addMessage(*"second"_s);
    // With no main message, message answers the collected reports instead and still empties the
    // buffer.
    EXPECT_EQ(SRErrorManager::message()->utf8(), "first\nsecond");
    EXPECT_FALSE(SRErrorManager::hasMessage());

    SRErrorManager::addMessage(*"dropped"_s);
    SRErrorManager::setMessage("main"_s.get());
    SRErrorManager::clear();
    EXPECT_FALSE(SRErrorManager::hasMessage());

    // An empty main message counts as present but is not worth raising; passing nil removes it
    // again.
    SRErrorManager::setMessage(""_s.get());
    EXPECT_TRUE(SRErrorManager::hasMessage());
    EXPECT_FALSE(SRErrorManager::raise()) << "an empty main message alone is not raised";
    SRErrorManager::setMessage(nullptr);
    EXPECT_FALSE(SRErrorManager::hasMessage());

    SRErrorManager::addMessage(*"pending"_s);
    SRErrorManager::setRaiseImmediately(true);
    EXPECT_FALSE(SRErrorManager::hasMessage()) << "switching the mode empties the buffer";
    // The pending message is discarded by the switch, not output.
    EXPECT_TRUE(outputs.empty());
}

TEST_F(ErrorManager, DefaultOutputIsALogLine)
{
    // Removing the fixture's step brings back the default output, which the log capture can see.
    SRErrorManager::setOutputStep(nullptr);
    LogCapture log;
    SRErrorManager::outputMessage(*"Disk full"_s);
    EXPECT_EQ(log.lines, std::vector<std::string> {"Disk full"});
}

} // namespace
