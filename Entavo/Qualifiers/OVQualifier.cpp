/*
 * Supplies the default evaluation, the raw SQL qualifier and the filtering of lists in memory.
 */
#include "Entavo/Qualifiers/OVQualifier.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVQualifier, Object);
DEFINE_CLASS(OVSQLQualifier, OVQualifier);

// Kinds that do not override this, such as the raw SQL qualifier, match no object in memory.
bool OVQualifier::evaluateWithObject(Object*) const
{
    return false;
}

OVSQLQualifier::OVSQLQualifier(Ref<String> sql) : sql_(std::move(sql)) {}

Ref<OVSQLQualifier> OVSQLQualifier::qualifierWithSQL(const String& sql)
{
    return make<OVSQLQualifier>(as<String>(sql.copy()));
}

Ref<Array> filteredArrayUsingQualifier(const Ref<Array>& array, const OVQualifier* qualifier)
{
    // Returns the caller's own array, not a copy; otherwise the result is a new one.
    if (!qualifier || !array)
        return array;
    Array::Elements kept;
    for (const Ref<Object>& element : *array)
        if (qualifier->evaluateWithObject(element.get()))
            kept.push_back(element);
    return Array::withElements(std::move(kept));
}
