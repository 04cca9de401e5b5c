/*
 * Gives the setter and the getter one shared slot, a function-local static made on first use, so
 * it exists even for calls during static initialization.
 */
#include "Appterra/Databases/FBExecPasswordPanel.h"

#include "Appterra/Framework/InstalledPanel.h"

namespace {

InstalledPanel<FBExecPasswordPanel>& installedExecPasswordPanel()
{
    static InstalledPanel<FBExecPasswordPanel> installed;
    return installed;
}

} // namespace

void setExecPasswordPanel(Object* panel) { installedExecPasswordPanel().install(panel, "is no exec-password panel: exec passwords ask nobody"); }

FBExecPasswordPanel* execPasswordPanel() { return installedExecPasswordPanel().panel(); }
