#include "Appterra/Connections/FBLogOnPanel.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/Class.h"

namespace {

struct InstalledLogOnPanel {
    Ref<Object> object;
    FBLogOnPanel* panel = nullptr;
};

InstalledLogOnPanel& installedLogOnPanel()
{
    static InstalledLogOnPanel installed;
    return installed;
}

} // namespace

void setLogOnPanel(Object* panel)
{
    auto* protocol = dynamic_cast<FBLogOnPanel*>(panel);
    if (panel && !protocol)
        SRLog("%@ is no log-on panel: log-ons ask nobody", panel);
    installedLogOnPanel().object = protocol ? panel : nullptr;
    installedLogOnPanel().panel = protocol;
}

FBLogOnPanel* logOnPanel() { return installedLogOnPanel().panel; }
