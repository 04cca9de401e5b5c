/*
 * Builds and tears down the application controller and decides which database context the rest of
 * the program gets. Construction wires up the form manager, ticket polling and editor
 * applications, before any log-on exists. Afterwards the contexts are looked up afresh on each
 * request from the log-on's connection, the old-style context or the extra connections, so callers
 * see a log-on or log-off at once. The destructor withdraws the controller from the places that
 * hold a plain pointer to it.
 */
#include "Quarivo/Application/SRApplicationController.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Quarivo/Application/SRApplicationConnection.h"
#include "Quarivo/Application/SREditorApplications.h"
#include "Quarivo/Application/SRTicketPolling.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/Desktop/ObjectBrowserItem.h"
#include "Quarivo/Files/SRFileAccessController.h"
#include "Quarivo/ObjectTools/SRSubmissionsController.h"

// The cast picks the applicationDidFinishLaunching overload without a parameter. The two
// udpBroadCasting selectors must stay spelled as in the constructor, which names them to the
// notification center.
DEFINE_CLASS(SRApplicationController, Object,
    c.adopts<ApplicationDelegate>();
    c.adopts<MenuItemValidation>();
    c.adopts<SRFormManagerClientProtocol>();
    c.adopts<ClientAppManagementProtocol>();
    c.adopts<FBApplicationEditingContext>();
    c.method("applicationDidFinishLaunching",
        static_cast<void (SRApplicationController::*)()>(&SRApplicationController::applicationDidFinishLaunching));
    c.keySetter("setFormMenu:", &SRApplicationController::setFormMenu);
    c.method("logOn:", &SRApplicationController::logOn);
    c.method("logOff:", &SRApplicationController::logOff);
    c.method("multiLogOn:", &SRApplicationController::multiLogOn);
    c.method("showPreferences:", &SRApplicationController::showPreferences);
    c.method("showColors:", &SRApplicationController::showColors);
    c.method("showAttributes:", &SRApplicationController::showAttributes);
    c.method("showConnections:", &SRApplicationController::showConnections);
    c.method("showColumns:", &SRApplicationController::showColumns);
    c.method("clearLibraryOrvanta:", &SRApplicationController::clearLibraryOrvanta);
    c.method("showSubmissions:", &SRApplicationController::showSubmissions);
    c.method("showFileAccesses:", &SRApplicationController::showFileAccesses);
    c.method("application:openFile:", &SRApplicationController::applicationOpenFile);
    c.method("openFile:", &SRApplicationController::openFile);
    c.method("openForm:", &SRApplicationController::openForm);
    c.method("posAsUser:", &SRApplicationController::posAsUser);
    c.method("udpBroadCastingEnabled:", &SRApplicationController::udpBroadCastingEnabled);
    c.method("udpBroadCastingDisabled:", &SRApplicationController::udpBroadCastingDisabled);
    c.method("pollUDPTickets", &SRApplicationController::pollUDPTickets);
    c.method("checkSubmissions", &SRApplicationController::checkSubmissions);
    c.method("startingRepClientSleep:", &SRApplicationController::startingRepClientSleep);
    c.method("stoppingRepClientSleep:", &SRApplicationController::stoppingRepClientSleep););

namespace {

// The cast is unchecked, so this may be handed only an SRApplicationController; the constructor
// passes it together with *this. An exception from editingContext passes through to the caller.
OVEditingContext* editingContextOfController(Object& controller)
{
    return static_cast<SRApplicationController&>(controller).editingContext();
}

} // namespace

// SREditorApplications receives the controller while it is still being constructed, and a function
// instead of a context, because the context comes and goes with the log-on.
SRApplicationController::SRApplicationController()
    : formManager_(make<SRFormManager>())
    , ticketPolling_(make<SRTicketPolling>())
    , editorApplications_(make<SREditorApplications>(*this, &editingContextOfController))
{
    formManager_->setFormManagerClient(this);
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, Selector("udpBroadCastingEnabled:"), &UDPBroadCastingEnabledNotification, nullptr);
    center.addObserver(this, Selector("udpBroadCastingDisabled:"), &UDPBroadCastingDisabledNotification, nullptr);
}

SRApplicationController::~SRApplicationController()
{
    // Cleared only while this controller is the installed one, so services installed by another
    // object stay in place. The cast selects the base subobject, whose address can differ from
    // that of the controller.
    if (&formApplicationServices() == static_cast<FormApplicationServices*>(this))
        setFormApplicationServices(nullptr);
    if (ObjectBrowserItem::classServiceProvider() == static_cast<EnterpriseObjectServiceProtocol*>(this))
        ObjectBrowserItem::setServiceProvider(nullptr);
    // The shared desktop belongs to the log-on, which ends with the controller.
    if (databaseConnection_ || oldStyleEditingContext_)
        ObjectBrowserController::destroySharedObjectBrowserController();
    // One call ends both observations made in the constructor; a notification arriving later would
    // otherwise reach a destroyed object.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (timer_)
        timer_->invalidate();
    // Windows are closed before the manager shuts down, and both steps come while the controller's
    // connection and contexts are still held, as members are released after this body.
    formManager_->closeForms();
    formManager_->shutdown();
}

void SRApplicationController::setFormMenu(Menu* menu) { formMenu_ = menu; }

void SRApplicationController::setMarkupCarrier(GSMarkupCarrier* carrier) { markupCarrier_ = carrier; }

Object* SRApplicationController::boxDic() { return boxDic_.get(); }

// Can be null as well as empty, so test the pointer before the count.
const Array* SRApplicationController::applicationConnections() const { return applicationConnections_.get(); }

// The log-on's connection wins outright: if it exists, its context is the answer even when null,
// and nothing further is tried.
OVEditingContext* SRApplicationController::editingContext() const
{
    if (databaseConnection_)
        return databaseConnection_->editingContext();
    if (oldStyleEditingContext_)
        return oldStyleEditingContext_.get();
    // With no log-on and one extra connection this throws instead of quietly handing out the wrong
    // database; with a null or empty array the answer is null.
    if (applicationConnections_ && applicationConnections_->count() > 0) {
        SRLog("editingContext asked while only extra connections exist");
        throw InternalInconsistencyException("SRApplicationController: editingContext without a main connection");
    }
    return nullptr;
}

// Throws as editingContext does when only extra connections exist.
OVApplicationContext* SRApplicationController::applicationContext() { return as<OVApplicationContext>(editingContext()); }

// Unlike editingContext, this accepts extra connections: with no log-on and two of them, the
// context of the one at index 0 is returned.
OVEditingContext* SRApplicationController::menuContext() const
{
    if (databaseConnection_)
        return databaseConnection_->editingContext();
    // The cast result is used unchecked, so the array may hold nothing but SRApplicationConnection
    // objects.
    if (applicationConnections_ && applicationConnections_->count() > 0)
        return as<SRApplicationConnection>(applicationConnections_->objectAtIndex(0))->editingContext();
    return nullptr;
}
