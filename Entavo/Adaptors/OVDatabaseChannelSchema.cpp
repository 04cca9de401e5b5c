// Schema updates of a database channel: the statements the adaptor's expression class finds for
// a model run only after the user confirmed them.

#include "Entavo/Adaptors/OVDatabaseChannel.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

#include <mutex>

namespace {

std::mutex confirmationMutex;
OVDatabaseChannel::SchemaConfirmation installedConfirmation;

bool confirmationSuppressed()
{
    return UserDefaults::standardUserDefaults().boolForKey(*"SuppressSQLAffirmation"_s);
}

bool askForConfirmation(const String& title, const String& question, const String& statementsFile)
{
    OVDatabaseChannel::SchemaConfirmation confirmation;
    {
        std::lock_guard guard(confirmationMutex);
        confirmation = installedConfirmation;
    }
    // A tool or server has no panel: its statements run only where the settings say so.
    if (!confirmation) {
        SRErrorManager::inputMessage(*String::format(
            "Nobody can confirm the statements in %@: they are not executed. The setting SuppressSQLAffirmation = YES runs them without asking.",
            &statementsFile));
        return false;
    }
    return confirmation(title, question, statementsFile);
}

// The statements, each followed by a line feed, written where the user can read them before
// confirming; nil when the file cannot be written.
Ref<String> writeStatementsFile(const Array& statements)
{
    auto path = OVDatabaseChannel::statementsPath();
    std::u16string text;
    for (const auto& statement : statements)
        text += descriptionOf(statement.get())->characters() + u"\n";
    if (!String::withCharacters(std::move(text))->writeToFile(*path, true, StringEncoding::UTF8))
        return nullptr;
    return path;
}

} // namespace

void OVDatabaseChannel::setSchemaConfirmation(SchemaConfirmation confirmation)
{
    std::lock_guard guard(confirmationMutex);
    installedConfirmation = std::move(confirmation);
}

Ref<String> OVDatabaseChannel::statementsPath()
{
    auto home = FileManager::defaultManager().homeDirectory();
    for (int number = 1;; ++number) {
        auto path = home->stringByAppendingPathComponent(*String::format("Statements-%d.txt", number));
        if (!FileManager::defaultManager().fileExistsAtPath(*path))
            return path;
    }
}

bool OVDatabaseChannel::confirmStatements(const Array& statements, const String& title, const String& question)
{
    if (confirmationSuppressed())
        return true;
    // Statements nobody could read are not run: confirming them blind would be no confirmation.
    auto file = writeStatementsFile(statements);
    if (!file) {
        SRErrorManager::inputMessage(*String::format("The statements could not be written to %@; they are not executed.", statementsPath()));
        return false;
    }
    return askForConfirmation(title, question, *file);
}

bool OVDatabaseChannel::runConfirmedStatements(const Array& statements)
{
    return runConfirmedStatements(statements, [] {});
}

bool OVDatabaseChannel::runConfirmedStatements(const Array& statements, FunctionRef<void()> beforeCommit)
{
    if (!confirmStatements(statements, *"Attention"_s, *"Do you want to execute these statements?"_s))
        return false;
    if (hasTransaction_) {
        SRLog("%@ has transaction. We rollback ...", this);
        rollback();
    }
    setPessimistic();
    // A statement that fails takes the earlier ones back with it: no half-changed schema is left
    // in the open transaction for a later commit.
    bool committed = false;
    ScopeGuard rollBackUnlessCommitted([this, &committed] {
        if (!committed && hasTransaction_)
            rollbackAndNotify(false);
    });
    executeExpressions(statements);
    beforeCommit();
    committed = commit();
    if (!committed)
        throw InternalInconsistencyException("the schema statements could not be committed");
    return true;
}

bool OVDatabaseChannel::updateSchemaForModel(OVModel& model, bool allowDestruction)
{
    try {
        SRLog("updateSchemaForModel ... %@", &model);
        auto prototype = newExpression(nullptr);
        auto statements = prototype->statementsToUpdateSchemaForModel(model, this, allowDestruction);
        SRLog("statementsToUpdateSchema produced %d expressions", statements ? static_cast<int>(statements->count()) : 0);
        if (statements && statements->count() && !runConfirmedStatements(*statements))
            return false;
        // Refused constraint statements leave the tables in place: the update still succeeded.
        auto constraints = prototype->statementsToUpdateConstraintsForModel(model, this);
        if (constraints && constraints->count())
            runConfirmedStatements(*constraints);
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
        return false;
    }
    SRErrorManager::clear();
    return true;
}

bool OVDatabaseChannel::schemaIsOutdatedForModel(OVModel& model)
{
    try {
        auto statements = newExpression(nullptr)->statementsToUpdateSchemaForModel(model, this, false);
        return statements && statements->count() > 0;
    } catch (const Exception& exception) {
        SRLog("The schema of %@ could not be compared with the model: %s", this, exception.what());
        return false;
    }
}

bool OVDatabaseChannel::secureTablesOfModel(const OVModel& model, const String& schema, FunctionRef<void()> enterSchema)
{
    try {
        if (!isPessimistic())
            setPessimistic();
        enterSchema();
        auto prototype = newExpression(nullptr);
        auto tables = prototype->statementsToUpdateSchema(&schema, model, this, false, true);
        if (!tables)
            throw InternalInconsistencyException("the schema " + schema.utf8() + " cannot be read");
        executeExpressions(*tables);
        if (auto constraints = prototype->statementsToUpdateConstraintsForModel(model, this))
            executeExpressions(*constraints);
        if (!commit())
            throw InternalInconsistencyException("the new tables could not be committed");
    } catch (const Exception& exception) {
        SRLog("%@", &exception.reason());
        // No half of the tables stays behind in the open transaction.
        rollbackAndNotify(false);
        return false;
    }
    setVersatile(false);
    SRErrorManager::clear();
    return true;
}
