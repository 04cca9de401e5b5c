#include "Tessarine/Launch/TeXInstallation.h"

#include "Platform/Core/Values/String.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view pdfLaTeXName = "pdflatex";

bool isPdfLaTeXOnSearchPath(const std::string& searchPath)
{
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        // An empty entry would name the current folder, which is no place to look for programs.
        if (end > start) {
            const fs::path program = fs::path(searchPath.substr(start, end - start)) / pdfLaTeXName;
            std::error_code error;
            if (fs::is_regular_file(program, error) && access(program.c_str(), X_OK) == 0)
                return true;
        }
        start = end + 1;
    }
    return false;
}

// Symbolic links are not followed, so a link cycle inside the tree cannot keep the walk going.
bool hasPathEndingInPdfLaTeX(const std::string& folder)
{
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        return false;
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error)
            return false;
        if (walk->path().native().ends_with(pdfLaTeXName))
            return true;
    }
    return false;
}

} // namespace

bool isTeXInstalled(const String& searchPath, const String& texLiveFolder)
{
    return isPdfLaTeXOnSearchPath(searchPath.utf8()) || hasPathEndingInPdfLaTeX(texLiveFolder.utf8());
}

bool isTeXInstalled()
{
    const char* path = std::getenv("PATH");
    return isTeXInstalled(*String::withUTF8(path ? path : ""), *String::withUTF8("/usr/local/texlive"));
}
