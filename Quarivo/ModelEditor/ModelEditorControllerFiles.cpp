// The model editor's model file: the class model with every form and box description, written to
// and read from an OpenStep property list (".orvanta", the form of the session's model cache); and
// the object model written as a model directory.

#include "Quarivo/ModelEditor/ModelEditorController.h"

#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Quarivo/ModelEditor/PlatformAccessory.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVModel.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/ModelEditor/ModelEditorFiles.h"

namespace {

// The file's model, forms and boxes when it is a dictionary whose "obmodel" is a list and whose
// "formDic" and "boxDic" are dictionaries, each of them may be missing; nil for anything else.
Ref<Dictionary> modelFileContents(const String& path)
{
    Ref<Dictionary> contents;
    try {
        // A file that cannot be read gives nil data, and a text the property list reader throws on
        // ends in the catch; both then look to the caller like a file of the wrong form.
        auto data = Data::withContentsOfFile(path);
        contents = data ? as<Dictionary>(PropertyList::propertyListFromData(*data).get()) : nullptr;
    } catch (const Exception&) {
        return nullptr;
    }
    if (!contents)
        return nullptr;
    // The shapes are checked here, before readFromFile closes a window or replaces a form, so that
    // a file with a wrong part leaves the editor as it was.
    auto* model = contents->objectForKey("obmodel");
    auto* forms = contents->objectForKey("formDic");
    auto* boxes = contents->objectForKey("boxDic");
    if ((model && !as<Array>(model)) || (forms && !as<Dictionary>(forms)) || (boxes && !as<Dictionary>(boxes)))
        return nullptr;
    return contents;
}

} // namespace

// Forms are stored under their identifier, so one without an identifier is left out of the file,
// and of two with the same identifier the later in the sorted list stays. "formDic" is written
// even when it has no entries, "boxDic" only when there are boxes; modelFileContents accepts a
// file either way.
bool ModelEditorController::writeToFile(const String& path)
{
    auto forms = MutableDictionary::dictionary();
    for (const auto& element : sortedForms()) {
        auto* form = static_cast<UIForm*>(element.get());
        if (form->identifier())
            forms->setObjectForKey(form->propertyList().get(), *form->identifier());
    }
    auto contents = MutableDictionary::dictionary();
    contents->setObjectForKey(obmodel().propertyList().get(), "obmodel");
    contents->setObjectForKey(forms.get(), "formDic");
    if (auto boxes = propertyListFromBoxDic(); boxes && boxes->count() > 0)
        contents->setObjectForKey(boxes.get(), "boxDic");
    return ModelEditorFiles::writeReporting(*PropertyList::openStepText(contents.get()), path);
}

// Replaces the editor's forms and boxes and doesn't merge them: a form that is not in the file is
// gone afterwards. A missing "formDic" leaves an empty forms list and a missing "boxDic" passes
// nil on, while a missing "obmodel" keeps the present class model.
bool ModelEditorController::readFromFile(const String& path)
{
    auto contents = modelFileContents(path);
    if (!contents) {
        Application::beep();
        SRErrorManager::outputMessage(*String::format(Quarivo::text("%@ holds no model and forms: nothing was changed.")->utf8(), &path));
        return false;
    }
    // The form windows are tied to forms of the list that setForms replaces below, so they go
    // first.
    removeAllWindowControllers();
    auto forms = MutableArray::array();
    if (auto* descriptions = as<Dictionary>(contents->objectForKey("formDic"))) {
        const Ref<Array> keys = descriptions->allKeys();
        for (const auto& key : *keys) {
            auto* description = as<Dictionary>(descriptions->objectForKey(*key));
            // An entry that is no dictionary, or that gives no form, is skipped; the other forms
            // are still read and the answer is still YES.
            auto form = description ? UIForm::formWithPropertyList(*description) : nullptr;
            if (!form)
                continue;
            // The identifier is taken from the key, the same value writeToFile stored the form
            // under, so a form keeps its identity through export and import.
            form->setIdentifier(as<String>(key.get()));
            form->setFormEdited(true);
            forms->addObject(form.get());
        }
    }
    setForms(*forms);
    setBoxDicFromPropertyList(as<Dictionary>(contents->objectForKey("boxDic")), true);
    auto* model = as<Array>(contents->objectForKey("obmodel"));
    // A class model equal to the present one is not set again. The edited marks below are set in
    // either case.
    if (model && !model->isEqual(obmodel().propertyList().get()))
        obmodel().setPropertyList(*model);
    markModelEdited();
    markFormsEdited();
    updateDisplayedClasses();
    updateDisplayedForms();
    return true;
}

void ModelEditorController::exportModel(Object*)
{
    // The result can be dropped, because writeReporting has already told the person about a
    // failure.
    if (auto path = ModelEditorFiles::pathToSave("Export Model and Forms", "orvanta"))
        writeToFile(*path);
}

void ModelEditorController::importModel(Object*)
{
    if (auto path = ModelEditorFiles::pathToOpen("Set Model and Forms", "orvanta"))
        readFromFile(*path);
}

namespace {

// Writes the model directory; NO, with the reason kept in the error buffer, when it fails.
bool writeModelDirectory(OVModel& model, const String& path)
{
    // A failure can come as NO or as an exception. Only the exception's reason is added to the
    // error buffer here, where the callers' log lines pick it up.
    try {
        return model.writeToFile(path);
    } catch (const Exception& exception) {
        SRErrorManager::addMessage(exception.reason());
        return false;
    }
}

} // namespace

