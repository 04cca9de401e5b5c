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

DEFINE_CLASS(SRApplicationController, Object,
    c.adopts<ApplicationDelegate>();
    c.adopts<SRFormManagerClientProtocol>();
    c.method("applicationDidFinishLaunching",
        static_cast<void (SRApplicationController::*)()>(&SRApplicationController::applicationDidFinishLaunching));
    c.keySetter("setFormMenu:", &SRApplicationController::setFormMenu);
    c.method("logOn:", &SRApplicationController::logOn);
    c.method("openForm:", &SRApplicationController::openForm);
    c.method("checkSubmissions", &SRApplicationController::checkSubmissions);
    c.method("startingRepClientSleep:", &SRApplicationController::startingRepClientSleep);
    c.method("stoppingRepClientSleep:", &SRApplicationController::stoppingRepClientSleep););

SRApplicationController::SRApplicationController()
    : formManager_(make<SRFormManager>())
{
    formManager_->setFormManagerClient(this);
    setFormApplicationServices(this);
}

SRApplicationController::~SRApplicationController()
{
    if (&formApplicationServices() == static_cast<FormApplicationServices*>(this))
        setFormApplicationServices(nullptr);
    NotificationCenter::defaultCenter().removeObserver(this);
    if (timer_)
        timer_->invalidate();
    formManager_->closeForms();
    formManager_->shutdown();
}

void SRApplicationController::setFormMenu(Menu* menu) { formMenu_ = menu; }

void SRApplicationController::setMarkupCarrier(GSMarkupCarrier* carrier) { markupCarrier_ = carrier; }

Object* SRApplicationController::boxDic() { return boxDic_.get(); }

const Array* SRApplicationController::applicationConnections() const { return applicationConnections_.get(); }

OVEditingContext* SRApplicationController::editingContext() const
{
    if (databaseConnection_)
        return databaseConnection_->editingContext();
    if (oldStyleEditingContext_)
        return oldStyleEditingContext_.get();
    if (applicationConnections_ && applicationConnections_->count() > 0) {
        SRLog("editingContext asked while only extra connections exist");
        throw InternalInconsistencyException("SRApplicationController: editingContext without a main connection");
    }
    return nullptr;
}

OVApplicationContext* SRApplicationController::applicationContext() { return as<OVApplicationContext>(editingContext()); }
