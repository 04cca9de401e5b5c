// The session's reading of model, forms and boxes (from the cache file or the database) and its
// writing back.

#include "Quarivo/Sessions/FBSessionController.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Date.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Appterra/Connections/ModelCacheFile.h"
#include "Quarivo/Sessions/QuarivoController.h"
#include "Quarivo/Sessions/QuarivoStoreRows.h"

#include <unistd.h>

DEFINE_CLASS(FBSessionController, FBConnectionController,
    c.method("save:", &FBSessionController::saveAction);
    c.method("revert:", &FBSessionController::revertAction););

namespace {

// One value for the whole process, not for each session. A change affects the next reading of
// forms and leaves those already loaded alone.
bool resizableFormsOnlySetting = false;

// A null folder counts as not writable, so callers need no test of their own.
bool isWritableFolder(const String* folder) { return folder && ::access(folder->utf8().c_str(), W_OK) == 0; }

} // namespace

FBSessionController::FBSessionController()
    : formDic_(MutableDictionary::dictionary()), boxDic_(MutableDictionary::dictionary()), sortedUIForms_(MutableArray::array()),
      userFormDics_(MutableArray::array())
{
}

FBSessionController::~FBSessionController() = default;

void FBSessionController::setResizableFormsOnly(bool flag) { resizableFormsOnlySetting = flag; }
bool FBSessionController::resizableFormsOnly() { return resizableFormsOnlySetting; }

Ref<String> FBSessionController::validateLogin(const String* username)
{
    // The comparison ignores case, so "_system" becomes "ROOT" too; other names, and null, go to
    // the base class.
    if (username && username->uppercaseString()->isEqualToASCII("_SYSTEM"))
        return "ROOT"_s;
    return FBConnectionController::validateLogin(username);
}

bool FBSessionController::downloadModelFromDatabase() { return UserDefaults::standardUserDefaults().integerForKey(*"DownloadNewOrvantaFile"_s) > 0; }

int32_t FBSessionController::formSelection() const
{
    return resizableFormsOnlySetting ? QuarivoController::ResizableForms : QuarivoController::NonWebForms;
}

// Null when the meta controller is missing or of another class, so callers test the result before
// using it.
QuarivoController* FBSessionController::queryController() const { return as<QuarivoController>(metaController()); }

Ref<Dictionary> FBSessionController::connectionDictionary()
{
    return queryController() ? Ref<Dictionary>(queryController()->connectionDictionary()) : nullptr;
}

void FBSessionController::setFormsEdited(bool flag)
{
    // Without showForms_ no forms are loaded, and an edited flag would make save write a form list
    // that was never read.
    if (showForms_)
        formsEdited_ = flag;
}

// Chooses between cache file and database. Without a usable cache it downloads. A usable one is
// compared with the database only if the setting asks for it and the folder is writable; otherwise
// it is taken as it is.
bool FBSessionController::readModel()
{
    auto folder = modelCacheFolder();
    auto cacheFile = modelCacheFile();
    const bool writable = isWritableFolder(folder.get());
    auto identity = databaseIdentity(databaseController() ? &databaseController()->connectionDictionary() : nullptr);
    auto cache = cacheFile ? usableModelCache(*cacheFile, *identity) : nullptr;
    bool download = !cache;
    if (cache && writable && downloadModelFromDatabase()) {
        auto localDate = modificationDateOfFile(*cacheFile);
        auto remoteDate = queryController() ? queryController()->propertyListDate() : nullptr;
        // Only a strictly newer database wins: 10:05 against a file of 10:00 gives 300 seconds and
        // a download, equal times give 0 and keep the cache. An unknown file date downloads, an
        // unknown database date does not.
        download = !localDate || (remoteDate && remoteDate->timeIntervalSinceDate(*localDate) > 0);
    }
    Ref<Object> obmodel;
    if (!download) {
        obmodel = cache->objectForKey("obmodel");
        takeCache(*cache);
    } else {
        obmodel = downloadForms();
        // A null model is passed on as well, since writeCache then removes the file.
        if (cacheFile && writable)
            writeCache(*cacheFile, obmodel.get());
    }
    // If no class list arrived, the present model stays in place and is not invalidated.
    if (auto* classes = as<Array>(obmodel.get())) {
        this->obmodel().setPropertyList(*classes);
        invalidateOVModel();
    }
    return true;
}

void FBSessionController::forgetForms()
{
    formDic_->removeAllObjects();
    sortedUIForms_->removeAllObjects();
}

// Replaces boxes and forms with those of the cache. Only forms listed for the current user are
// built, so a cached form missing from that list is not loaded, and without a store or user none
// are.
void FBSessionController::takeCache(const Dictionary& cache)
{
    auto* forms = as<Dictionary>(cache.objectForKey("formDic"));
    auto* boxes = as<Dictionary>(cache.objectForKey("boxDic"));
    setBoxDicFromPropertyList(boxes, false);
    forgetForms();
    removeAllWindowControllers();
    if (!showForms_)
        return;
    auto listed = storedUserFormDics();
    for (const auto& entry : listed ? listed->elements() : Array::Elements {}) {
        auto* identifier = as<String>(static_cast<Dictionary*>(entry.get())->objectForKey("identifier"));
        auto form = identifier ? formOfDescription(forms->objectForKey(*identifier)) : nullptr;
        if (!form)
            continue;
        form->extractBoxInfo(boxes);
        formDic_->setObjectForKey(form.get(), *identifier);
    }
    updateSortedForms();
    // Set once the forms are loaded, so that the viewer forms among them are left out.
    setUserFormDics(listed.get());
}

