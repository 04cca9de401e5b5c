// The meta tables of a FrontBase database and the removal of its indexes and constraints.

#include "OVFrontBaseBundle/Channel/OVFrontBaseChannelBase.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseSQLExpression.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"

void OVFrontBaseChannelBase::setSessionAuthorization(const String& user, const String*)
{
    throw InternalInconsistencyException("no session to switch to " + user.utf8());
}

bool OVFrontBaseChannelBase::secureExistenceOfMetaTablesWithEditingContext(OVEditingContext& editingContext)
{
    SRLog("secureExistenceOfMetaTablesWithEditingContext ...");
    try {
        if (!isPessimistic())
            setPessimistic();
        if (!editingContext.model())
            throw InvalidArgumentException("the editing context has no model");
        setSessionAuthorization(*"ROOT"_s, password().get());
        rollbackAndNotify(false);
        setSessionAuthorization(*"META"_s, password().get());
        auto prototype = make<OVFrontBaseSQLExpression>();
        auto tables = prototype->statementsToUpdateSchema("META"_s.get(), *editingContext.model(), this, false, true);
        if (!tables)
            throw InternalInconsistencyException("the schema META cannot be read");
        executeExpressions(*tables);
        if (auto constraints = prototype->statementsToUpdateConstraintsForModel(*editingContext.model(), this))
            executeExpressions(*constraints);
        if (!commit())
            throw InternalInconsistencyException("the meta tables could not be committed");
    } catch (const Exception& exception) {
        SRLog("%@", String::withUTF8(exception.reason()));
        // No half of the tables stays behind in the open transaction.
        rollbackAndNotify(false);
        return false;
    }
    setVersatile(false);
    SRErrorManager::clear();
    return true;
}

bool OVFrontBaseChannelBase::removeIndexesForModel(OVModel& model)
{
    try {
        auto statements = make<OVFrontBaseSQLExpression>()->statementsToRemoveAllIndexesForModel(model, this);
        if (!statements)
            throw InternalInconsistencyException("the schema cannot be read");
        if (statements->count()) {
            if (!runConfirmedStatements(*statements))
                return false;
        } else if (!commit()) {
            throw InternalInconsistencyException("the transaction could not be committed");
        }
    } catch (const Exception& exception) {
        SRErrorManager::outputMessage(*String::withUTF8(exception.reason()));
        return false;
    }
    SRErrorManager::clear();
    return true;
}
