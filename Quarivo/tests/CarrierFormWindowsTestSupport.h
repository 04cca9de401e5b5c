#pragma once

// The ground of the carrier form window tests: a temporary SQLite file of persons (name, city,
// age; employees derive from them) with their addresses (to-many "addresses", to-one "person"), a
// session that answers its model and the file's connection, a registered business controller,
// owner carriers around real form controls (a field, a button, a table, a pop-up) registered for
// their element kinds, and real FBFormWindows opened offscreen through the session.

#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/CarrierForms/DataAccessController.h"
#include "Quarivo/CarrierForms/DisplayGroupCarrier.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/FBFormController.h"
#include "Quarivo/CarrierForms/FBFormWindow.h"
#include "Quarivo/FormViews/FormControls.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "Quarivo/Sessions/FBSessionController.h"

#include <functional>
#include <string>
#include <vector>

class Timer;

// The article model's users, "Test_Person" (name, city, age, the date "born" with the user info
// "format" and "alignment", with the to-many "addresses"),
// "Test_Employee" (derived from persons) and "Test_Address" (street, personId, with the to-one
// "person").
Ref<OVModel> personsModel();

// The custom logic of persons: a person named "Refused" is not saved.
class Test_PersonLogic : public OVCustomClassProtocol {
    OBJECT_CLASS(Test_PersonLogic)
public:
    std::shared_ptr<Exception> validateForSave(OVObject& object) override;
    static const char* refusal() { return "Persons named Refused are not saved"; }
};

// A session over the persons file: it answers the model and the file's connection itself, and,
// when it designs, opens new forms in design mode.
class PersonsSession : public FBSessionController, public FBFormControllerSessionProtocol {
    OBJECT_CLASS(PersonsSession)
public:
    OVModel* fbmodel() override { return model.get(); }
    Ref<Dictionary> connectionDictionary() override { return dictionary; }
    bool openNewFormControllerInDesignMode() override { return designing; }
    void toggleMode(Object*) override { ++toggles; }
    // The listed forms, by identifier.
    UIForm* formWithIdentifier(const String& identifier) const override;

    Ref<OVModel> model;
    Ref<Dictionary> dictionary;
    bool designing = false;
    int toggles = 0;
    std::vector<Ref<UIForm>> forms;
};

// The business controller "Test_Business": it notes how it is woken and let go, takes the carrier
// of its outlet "cityField" (weakly) and counts its action "approve:".
class Test_Business : public NativeSuperController {
    OBJECT_CLASS(Test_Business)
public:
    Test_Business();
    ~Test_Business() override;
    void awakeFromSleep() { ++awakenings; }
    void powerdown() { ++powerdowns; }
    void approve(Object*) { ++approvals; }
    void setCityField(Object* carrier) { cityField = carrier; }

    static int& instances();
    static int& releases();
    static std::vector<int>& powerdownsAtRelease();
    int awakenings = 0;
    int powerdowns = 0;
    int approvals = 0;
    WeakRef<Object> cityField;
};

// The carrier of a value element: a form text field the value, enabled, pick-text and upload
// connections reach; pushed values are kept in order.
class TestValueCarrier : public ElementCarrier,
                         public UIValueConnectionOwnerProtocol,
                         public UIEnabledConnectionOwnerProtocol,
                         public UIPickTextConnectionOwnerProtocol,
                         public UIUploadConnectionOwnerProtocol,
                         public UIValueConnectionTargetProtocol {
    OBJECT_CLASS(TestValueCarrier)
public:
    void initWithElement(UIElement& element) override;
    void updateForDesign() override { setControlRect(anchorRect()); }
    void powerdown() override { ComponentCarrier::powerdown(); }
    void powerdownForDesignMode() override { ComponentCarrier::powerdownForDesignMode(); }
    TextField* valueField() const override { return field.get(); }
    void setValue(Object* value) override;
    void setEnabled(bool enabled) override { field->setEnabled(enabled); }
    Ref<Object> valueForConnection(UIConnection*) override { return Ref<Object>(field->objectValue()); }

    Ref<FormTextField> field;
    std::vector<Ref<Object>> pushed;
};

