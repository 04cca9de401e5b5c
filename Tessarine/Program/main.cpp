// The program: the application with its icon and its controller as delegate, the main menu from markup, and
// the event loop. Paths given as arguments are opened as files handed to the application.

#include "Docuvane/Documents/SDMDifferentialSimulationRun.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Tessarine/Controller/Controller.h"

int main(int argc, char** argv)
{
    Application& application = Application::sharedApplication();
    if (auto icon = Image::imageNamed(*String::format("%@.tiff", ProcessInfo::processInfo().processName().get())))
        application.setApplicationIconImage(icon.get());
    auto controller = make<Controller>();
    application.setDelegate(controller.get());
    controller->setMarkupCarrier(loadGSMarkupNamed(*"MainMenu-OSX"_s, controller.get()).get());
    for (int index = 1; index < argc; ++index)
        controller->applicationOpenFile(&application, String::withUTF8(argv[index]).get());
    application.run();
    // Simulations still running stop within one evaluation and are waited for.
    endDifferentialSimulationRuns();
    return 0;
}
