/*
 * Runs a modal panel that asks for a database name and a host, then has the host's manager create
 * the database. The shared controller builds its panel once and uses it again, so each run first
 * clears the name and refills the hosts. The Create and Cancel buttons end the modal run through
 * the two actions, and runModalAdvanced reads the fields only after a stop, not after an abort.
 */
#include "Appterra/Desktop/DatabaseWindows/FBCreateDatabaseController.h"

#include "Appterra/Databases/SRDatabasesManager.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Appterra/Desktop/Panels/FBEnteredNames.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"

DEFINE_CLASS(FBCreateDatabaseController, Object,
    c.keySetter("setDatabaseNameField:", &setPanelOutlet<FBCreateDatabaseController, TextField, &FBCreateDatabaseController::databaseNameField_>);
    c.keySetter("setHostComboBox:", &setPanelOutlet<FBCreateDatabaseController, ComboBox, &FBCreateDatabaseController::hostComboBox_>);
    c.method("stopModal:", &FBCreateDatabaseController::stopModal);
    c.method("abortModal:", &FBCreateDatabaseController::abortModal););

FBCreateDatabaseController& FBCreateDatabaseController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static FBCreateDatabaseController* shared = new FBCreateDatabaseController();
    return *shared;
}

FBCreateDatabaseController::FBCreateDatabaseController()
{
    panel_ = make<Panel>(makeRect(0, 0, 360, 130), TitledWindowMask);
    panel_->setTitle(*"New Database"_s);
    // The same panel serves the next run, so closing must not release it.
    panel_->setReleasedWhenClosed(false);
    View& content = *panel_->contentView();
    content.addSubview(*makePanelLabel("Name:", makeRect(10, 92, 80, 22)));
    content.addSubview(*makePanelLabel("Host:", makeRect(10, 60, 80, 22)));
    databaseNameField_ = make<TextField>(makeRect(100, 92, 250, 22));
    hostComboBox_ = make<ComboBox>(makeRect(100, 58, 250, 26));
    // The two fields name each other as next, so the Tab key goes back and forth between them.
    databaseNameField_->setNextKeyView(hostComboBox_.get());
    hostComboBox_->setNextKeyView(databaseNameField_.get());
    content.addSubview(*databaseNameField_);
    content.addSubview(*hostComboBox_);
    auto create = makePanelButton("Create", makeRect(265, 8, 85, 28), *this, "stopModal:");
    // The Return key presses Create.
    create->setKeyEquivalent(*"\r"_s);
    content.addSubview(*makePanelButton("Cancel", makeRect(170, 8, 85, 28), *this, "abortModal:"));
    content.addSubview(*create);
}

// Leaves the panel and both fields nil. runModalAdvanced and panel() dereference the panel and so
// are not for an object built this way; hasFields tells whether the fields have been set.
FBCreateDatabaseController::FBCreateDatabaseController(LoadedByOwner) { }

FBCreateDatabaseController::~FBCreateDatabaseController() = default;

void FBCreateDatabaseController::fillHostComboBox()
{
    hostComboBox_->removeAllItems();
    auto hosts = SRDatabasesManager::sharedManager().monitoredHosts();
    // A nil host list is treated as an empty one.
    for (const auto& host : hosts ? hosts->elements() : Array::Elements {})
        hostComboBox_->addItemWithObjectValue(host.get());
    // The text is set apart from the list, so "localhost" is offered even when no monitored host
    // has that name; the loop only selects the matching row if there is one.
    hostComboBox_->setStringValue(*"localhost"_s);
    for (long index = 0; index < hostComboBox_->numberOfItems(); ++index) {
        if ("localhost"_s->isEqual(hostComboBox_->itemObjectValueAtIndex(index)))
            hostComboBox_->selectItemAtIndex(index);
    }
}

bool FBCreateDatabaseController::runModalAdvanced(bool)
{
    assertMainThread();
    // An edit left by the last run would keep showing its text.
    panel_->makeFirstResponder(nullptr);
    databaseNameField_->setStringValue(*""_s);
    fillHostComboBox();
    panel_->center();
    panel_->makeKeyAndOrderFront(nullptr);
    panel_->makeFirstResponder(databaseNameField_.get());
    // Anything but a stop, such as Cancel, returns before the fields are read.
    if (Application::sharedApplication().runModalForWindow(*panel_) != RunStoppedResponse)
        return false;
    auto name = databaseNameField_->stringValue();
    auto host = hostComboBox_->stringValue();
    // The nil test comes first because acceptEnteredName takes a reference; no host manager is
    // looked up until name and host have both passed.
    if (!name || !acceptEnteredName(*name) || !host)
        return false;
    SRHostManager* hostManager = SRDatabasesManager::sharedManager().hostManagerForHost(*host);
    // NO when the entered host has no manager, else whatever createDatabase answers.
    return hostManager && hostManager->createDatabase(*name, *"FrontBase"_s);
}

void FBCreateDatabaseController::stopModal(Object* sender) { endModalRunOfSender(sender, panel_.get(), true); }

void FBCreateDatabaseController::abortModal(Object* sender) { endModalRunOfSender(sender, panel_.get(), false); }
