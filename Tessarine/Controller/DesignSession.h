#pragma once

#include "Quarivo/CarrierForms/FBFormController.h"
#include "Quarivo/Sessions/FBSessionController.h"

#include <vector>

class OVApplicationContext;
class OVObject;

// The program's design session: the forms of the menu opened in carrier form windows, in design
// mode or all together in data mode. It stands on the log-on (its model, connection dictionary and
// application context; it logs on to nothing itself) and designs the forms' own rows: a save
// writes the edited descriptions back into their form rows through a form context of its own on
// the application context, so the forms menu opens what was designed at once; the form store of
// the meta database is not touched.
//
// The program makes it when a super user first opens a form for design and lets it go at log-off
// and quit, after the windows were asked to close. It holds the application context, the form rows
// and, through its base, the windows. Main thread only.
class DesignSession : public FBSessionController, public FBFormControllerSessionProtocol {
    OBJECT_CLASS(DesignSession)
public:
    // A form of the menu: its row and the access level the user opens it at.
    struct DesignedForm {
        Ref<OVObject> row;
        int accessLevel = 0;
    };

    // The session over the context with the menu's forms and the boxes the menu registered.
    static Ref<DesignSession> sessionOverContext(OVApplicationContext& context, std::vector<DesignedForm> forms, Object* boxes);

    OVModel* fbmodel() override;
    Ref<Dictionary> connectionDictionary() override;

    // The form's window in the session's mode, in front; nil (a beep) for a form not in the menu.
    FBFormController* openForm(const String& identifier);
    bool designMode() const { return designMode_; }
    bool openNewFormControllerInDesignMode() override { return designMode_; }
    // With unsaved changes in a window: that window in front and message 2 of "Quarivo", nothing
    // switched. Otherwise every window switches; to data mode only with a window (else a beep).
    void toggleMode(Object* sender) override;
    // Unsaved changes in a window: it comes to the front.
    bool hasChanges() const;

    // The descriptions parsed again from the form rows.
    bool readModel() override;
    // Each edited form's description into its row, in one save of a form context; NO after one
    // alert when that raised.
    bool writeForms() override;
    // Rereads every form and closes the windows; when a window other than the asking one holds
    // unsaved changes the person is asked first ("Cancel" keeps everything).
    void revertAction(Object* sender) override;

private:
    FBFormController* formWindowOf(Object* held) const;

    Ref<OVApplicationContext> context_;
    std::vector<DesignedForm> forms_;
    Ref<Object> boxes_;
    bool designMode_ = true;
};
