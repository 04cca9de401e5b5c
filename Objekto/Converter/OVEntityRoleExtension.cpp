/*
 * Decides a role's mode from the converted entity alone: a relationship that is missing or to-one
 * means a single role.
 */
#include "Objekto/Converter/OVEntityRoleExtension.h"

#include "Entavo/Model/OVEntity.h"
#include "Objekto/Converter/OBModelConverter.h"

int roleModeForRole(const OVEntity& entity, const String& roleName)
{
    auto rows = entity.findRelationshipNamed(*OBModelConverter::toDestRelationshipNameForToManyRoleWithName(roleName));
    return rows && rows->isToMany() ? OBClass::RoleOverTime : OBClass::SingleRole;
}
