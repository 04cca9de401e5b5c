#pragma once

#include "Appterra/Connections/FBConnectionController.h"
#include "Quarivo/FormWindows/FormWindowServices.h"

#include <cstdint>
#include <functional>

class Array;
class Dictionary;
class FBMarkupController;
class MutableArray;
class MutableDictionary;
class QuarivoController;
class UIForm;

// A connection that, besides the class model, holds the forms and boxes of a database: it reads
// them through its meta controller (a QuarivoController) or from the model cache file, finds or
// makes the window of a form, and writes changed model, forms and boxes back. The model editors
// derive from it.
//
// The model cache file "<process>.orvanta" in the main bundle's "Cache" folder is an OpenStep
// property list: "obmodel" (the class model), "formDic" (identifier to form description),
// "boxDic" (identifier to box description; absent without boxes) and "database" (host, database
// name, adaptor and file of the database it was taken from; never credentials). A cache without
// "obmodel" or "formDic", or of another database, counts as absent. It is written only after a
// download and only when the folder is writable.
//
// The forms and boxes live in its dictionaries until the next read; the window controllers are
// held by the base. Main thread only. Files: FBSessionController.cpp (reading and writing),
// FBSessionControllerForms.cpp (form lists and windows).
class FBSessionController : public FBConnectionController, public FBSessionControllerProtocol {
    OBJECT_CLASS(FBSessionController)
public:
    FBSessionController();
    ~FBSessionController() override;

    // Whether sessions load only resizable forms (NO until set; the application sets YES).
    static void setResizableFormsOnly(bool flag);
    static bool resizableFormsOnly();

    // Hooks answered for the base.
    Ref<String> metaControllerClassName() const override { return "QuarivoController"_s; }
    // "ROOT" for "_SYSTEM" in any case, else the name.
    Ref<String> validateLogin(const String* username) override;
    // YES when the user default "DownloadNewOrvantaFile" is above 0.
    bool downloadModelFromDatabase() override;

    // Hooks for subclasses: the class of the designer's form windows (found by name), the forms
    // asked of the store (resizable ones when resizableFormsOnly, else non-web ones), and whether
    // a download keeps every form.
    virtual Ref<String> formControllerClassName() const { return "FBFormController"_s; }
    virtual int32_t formSelection() const;
    virtual bool loadAllForms() const { return false; }

    QuarivoController* queryController() const;

    // Reading and writing (FBSessionController.cpp) ----------------------------------------------
    // The class model, forms and boxes from the cache file, or from the database when there is no
    // usable cache or the stored model is newer, the folder writable and downloads allowed;
    // writes the cache after a download. Always YES.
    bool readModel() override;
    // Writes the edited model and forms (each success clears its flag); only when both succeeded
    // the boxes too, then every window hears modelDidSave. NO when a write failed.
    bool save();
    void saveAction(Object* sender);
    // Forgets the fetched rows, reads again and closes the windows. The sender is the window
    // controller that asks, when one does.
    virtual void revertAction(Object* sender);
    // Each answers NO, after one alert when the write raised (a refusal shows none).
    bool writeModel() override;
    virtual bool writeForms();
    bool writeBoxes();

    // State --------------------------------------------------------------------------------------
    void setShowForms(bool showForms) override { showForms_ = showForms; }
    bool showForms() const { return showForms_; }
    void setModelEdited(bool flag) { modelEdited_ = flag; }
    bool isModelEdited() const { return modelEdited_; }
    // No effect unless the session shows forms.
    void setFormsEdited(bool flag);
    bool isFormsEdited() const { return formsEdited_; }

    // Forms and boxes (FBSessionControllerForms.cpp) ---------------------------------------------
    const Array& sortedForms() const;
    // The user's forms ("name", "group", "identifier", "isWebForm"), viewer forms left out.
    const Array& userForms() const;
    // Keeps a copy without the entries whose loaded form has an anchor display group.
    void setUserFormDics(const Array* formDics);
    MutableDictionary& boxDic() const { return *boxDic_; }
    virtual UIForm* formWithIdentifier(const String& identifier) const;
    // The only loaded form; nil unless exactly one is loaded.
    UIForm* designatedForm() const;
    void updateSortedForms();
    // Replaces the loaded forms by these, each under its identifier (forms without one are left out).
    void setForms(const Array& forms);
    // Replaces the boxes by those of the descriptions (entries that give none are skipped).
    void setBoxDicFromPropertyList(const Dictionary* descriptions, bool setEdited);
    // Identifier to description; nil without boxes.
    Ref<Dictionary> propertyListFromBoxDic() const;

    // Windows ------------------------------------------------------------------------------------
    // The window of a form in the user's list: a markup window for a resizable form, else the
    // designer's; nil (logged) for another identifier.
    FBWindowController* controllerForFormWithIdentifier(const String& identifier) override;
    // The designer's window of the form, open or new; nil (logged) while that class is absent.
    Object* controllerForForm(UIForm& form);
    FBMarkupController* markupControllerForFormWithIdentifier(const String& identifier);
    bool formWithIdentifierIsOpen(const String& identifier) override;
    // Opens and shows every loaded form that uses a controller of the class.
    void openFormsReferencingClassName(const String& className);

    // FBSessionControllerProtocol.
    OVModel* fbmodel() override { return FBConnectionController::fbmodel(); }
    using FBConnectionController::connectionDictionary;
    Ref<Dictionary> connectionDictionary() override;

protected:
    // Runs a write; an exception becomes one alert and NO.
    bool alertingWrite(const std::function<bool()>& write);

private:
    // Reading steps (FBSessionController.cpp).
    void takeCache(const Dictionary& cache);
    Ref<Object> downloadForms();
    void writeCache(const String& cacheFile, const Object* obmodel);
    void forgetForms();
    // The user's forms of the store for this session's selection.
    Ref<Array> storedUserFormDics() const;
    // The loaded form of the identifier, when the identifier is in the user's list.
    UIForm* listedFormWithIdentifier(const String& identifier) const;

    Ref<MutableDictionary> formDic_;
    Ref<MutableDictionary> boxDic_;
    Ref<MutableArray> sortedUIForms_;
    Ref<MutableArray> userFormDics_;
    bool modelEdited_ = false;
    bool formsEdited_ = false;
    bool showForms_ = false;
};
