// The meta controller's creation: the model, the connection, the roads into brand-new databases
// of each adaptor, and the meta tables.

#include "Appterra/Meta/FBMetaController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Objekto/Framework/ObjektoResources.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(FBMetaController, Object, );

namespace {

// Both settings are shared by the whole process. The shorter initWithConnectionDic reads the
// schema flag at the time of the call, so a later change does not touch controllers already set
// up.
int32_t usersKindSetting = 1;
bool allowSchemaModificationSetting = true;

// A null name matches no adaptor, so a connection dictionary without "adaptorName" gets no
// bring-up.
bool namesAdaptor(const String* adaptorName, const char* adaptor) { return adaptorName && adaptorName->isEqualToASCII(adaptor); }

// Null stands for a failed log-on and equally for a context that is no database context; the
// callers treat both alike.
Ref<OVDatabaseEditingContext> connectedContext(OVModel& model)
{
    return as<OVDatabaseEditingContext>(OVEditingContext::createEditingContextForModel(&model));
}

// Whether the database holds no table at all, asked through a channel of its own; NO when that
// cannot be told.
bool holdsNoTables(OVDatabaseChannel& channel)
{
    // sqlite_master also lists indexes, views and triggers, so a count of 0 means a wholly empty
    // schema.
    auto count = OVSQLExpression::expressionForString(*"SELECT count(*) FROM sqlite_master"_s);
    Ref<String> error;
    bool empty = false;
    if (channel.executeSQLExpression(*count, &error)) {
        auto rows = channel.fetchRowsWithSQLExpression(*count);
        auto* row = rows && rows->count() ? as<Array>(rows->objectAtIndex(0)) : nullptr;
        auto* number = row && row->count() ? as<Number>(row->objectAtIndex(0)) : nullptr;
        // Only a count that was really read as 0 sets this. A failed statement, no row or a value
        // that is no number leaves it false, which matters because true later permits deleting the
        // database.
        empty = number && number->longLongValue() == 0;
    }
    // Runs on success and failure alike, so the probing channel keeps no fetch or transaction open
    // while another context builds the schema.
    channel.finalizeFetch();
    channel.rollback();
    return empty;
}

} // namespace

void FBMetaController::setUsersKind(int32_t kind) { usersKindSetting = kind; }
int32_t FBMetaController::usersKind() { return usersKindSetting; }
void FBMetaController::setAllowSchemaModification(bool flag) { allowSchemaModificationSetting = flag; }
bool FBMetaController::allowSchemaModification() { return allowSchemaModificationSetting; }

FBMetaController::~FBMetaController()
{
    // The context is null when the log-on failed or when the meta tables could not be secured; in
    // the latter case it has already been shut down.
    if (editingContext_)
        editingContext_->shutdown();
}

bool FBMetaController::initWithConnectionDic(const Dictionary& connectionDictionary, const String* username, const String* password,
    const String* databasePassword)
{
    return initWithConnectionDic(connectionDictionary, username, password, databasePassword, *"Meta"_s, allowSchemaModificationSetting);
}

