#include "OVFrontBaseBundle/SQL/OVFrontBaseSQLExpression.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVFrontBaseSQLExpression, OVSQLExpression, );
