// What a print refuses: TeX reaching outside its work directory or running commands, a run
// without end, file names that leave the work directory, and removing folders it did not make.

#include "Appterra/tests/PrintTestSupport.h"

#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Values/Number.h"

#include <string>
#include <unistd.h>

TEST_F(PrintTest, TeXStaysInItsWorkDirectoryAndWithinItsTimeLimit)
{
    ScratchFolder scratch;
    // One level below the scratch folder, so that a file written to "../" lands where the test can
    // see it.
    auto workDirectory = scratch / "work";
    PrintManager::setTempDir(workDirectory.get());
    struct Case {
        const char* raw;
        // The message expected in the error manager; nullptr: the print succeeds.
        const char* message;
        // Seconds; 0 leaves the default, which a busy machine needs for a real run.
        int timeLimit = 0;
    };
    // The first case succeeds because the shell command is ignored and not treated as an error;
    // only the absence of the file "pwned" shows that it did not run. The last one defines a macro
    // that expands to itself and so never finishes.
    const Case cases[] = {
        {"\\immediate\\write18{touch pwned}", nullptr},
        {"\\input{/etc/hostname}", "! LaTeX Error: File `/etc/hostname.tex' not found."},
        {"\\immediate\\openout1=../escaped.tex \\immediate\\write1{x}\\immediate\\closeout1", "! I can't write on file `../escaped.tex'."},
        {"\\undefinedmacro", "! Undefined control sequence."},
        {"\\def\\a{\\a}\\a", "did not end within 2 seconds and was stopped", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // Messages pile up in the error manager, so each case starts with an empty one.
        SRErrorManager::clear();
        if (c.timeLimit)
            UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(c.timeLimit).get(), *"PrintScriptTimeLimit"_s);
        probe->rawLaTeX = String::withUTF8(c.raw);
        auto path = print(*probe, "Raw");
        if (c.message) {
            EXPECT_FALSE(path) << textOfPDF(path.get());
            EXPECT_TRUE(textHolds(bufferedMessages(), c.message)) << bufferedMessages();
            // The cases share one work directory and the first leaves an output.pdf there, so this
            // also checks that a failed print does not leave an earlier result behind.
            EXPECT_FALSE(contains(filesIn(*workDirectory), "output.pdf"));
        } else {
            ASSERT_TRUE(path) << bufferedMessages();
            EXPECT_TRUE(textHolds(textOfPDF(path.get()), "Text")) << textOfPDF(path.get());
        }
        EXPECT_FALSE(contains(filesIn(*workDirectory), "pwned"));
        EXPECT_EQ(filesIn(*scratch.path), (std::vector<std::string> {"work"})) << "nothing beside the work directory";
        // Looks in the current directory of the test program, in case the command ran there and
        // not in the work directory.
        EXPECT_NE(access("pwned", F_OK), 0);
    }
}

TEST_F(PrintTest, NamesThatWouldLeaveTheWorkDirectoryAreRefused)
{
    ScratchFolder scratch;
    auto workDirectory = scratch / "work";
    PrintManager::setTempDir(workDirectory.get());
    // The three ways a file name can enter a print: the name listed by the template, the name for
    // the result, and a key of the resource dictionary. Each case spoils just one of them, and
    // "Logo.pdf" is the harmless listed name used when another is tested.
    struct Case {
        const char* listed;
        const char* filename;
        const char* resource;
        const char* refused;
    };
    const Case cases[] = {
        {"../x", nullptr, nullptr, "../x"},
        {"/etc/x", nullptr, nullptr, "/etc/x"},
        {"-x.tex", nullptr, nullptr, "-x.tex"},
        {"..", nullptr, nullptr, ".."},
        {"Logo.pdf", "../output", nullptr, "../output"},
        {"Logo.pdf", "-output", nullptr, "-output"},
        {"Logo.pdf", nullptr, "sub/note.tex", "sub/note.tex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        SRErrorManager::clear();
        probe->resourceName = String::withUTF8(c.listed);
        auto resources = MutableDictionary::dictionary();
        if (c.resource)
            resources->setObjectForKey("text"_s.get(), c.resource);
        EXPECT_FALSE(print(*probe, "Climb", c.filename, false, resources.get()));
        EXPECT_EQ(bufferedMessages(), std::string(c.refused) + " is no plain file name: the print of AppterraPrintProbe_Climb writes only into its work directory");
        EXPECT_EQ(filesIn(*scratch.path), std::vector<std::string> {}) << "refused before the work directory is made";
    }
    // The counter-check: the same template prints once its listed name is plain, so the refusals
    // above came from the names alone.
    probe->resourceName = "Logo.pdf"_s;
    auto path = print(*probe, "Climb");
    ASSERT_TRUE(path) << bufferedMessages();
    EXPECT_EQ(filesIn(*workDirectory), (std::vector<std::string> {"Footer.tex", "Logo.pdf", "output.aux", "output.log", "output.pdf", "output.tex"}));
}

TEST_F(PrintTest, OnlyWorkDirectoriesOfThisProcessAreRemoved)
{
    auto path = print(*probe, "Bare");
    ASSERT_TRUE(path) << bufferedMessages();
    auto ours = path->stringByDeletingLastPathComponent();
    ScratchFolder other;
    auto& files = FileManager::defaultManager();
    ASSERT_TRUE(files.createFileAtPath(*(other / "output.pdf"), Data::withString("%PDF").get()));
    // Puts a link inside the print's own directory that leads to the foreign folder, for the
    // attempts below that go through it.
    ASSERT_EQ(symlink(other.path->utf8().c_str(), (ours->utf8() + "/link").c_str()), 0);

    // In order: climbing out with "..", passing through the link, naming the foreign folder
    // directly, and naming a file of the right directory that is not the printed PDF. None may
    // remove anything, so both PDFs are checked after each attempt.
    const std::string climbing[] = {
        ours->utf8() + "/../" + other.path->lastPathComponent()->utf8() + "/output.pdf",
        ours->utf8() + "/link/output.pdf",
        other.path->utf8() + "/output.pdf",
        ours->utf8() + "/output.tex",
    };
    for (const auto& attempt : climbing) {
        SCOPED_TRACE(attempt);
        PrintManager::removeTemporaryDirectoryForPath(*String::withUTF8(attempt));
        EXPECT_TRUE(files.fileExistsAtPath(*(other / "output.pdf")));
        EXPECT_TRUE(files.fileExistsAtPath(*path));
    }

    // Shortened as text, this path would be the print's own output.pdf. The file system instead
    // follows the link first and then goes up from the foreign folder, so it must not count as the
    // print's path.
    PrintManager::removeTemporaryDirectoryForPath(*String::withUTF8(ours->utf8() + "/link/../output.pdf"));
    EXPECT_TRUE(files.fileExistsAtPath(*path)) << "\"..\" after a link climbs from the link's target";
    // The exact path returned by the print is accepted, and its whole directory goes, including
    // the link placed in it.
    PrintManager::removeTemporaryDirectoryForPath(*path);
    EXPECT_FALSE(files.fileExistsAtPath(*ours));
    EXPECT_TRUE(files.fileExistsAtPath(*(other / "output.pdf"))) << "the link is removed, not what it points to";
}
