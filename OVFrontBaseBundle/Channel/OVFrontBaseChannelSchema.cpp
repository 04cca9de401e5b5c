// The meta tables of a FrontBase database, its synchronisation with a class model and the removal of
// its indexes and constraints.

#include "OVFrontBaseBundle/Channel/OVFrontBaseChannelBase.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Objekto/Converter/OVDatabaseChannelObjektoExtension.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseSQLExpression.h"
#include "OVFrontBaseBundle/Types/FrontBaseTypes.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"

// The runtime method forwards to a static function: the receiving channel is ignored, so the text
// depends on the given statements alone.
DEFINE_CLASS(OVFrontBaseChannelBase, OVDatabaseChannel,
    c.adopts<OVClassModelSynchronization>();
    c.method("confirmationMessageForStatements:",
        +[](OVFrontBaseChannelBase&, const Array& statements) { return OVFrontBaseChannelBase::confirmationMessageForStatements(statements); }););

// A new string is built from the characters, so the channel does not hold the caller's object.
// From then on userPassword() gives this password instead of the log-on one.
void OVFrontBaseChannelBase::setUserPassword(const String& password) { changedPassword_ = String::withCharacters(password.characters()); }

// There is no connection here, so the call raises rather than returning quietly: callers such as
// synchronizeSchemaForModel would otherwise go on as the wrong user.
void OVFrontBaseChannelBase::setSessionAuthorization(const String& user, const String*)
{
    throw InternalInconsistencyException("no session to switch to " + user.utf8());
}

// The meta tables live in the schema META, reached as ROOT.
bool OVFrontBaseChannelBase::secureExistenceOfMetaTablesWithEditingContext(OVEditingContext& editingContext)
{
    SRLog("secureExistenceOfMetaTablesWithEditingContext ...");
    if (!editingContext.model())
        return false;
    // The callback ends with the session on META: it switches to ROOT, ends the open transaction
    // without posting a notification, then switches again. Both switches present the channel's
    // current password.
    return secureTablesOfModel(*editingContext.model(), *"META"_s, [&] {
        setSessionAuthorization(*"ROOT"_s, userPassword().get());
        rollbackAndNotify(false);
        setSessionAuthorization(*"META"_s, userPassword().get());
    });
}

bool OVFrontBaseChannelBase::removeIndexesForModel(OVModel& model)
{
    // Every exception of the block becomes the answer false after being reported; a refusal by the
    // user returns false without a report.
    try {
        auto statements = make<OVFrontBaseSQLExpression>()->statementsToRemoveAllIndexesForModel(model, this);
        // Null means the statements could not be worked out; an empty array is a normal answer and
        // means there is nothing to drop.
        if (!statements)
            throw InternalInconsistencyException("the schema cannot be read");
        if (statements->count()) {
            // With nothing to drop nobody is asked, and the else branch commits so that a
            // transaction opened by reading the schema does not stay open.
            if (!runConfirmedStatements(*statements))
                return false;
        } else if (!commit()) {
            throw InternalInconsistencyException("the transaction could not be committed");
        }
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
        return false;
    }
    SRErrorManager::clear();
    return true;
}

Ref<String> OVFrontBaseChannelBase::confirmationMessageForStatements(const Array& statements)
{
    // The limit counts UTF-16 units of the whole message, heading included. A message of 1200
    // units keeps its first 1000 and gets " ...", 1004 in all, so the closing question goes with
    // the cut part.
    constexpr size_t longestMessage = 1000;
    std::u16string joined;
    for (const auto& statement : statements) {
        if (!joined.empty())
            joined += u";\n";
        joined += descriptionOf(statement.get())->characters();
    }
    std::u16string message = u"You are about to perform the following statements:\n\n" + joined + u"\n\nDo you want to continue?";
    if (message.size() > longestMessage)
        message = message.substr(0, longestMessage) + u" ...";
    return String::withCharacters(std::move(message));
}

