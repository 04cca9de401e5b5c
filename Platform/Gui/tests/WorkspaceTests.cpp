#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/tests/WorkspaceTestSupport.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

namespace {

class WorkspaceLaunching : public ::testing::Test {
protected:
    void SetUp() override { Workspace::setLauncher(&launcher); }
    void TearDown() override { Workspace::setLauncher(nullptr); }
    RecordingLauncher launcher;
};

} // namespace

// Opening hands the file itself to the desktop's opener, revealing the folder that holds it; each
// path is one argument, whatever characters it holds, and the launcher's failure is the answer.
TEST_F(WorkspaceLaunching, OpeningAndRevealingPassThePathAsOneArgument)
{
    const std::string path = "/tmp/a folder/it's; rm -rf ~.pdf";
    EXPECT_TRUE(Workspace::openFile(*String::withUTF8(path)));
    EXPECT_TRUE(Workspace::revealFile(*String::withUTF8(path)));
    launcher.answer = false;
    EXPECT_FALSE(Workspace::openFile(*String::withUTF8(path)));
    ASSERT_EQ(launcher.calls.size(), 3u);
    EXPECT_EQ(launcher.calls[0].first, "xdg-open");
    EXPECT_EQ(launcher.calls[0].second, std::vector<std::string> {path});
    EXPECT_EQ(launcher.calls[1].second, std::vector<std::string> {"/tmp/a folder"});
}
