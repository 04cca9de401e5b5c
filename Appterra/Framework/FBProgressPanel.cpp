/*
 * Keeps the process's one progress panel in a function-local static, built on first use, which
 * setProgressPanel fills and progressPanel reads. The default wait blocks the calling thread, asks
 * before its first sleep and can only answer true, as it has no Cancel.
 */
#include "Appterra/Framework/FBProgressPanel.h"

#include "Appterra/Framework/InstalledPanel.h"

#include <chrono>
#include <thread>

namespace {

InstalledPanel<FBProgressPanel>& installedProgressPanel()
{
    static InstalledPanel<FBProgressPanel> installed;
    return installed;
}

} // namespace

void setProgressPanel(Object* panel) { installedProgressPanel().install(panel, "is no progress panel: long operations show nothing"); }

FBProgressPanel* progressPanel() { return installedProgressPanel().panel(); }

bool FBProgressPanel::runUntil(FunctionRef<bool()> finished)
{
    while (!finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return true;
}