// The carrier of a button element: a form button whose action and enabled state connections reach.
class TestButtonCarrier : public ElementCarrier, public UIActionConnectionOwnerProtocol, public UIEnabledConnectionOwnerProtocol {
    OBJECT_CLASS(TestButtonCarrier)
public:
    void initWithElement(UIElement& element) override;
    void updateForDesign() override { setControlRect(anchorRect()); }
    void powerdown() override { ComponentCarrier::powerdown(); }
    void powerdownForDesignMode() override { ComponentCarrier::powerdownForDesignMode(); }
    void setAction(const Selector& action) override { button->setAction(action); }
    void setTarget(Object* target) override { button->setTarget(target); }
    void setEnabled(bool enabled) override { button->setEnabled(enabled); }

    Ref<FormButton> button;
};

// The carrier of a table element: a form table with one column per element column (identifier the
// column's key); the carrier is the table's delegate in design mode.
class TestTableCarrier : public ElementCarrier, public UITableViewConnectionOwnerProtocol, public TableViewDelegate {
    OBJECT_CLASS(TestTableCarrier)
public:
    void initWithElement(UIElement& element) override;
    void updateForDesign() override { setControlRect(anchorRect()); }
    void powerdown() override { ComponentCarrier::powerdown(); }
    void powerdownForDesignMode() override { ComponentCarrier::powerdownForDesignMode(); }
    TableView* tableView() const override { return table.get(); }
    UITableViewElement* tableViewElement() const override { return as<UITableViewElement>(element()); }

    Ref<FormTableView> table;
};

// The carrier of a pop-up element: a form pop-up button.
class TestPopUpCarrier : public ElementCarrier, public UIPopUpConnectionOwnerProtocol {
    OBJECT_CLASS(TestPopUpCarrier)
public:
    void initWithElement(UIElement& element) override;
    void updateForDesign() override { setControlRect(anchorRect()); }
    void powerdown() override { ComponentCarrier::powerdown(); }
    void powerdownForDesignMode() override { ComponentCarrier::powerdownForDesignMode(); }
    PopUpButton* popUpButton() const override { return popUp.get(); }

    Ref<FormPopUp> popUp;
};

// Answers the window layer's modal alerts in turn: a button title clicks that button, "Escape"
// presses Escape; each alert's texts are kept. An alert beyond the answers is cancelled with
// Escape and counted.
class AlertDriver {
public:
    explicit AlertDriver(std::vector<std::string> answers);
    ~AlertDriver();
    AlertDriver(const AlertDriver&) = delete;
    AlertDriver& operator=(const AlertDriver&) = delete;

    // The texts of each alert shown (its title, then its message).
    std::vector<std::vector<std::string>> alerts;
    int unexpected = 0;

private:
    std::vector<std::string> answers_;
    WeakRef<Window> answered_;
    int ticksSinceAnswer_ = 0;
    Ref<Timer> timer_;
};

class CarrierFormWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Persons 1 to 3 ("Anna" Berlin 34, "Bert" Hamburg 51, "Cleo" Berlin 27); addresses 11, 12 of
    // Anna and 21 of Bert.
    void storePersons();
    // The form's window through the session, with the access level, shown when asked (which powers
    // it up unless the session designs); shut down at the end of the test.
    Ref<FBFormController> openForm(UIForm& form, int accesslevel = 2, bool show = true);

    // Parts of forms.
    static Ref<UIForm> newForm(const char* name, Size size = makeSize(400, 250));
    static Ref<UIDisplayGroup> addGroup(UIForm& form, const char* entityName, const char* title = nullptr);
    static Ref<UIValueElement> addField(UIForm& form, Rect anchor);
    static Ref<UIConnection> connect(UIComponent& owner, const Class& kind, UIControl* target, const char* aspect, const char* outlet);

    // The running parts of an open form.
    static DisplayGroupCarrier& carrierOf(FBFormController& controller, UIDisplayGroup* displayGroup);
    static OVDisplayGroup& groupOf(FBFormController& controller, UIDisplayGroup* displayGroup);
    template <class Carrier>
    static Carrier& elementCarrierOf(FBFormController& controller, UIElement* element)
    {
        return *as<Carrier>(controller.formContent()->elementCarrierForElement(element));
    }
    OVEditingContext& contextOf(FBFormController& controller) const;

    ScratchFolder folder;
    Ref<String> file;
    Ref<OVModel> model;
    Ref<Dictionary> dictionary;
    Ref<PersonsSession> session;
    std::vector<Ref<FBFormController>> controllers;

private:
    std::vector<std::pair<const Class*, const Class*>> previousCarrierClasses_;
};