Ref<Object> FBSessionController::downloadForms()
{
    QuarivoController* store = queryController();
    if (!store)
        return nullptr;
    auto obmodel = store->obmodelPropertyList();
    if (!showForms_)
        return obmodel;
    auto boxes = store->boxDic();
    setBoxDicFromPropertyList(boxes.get(), false);
    auto forms = store->uiforms();
    // An empty answer leaves the forms loaded earlier in place; they are forgotten only when there
    // are others to replace them.
    if (forms->count()) {
        forgetForms();
        for (const auto& element : *forms) {
            auto* form = static_cast<UIForm*>(element.get());
            // A form needs an identifier, as that is its key in formDic_. A form that is not
            // resizable is skipped only when the resizable-only setting is on and loadAllForms is
            // false.
            if (!form->identifier() || !(form->isResizable() || !resizableFormsOnlySetting || loadAllForms()))
                continue;
            form->extractBoxInfo(boxes.get());
            formDic_->setObjectForKey(form, *form->identifier());
        }
        updateSortedForms();
    }
    if (auto listed = storedUserFormDics())
        setUserFormDics(listed.get());
    return obmodel;
}

void FBSessionController::writeCache(const String& cacheFile, const Object* obmodel)
{
    // With no model to store, the old file is removed, so that the next reading does not find
    // outdated content.
    if (!obmodel) {
        FileManager::defaultManager().removeItemAtPath(cacheFile);
        return;
    }
    auto forms = MutableDictionary::dictionary();
    for (const auto& [identifier, form] : *formDic_)
        forms->setObjectForKey(static_cast<UIForm*>(form.get())->propertyList().get(), *identifier);
    auto cache = MutableDictionary::dictionary();
    cache->setObjectForKey(const_cast<Object*>(obmodel), "obmodel");
    cache->setObjectForKey(forms.get(), "formDic");
    if (auto boxes = propertyListFromBoxDic())
        cache->setObjectForKey(boxes.get(), "boxDic");
    // readModel builds the identity in the same way and passes it to usableModelCache, so the two
    // expressions must stay alike.
    cache->setObjectForKey(databaseIdentity(databaseController() ? &databaseController()->connectionDictionary() : nullptr).get(), "database");
    if (!writeModelCache(cacheFile, *cache))
        SRLog("The model cache %@ could not be written", &cacheFile);
}

Ref<Array> FBSessionController::storedUserFormDics() const
{
    QuarivoController* store = queryController();
    auto user = store ? store->currentUser() : nullptr;
    return user ? store->formDicsForUser(*user, formSelection()) : nullptr;
}

// Model and forms are tried independently, each clearing its flag only on success. If the model
// fails and the forms succeed, the next save writes the model again but not the forms.
bool FBSessionController::save()
{
    bool failed = false;
    if (modelEdited_) {
        if (writeModel())
            modelEdited_ = false;
        else
            failed = true;
    }
    if (formsEdited_) {
        if (writeForms())
            formsEdited_ = false;
        else
            failed = true;
    }
    // A failure ends here, before the boxes are written and the windows told; its flag is still
    // set for another attempt.
    if (failed)
        return false;
    writeBoxes();
    // The loop runs over a copy, so a window that changes the list while handling modelDidSave
    // does not disturb it.
    const Array::Elements windows = windowControllers().elements();
    for (const auto& window : windows) {
        if (window->respondsToSelector(Selector("modelDidSave")))
            window->perform(Selector("modelDidSave"));
    }
    return true;
}

void FBSessionController::saveAction(Object*) { save(); }

void FBSessionController::revertAction(Object*)
{
    // Fetched objects are dropped before readModel, which may read through the same store again.
    if (QuarivoController* store = queryController())
        store->editingContext()->discardFetchedObjects();
    readModel();
    // Needed for the download path, as only takeCache removes the windows itself.
    removeAllWindowControllers();
}

// Runs one write and turns an Exception into an alert and false. A write that merely returns
// false, as without a store, shows no alert.
bool FBSessionController::alertingWrite(const std::function<bool()>& write)
{
    // Messages left from an earlier write would otherwise appear in this one's alert.
    SRErrorManager::clear();
    try {
        return write();
    } catch (const Exception& exception) {
        const String& reason = exception.reason();
        SRLog("%@", &reason);
        auto collected = SRErrorManager::errorMessage();
        // The collected messages take precedence; the exception's reason is shown only when they
        // are empty.
        SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), collected->length() ? *collected : reason, *Quarivo::text("Ok"), *""_s);
        return false;
    }
}

bool FBSessionController::writeModel()
{
    return alertingWrite([this] {
        QuarivoController* store = queryController();
        // The second argument is true only when the setting "allowDestruction" is not 0.
        return store && store->setOBModel(obmodel(), UserDefaults::standardUserDefaults().integerForKey(*"allowDestruction"_s) != 0);
    });
}

bool FBSessionController::writeForms()
{
    // All loaded forms are handed over, not just changed ones. The result says only that a store
    // was there; a failing write is noticed through its exception.
    return alertingWrite([this] {
        QuarivoController* store = queryController();
        if (store)
            store->setUIForms(*Array::withElements(formDic_->allValues()->elements()));
        return store != nullptr;
    });
}

// Boxes have no edited flag, so each save that gets past model and forms writes them all.
bool FBSessionController::writeBoxes()
{
    return alertingWrite([this] {
        QuarivoController* store = queryController();
        if (store)
            store->setUIBoxes(*boxDic_->allValues());
        return store != nullptr;
    });
}
