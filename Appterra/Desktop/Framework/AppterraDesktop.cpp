/*
 * Connects the desktop's windows to the places where the lower layers ask for user interaction:
 * printing, log-on, exec password, progress, alerts and image archiving. It holds no state itself;
 * each step hands an object to a setter or calls an installer of another module.
 */
#include "Appterra/Desktop/Framework/AppterraDesktop.h"

#include "Appterra/Connections/FBLogOnPanel.h"
#include "Appterra/Databases/FBExecPasswordPanel.h"
#include "Appterra/Desktop/Interface/NSImageArchiving.h"
#include "Appterra/Desktop/Panels/ConnectController.h"
#include "Appterra/Desktop/Panels/GetExecPasswordController.h"
#include "Appterra/Desktop/Panels/ProgressIndicatorController.h"
#include "Appterra/Desktop/Panels/SRErrorManagerExtension.h"
#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Appterra/Desktop/Printing/DesktopPrintInteraction.h"
#include "Appterra/Framework/FBProgressPanel.h"
#include "Appterra/Printing/PrintManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(AppterraDesktop, Object, );

void AppterraDesktop::initialize_AppterraDesktop()
{
    // Tests the type of the installed interaction first, so a second call keeps the
    // DesktopPrintInteraction already in place instead of swapping in a new one.
    if (!as<DesktopPrintInteraction>(PrintManager::interaction()))
        PrintManager::setInteraction(make<DesktopPrintInteraction>().get());
    setLogOnPanel(&ConnectController::controller());
    setExecPasswordPanel(&GetExecPasswordController::controller());
    setProgressPanel(&ProgressIndicatorController::sharedController());
    installDesktopAlertPanel();
    SRErrorManagerExtension::install();
    registerImageArchiving();
}
