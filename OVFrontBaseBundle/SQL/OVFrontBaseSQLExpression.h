#pragma once

#include "Entavo/SQL/OVSQLExpression.h"

// The SQL dialect of the FrontBase adaptor.
class OVFrontBaseSQLExpression : public OVSQLExpression {
    OBJECT_CLASS(OVFrontBaseSQLExpression)
public:
    OVFrontBaseSQLExpression() = default;
};
