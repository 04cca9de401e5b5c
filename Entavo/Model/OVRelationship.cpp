#include "Entavo/Model/OVRelationship.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVRelationship, Object, c.keyAccessor("name", &OVRelationship::name););
