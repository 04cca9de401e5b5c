/*
 * Keeps the class-wide settings of printing and offers the tasks around a print: picking the
 * interaction, filling a resource for LaTeX and removing a work directory. Setters and getters
 * share one settings object that is created at its first use. Texts, arrays and dictionaries are
 * copied on the way in, whereas the interaction is kept as the object itself.
 */
#include "Appterra/Printing/PrintManager.h"

#include "Appterra/Printing/PrintManagerInteraction.h"
#include "Appterra/Printing/PrintWorkDirectories.h"
#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(PrintManager, Object, );

namespace {

// Class-wide, main thread only, like printing itself.
struct PrintManagerSettings {
    bool suppressOpenFile = false;
    Ref<String> tempDir;
    Ref<Array> layoutHacks;
    bool startFromZero = false;
    Ref<Dictionary> laTeXReplacements;
    Ref<Dictionary> dataByFileName;
    // Owns the adopter. The raw pointer below refers to the same object and is valid only while
    // this reference holds it, so the two must change together.
    Ref<Object> interaction;
    PrintManagerInteraction* interactionProtocol = nullptr;
};

PrintManagerSettings& printManagerSettings()
{
    static PrintManagerSettings settings;
    return settings;
}

template <class T>
Ref<T> copiedOrNil(const T* value)
{
    // The copy keeps later changes to a mutable original out of the settings; null clears the
    // setting.
    return value ? as<T>(value->copy()) : nullptr;
}

} // namespace

PrintManagerInteraction& currentPrintInteraction()
{
    static PrintManagerInteraction defaults;
    auto* installed = printManagerSettings().interactionProtocol;
    // Tested at each call, so an installed adopter is passed over whenever panels cannot be shown,
    // and is used again once they can. The result is a reference to a living object in either
    // case.
    if (!installed || !canShowPanels())
        return defaults;
    return *installed;
}

void PrintManager::setSuppressOpenFile(bool suppress) { printManagerSettings().suppressOpenFile = suppress; }
bool PrintManager::suppressOpenFile() { return printManagerSettings().suppressOpenFile; }
void PrintManager::setTempDir(const String* path) { printManagerSettings().tempDir = copiedOrNil(path); }
Ref<String> PrintManager::tempDir() { return printManagerSettings().tempDir; }

void PrintManager::setLayoutHacks(const Array* hacks, bool startFromZero)
{
    // The hacks and their way of counting are set as a pair, since the section numbers in the
    // hacks make sense only with the flag they were written for.
    printManagerSettings().layoutHacks = copiedOrNil(hacks);
    printManagerSettings().startFromZero = startFromZero;
}

Ref<Array> PrintManager::layoutHacks() { return printManagerSettings().layoutHacks; }
bool PrintManager::layoutHacksStartFromZero() { return printManagerSettings().startFromZero; }
void PrintManager::setLaTeXReplacements(const Dictionary* replacements) { printManagerSettings().laTeXReplacements = copiedOrNil(replacements); }
Ref<Dictionary> PrintManager::laTeXReplacements() { return printManagerSettings().laTeXReplacements; }
void PrintManager::setPrintResourceKindDataDic(const Dictionary* dataByFileName) { printManagerSettings().dataByFileName = copiedOrNil(dataByFileName); }
Ref<Dictionary> PrintManager::printResourceKindDataDic() { return printManagerSettings().dataByFileName; }

void PrintManager::setInteraction(Object* interaction)
{
    auto& settings = printManagerSettings();
    // The protocol is a base beside Object and not derived from it, so only a dynamic cast gets
    // from one to the other.
    auto* protocol = dynamic_cast<PrintManagerInteraction*>(interaction);
    if (interaction && !protocol)
        SRLog("%@ is no print manager interaction: prints keep the answers of a process without windows", interaction);
    // A refused object also displaces the adopter installed before; null does the same without a
    // log line.
    settings.interaction = protocol ? interaction : nullptr;
    settings.interactionProtocol = protocol;
}

Object* PrintManager::interaction() { return printManagerSettings().interaction.get(); }

Ref<String> PrintManager::exportObject(Object* object, const String& name, const String& extension)
{
    auto path = pathForResource(name, &extension);
    auto source = path ? c_stringWithContentsOfFile(*path) : nullptr;
    // A resource that does not exist and one that cannot be read both end here with nil.
    if (!source)
        return nullptr;
    return stringAfterFillingPlaceHoldersFromObject(*source, object, LaTeXDocumentFormat);
}

void PrintManager::removeTemporaryDirectoryForPath(const String& path)
{
    if (!path.hasSuffix(*".pdf"_s))
        return;
    // What is deleted is the folder answered by this lookup, not the one cut from the caller's
    // path, so a path that the lookup does not know removes nothing.
    auto folder = printWorkDirectoryMadeHere(*path.stringByDeletingLastPathComponent());
    if (!folder) {
        SRLog("%@ is in no work directory of this process; nothing is removed", &path);
        return;
    }
    std::string error;
    if (!FileManager::defaultManager().removeItemAtPath(*folder, &error))
        SRLog("Could not remove %@: %s", folder, error);
    // Reached after a failed removal too: the failure is only logged, and the folder is forgotten
    // either way.
    forgetPrintWorkDirectory(*folder);
}

bool PrintManager::fileManagerShouldProceedAfterError(FileManager*, const String& errorDescription)
{
    SRLog("%@", &errorDescription);
    return false;
}
