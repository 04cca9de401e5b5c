/*
 * Runs a searchable list of bibliography entries through the form's display group. The three text
 * fields become a qualifier that is set on the group's data source before each fetch, so the
 * restriction lives there and not in this controller. Creating an entry clears that restriction,
 * inserts into the same group and opens the result, while an import parses a file, inserts its
 * entries into the data source's editing context and then adds them to the list. The outlets are
 * weak references and may be missing, so the actions check what they need and mostly beep when it
 * is absent.
 */
#include "Docuvane/Desktop/SDMBibliographiesController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Desktop/SDMBibliographyLinks.h"
#include "Docuvane/Documents/SDMBibTeXImport.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <filesystem>
#include <system_error>

DEFINE_CLASS(SDMBibliographiesController, NativeSuperController,
    c.method("fetch", &SDMBibliographiesController::fetch);
    c.method("createBibliography", &SDMBibliographiesController::createBibliography);
    c.method("openBibliography", &SDMBibliographiesController::openBibliography);
    c.method("importBibtex", &SDMBibliographiesController::importBibtex);
    c.method("createLink:", &SDMBibliographiesController::createLink);
    c.method("validateMenuItem:", &SDMBibliographiesController::validateMenuItem);
    c.keySetter("setBibliographyDisplayGroup:", &SDMBibliographiesController::setBibliographyDisplayGroup);
    c.keySetter("setAuthorField:", &SDMBibliographiesController::setAuthorField);
    c.keySetter("setYearField:", &SDMBibliographiesController::setYearField);
    c.keySetter("setTitleField:", &SDMBibliographiesController::setTitleField););

namespace {

// A missing field and an empty one both answer nil, so restriction leaves either out instead of
// matching against an empty pattern.
Ref<String> fieldText(TextField* field)
{
    Ref<String> text = field ? field->stringValue() : nullptr;
    return text && text->length() > 0 ? text : nullptr;
}

// The file's text when it is no larger than an import reads; nil otherwise.
Ref<String> bibtexText(const String& path)
{
    // The size is checked before reading, so an oversized file is never loaded into memory. The
    // error_code overload reports a missing or unreadable file through failure instead of
    // throwing.
    std::error_code failure;
    const auto size = std::filesystem::file_size(path.utf8(), failure);
    if (failure || size > SDMBibTeXImport::LargestFile)
        return nullptr;
    Ref<Data> contents = Data::withContentsOfFile(path);
    return contents ? SDMBibTeXImport::textOfFile(*contents) : nullptr;
}

} // namespace

void SDMBibliographiesController::setAuthorField(Object* field) { authorField_ = as<TextField>(field); }
void SDMBibliographiesController::setYearField(Object* field) { yearField_ = as<TextField>(field); }
void SDMBibliographiesController::setTitleField(Object* field) { titleField_ = as<TextField>(field); }

// Makes the action of each connected field run the same fetch. It has to run after the outlets are
// set, since a field connected later would get no target.
void SDMBibliographiesController::awakeFromSleep()
{
    for (TextField* field : {authorField(), yearField(), titleField()})
        if (field) {
            field->setTarget(this);
            field->setAction(Selector("fetch"));
        }
}

void SDMBibliographiesController::preparePlugInMenuForWindowController(FBMarkupController*) { installBibliographyPlugInMenu(true); }