// Writes the model that fbmodel() answers, in contrast to generateEOModelToPath, which derives a
// new one from the class model.
bool ModelEditorController::writeEOModelToPath(const String& path)
{
    OVModel* model = fbmodel();
    if (model && metaController()) {
        // The keys are removed from a mutable copy, so the meta controller's own dictionary keeps
        // its password for the running connection.
        auto connection = MutableDictionary::withDictionary(*metaController()->connectionDictionary());
        const Ref<Array> keys = connection->allKeys();
        // The key's text is compared in lower case and by part, so "Password" and "dbPassword"
        // both go and "userName" stays. Walking the separate key list allows removal from the
        // dictionary inside the loop.
        for (const auto& key : *keys)
            if (descriptionOf(key.get())->lowercaseString()->utf8().find("password") != std::string::npos)
                connection->removeObjectForKey(*key);
        // The reduced dictionary is set on the model itself and is not put back after the write.
        model->setConnectionDictionary(*connection);
    }
    if (model && writeModelDirectory(*model, path))
        return true;
    // A missing model ends here as well as a failed write.
    SRLog("The object model could not be written to %@: %@", &path, SRErrorManager::message().get());
    return false;
}

// Converts the class model into a new object model and writes that; fbmodel() is neither read nor
// changed.
bool ModelEditorController::generateEOModelToPath(const String& path)
{
    auto converter = make<OBModelConverter>(&obmodel());
    auto model = converter->fbmodelIncludingMeta(true);
    if (model && writeModelDirectory(*model, path))
        return true;
    // The buffered reason is dropped, as the person gets the fixed alert text instead.
    SRErrorManager::clear();
    SRAlertPanel::runAlertPanel(*Quarivo::text("GenerateEOModel"), *Quarivo::text("GenerateEOModelWriteError"), *Quarivo::text("Ok"), *""_s);
    return false;
}

void ModelEditorController::writeEOModel(Object*)
{
    if (auto path = ModelEditorFiles::pathToSave("Write EOModel", "eomodeld"))
        writeEOModelToPath(*path);
}

void ModelEditorController::generateEOModel(Object*)
{
    if (auto path = ModelEditorFiles::pathToSave("GenerateEOModel", "eomodeld", "EOModel:"))
        generateEOModelToPath(*path);
}

Ref<String> ModelEditorController::writeDiagramModel()
{
    OBClassList classes = selectedClasses();
    if (classes.empty()) {
        Application::beep();
        return nullptr;
    }
    std::string error;
    // The file name below is fixed, so it is the folder asked for on each call that keeps one
    // diagram apart from another. The folder is not removed here, since showEOModel still has to
    // open the path.
    auto folder = FileManager::defaultManager().createPrivateTemporaryDirectory(&error);
    if (!folder) {
        SRLog("No folder for the diagram: %s", error.c_str());
        return nullptr;
    }
    auto path = folder->stringByAppendingPathComponent(*"temp.eomodeld"_s);
    auto model = OBModelConverter::fbmodelForOBClasses(classes);
    if (model && writeModelDirectory(*model, *path))
        return path;
    SRLog("The diagram's object model could not be written to %@: %@", path.get(), SRErrorManager::message().get());
    return nullptr;
}

void ModelEditorController::showEOModel(Object*)
{
    if (auto path = writeDiagramModel())
        Workspace::openFile(*path);
}

bool ModelEditorController::uploadBundleAtPath(const String& path, int32_t platform)
{
    if (!path.pathExtension()->isEqualToASCII("bundle")) {
        Application::beep();
        SRErrorManager::outputMessage(*String::format(Quarivo::text("%@ is no classes bundle (a folder ending in \".bundle\").")->utf8(), &path));
        return false;
    }
    // The path is remembered before the upload is tried, so the next panel starts at this bundle
    // even if the upload fails.
    defaultUploadPath_ = as<String>(path.copy());
    return metaController() && metaController()->setClassesBundleFromPath(path, platform);
}

void ModelEditorController::uploadBundle(Object*)
{
    // The accessory is loaded on first use and then kept, so the pop-up holds its last choice for
    // the next upload.
    if (!platformPopUp_) {
        auto accessory = PlatformAccessory::load();
        platformAccessoryView_ = accessory.platformAccessoryView;
        platformPopUp_ = accessory.platformPopUp;
    }
    auto panel = OpenPanel::openPanel();
    panel->setPrompt(*Quarivo::text("Upload"));
    panel->setTitle(*Quarivo::text("Upload Bundle"));
    panel->setCanChooseFiles(false);
    panel->setCanChooseDirectories(true);
    panel->setAllowsMultipleSelection(false);
    panel->setAccessoryView(platformAccessoryView_.get());
    // For a last upload of "/work/Shop.bundle" the panel starts in "/work" with "Shop.bundle" as
    // the name; before the first upload both are nil.
    Ref<String> folder = defaultUploadPath_ ? defaultUploadPath_->stringByDeletingLastPathComponent() : nullptr;
    Ref<String> name = defaultUploadPath_ ? defaultUploadPath_->lastPathComponent() : nullptr;
    const bool chosen = panel->runModalForDirectoryFileTypes(folder.get(), name.get(), {"bundle"_s}) == 1 && !panel->filenames().empty();
    // Taken off whether or not a bundle was chosen; platformAccessoryView_ still holds the view
    // for the next time.
    panel->setAccessoryView(nullptr);
    if (chosen)
        uploadBundleAtPath(*panel->filenames().front(), PlatformAccessory::chosenPlatform(*platformPopUp_));
}
