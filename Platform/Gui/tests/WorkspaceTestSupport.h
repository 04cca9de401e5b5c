#pragma once

#include "Platform/Gui/Application/Workspace.h"

#include <string>
#include <utility>
#include <vector>

// A workspace launcher that records what the workspace would start and answers as told.
class RecordingLauncher final : public WorkspaceLauncher {
public:
    bool launch(const std::string& program, const std::vector<std::string>& arguments) override
    {
        calls.push_back({program, arguments});
        return answer;
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    bool answer = true;
};