Ref<OVQualifier> SDMBibliographiesController::restriction() const
{
    auto qualifiers = MutableArray::array();
    // Each filled field adds one condition and all of them must hold. With "graph" as title and
    // "19" as year, the patterns are *graph* and 19*, so a 1987 entry titled "Graph Drawing" is
    // found and one from 2019 is not.
    const std::pair<TextField*, const char*> patterns[] = {{authorField(), "author"}, {yearField(), "year"}, {titleField(), "title"}};
    for (const auto& [field, key] : patterns)
        if (Ref<String> text = fieldText(field)) {
            // The year begins with the text; author and title hold it anywhere.
            Ref<String> pattern = String::format(std::string_view(key) == "year" ? "%@*" : "*%@*", text.get());
            qualifiers->addObject(OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isLike:"), Ref<Object>(pattern), false).get());
        }
    return OVAndQualifier::qualifierWithQualifierArray(*qualifiers);
}

// Without a display group or data source this does nothing and stays silent, unlike the other
// actions, which beep.
void SDMBibliographiesController::fetch()
{
    OVDisplayGroup* entries = bibliographyDisplayGroup();
    if (!entries || !entries->dataSource())
        return;
    Ref<OVQualifier> qualifier = restriction();
    SRLog("bibliography qualifier %@", qualifier.get());
    // The qualifier must be in place before the fetch, which goes through this data source. It
    // replaces the one from the previous search, so conditions do not pile up.
    entries->dataSource()->setAuxiliaryQualifier(qualifier.get());
    entries->fetch();
}

void SDMBibliographiesController::createBibliography()
{
    OVDisplayGroup* entries = bibliographyDisplayGroup();
    if (!entries || !entries->dataSource()) {
        Application::beep();
        return;
    }
    // Fields and qualifier are cleared together; otherwise the form would show search texts that
    // no longer restrict the list, or the reverse. Setting the texts here does not itself start a
    // fetch in this method.
    for (TextField* field : {authorField(), yearField(), titleField()})
        if (field)
            field->setStringValue(*""_s);
    entries->dataSource()->setAuxiliaryQualifier(nullptr);
    if (!entries->insert()) {
        Application::beep();
        return;
    }
    // Opens whatever is selected, so this relies on insert() having left the new entry selected.
    openBibliography();
}

// Needs both a selected entry and the form's window controller; if either is missing it beeps and
// opens nothing.
void SDMBibliographiesController::openBibliography()
{
    OVDisplayGroup* entries = bibliographyDisplayGroup();
    auto* entry = entries ? as<OVObject>(entries->selectedObject()) : nullptr;
    FBMarkupController* window = formController();
    if (!entry || !window) {
        Application::beep();
        return;
    }
    // An entry not saved yet lives only in this form's context: its own form manager shows it.
    window->openViewerForObject(entry, nullptr, !entry->isInsertedObject());
}

void SDMBibliographiesController::createLink(Object*) { linkToSelectedBibliography(bibliographyDisplayGroup()); }

// Every item is enabled whatever the selection, so the actions themselves must cope with having
// nothing to work on.
bool SDMBibliographiesController::validateMenuItem(MenuItem* item)
{
    SRLog("SDMBibliographiesController validateMenuItem %@", item ? item->title().get() : nullptr);
    return true;
}

void SDMBibliographiesController::importBibtex()
{
    Ref<OpenPanel> panel = OpenPanel::openPanel();
    panel->setPrompt(*"Import"_s);
    panel->setTitle(*"Import Bibliography"_s);
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(false);
    // Any result but 1 ends the import quietly. The test for an empty list also protects the
    // front() call below.
    if (panel->runModalForDirectoryFileTypes(nullptr, nullptr, {"bib"_s}) != 1 || panel->filenames().empty())
        return;
    importBibtexFile(*panel->filenames().front());
}

// The context comes from the list's own data source, so the imported entries belong to the same
// context as the entries already shown. Answers 0 both when something fails and when the file
// brings nothing new.
size_t SDMBibliographiesController::importBibtexFile(const String& path)
{
    OVDisplayGroup* entries = bibliographyDisplayGroup();
    OVDataSource* source = entries ? entries->dataSource() : nullptr;
    OVEditingContext* context = source ? source->editingContext() : nullptr;
    OVEntity* entity = entries ? entries->displayedEntity() : nullptr;
    if (!context || !entity) {
        Application::beep();
        return 0;
    }
    Ref<String> text = bibtexText(path);
    // Covers a file that is missing, too large or unreadable, or whose text could not be obtained;
    // the user sees one message with the path filled in.
    if (!text) {
        Ref<String> format = SRErrorManager::messageForErrorCode(22, docuvaneProjectKey());
        SRErrorManager::inputMessage(*String::withFormat(format->utf8(), {&path}));
        return 0;
    }
    auto inserted = MutableArray::array();
    // The count says how many entries were created, and inserted collects the objects themselves
    // for the list.
    const size_t count = SDMBibTeXImport::importEntries(SDMBibTeXImport::entriesInText(*text), *context, *entity->name(), inserted.get());
    SRLog("imported %lu bibliography entries from %@", static_cast<unsigned long>(count), &path);
    // With nothing imported, the list and its selection stay as they were, and objectAtIndex(0) is
    // not called on an empty array. The entries join the list before the first one is selected,
    // because the selection refers to the list's objects.
    if (count > 0) {
        entries->insertObjects(*inserted, false);
        entries->selectObject(inserted->objectAtIndex(0));
    }
    return count;
}
