#pragma once

#include "Appterra/Desktop/DatabaseWindows/FBCreateDatabaseController.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Button;
class GSMarkupCarrier;
class GSPanel;
class PopUpButton;
class String;

// The panel that creates a database on a monitored host with the chosen adaptor and aims at it:
// the new database joins the aimed databases of its host. Its views come from the form
// "SRCreateDatabase", whose carrier it owns; the outlets it adds are weak. One per process
// (controller). Main thread only.
class SRCreateDatabaseController : public FBCreateDatabaseController {
    OBJECT_CLASS(SRCreateDatabaseController)
public:
    static SRCreateDatabaseController& controller();
    SRCreateDatabaseController();
    ~SRCreateDatabaseController() override;

    // The fully qualified name of the created database; nil when cancelled or when the host did not
    // create it.
    Ref<String> runModal();
    // The second adaptor keeps its databases on this machine: the host becomes "localhost".
    void adaptorPopUpClicked();

    // Actions.
    void stopModal();
    void abortModal();

    // Outlets.
    GSPanel* mainWin() const;
    Button* okButton() const;
    PopUpButton* adaptorPopUp() const;

private:
    void loadPanel();

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<GSPanel> mainWin_;
    WeakRef<Button> okButton_;
    WeakRef<PopUpButton> adaptorPopUp_;
};
