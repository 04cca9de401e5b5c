#pragma once

class OVEntity;
class String;

// The mode of one of the entity's roles, read from what the conversion built: a role held over
// periods of time (OBClass::RoleOverTime) when the entity has the to-many relationship
// "<role>Array" to its rows, else a single role (OBClass::SingleRole).
int roleModeForRole(const OVEntity& entity, const String& roleName);
