#pragma once

class OVEntity;
class String;

// What an entity answers about the modes of its roles. It keeps no modes: every role counts as
// a single role (mode 0), so the dated role operations of objects act as their undated forms.
void setRoleModeForRole(OVEntity& entity, int roleMode, const String& roleName);
int roleModeForRole(const OVEntity& entity, const String& roleName);
