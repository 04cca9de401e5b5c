#include "Objekto/Converter/OVEntityRoleExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVEntity.h"

void setRoleModeForRole(OVEntity& entity, int roleMode, const String& roleName)
{
    SRLog("setRoleMode %d %@ --> %@", roleMode, &roleName, entity.name());
    SRLog("Warning: %@ not implemented!", "setRoleMode:forRole:"_s);
}

int roleModeForRole(const OVEntity&, const String&) { return 0; }
