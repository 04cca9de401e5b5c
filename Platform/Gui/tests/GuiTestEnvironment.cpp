// The application of the window layer's test programs, made once, offscreen, before any test
// draws. A test program that must also run without an application (the markup engine's) leaves
// this file out and makes the application where its tests need it.

#include "Platform/Gui/Application/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A program may name the offscreen platform with options of its own (a screen size).
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::string_view(platform).substr(0, 9) != "offscreen")
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        Application::sharedApplication();
    }
};

const auto* guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
