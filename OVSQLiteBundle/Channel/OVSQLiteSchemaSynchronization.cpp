// Keeping an SQLite database in step with an object model.

#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"

#include "Baserik/Logging/SRLog.h"
#include "OVSQLiteBundle/SQL/OVSQLiteSQLExpression.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"

// Only collects the statements and runs none, so the list can be examined before
// synchronizeSchemaForObjectModelAndRun executes it.
Ref<Array> OVSQLiteDatabaseChannel::statementsToSynchronizeSchemaForModel(const OVModel& model, bool allowDestruction)
{
    auto prototype = make<OVSQLiteSQLExpression>();
    auto tables = prototype->statementsToUpdateSchema(nullptr, model, this, allowDestruction, false);
    // Nil stands for a failed read and throws; an empty array just means that no table needs a
    // change.
    if (!tables)
        throw SQLException("the tables of the database cannot be read");
    // The table statements come first and the constraint statements are appended after them; the
    // copy leaves the array from the prototype unchanged.
    auto statements = MutableArray::withArray(*tables);
    statements->addObjectsFromArray(*prototype->statementsToUpdateConstraintsForModel(model, this));
    return statements;
}

bool OVSQLiteDatabaseChannel::synchronizeSchemaForObjectModel(const OVModel& model, bool allowDestruction)
{
    return synchronizeSchemaForObjectModelAndRun(model, allowDestruction, [] {});
}

bool OVSQLiteDatabaseChannel::synchronizeSchemaForObjectModelAndRun(const OVModel& model, bool allowDestruction, FunctionRef<void()> withinTransaction)
{
    auto statements = statementsToSynchronizeSchemaForModel(model, allowDestruction);
    SRLog("synchronizeSchema: %d statements", static_cast<int>(statements->count()));
    if (!statements->isEmpty())
        return runConfirmedStatements(*statements, withinTransaction);
    // With nothing to change the callback still has to run. It is called directly here, without
    // runConfirmedStatements, and the answer is YES.
    withinTransaction();
    return true;
}
