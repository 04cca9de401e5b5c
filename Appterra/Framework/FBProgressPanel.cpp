#include "Appterra/Framework/FBProgressPanel.h"

#include "Appterra/Framework/InstalledPanel.h"

namespace {

InstalledPanel<FBProgressPanel>& installedProgressPanel()
{
    static InstalledPanel<FBProgressPanel> installed;
    return installed;
}

} // namespace

void setProgressPanel(Object* panel) { installedProgressPanel().install(panel, "is no progress panel: long operations show nothing"); }

FBProgressPanel* progressPanel() { return installedProgressPanel().panel(); }
