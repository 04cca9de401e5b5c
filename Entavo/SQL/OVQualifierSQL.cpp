// Each qualifier kind's side of rendering a WHERE clause: it hands itself to the expression's
// builder for its kind (OVSQLConditions.cpp), which owns the SQL text.

#include "Entavo/Qualifiers/OVQualifier.h"

#include "Entavo/Qualifiers/OVIntermediateQualifier.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Runtime/Exception.h"

// The fallback for qualifiers without an override. A plain OVQualifier states no condition and
// answers nil, which joinedConditions leaves out of an AND or OR.
Ref<String> OVQualifier::sqlStringForSQLExpression(OVSQLExpression&) const
{
    if (&objectClass() == &OVQualifier::staticClass())
        return nullptr;
    // The class test above is exact, so a subclass that does not override this method ends here
    // instead of losing its condition unnoticed.
    throw InvalidArgumentException("no SQL condition for a qualifier of class " + className());
}

Ref<String> OVKeyValueQualifier::sqlStringForSQLExpression(OVSQLExpression& expression) const
{
    return expression.sqlStringForKeyValueQualifier(*this);
}

Ref<String> OVKeyComparisonQualifier::sqlStringForSQLExpression(OVSQLExpression& expression) const
{
    return expression.sqlStringForKeyComparisonQualifier(*this);
}

Ref<String> OVKeyArrayQualifier::sqlStringForSQLExpression(OVSQLExpression& expression) const
{
    return expression.sqlStringForKeyArrayQualifier(*this);
}

Ref<String> OVInQualifier::sqlStringForSQLExpression(OVSQLExpression& expression) const
{
    return expression.sqlStringForInQualifier(*this);
}

// Ends in the same inCondition as OVInQualifier, with the negated flag set.
Ref<String> OVNotInQualifier::sqlStringForSQLExpression(OVSQLExpression& expression) const
{
    return expression.sqlStringForNotInQualifier(*this);
}

Ref<String> OVNotQualifier::sqlStringForSQLExpression(OVSQLExpression& expression) const
{
    // A nil inner condition stays nil, because NOT () is not valid SQL. An inner text A = 1 gives
    // NOT (A = 1).
    auto inner = expression.whereClauseForQualifier(qualifier_.get());
    return inner ? String::format("NOT (%@)", inner) : nullptr;
}

Ref<String> OVKeyIsNullQualifier::sqlStringForSQLExpression(OVSQLExpression& expression) const
{
    return expression.sqlStringForKeyIsNullQualifier(*this);
}

Ref<String> OVKeyIsNotNullQualifier::sqlStringForSQLExpression(OVSQLExpression& expression) const
{
    return expression.sqlStringForKeyIsNotNullQualifier(*this);
}

// Each member comes back through whereClauseForQualifier, so nested qualifiers recurse through
// these overrides. The list is dereferenced here and must not be nil.
Ref<String> OVAndQualifier::sqlStringForSQLExpression(OVSQLExpression& expression) const
{
    return expression.sqlStringForConjoinedQualifiers(*qualifiers());
}

Ref<String> OVOrQualifier::sqlStringForSQLExpression(OVSQLExpression& expression) const
{
    return expression.sqlStringForDisjoinedQualifiers(*qualifiers());
}

Ref<String> OVSQLQualifier::sqlStringForSQLExpression(OVSQLExpression& expression) const
{
    return expression.sqlStringForSQLQualifier(*this);
}

Ref<String> OVIntermediateQualifier::sqlStringForSQLExpression(OVSQLExpression& expression) const
{
    return expression.sqlStringForIntermediateQualifier(*this);
}
