/*
 * Checks isTeXInstalled against real files and folders, passing it a colon-separated search path
 * and a TeX Live folder instead of using the machine's own. The first test runs a table of
 * layouts, each built in a new scratch folder; the second changes the process's current folder for
 * the length of one call.
 */
#include "Tessarine/Launch/TeXInstallation.h"

#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of its statement, so the script is complete before chmod
// sets its mode, which the umask does not alter.
void writeFile(const fs::path& path, bool executable)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), executable ? 0755 : 0644);
}

} // namespace

// Each case lays out a fake PATH folder and a fake TeX Live folder inside a scratch folder.
TEST(TeXInstallation, FindsPdfLaTeXOnTheSearchPathOrAnyPathBelowTeXLiveEndingInIt)
{
    struct Case {
        const char* name;
        const char* searchPathFile; // below "bin", or nullptr
        bool executable;
        const char* texLiveEntry;   // below "texlive", or nullptr
        bool entryIsFolder;
        bool installed;
    };
    // Below TeX Live only the end of the path counts: "2026/bin/mypdflatex" matches, while
    // "2026/bin/pdflatex-dev" ends in "-dev" and does not.
    const Case cases[] = {
        {"nothing anywhere", nullptr, false, nullptr, false, false},
        {"an executable pdflatex on the path", "pdflatex", true, nullptr, false, true},
        {"a pdflatex on the path that cannot run", "pdflatex", false, nullptr, false, false},
        {"another program on the path", "latex", true, nullptr, false, false},
        {"pdflatex several levels deep", nullptr, false, "2026/bin/x86_64-linux/pdflatex", false, true},
        {"a longer name ending in pdflatex", nullptr, false, "2026/bin/mypdflatex", false, true},
        {"a folder ending in pdflatex", nullptr, false, "2026/texmf-dist/pdflatex", true, true},
        {"pdflatex only inside a longer name", nullptr, false, "2026/bin/pdflatex-dev", false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ScratchFolder folder;
        const fs::path root = folder.path->utf8();
        fs::create_directories(root / "bin");
        fs::create_directories(root / "texlive");
        if (test.searchPathFile)
            writeFile(root / "bin" / test.searchPathFile, test.executable);
        // A TeX Live entry may be a folder or a file without execute permission, as only search
        // path programs have to be executable.
        if (test.texLiveEntry && test.entryIsFolder)
            fs::create_directories(root / "texlive" / test.texLiveEntry);
        else if (test.texLiveEntry)
            writeFile(root / "texlive" / test.texLiveEntry, false);
        // The leading folder that does not exist makes the lookup carry on to the next entry.
        const auto searchPath = String::withUTF8("/nonexistent:" + (root / "bin").string());
        EXPECT_EQ(isTeXInstalled(*searchPath, *String::withUTF8((root / "texlive").string())), test.installed);
    }
}

// An empty PATH entry would be the current folder: a pdflatex there does not count.
TEST(TeXInstallation, AMissingTeXLiveFolderAndEmptySearchPathEntriesMeanNoInstallation)
{
    ScratchFolder folder;
    writeFile(fs::path(folder.path->utf8()) / "pdflatex", true);
    const auto previous = fs::current_path();
    // The current folder is shared by the whole process, so it is put back before the result is
    // checked.
    fs::current_path(folder.path->utf8());
    const bool installed = isTeXInstalled(*String::withUTF8("::"), *(folder / "texlive"));
    fs::current_path(previous);
    EXPECT_FALSE(installed);
}
