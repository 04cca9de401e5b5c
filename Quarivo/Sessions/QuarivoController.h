#pragma once

#include "Appterra/Meta/FBMetaController.h"
#include "Platform/Core/Support/FunctionRef.h"
#include "Quarivo/Sessions/FormEntityReferences.h"

#include <cstdint>

class Array;
class Dictionary;
class OVModel;
class OVObject;
class UIForm;

// The meta controller of a form session: besides the class model it keeps the form descriptions,
// the boxes and the users' form and box privileges in the META store, as rows of its own object
// model "rAzuza" ("_Form_", "_Box_", "_User_Form_", "_User_Box_" and the forms and boxes of
// "_Model_" and "_User_"). The application's forms and boxes belong to the "_Model_" row "ROOT".
//
// A stored "propertyList" is the system archive (SRSerializer) of a property list; one that
// cannot be decoded counts as missing. Listing operations end with a rollback of the store,
// writing ones with saveChanges; a write that fails is rolled back and raises.
//
// The user and form rows that privileges refer to are cached process-wide, for the store they
// were read from. Main thread only. Files: QuarivoController.cpp (creation, model, user lists),
// QuarivoControllerForms.cpp, QuarivoControllerBoxes.cpp, QuarivoControllerPrivileges.cpp.
class QuarivoController : public FBMetaController, public UIFormSource {
    OBJECT_CLASS(QuarivoController)
public:
    // Form selections of formDicsForUser.
    enum : int32_t { NonWebForms = 0, WebForms = 1, ResizableForms = 2, AllForms = 3 };

    QuarivoController();
    ~QuarivoController() override;

    // Users whose privileges are never set one by one: "_SYSTEM", "_PUBLIC", "META".
    static bool privilegesAreNeverSetForUser(const String& username);
    // Users who see every form and box and have level 2 on every form ("_SYSTEM", "ROOT" and
    // those added); the name is compared upper-cased.
    static bool isAllFormsUser(const String& username);
    // Adds the name upper-cased unless present.
    static void addAllFormsUser(const String& username);

    // Logs on to the store of the model "rAzuza" and hands the shared authenticator the user's
    // box assignments (all boxes for ROOT).
    using FBMetaController::initWithConnectionDic;
    bool initWithConnectionDic(const Dictionary& connectionDictionary, const String* username, const String* password,
        const String* databasePassword) override;

    // Forms (QuarivoControllerForms.cpp) ----------------------------------------------------------
    // The forms of the "_Model_" row of the schema in the rows' order; a form whose description
    // is missing or unreadable comes empty, with the row's name, id and web flag.
    Ref<Array> uiforms();
    Ref<Array> uiformsFromSchema(const String& schema);
    // Writes the forms as the schema's forms (made as "ROOT" when missing): rows are matched by
    // identifier, made for new forms (whose formId is set), detached when no form matches. A
    // description is stored only for edited forms unless forced. Raises InternalInconsistency
    // ("Invalid propertyList") for a form that cannot be archived; nothing is written then.
    void setUIForms(const Array& forms);
    void setUIFormsToSchema(const Array& forms, const String& schema, bool forceWrite);
    // Identifier to description of the ROOT forms with a readable description.
    Ref<Dictionary> formsDic();
    // The ROOT forms from descriptions (as setUIForms, all stored, all resizable); nothing without
    // a ROOT row.
    void setFormsDic(const Dictionary& formsDic);
    // Every form row's values, by group and name.
    Ref<Array> formDics();
    // The forms the user may open ("name", "group", "identifier", "isWebForm") of the selection,
    // by group and name.
    Ref<Array> formDicsForUser(const String& user, int32_t formSelection = AllForms);
    // The forms assigned to the user, as formDicsForUser answers them in a session of another
    // user: every form only for an all-forms user.
    Ref<Array> formDicsAssignedToUser(const String& user);
    // The description of the last form row with the identifier; nil without one.
    Ref<UIForm> formForIdentifier(const String& identifier) override;
    // The cached form row.
    Ref<OVObject> formWithIdentifier(const String& identifier);

    // Boxes (QuarivoControllerBoxes.cpp) ----------------------------------------------------------
    // Identifier to description of the ROOT boxes with a readable description.
    Ref<Dictionary> boxDic();
    // As setUIForms over the boxes; the boxes' edited marks stay.
    void setUIBoxes(const Array& boxes);
    void setUIBoxesToSchema(const Array& boxes, const String& schema, bool forceWrite);
    // Every box row's values, by name.
    Ref<Array> boxDics();
    // The boxes the user sees ("name", "identifier"), by name.
    Ref<Array> boxDicsForUser(const String& user);
    void addBoxWithIdentifierToUser(const String& identifier, const String& user);
    void removeBoxWithIdentifierFromUser(const String& identifier, const String& user);

    // Privileges (QuarivoControllerPrivileges.cpp) ------------------------------------------------
    // 0 read only, 1 insert and update, 2 also delete; always 2 for an all-forms user.
    int32_t levelForFormWithIdentifier(const String& identifier, const String& user);
    void setLevel(int32_t level, const String& identifier, const String& user);
    void addFormWithIdentifierToUser(const String& identifier, const String& user);
    void removeFormWithIdentifierFromUser(const String& identifier, const String& user);
    // Every assignment ("user", "identifier", "accesslevel"), by user and form identifier.
    Ref<Array> privilegesList();
    // Makes the assignments those of the list: matched ones take the entry's level, missing ones
    // are made, the rest deleted; a user and form listed twice keep one assignment, of the last
    // entry's level. Answers how many entries were left out for naming no stored user or form.
    size_t setPrivilegesList(const Array& list);
    // The cached user row.
    Ref<OVObject> userWithName(const String& username);
    // Database privileges per user are not supported: each tells the user so.
    void setPrivilegesForUsers();
    void setPrivilegesForUser(const String& user);
    void grantAllPrivilegesToPublic();

    // Model ---------------------------------------------------------------------------------------
    // The object model converted from the stored class model, kept until invalidateSOModel; nil
    // (logged) when there is none or it cannot be converted.
    OVModel* fbmodel() override;
    void invalidateSOModel();
    // The property list archived in the data; nil for none or an unreadable archive.
    static Ref<Object> propertyListForPropertyListData(const Object* data);
    // When the "_Model_" rows "_SYSTEM" and "ROOT" both exist, ROOT's forms become _SYSTEM's.
    void performAdditionalSchemaPopulationTasks();

private:
    // Forgets the cached user and form rows (after writes that add or detach forms too, so that
    // a new form is found).
    static void dropPrivilegeRowCaches();
    // Makes the changes and saves them; on failure rolls the store back and raises again.
    void changeStore(FunctionRef<void()> changes);
    // Adds the last form or box row of the identifier to the user's forms or boxes, or removes it.
    void changeAssignment(const char* entityName, const char* relationship, const String& identifier, const String& user, bool add);
    Ref<OVObject> modelRowNamed(const String& name);
    Ref<Array> formDicsOfUser(const String& user, int32_t formSelection, bool everyForm);
    // The schema's "_Model_" row (else ROOT's, made when missing) with the date of this write.
    Ref<OVObject> modelRowForWriting(const String& schema);
    Ref<OVObject> lastRowWithIdentifier(const char* entityName, const String& identifier);

    Ref<OVModel> fbmodel_;
};
