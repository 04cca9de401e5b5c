/*
 * Keeps a project's build settings and mirrors them in a panel. The strings and searchPaths_ are
 * the settings proper; the text fields and the display group are views of them. propagateValues
 * writes settings to the views, extractValues reads the five fields back on each text change and
 * when the window closes. The folder list goes one way only: its methods change searchPaths_ and
 * then rebuild the display group from it, so a row index is also an index into searchPaths_.
 */
#include "Projekta/Projects/ProjectInspector.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Controls/GSTextField.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(ProjectInspector, PanelController,
    c.keySetter("setCompilerFlagsField:", &setPanelOutlet<ProjectInspector, GSTextField, &ProjectInspector::compilerFlagsField_>);
    c.keySetter("setLinkerFlagsField:", &setPanelOutlet<ProjectInspector, GSTextField, &ProjectInspector::linkerFlagsField_>);
    c.keySetter("setBuildDirectoryField:", &setPanelOutlet<ProjectInspector, GSTextField, &ProjectInspector::buildDirectoryField_>);
    c.keySetter("setInstallationDirectoryField:", &setPanelOutlet<ProjectInspector, GSTextField, &ProjectInspector::installationDirectoryField_>);
    c.keySetter("setPrincipalClassField:", &setPanelOutlet<ProjectInspector, GSTextField, &ProjectInspector::principalClassField_>);
    c.keySetter("setSearchPathTable:", &setPanelOutlet<ProjectInspector, TableView, &ProjectInspector::searchPathTable_>);
    c.method("addFrameworkSearchFolder", &ProjectInspector::addFrameworkSearchFolder);
    c.method("removeFrameworkSearchFolder", &ProjectInspector::removeFrameworkSearchFolder);
    c.method("orderUp", &ProjectInspector::orderUp);
    c.method("orderDown", &ProjectInspector::orderDown););

namespace {

// propagateValues spells the same key out when it builds the records; the two must agree, or
// removal looks up a key the records do not have.
const char* const folderNameKey = "foldername";

} // namespace

ProjectInspector::ProjectInspector()
    : searchPaths_(MutableArray::array())
    , displayGroup_(make<OVDisplayGroup>())
{
    // Without its form the object still works as a store of settings: the list and display group
    // exist already, and the later code checks each outlet before using it.
    if (!loadForm(*"ProjectInspector"_s))
        return;
    for (GSTextField* field : {compilerFlagsField_.get(), linkerFlagsField_.get(), buildDirectoryField_.get(),
             installationDirectoryField_.get(), principalClassField_.get()})
        if (field)
            field->setDelegate(this);
    if (searchPathTable_)
        bindToDisplayGroup(*searchPathTable_.get(), displayGroup_.get(), false);
    closingObservation_ = NotificationCenter::defaultCenter().addObserverForName(
        &WindowWillCloseNotification, window(), [this](Notification&) { extractValues(); });
}

ProjectInspector::~ProjectInspector()
{
    // The observer's block captures this, so it must be gone before the object is. The table is
    // unbound here too, while the display group and the form's carrier still exist; members and
    // base class are torn down after this body.
    if (closingObservation_)
        NotificationCenter::defaultCenter().removeObserver(closingObservation_.get());
    if (searchPathTable_)
        destroyAssociations(*searchPathTable_.get());
}

// A fresh string on the way in and on the way out, so caller and panel do not share one; nil stays
// nil.
Ref<String> ProjectInspector::copiedText(const String* text) { return text ? String::withCharacters(text->characters()) : nullptr; }

void ProjectInspector::setFrameworkSearchPathArray(const Array* folders)
{
    searchPaths_ = folders ? MutableArray::withArray(*folders) : MutableArray::array();
    propagateValues();
}

Ref<Array> ProjectInspector::frameworkSearchPathArray() const { return Array::withElements(searchPaths_->elements()); }

void ProjectInspector::open()
{
    // The text setters change only the stored strings, so values set since the last showing reach
    // the fields here.
    propagateValues();
    PanelController::open();
}

// Overwrites the fields, which loses no typed text because each change has already been taken into
// the settings. A nil setting empties its field, so no earlier value stays visible.
void ProjectInspector::propagateValues()
{
    auto records = MutableArray::array();
    for (const auto& folder : *searchPaths_)
        records->addObject(Dictionary::withEntries({{"foldername"_s, folder}}).get());
    displayGroup_->setObjectArray(records.get());
    auto show = [](GSTextField* field, const Ref<String>& value) {
        if (field)
            field->setStringValue(value ? *value : *""_s);
    };
    show(compilerFlagsField_.get(), compilerFlags_);
    show(linkerFlagsField_.get(), linkerFlags_);
    show(buildDirectoryField_.get(), buildDirectory_);
    show(installationDirectoryField_.get(), installationDirectory_);
    show(principalClassField_.get(), principalClass_);
}

void ProjectInspector::extractValues()
{
    // A field the form did not connect leaves its setting as it was.
    auto take = [](GSTextField* field, Ref<String>& setting) {
        if (field)
            setting = field->stringValue();
    };
    take(compilerFlagsField_.get(), compilerFlags_);
    take(linkerFlagsField_.get(), linkerFlags_);
    take(buildDirectoryField_.get(), buildDirectory_);
    take(installationDirectoryField_.get(), installationDirectory_);
    take(principalClassField_.get(), principalClass_);
}

void ProjectInspector::addFrameworkSearchFolder()
{
    auto panel = OpenPanel::openPanel();
    panel->setPrompt(*"Open"_s);
    panel->setTitle(*"Open Framework search folder"_s);
    panel->setCanChooseDirectories(true);
    panel->setCanChooseFiles(false);
    panel->setAllowsMultipleSelection(false);
    if (panel->runModalForDirectoryFileTypes(nullptr, nullptr, {}) != 1 || panel->filenames().empty())
        return;
    searchPaths_->addObject(panel->filenames().front().get());
    propagateValues();
}

void ProjectInspector::removeFrameworkSearchFolder()
{
    // The selection is fetched before the list changes, and the group is rebuilt only after the
    // loop. Folders are removed by their text, not by row. The cast relies on the group holding
    // just the dictionaries made in propagateValues.
    auto selected = displayGroup_->selectedObjects();
    for (const auto& record : *selected)
        searchPaths_->removeObject(static_cast<Dictionary*>(record.get())->objectForKey(folderNameKey));
    propagateValues();
}

void ProjectInspector::orderUp() { moveSelectedFolder(-1); }

void ProjectInspector::orderDown() { moveSelectedFolder(1); }

// The target is counted in the list's full length, before the removal. With folders A, B, C,
// moving A up gives (0 - 1 + 3) % 3 = 2, and inserting at 2 into B, C yields B, C, A; moving C
// down gives (2 + 1 + 3) % 3 = 0 and yields C, A, B. Adding count keeps the remainder from going
// negative.
void ProjectInspector::moveSelectedFolder(int step)
{
    int64_t index = displayGroup_->selectedIndex();
    auto count = int64_t(searchPaths_->count());
    if (index < 0 || index >= count)
        return;
    // This reference keeps the folder alive while it is out of the list.
    Ref<Object> folder = searchPaths_->objectAtIndex(size_t(index));
    searchPaths_->removeObjectAtIndex(size_t(index));
    int64_t target = (index + step + count) % count;
    searchPaths_->insertObject(folder.get(), size_t(target));
    propagateValues();
    // The selection is set last because propagateValues has just replaced the group's records.
    displayGroup_->setSelectedIndex(target);
}
