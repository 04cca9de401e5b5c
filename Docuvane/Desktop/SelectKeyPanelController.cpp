/*
 * Runs a reusable panel for picking one key from a list. Loading the markup fills the table and
 * label outlets through the key setters, and the table is then bound to a display group that holds
 * the rows. Callers set the keys, show the panel and observe the notification, which select posts
 * after hiding the panel. The controller keeps the panel loaded until it is destroyed.
 */
#include "Docuvane/Desktop/SelectKeyPanelController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"

DEFINE_NOTIFICATION_NAME(SelectKeyPanelSelectedNotificationName);

DEFINE_CLASS(SelectKeyPanelController, Object, c.adopts<GSMarkupMadeObject>(); c.method("select", &SelectKeyPanelController::select);
             c.keySetter("setTableView:", &setPanelOutlet<SelectKeyPanelController, TableView, &SelectKeyPanelController::tableView_>);
             c.keySetter("setLabelField:", &setPanelOutlet<SelectKeyPanelController, TextField, &SelectKeyPanelController::labelField_>););

SelectKeyPanelController::SelectKeyPanelController() : keyGroup_(make<OVDisplayGroup>())
{
    keyGroup_->setDelayed(false);
    projectResourcesBundle(*"DocuvaneDesktop"_s);
    carrier_ = loadSmibNamed(*"SelectKeyPanel"_s, this);
    // Both outlets must be there before the binding. After an early return show does nothing,
    // because panel() is null.
    if (!tableView_ || !panel()) {
        SRLog("The form SelectKeyPanel could not be loaded: no key can be chosen");
        return;
    }
    bindToDisplayGroup(*tableView_.get(), keyGroup_.get(), false);
    // A double click on a row runs the same action as the button.
    tableView_->setTarget(this);
    tableView_->setDoubleAction(Selector("select"));
}

SelectKeyPanelController::~SelectKeyPanelController()
{
    // The table is held weakly and may already be gone. Its associations come off while the panel
    // is still loaded, before the carrier shuts down.
    if (tableView_)
        destroyAssociations(*tableView_.get());
    if (carrier_)
        carrier_->shutdown();
}

GSPanel* SelectKeyPanelController::panel() const { return carrier_ ? as<GSPanel>(carrier_->rootWindow()) : nullptr; }

void SelectKeyPanelController::setKeys(const Array* keys, const String& label)
{
    // Keys "a" and "b" become the rows {"key": "a"} and {"key": "b"}. An empty array clears the
    // list, whereas nil leaves the old rows and changes only the label.
    if (keys) {
        auto rows = MutableArray::array();
        for (const Ref<Object>& key : keys->elements())
            rows->addObject(MutableDictionary::withDictionary(*Dictionary::withEntries({{"key"_s, key}})).get());
        keyGroup_->setObjectArray(rows.get());
    }
    if (labelField_)
        labelField_->setStringValue(label);
}

void SelectKeyPanelController::show()
{
    GSPanel* shown = panel();
    if (!shown)
        return;
    // Only a hidden panel is opened; one already on screen is just brought to the front.
    if (!shown->isVisible())
        shown->open();
    shown->makeKeyAndOrderFront(nullptr);
}

void SelectKeyPanelController::select()
{
    // An observer may drop the last reference to this controller during the post, so this one
    // keeps it alive until the method ends.
    Ref<SelectKeyPanelController> keep(this);
    auto* row = as<Dictionary>(keyGroup_->selectedObject());
    Object* key = row ? row->objectForKey("key") : nullptr;
    if (GSPanel* shown = panel())
        shown->orderOut(nullptr);
    // The panel is already hidden when observers run. Without a selected row they still get the
    // notification, with an empty dictionary.
    NotificationCenter::defaultCenter().postNotificationName(SelectKeyPanelSelectedNotificationName, this,
        key ? Dictionary::withEntries({{"key"_s, Ref<Object>(key)}}).get() : Dictionary::dictionary().get());
}