// Logs on with the model first and tries a bring-up only when that fails. Returns true with
// editingContext_ set, or false with it null, so callers need no clean-up after a failure.
bool FBMetaController::initWithConnectionDic(const Dictionary& connectionDictionary, const String* username, const String* password,
    const String* databasePassword, const String& modelName, bool allowSchemaModification)
{
    assertMainThread();
    // Old messages go first: the text collected below is shown to the user, and the FrontBase
    // bring-up searches it for the reason of the refusal.
    SRErrorManager::clear();
    objektoResourcesBundle();
    auto model = OVModel::modelWithModelName(modelName);
    if (!model) {
        SRErrorManager::raise();
        return false;
    }
    // The entities are marked before a context is made from the model.
    for (const auto& entity : model->entities())
        entity->setIsMetaEntity(true);
    model->setConnectionDictionary(connectionDictionary);
    auto entry = [&connectionDictionary](const char* key) { return Ref<Object>(connectionDictionary.objectForKey(key)); };
    model->setHost(as<String>(entry("hostName")).get(), as<String>(entry("databaseName")).get(), entry("port").get(), username, password,
        databasePassword);
    auto adaptorName = as<String>(entry("adaptorName"));
    model->setAdaptorName(adaptorName.get(), nullptr);
    model->setSessionName(ProcessInfo::processInfo().processName().get());

    Ref<OVDatabaseEditingContext> context;
    Ref<String> collected;
    {
        // A refused first log-on is normal for a brand-new database, so errors are gathered
        // instead of raised at once. The guard saves the text and restores immediate raising
        // however the block is left, even by an exception.
        SRErrorManager::setRaiseImmediately(false);
        ScopeGuard immediateAgain([&collected] {
            collected = SRErrorManager::errorMessage();
            SRErrorManager::setRaiseImmediately(true);
        });
        context = connectedContext(*model);
        if (context) {
            SRLog("The database %@ exists: logged on, nothing to bring up", context->databaseIdentifierString());
        } else {
            SRLog("%@", SRErrorManager::errorMessage());
            // FrontBase is brought up only where schema changes are allowed. SQLite depends on its
            // own probe, which turns down a database that already has users.
            if (namesAdaptor(adaptorName.get(), "FrontBase") && allowSchemaModification)
                context = bringUpFreshFrontBaseDatabase(*model);
            else if (namesAdaptor(adaptorName.get(), "SQLite"))
                context = bringUpFreshSQLiteDatabase(*model);
        }
    }
    // A connection without a context would only fail later: it is refused here.
    if (!context) {
        // Shown only now, when immediate raising is on again and no bring-up has helped. After a
        // successful bring-up the gathered text is not shown.
        if (collected && collected->length())
            SRErrorManager::outputMessage(*collected);
        return false;
    }
    editingContext_ = context;

    auto* channel = context->databaseChannel();
    // A SQLite database given by path counts as both system and root session. user_ stays null
    // there, and currentUser answers "ROOT" through the root flag.
    if (namesAdaptor(adaptorName.get(), "SQLite") && entry("pathToDatabase")) {
        isSystemSession_ = true;
        isRootSession_ = true;
    } else {
        // The name comes from the channel, not from the argument, so the flags below follow the
        // user who is really logged on. Both comparisons are against upper-case names.
        user_ = channel ? channel->username() : nullptr;
        password_ = password ? String::withCharacters(password->characters()) : nullptr;
        isSystemSession_ = user_ && user_->isEqualToASCII("_SYSTEM");
        isRootSession_ = user_ && user_->isEqualToASCII("ROOT");
    }
    // An ordinary user, or a caller that forbids schema changes, is done here: the log-on counts
    // as a success and the meta tables are not checked.
    if (!allowSchemaModification || !(isSystemSession_ || isRootSession_))
        return true;
    if (!secureExistenceOfMetaTables()) {
        SRErrorManager::addMessage(*"Failure while securing existence of meta tables!"_s);
        // The context is shut down and dropped together, so that the destructor does not shut it
        // down a second time.
        editingContext_->shutdown();
        editingContext_ = nullptr;
        return false;
    }
    setSessionAuthorization(user_.get());
    return true;
}

// Brings up a FrontBase database in which ROOT does not exist yet: logs on as _SYSTEM, secures the
// meta tables, closes that context and logs on again under the name first given.
Ref<OVDatabaseEditingContext> FBMetaController::bringUpFreshFrontBaseDatabase(OVModel& model)
{
    auto user = model.username();
    auto reason = SRErrorManager::errorMessage();
    // The first letter is left out of the search, so "No such user" and "no such user" both match.
    // Any other refusal, such as a wrong password, ends the attempt without touching the schema.
    if (!user || !user->uppercaseString()->isEqualToASCII("ROOT") || !reason || !reason->rangeOfString(*"o such user"_s).found())
        return nullptr;
    SRLog("trying to access fresh FrontBase database as _SYSTEM");
    model.setUsername("_SYSTEM"_s.get());
    bool secured = false;
    if (auto system = connectedContext(model)) {
        if (!system->currentChannel())
            system->getPessimisticChannel();
        // The context is lent to editingContext_ because secureExistenceOfMetaTables works on that
        // member. It is taken back before the shutdown, so the controller never keeps a closed
        // context.
        editingContext_ = system;
        secured = secureExistenceOfMetaTables();
        editingContext_ = nullptr;
        system->shutdown();
    }
    // The name is put back even when the attempt failed, since the model is used again and must
    // not stay on _SYSTEM.
    model.setUsername(user.get());
    return secured ? connectedContext(model) : nullptr;
}

