#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Ref.h"

#include <memory>
#include <span>

class Class;
class OVEntity;
class OVQualifier;
class OVSQLExpression;
class String;

// The INSERTs and UPDATEs of one channel, built once per statement shape and then only given
// their values: a save writes many rows of one entity with the same columns, and the text of such
// a statement depends only on the entity, the row's keys in order, which values are null and the
// key of the row condition. It works only for an adaptor whose expressions bind every value as a
// parameter: the first statement of a shape is built in full and kept only when its bound values
// are the row's values in order; an adaptor that writes values into the text gets every statement
// built in full. A kept text is used again only while the model has not changed under it (the
// model's clock, the table name and the formats of its columns).
class OVWriteStatementCache {
public:
    OVWriteStatementCache();
    ~OVWriteStatementCache();
    OVWriteStatementCache(const OVWriteStatementCache&) = delete;
    OVWriteStatementCache& operator=(const OVWriteStatementCache&) = delete;

    Ref<OVSQLExpression> insertStatementForRow(const Dictionary* row, OVEntity* entity, const Class& expressionClass);
    // The same for the row's entries in order (no key twice), without making a dictionary of them
    // when a kept text fits.
    Ref<OVSQLExpression> insertStatementForEntries(std::span<const Dictionary::Entry> row, OVEntity* entity, const Class& expressionClass);
    // Adds the row's values to `statement` as one more row (OVSQLExpression::startBoundRow) when
    // the row's INSERT is the kept text `statement` runs; NO, adding nothing, otherwise.
    bool addInsertRowTo(OVSQLExpression& statement, std::span<const Dictionary::Entry> row, OVEntity* entity, const Class& expressionClass);
    Ref<OVSQLExpression> updateStatementForRow(const Dictionary* row, OVQualifier* qualifier, OVEntity* entity, const Class& expressionClass);
    // Adds the row's values and the condition value to `statement` as one more row when the row's
    // UPDATE with the condition "conditionKey = conditionValue" is the kept text `statement` runs;
    // NO, adding nothing, otherwise.
    bool addUpdateRowTo(OVSQLExpression& statement, std::span<const Dictionary::Entry> row, const String& conditionKey, Object* conditionValue,
        OVEntity* entity, const Class& expressionClass);

private:
    struct Shapes;
    std::unique_ptr<Shapes> shapes_;
};