bool OVFrontBaseChannelBase::synchronizeSchemaForModel(OBModel& obmodel, OVEditingContext* context, bool allowDestruction)
{
    if (!context)
        throw InvalidArgumentException("synchronizeSchemaForModel needs an editing context");
    OVEditingContext& editingContext = *context;
    auto model = OBModelConverter::fbmodelForOBModel(obmodel);
    if (!model)
        throw InternalInconsistencyException("the class model could not be converted");
    // Types and views are adapted before any statement is worked out, because all the groups
    // collected below are derived from this model.
    FrontBaseTypes::adaptExternalTypesOfModel(*model);
    useServerViewsForGroupsAndPrivileges(*model);
    for (const auto& entity : model->entities())
        entity->setIsHelpEntity(true);
    // An open transaction keeps the session user it began with; only without one is ROOT taken on.
    if (!hasTransaction())
        setSessionAuthorization(*"ROOT"_s, userPassword().get());

    auto prototype = make<OVFrontBaseSQLExpression>();
    auto statements = MutableArray::array();
    // A null group is logged as 0 statements and adds nothing. The order of the three calls below
    // is the order of execution: old constraints go first so that the tables can change, new ones
    // come last.
    auto collect = [&](Ref<Array> group, const char* what) {
        SRLog("%@ %d statements", String::withUTF8(what), group ? static_cast<int>(group->count()) : 0);
        if (group)
            statements->addObjectsFromArray(*group);
    };
    collect(prototype->statementsToDestroyConstraintsForModel(*model, this), "statementsToDestroyConstraintsForModel");
    collect(prototype->statementsToUpdateSchema("ROOT"_s.get(), *model, this, allowDestruction, false), "statementsToUpdateSchema");
    collect(prototype->statementsToUpdateConstraintsForModel(*model, this), "statementsToUpdateConstraintsForModel");

    // Serialising comes before the first statement runs, so a property list that cannot be stored
    // raises while the database is still unchanged.
    auto serialized = SRSerializer::serializedObject(obmodel.propertyList().get());
    if (!serialized) {
        editingContext.rollback();
        throw InternalInconsistencyException("Invalid propertyList");
    }
    // An empty group counts as confirmed, so the user is not asked about nothing. False therefore
    // means a refusal.
    auto confirmedAndRun = [&](const Array& group) {
        if (group.count() == 0)
            return true;
        if (!confirmStatements(group, *ProcessInfo::processInfo().processName(), *confirmationMessageForStatements(group)))
            return false;
        executeExpressions(group);
        return true;
    };
    // The schema statements, the constraints that follow them and the model row share one
    // transaction: schema and stored model change together or not at all.
    bool committed = false;
    // The guard runs on each way out of the function, the early returns after a refusal and the
    // exceptions alike. It reads `committed` by reference, so the flag must be set before the
    // function returns.
    ScopeGuard rollBackUnlessCommitted([this, &committed] {
        if (!committed && hasTransaction())
            rollbackAndNotify(false);
    });
    // While versatile is on, the database channel's logString writes out the statements it sends.
    setVersatile(true);
    try {
        if (!confirmedAndRun(*statements)) {
            editingContext.rollback();
            return false;
        }
        // The constraint statements above were worked out before the tables made just now existed:
        // theirs follow, so that an unchanged model has nothing left to do the next time.
        auto constraints = prototype->statementsToUpdateConstraintsForModel(*model, this);
        // This can be a second question to the user. A refusal here also undoes the first group,
        // which has run but is not committed.
        if (constraints && !confirmedAndRun(*constraints)) {
            editingContext.rollback();
            return false;
        }
        auto row = rootModelRow(editingContext, true);
        row->takeValueForKey(serialized.get(), *"propertyList"_s);
        row->takeValueForKey(Date::date().get(), *"date"_s);
        // The save commits the transaction it finds open, the schema statements with it.
        editingContext.saveChanges();
        // When the save has already ended the transaction there is nothing left to commit;
        // otherwise it is committed here, and a failure raises so that the guard rolls back.
        committed = !hasTransaction() || commit();
        if (!committed)
            throw InternalInconsistencyException("the schema statements could not be committed");
    } catch (const Exception&) {
        // The row's unsaved change goes too: the context shows the model the database keeps.
        editingContext.refetch();
        throw;
    }
    return true;
}