Ref<OVDatabaseEditingContext> FBMetaController::bringUpFreshSQLiteDatabase(OVModel& model)
{
    // Only a database without users is brought up: a refused log-on never changes a schema.
    auto probe = OVDatabaseChannel::createChannelWithConnectionDic(*model.connectionDictionary(), true);
    if (!probe || probe->userTableExists())
        return nullptr;
    // Asked before the bring-up, because afterwards the new tables would be counted too. A
    // database with three tables but no user table gives false, and a failed bring-up then leaves
    // it in place.
    const bool madeHere = holdsNoTables(*probe);
    SRLog("trying to access fresh SQLite database ....");
    // The new ROOT has no password yet, so the log-on that creates it comes without one; the
    // password given becomes ROOT's right after.
    auto password = model.connectionDictionary() ? as<String>(Ref<Object>(model.connectionDictionary()->objectForKey("password"))) : nullptr;
    model.setPassword(String::string().get());
    auto context = make<OVDatabaseEditingContext>();
    bool brought = context->initWithModel(&model, true, true);
    // Restored whether or not the log-on worked, so the model does not keep the empty password.
    model.setPassword(password.get());
    if (brought && password && password->length()) {
        auto* channel = context->databaseChannel();
        auto root = channel && channel->username() ? context->objectForEntityName(*"_User_"_s, *"username"_s, channel->username().get()) : nullptr;
        // Without a row for the logged-on user there is nothing to give the password to, so the
        // whole bring-up counts as failed.
        brought = root != nullptr;
        if (brought) {
            // The new password is set through the context and stored by saveChanges. An exception
            // there is reported and turned into a failure, so control still reaches the clean-up
            // below.
            channel->setPassword(*password, *channel->username(), *context);
            try {
                context->saveChanges();
            } catch (const Exception& exception) {
                SRErrorManager::reportException(exception);
                brought = false;
            }
        }
    }
    if (brought)
        return context;
    // The context is closed before the database is deleted; the separate probe channel does the
    // deleting.
    context->shutdown();
    // Half a database would trip the next log-on: what was made here goes again.
    if (madeHere && !probe->deleteDatabase())
        SRLog("The half-created database %@ could not be removed", probe->database());
    return nullptr;
}

// Null until a log-on has succeeded, and again after a failed one.
Ref<MutableDictionary> FBMetaController::connectionDictionary() const
{
    OVModel* model = editingContext_ ? editingContext_->model() : nullptr;
    return model ? model->connectionDictionary() : nullptr;
}

Ref<String> FBMetaController::currentUser() const { return isRootSession_ ? "ROOT"_s : user_; }

// Works on editingContext_, so that member must be set first, as the FrontBase bring-up does for a
// moment. Answers false without a context or a channel; otherwise the channel's answer decides.
bool FBMetaController::secureExistenceOfMetaTables()
{
    if (!editingContext_)
        return false;
    editingContext_->setAccessMode(4);
    editingContext_->selectChannel();
    auto* channel = editingContext_->databaseChannel();
    return channel && channel->secureExistenceOfMetaTablesWithEditingContext(*editingContext_);
}

void FBMetaController::setSessionAuthorization(const String*)
{
    if (editingContext_ && !editingContext_->currentChannel())
        editingContext_->databaseChannel();
}
