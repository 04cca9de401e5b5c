/*
 * Loads the form that a concrete accessory panel names and keeps the panel's weak link to its map
 * controller. The versions of smibName and setUserInfo here only log that a subclass should have
 * replaced them.
 */
#include "Quarivo/MapViewer/MapViewAccessoryController.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/MapViewControllerProtocol.h"

DEFINE_CLASS(MapViewAccessoryController, Object, );

namespace {

void logAccessoryOperationToOverride(const Object& panel, const char* operation)
{
    SRLog("%@::%@ must be overwritten by subclasses", String::withUTF8(panel.objectClass().name()).get(), String::withUTF8(operation).get());
}

} // namespace

MapViewAccessoryController::MapViewAccessoryController() = default;

MapViewAccessoryController::~MapViewAccessoryController() = default;

// A separate step after construction because smibName is virtual: called from the base
// constructor, it would not reach the subclass.
void MapViewAccessoryController::initWithMapViewController(Object* mapViewController)
{
    mapViewController_ = mapViewController;
    Ref<String> name = smibName();
    markupCarrier_ = name ? loadSmibNamed(*name, this) : nullptr;
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    // A missing name is not logged here, since the base smibName has already done so.
    if (name && !mainWin_)
        SRLog("The form %@ of an accessory panel could not be loaded", name.get());
}

Ref<String> MapViewAccessoryController::smibName()
{
    logAccessoryOperationToOverride(*this, "smibName");
    return nullptr;
}

void MapViewAccessoryController::setUserInfo(Dictionary* userInfo)
{
    if (userInfo)
        logAccessoryOperationToOverride(*this, "setUserInfo:");
}

MapViewControllerProtocol* MapViewAccessoryController::mapViewController() const
{
    // Casts across from Object to the protocol, giving null when the controller is gone or does
    // not adopt it.
    return dynamic_cast<MapViewControllerProtocol*>(mapViewController_.get());
}
