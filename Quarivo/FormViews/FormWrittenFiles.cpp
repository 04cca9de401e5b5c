/*
 * Turns stored values into files or folders on disk and hands them to the desktop.
 * storedContentsOf packs what was read from disk into one Data, and writeStoredContents unpacks
 * such a Data again and then strips the execute bits from what it wrote. openWrittenFile judges a
 * file by its extension and first bytes, not by its permission bits, so its question does not
 * depend on that stripping. File system errors while bits are removed are dropped.
 */
#include "Quarivo/FormViews/FormWrittenFiles.h"

#include "Baserik/Errors/SRAlertPanel.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// Extensions of files the desktop may run or install rather than show.
constexpr std::array<std::string_view, 30> runnableExtensions {"desktop", "sh", "bash", "zsh", "ksh", "csh", "fish", "py",
    "pyw", "pl", "rb", "php", "js", "jar", "exe", "com", "bat", "cmd", "msi", "ps1", "vbs", "appimage", "run", "bin", "deb",
    "rpm", "command", "lua", "tcl", "flatpakref"};

// The extension is lowered before the search, so "Setup.EXE" is found as "exe". Entries in the
// list must therefore be lower case.
bool hasRunnableExtension(const String& path)
{
    std::string extension = path.pathExtension()->utf8();
    // tolower needs a value in the unsigned char range, which the lambda's parameter type ensures
    // for UTF-8 bytes above 127.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(runnableExtensions.begin(), runnableExtensions.end(), extension) != runnableExtensions.end();
}

// "#!" of a script, the header of a Linux program or of a Windows one.
bool startsLikeAProgram(const String& path)
{
    std::ifstream file(path.utf8(), std::ios::binary);
    char start[4] {};
    file.read(start, sizeof start);
    // gcount limits the view to the bytes really read: a two-byte file "MZ" still matches, and a
    // file that cannot be opened gives an empty head that matches nothing.
    const std::string_view head(start, static_cast<size_t>(file.gcount()));
    // The ELF literal is in two pieces because the "E" would otherwise be read as another hex
    // digit of \x7f.
    return head.starts_with("#!") || head.starts_with("\x7f" "ELF") || head.starts_with("MZ");
}

void removeExecuteBitsOfFile(const fs::path& path)
{
    std::error_code ignored;
    // Removing only these bits keeps the read and write bits: 0755 becomes 0644.
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::remove, ignored);
}

} // namespace

void removeExecuteBits(const String& path)
{
    std::error_code code;
    const fs::path root(path.utf8());
    // symlink_status does not follow links, so a path that is itself a link counts as neither
    // folder nor regular file and its target keeps its bits.
    if (!fs::is_directory(fs::symlink_status(root, code))) {
        if (fs::is_regular_file(fs::symlink_status(root, code)))
            removeExecuteBitsOfFile(root);
        return;
    }
    for (auto entry = fs::recursive_directory_iterator(root, code); !code && entry != fs::recursive_directory_iterator();
         entry.increment(code)) {
        // is_regular_file follows a link to its target, so the second test is what keeps the walk
        // from changing files outside the folder.
        if (entry->is_regular_file(code) && !entry->is_symlink(code))
            removeExecuteBitsOfFile(entry->path());
    }
}

bool canFileRunCode(const String& path)
{
    return hasRunnableExtension(path) || startsLikeAProgram(path);
}

bool openWrittenFile(const String& path)
{
    if (canFileRunCode(path)) {
        Ref<String> question = String::format(Quarivo::text("OpenRunnableFile")->utf8(), path.lastPathComponent());
        auto answer = SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), *question, *Quarivo::text("No"),
            *Quarivo::text("Yes"));
        // Only the "Yes" button goes on; any other answer ends here with false, and nothing is
        // opened.
        if (answer != SRAlertPanel::Answer::AlternateButton)
            return false;
    }
    return Workspace::openFile(path);
}

bool writeStoredContents(const Data& contents, const String& path)
{
    bool written = false;
    // Contents that do not unpack as a file wrapper give null here and are written below as the
    // bytes of a plain file.
    if (Ref<FileWrapper> folder = FileWrapper::withSerializedRepresentation(contents))
        written = folder->writeToFile(path, true, true);
    else
        written = contents.writeToFile(path, true);
    if (written)
        removeExecuteBits(path);
    return written;
}

Ref<Data> storedContentsOf(const FileWrapper& wrapper)
{
    // Null contents mark a wrapper that is not a regular file, which is then stored in its
    // serialized form.
    if (Data* contents = wrapper.regularFileContents())
        return Ref<Data>(contents);
    return wrapper.serializedRepresentation();
}
