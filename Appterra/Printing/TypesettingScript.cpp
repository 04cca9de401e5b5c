/*
 * Chooses the script that turns a LaTeX file into a PDF and runs it as a child process under a
 * time limit. typesettingScriptPath is called first, and its answer is the launch path for
 * runTypesettingScript. The run counts as a success only by its exit status together with the PDF
 * it left; otherwise the TeX log is searched for a line to show. A run that fails answers null and
 * leaves its message with SRErrorManager.
 */
#include "Appterra/Printing/TypesettingScript.h"

#include "Appterra/Framework/AppterraResources.h"
#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/StringEncoding.h"

#include <string>
#include <string_view>

namespace {

constexpr int defaultTypesettingTimeLimit = 120;

// Zero and negative settings fall back to the default, so a setting of 0 does not switch the limit
// off.
int typesettingTimeLimit()
{
    int seconds = settingInteger("PrintScriptTimeLimit", defaultTypesettingTimeLimit);
    return seconds > 0 ? seconds : defaultTypesettingTimeLimit;
}

// The parent's environment with shell escape off and TeX's reading and writing kept to the work
// directory, whatever the script asks of the typesetter.
Ref<Dictionary> typesettingEnvironment()
{
    // Starting from a copy keeps PATH and the like for the script. The entries set below replace
    // any of the same name from the parent, and TeX's path library lets environment variables win
    // over its configuration file.
    auto environment = MutableDictionary::withDictionary(*ProcessInfo::processInfo().environment());
    environment->setObjectForKey("f"_s.get(), "shell_escape");
    environment->setObjectForKey("p"_s.get(), "openin_any");
    environment->setObjectForKey("p"_s.get(), "openout_any");
    return environment;
}

// The first line of the TeX log that reports an error ("! Undefined control sequence."); nil when
// there is none.
Ref<String> firstTeXErrorLine(const String& logPath)
{
    auto log = Data::withContentsOfFile(logPath);
    if (!log)
        return nullptr;
    std::string_view text = log->view();
    // In a log that starts with "This is TeX", a newline and "! Missing $ inserted.", the first
    // line ends at 11, the next starts at 12 and is returned. A last line without a newline is
    // still examined before the loop ends.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // TeX wraps log lines by bytes and can cut a UTF-8 character in two, so the decoding has
        // to cope with invalid bytes.
        if (line.starts_with('!'))
            return String::withCharacters(decodeUTF8Replacing(line));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return nullptr;
}

// A directory of that name counts as no PDF, just like a missing or empty file.
bool isNonEmptyFile(const String& path)
{
    auto attributes = FileManager::defaultManager().attributesOfItemAtPath(path);
    auto* size = attributes ? as<Number>(attributes->objectForKey("FileSize")) : nullptr;
    auto* type = attributes ? as<String>(attributes->objectForKey("FileType")) : nullptr;
    return size && size->longLongValue() > 0 && type && type->isEqualToASCII("Regular");
}

} // namespace

Ref<String> typesettingScriptPath(const String* scriptName, bool twoPasses)
{
    Ref<String> path = scriptName ? pathForResource(*scriptName, ""_s.get(), appterraProjectKey()) : nullptr;
    if (!path) {
        auto ownResources = appterraResourcesBundle();
        path = ownResources ? ownResources->pathForResource(*"generatePDF"_s, ""_s.get()) : nullptr;
    }
    if (!path) {
        SRLog("No launchPath!");
        return nullptr;
    }
    // A missing double-run file is no error: for generatePDFWithTOC the file
    // generatePDFWithTOCDoubleRun is tried beside it, and failing that the single-run script is
    // used.
    if (twoPasses) {
        auto doubleRun = path->stringByAppendingString(*"DoubleRun"_s);
        if (FileManager::defaultManager().fileExistsAtPath(*doubleRun))
            return doubleRun;
    }
    return path;
}

Ref<String> runTypesettingScript(const String& scriptPath, const String& directory, const String& outputBase, Ref<Data>* output)
{
    // A PDF left by an earlier print in a fixed work directory must not pass for this one.
    auto pdfPath = directory.stringByAppendingPathComponent(*outputBase.stringByAppendingPathExtension(*"pdf"_s));
    FileManager::defaultManager().removeItemAtPath(*pdfPath);

    auto task = make<Task>();
    task->setLaunchPath(Ref<String>(const_cast<String*>(&scriptPath)));
    task->setArguments(Array::withObjects({Ref<Object>(const_cast<String*>(&outputBase))}));
    task->setCurrentDirectoryPath(Ref<String>(const_cast<String*>(&directory)));
    task->setEnvironment(typesettingEnvironment());
    // A process group of its own lets killProcessGroup below also reach the typesetter that the
    // script started; stopping the script alone could leave it running.
    task->setStartsProcessGroup(true);
    task->setCapturesStandardOutput(output != nullptr);
    std::string reason;
    if (!task->launch(&reason)) {
        SRErrorManager::addMessage(*String::format("The typesetting script %@ could not be started: %s", &scriptPath, reason));
        return nullptr;
    }
    const int timeLimit = typesettingTimeLimit();
    if (!task->waitUntilExitWithin(timeLimit)) {
        task->killProcessGroup();
        // Waits once more after the kill, so that the script has ended before its output is
        // collected.
        task->waitUntilExit();
        if (output)
            *output = task->standardOutputData();
        SRErrorManager::addMessage(*String::format("The typesetting of %@ in %@ did not end within %d seconds and was stopped", &outputBase,
            &directory, timeLimit));
        return nullptr;
    }
    const int status = task->terminationStatus();
    SRLog("status %d", status);
    if (output)
        *output = task->standardOutputData();
    // Both tests are needed: a script can end with 0 without making a PDF, and TeX can leave a PDF
    // behind although it reported errors.
    if (status == 0 && isNonEmptyFile(*pdfPath))
        return pdfPath;
    auto errorLine = firstTeXErrorLine(*directory.stringByAppendingPathComponent(*outputBase.stringByAppendingPathExtension(*"log"_s)));
    SRErrorManager::addMessage(*String::format("The typesetting of %@ in %@ failed (status %d): %@", &outputBase, &directory, status,
        errorLine ? errorLine.get() : "no PDF was made"_s.get()));
    return nullptr;
}
