/*
 * Runs the modal panel that asks for a database name, a host and an adaptor, has the host's
 * manager create the database and adds it to the aimed databases. controller() builds the panel
 * once; after that, each runModal() empties the name, refills the hosts and blocks until
 * stopModal() or abortModal() ends the run. The fields are read only after a stopped run, and a
 * run that creates no database returns null.
 */
#include "Quarivo/DatabaseWindows/SRCreateDatabaseController.h"

#include "Appterra/Databases/SRDatabasesManager.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Appterra/Desktop/Panels/FBEnteredNames.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/FormViews/Quarivo.h"

DEFINE_CLASS(SRCreateDatabaseController, FBCreateDatabaseController,
    c.keySetter("setOkButton:", &setPanelOutlet<SRCreateDatabaseController, Button, &SRCreateDatabaseController::okButton_>);
    c.keySetter("setAdaptorPopUp:", &setPanelOutlet<SRCreateDatabaseController, PopUpButton, &SRCreateDatabaseController::adaptorPopUp_>);
    c.method("adaptorPopUpClicked", &SRCreateDatabaseController::adaptorPopUpClicked);
    c.method("stopModal", &SRCreateDatabaseController::stopModal);
    c.method("abortModal", &SRCreateDatabaseController::abortModal););

SRCreateDatabaseController& SRCreateDatabaseController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static SRCreateDatabaseController* shared = [] {
        auto* made = new SRCreateDatabaseController();
        made->loadPanel();
        return made;
    }();
    return *shared;
}

SRCreateDatabaseController::SRCreateDatabaseController()
    : FBCreateDatabaseController(LoadedByOwner {})
{
}

SRCreateDatabaseController::~SRCreateDatabaseController() = default;

void SRCreateDatabaseController::loadPanel()
{
    markupCarrier_ = loadSmibNamed(*"SRCreateDatabase"_s, this);
    mainWin_ = markupCarrier_ ? as<GSPanel>(markupCarrier_->rootWindow()) : nullptr;
    // The outlets are filled while the form loads, so they can be tested here. Clearing mainWin_
    // makes runModal() return null at once, and the form is not loaded a second time.
    if (!mainWin_ || !okButton_ || !adaptorPopUp_ || !hasFields()) {
        SRLog("The form SRCreateDatabase could not be loaded: no database can be created");
        mainWin_ = nullptr;
        return;
    }
    mainWin_->setTitle(*SRErrorManager::messageForErrorCode(15, Quarivo::projectKey()));
    // Return in the name or the host creates.
    for (TextField* field : {static_cast<TextField*>(&databaseNameField()), static_cast<TextField*>(&hostComboBox())}) {
        field->setTarget(this);
        field->setAction(Selector("stopModal"));
    }
}

Ref<String> SRCreateDatabaseController::runModal()
{
    assertMainThread();
    GSPanel* panel = mainWin();
    if (!panel)
        return nullptr;
    // Ends an edit left open in the panel before the fields are reset, so that its old text cannot
    // replace the values set next.
    panel->makeFirstResponder(nullptr);
    databaseNameField().setStringValue(*""_s);
    fillHostComboBox();
    panel->open();
    panel->relayoutPostA();
    panel->makeFirstResponder(&databaseNameField());
    if (Application::sharedApplication().runModalForWindow(*panel) != RunStoppedResponse)
        return nullptr;
    auto name = databaseNameField().stringValue();
    auto host = hostComboBox().stringValue();
    auto adaptorName = adaptorPopUp_->titleOfSelectedItem();
    // Nothing has been asked of the host yet, so a refused name, an empty host or a missing
    // adaptor leaves everything as it was.
    if (!name || !acceptEnteredName(*name) || !host || host->length() == 0 || !adaptorName)
        return nullptr;
    SRDatabasesManager& manager = SRDatabasesManager::sharedManager();
    SRHostManager* hostManager = manager.hostManagerForHost(*host);
    // The name joins the aimed databases only after the host has reported success; otherwise the
    // overview would list a database that was never created.
    if (!hostManager || !hostManager->createDatabase(*name, *adaptorName))
        return nullptr;
    // The manager takes the name without its host and the host apart: database "shop" with adaptor
    // "A" on host "db1" goes in as "[A]::shop" and "db1".
    return manager.addAimedQualifiedDatabaseName(*OVHostManager::qualifiedDatabaseNameFromDatabase(*name, *adaptorName), *host);
}

void SRCreateDatabaseController::adaptorPopUpClicked()
{
    // Indexes start at 0, so 1 is the second entry. Choosing another entry leaves the host field
    // alone, even if it still says "localhost".
    if (adaptorPopUp_ && adaptorPopUp_->indexOfSelectedItem() == 1)
        hostComboBox().setStringValue(*"localhost"_s);
}

// Ends the run with the stopped response, the one answer after which runModal() goes on to create
// the database.
void SRCreateDatabaseController::stopModal() { endModalRunOfSender(nullptr, mainWin(), true); }

void SRCreateDatabaseController::abortModal() { endModalRunOfSender(nullptr, mainWin(), false); }

GSPanel* SRCreateDatabaseController::mainWin() const { return mainWin_.get(); }
Button* SRCreateDatabaseController::okButton() const { return okButton_.get(); }
PopUpButton* SRCreateDatabaseController::adaptorPopUp() const { return adaptorPopUp_.get(); }
