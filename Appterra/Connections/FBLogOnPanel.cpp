/*
 * Keeps the process's one log-on panel in a function-local static, created on first use, which
 * setLogOnPanel fills and logOnPanel reads.
 */
#include "Appterra/Connections/FBLogOnPanel.h"

#include "Appterra/Framework/InstalledPanel.h"

namespace {

InstalledPanel<FBLogOnPanel>& installedLogOnPanel()
{
    static InstalledPanel<FBLogOnPanel> installed;
    return installed;
}

} // namespace

void setLogOnPanel(Object* panel) { installedLogOnPanel().install(panel, "is no log-on panel: log-ons ask nobody"); }

FBLogOnPanel* logOnPanel() { return installedLogOnPanel().panel(); }
