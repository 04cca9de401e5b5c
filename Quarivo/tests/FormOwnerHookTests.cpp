// The hooks a form's markup, window and tab views call on its business controller are typed: a
// controller that overrides one with another signature, or misspells it, does not compile. Each
// case compiles a controller of its own with the compiler and headers of this build.

#include "Entavo/tests/ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct CompileResult {
    bool compiled;
    std::string diagnostics;
};

// Compiles the classes, business controllers whose bodies are given, in one file.
CompileResult compileControllers(const ScratchFolder& folder, const std::vector<std::string>& bodies)
{
    const std::string source = (folder / "Controllers.cpp")->utf8();
    std::ofstream file(source);
    file << "#include \"Quarivo/FormWindows/NativeSuperController.h\"\n";
    for (size_t index = 0; index < bodies.size(); ++index)
        file << "class HookCase" << index << " : public NativeSuperController {\npublic:\n" << bodies[index] << "\n};\n";
    file.close();
    const std::string command = std::string(HOOK_CHECK_COMPILER) + " -fsyntax-only @" + HOOK_CHECK_FLAGS + " " + source + " 2>&1";
    CompileResult result {false, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        result.diagnostics += buffer;
    result.compiled = pclose(pipe) == 0;
    return result;
}

} // namespace

TEST(FormOwnerHooks, AHookOverriddenWithAnotherSignatureDoesNotCompile)
{
    ScratchFolder folder;
    const CompileResult right = compileControllers(folder, {R"(
    void prepareForSave() override {}
    bool windowShouldClose(Window*) override { return true; }
    void preparePlugInMenuForWindowController(FBMarkupController*) override {}
    void pageDidBecomeKey() override {}
    void pageDidResignKey() override {}
    void awakeFromSleep() override {}
    void powerdown() override {}
    void shutdown() override {}
    void setFormManager(Object*) override {}
    void setFormController(Object*) override {})"});
    ASSERT_TRUE(right.compiled) << "the hooks as declared must compile:\n" << right.diagnostics;

    struct Case {
        const char* hook;
        const char* declaration;
    };
    const Case cases[] = {
        {"prepareForSave", "void prepareForSave(Object* sender) override {}"},
        {"prepareForSave", "bool prepareForSave() override { return true; }"},
        {"prepareForSafe", "void prepareForSafe() override {}"},
        {"windowShouldClose", "bool windowShouldClose(Object* window) override { return true; }"},
        {"preparePlugInMenuForWindowController", "void preparePlugInMenuForWindowController(Object*) override {}"},
        {"pageDidBecomeKey", "void pageDidBecomeKey(Object* page) override {}"},
        {"pageDidResignKey", "void pageDidResignKey() const override {}"},
        {"awakeFromSleep", "void awakeFromSleep(Object*) override {}"},
        {"powerdown", "void powerdown(bool) override {}"},
        {"shutdown", "bool shutdown() override { return true; }"},
        {"setFormManager", "void setFormManager(String*) override {}"},
        {"setFormController", "void setFormController(FBMarkupController*) override {}"},
    };
    // One controller per case, all in one file: the compiler reports each one's error.
    std::vector<std::string> bodies;
    for (const Case& each : cases)
        bodies.emplace_back(each.declaration);
    const CompileResult wrong = compileControllers(folder, bodies);
    EXPECT_FALSE(wrong.compiled);
    for (size_t index = 0; index < std::size(cases); ++index) {
        const std::string member = "HookCase" + std::to_string(index) + "::" + cases[index].hook;
        EXPECT_NE(wrong.diagnostics.find(member), std::string::npos) << cases[index].declaration << " is not refused\n" << wrong.diagnostics;
    }
}
