/*
 * Asks for file paths with modal panels and writes text files, telling the person when a write
 * fails. A caller asks for a path first and goes on only if it is not nil, so a cancelled panel
 * ends the command without a message.
 */
#include "Quarivo/ModelEditor/ModelEditorFiles.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Quarivo/FormViews/Quarivo.h"

namespace ModelEditorFiles {

Ref<String> pathToSave(const char* titleKey, const char* fileType, const char* promptKey)
{
    auto panel = SavePanel::savePanel();
    panel->setPrompt(*Quarivo::text(promptKey));
    panel->setTitle(*Quarivo::text(titleKey));
    panel->setRequiredFileType(String::withUTF8(fileType).get());
    // The panel answers 1 when the person confirms; anything else counts as cancelled.
    if (panel->runModalForDirectoryFile(FileManager::defaultManager().homeDirectory().get(), ""_s.get()) != 1)
        return nullptr;
    return panel->filename();
}

Ref<String> pathToOpen(const char* titleKey, const char* fileType)
{
    auto panel = OpenPanel::openPanel();
    panel->setPrompt(*Quarivo::text("File:"));
    panel->setTitle(*Quarivo::text(titleKey));
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(false);
    // The list of names is tested as well, since front() on an empty list is undefined.
    if (panel->runModalForDirectoryFileTypes(FileManager::defaultManager().homeDirectory().get(), nullptr, {String::withUTF8(fileType)}) != 1 ||
        panel->filenames().empty())
        return nullptr;
    return panel->filenames().front();
}

bool writeReporting(const String& text, const String& path)
{
    // Written atomically, so an existing file survives a failed write.
    if (text.writeToFile(path, true, StringEncoding::UTF8))
        return true;
    Application::beep();
    SRErrorManager::outputMessage(*String::format(Quarivo::text("%@ could not be written.")->utf8(), &path));
    return false;
}

} // namespace ModelEditorFiles
