/*
 * Carries the database-independent half of a channel: it finds the adaptor's channel class by
 * name, keeps the connection data, builds statements, converts rows and checks log-ons. Statement
 * building goes through the class a subclass names in `expressionClass`. The result then passes to
 * the virtual `executeSQLExpression`, rows come back from `fetchRowsWithSQLExpression`, and
 * `finalizeFetch` has to follow before the next statement. Each channel owns two statement caches,
 * one for writes and one for SELECTs by key, while the logging counter and the start permission
 * are shared by the whole process.
 */
#include "Entavo/Adaptors/OVDatabaseChannel.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/Adaptors/OVRowDictionaries.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModelGeneration.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Entavo/SQL/OVSQLValues.h"
#include "Entavo/SQL/OVWriteStatementCache.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <utility>

DEFINE_NOTIFICATION_NAME(OVTransactionDidCommit);
DEFINE_NOTIFICATION_NAME(OVTransactionDidRollback);
DEFINE_NOTIFICATION_NAME(OVDatabaseChannelStatusChangedNotification);

DEFINE_CLASS(OVDatabaseChannel, Object, );

namespace {

// Both values belong to the process, not to a channel, and are atomic so that reading or changing
// them needs no lock.
std::atomic<int> versatileCounter {0};
std::atomic<bool> startingDatabaseIsAllowed {false};

// Reads an entry of any class through its description, so a port given as a number arrives as
// text. A missing key and the null value both become nil, but an empty string stays an empty
// string; callers that care test the length themselves. The characters are copied, so the channel
// does not share the dictionary's object.
Ref<String> copiedStringForKey(const Dictionary& dictionary, std::string_view key)
{
    auto* value = dictionary.objectForKey(key);
    if (!value || Null::isNull(value))
        return nullptr;
    return String::withCharacters(descriptionOf(value)->characters());
}

} // namespace

// The kept SELECTs of selectStatementForKeys by entity and number of keys, each with the model's
// clock and the table name it was built under.
struct OVDatabaseChannel::KeptKeySelects {
    // Everything that must still hold before `select` may be bound anew: the model generation, the
    // table name and the key name it was built for.
    struct Kept {
        uint64_t generation = 0;
        Ref<String> tableName;
        Ref<String> keyName;
        Ref<OVSQLExpression> select;
    };
    // More than the entities one save checks: beyond it the kept statements start anew.
    static constexpr size_t Limit = 64;
    // The entity pointer serves as identity only and is not retained here. The count belongs to
    // the key because the statement has one bound value per key: a SELECT for 3 keys cannot take
    // 4.
    std::map<std::pair<const OVEntity*, size_t>, Kept> byEntityAndCount;
};

OVDatabaseChannel::OVDatabaseChannel()
    : writeStatements_(std::make_unique<OVWriteStatementCache>())
    , keySelects_(std::make_unique<KeptKeySelects>())
{
}

// Defined here because the header only forward-declares `OVWriteStatementCache` and
// `KeptKeySelects`, and the unique pointers need the complete types to delete them.
OVDatabaseChannel::~OVDatabaseChannel() = default;

Ref<OVDatabaseChannel> OVDatabaseChannel::createChannelWithConnectionDic(const Dictionary& connectionDictionary,
    bool createSchema, int32_t mode)
{
    auto adaptorName = copiedStringForKey(connectionDictionary, "adaptorName");
    if (!adaptorName || adaptorName->length() == 0)
        SRLog("Warning: No adaptorName given");
    // Called for its effect alone: the first call loads the adaptor bundles, which registers their
    // classes. It has to come before `Class::named` below, or the adaptor's class would not be
    // found.
    OVAdaptorManager::sharedManager();
    // An empty name would name the abstract channel itself.
    if (!adaptorName || adaptorName->length() == 0) {
        SRLog("No adaptorName in connectionDictionary!");
        SRLog("returning nil...");
        return nullptr;
    }
    // An adaptorName of "Foo" asks for the class "OVFooDatabaseChannel".
    const Class* channelClass = Class::named(String::format("OV%@DatabaseChannel", adaptorName)->utf8());
    // The name comes from the connection dictionary, so a class found by it may be anything: it
    // must descend from this one for the cast below, and have a factory, since a class without one
    // cannot be instantiated.
    if (!channelClass || !channelClass->isSubclassOf(staticClass()) || !channelClass->hasFactory()) {
        SRLog("returning nil...");
        return nullptr;
    }
    auto channel = as<OVDatabaseChannel>(channelClass->createInstance());
    // When the initialiser refuses, the local reference is dropped on return, and the caller sees
    // the same nil as for an unknown adaptor.
    if (!channel || !channel->initWithConnectionDictionary(connectionDictionary, createSchema, mode))
        return nullptr;
    return channel;
}

bool OVDatabaseChannel::initWithConnectionDictionary(const Dictionary& connectionDictionary, bool, int32_t mode)
{
    auto database = copiedStringForKey(connectionDictionary, "databaseName");
    auto port = copiedStringForKey(connectionDictionary, "port");
    // One of the two is enough, and only absence counts: an empty string for either passes this
    // test. Nothing has been stored up to here, so a refused channel keeps its initial state.
    if (!database && !port)
        return false;
    database_ = database;
    port_ = port;
    host_ = copiedStringForKey(connectionDictionary, "hostName");
    if (!host_ || host_->length() == 0)
        host_ = "127.0.0.1"_s;
    auto username = copiedStringForKey(connectionDictionary, "userName");
    // A missing name stays nil instead of becoming empty; the transaction notifications then go
    // out without user info, and `acceptsLogOnPassword` puts the empty name in its place.
    username_ = username ? username->uppercaseString() : nullptr;
    password_ = copiedStringForKey(connectionDictionary, "password");
    // Stored directly and not through `setTransactionMode`, which in the base raises and in an
    // adaptor may need a connection that does not exist yet.
    mode_ = mode;
    return true;
}

bool OVDatabaseChannel::setMultiUserTransactionMode()
{
    // An unchanged mode is passed on too, so the adaptor's `setTransactionMode` runs on every call
    // and its answer is the result.
    return setTransactionMode(mode_ == ReadOnlyMode ? ReadOnlyMode : OptimisticMode);
}

void OVDatabaseChannel::setVersatile(bool flag)
{
    if (flag) {
        ++versatileCounter;
        return;
    }
    // Lowers the counter without passing zero, even when threads compete. With the counter at 1
    // and two callers, one exchanges 1 for 0; the other's exchange fails, reloads `current` as 0
    // and ends the loop. A plain decrement after a test could leave -1.
    int current = versatileCounter.load();
    while (current > 0 && !versatileCounter.compare_exchange_weak(current, current - 1)) {
    }
}

bool OVDatabaseChannel::versatile() { return versatileCounter.load() > 0; }
void OVDatabaseChannel::setStartingDatabaseAllowed(bool flag) { startingDatabaseIsAllowed = flag; }
bool OVDatabaseChannel::startingDatabaseAllowed() { return startingDatabaseIsAllowed.load(); }

void OVDatabaseChannel::logNotOverwritten(const char* operation) const
{
    SRLog("%@: %@ should be overwritten in subclasses!", String::withUTF8(className()), String::withUTF8(operation));
}

// Statements.

Ref<OVSQLExpression> OVDatabaseChannel::newExpression(OVEntity* entity)
{
    return OVSQLExpression::expressionOfClass(*expressionClassOrRaise(), entity);
}

// The common path of the SELECT, MIN, MAX and COUNT builders, which differ only in the prepare
// call. The function runs before this returns, so the builders' lambdas may capture their
// arguments by reference.
Ref<OVSQLExpression> OVDatabaseChannel::preparedExpression(OVEntity& entity, FunctionRef<void(OVSQLExpression&)> prepare)
{
    auto expression = newExpression(&entity);
    prepare(*expression);
    return expression;
}

Ref<OVSQLExpression> OVDatabaseChannel::selectStatementForFetchSpecification(const OVFetchSpecification& fetchSpecification,
    OVEntity& entity)
{
    return preparedExpression(entity, [&](OVSQLExpression& expression) {
        expression.prepareSelectExpressionWithFetchSpecification(fetchSpecification);
    });
}

// Tries the kept statement first and falls back to a full build, which then replaces the kept one
// if it qualifies. The caller receives the cached object itself, so a second call made while the
// first result is still held takes the full build.
Ref<OVSQLExpression> OVDatabaseChannel::selectStatementForKeys(OVEntity& entity, const String& keyName, Ref<Array> keys)
{
    auto& kept = keySelects_->byEntityAndCount;
    const auto place = std::make_pair(&entity, keys->count());
    // A kept statement the caller no longer holds (the cache's reference alone) takes the keys
    // in place of the ones it was built with, each as the full build binds it.
    if (auto found = kept.find(place); found != kept.end()) {
        const auto& [generation, tableName, keptKeyName, select] = found->second;
        // The table name is compared by identity, so even an equal name in a new string object
        // forces a rebuild; the key name is compared by content, since callers may pass a fresh
        // string each time. A retain count of 1 matters because binding new keys into a statement
        // still in use would change it under its holder.
        bool rebound = generation == OVModelGeneration::current() && tableName.get() == entity.externalName().get()
            && keptKeyName->isEqualToString(&keyName) && select->retainCount() == 1;
        // The first value that cannot be replaced ends the loop and may leave the statement with
        // new and old keys mixed. That one is never returned: it falls through to the erase below.
        for (size_t index = 0; rebound && index < keys->count(); ++index) {
            // The attribute of the bound value decides the class the key is converted to; without
            // an attribute the key is bound as it is.
            const auto* attribute = select->boundValue(index).second;
            Object* key = keys->objectAtIndex(index);
            rebound = select->replaceBoundValue(index, attribute ? valueInClassOfAttribute(key, *attribute).get() : key);
        }
        if (rebound)
            return select;
        // The names bound from `found` above refer into this entry and must not be used after the
        // erase.
        kept.erase(found);
    }
    // Read before the build: if the model changes meanwhile, the entry carries the older number
    // and the next call discards it.
    const uint64_t generation = OVModelGeneration::current();
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(entity.name().get(), OVInQualifier::qualifierWithKey(keyName, keys), nullptr);
    auto select = selectStatementForFetchSpecification(*specification, entity);
    // Kept only where every key is bound, in order, and nothing else is.
    bool bindsKeys = select && select->boundValueCount() == keys->count();
    for (size_t index = 0; bindsKeys && index < keys->count(); ++index)
        bindsKeys = ::isEqual(select->boundValue(index).first, keys->objectAtIndex(index));
    if (bindsKeys) {
        // Emptying the map costs only rebuilds, as callers keep their own references to statements
        // they hold. Replacing an entry never triggers it: the old one was erased above, so at
        // most 63 remain.
        if (kept.size() >= KeptKeySelects::Limit)
            kept.clear();
        KeptKeySelects::Kept& slot = kept[place];
        slot.generation = generation;
        slot.tableName = entity.externalName();
        // A copy, so that the later comparison does not depend on what the caller does with its
        // string.
        slot.keyName = String::withCharacters(keyName.characters());
        slot.select = select;
    }
    return select;
}

Ref<OVSQLExpression> OVDatabaseChannel::selectStatementAForFetchSpecification(const OVFetchSpecification& fetchSpecification,
    OVEntity& entity)
{
    return preparedExpression(entity, [&](OVSQLExpression& expression) {
        expression.prepareSelectExpressionAWithFetchSpecification(fetchSpecification);
    });
}

Ref<OVSQLExpression> OVDatabaseChannel::selectStatementBForFetchSpecification(const OVFetchSpecification& fetchSpecification,
    OVEntity& entity)
{
    return preparedExpression(entity, [&](OVSQLExpression& expression) {
        expression.prepareSelectExpressionBWithFetchSpecification(fetchSpecification);
    });
}

Ref<OVSQLExpression> OVDatabaseChannel::selectStatementWithoutTXObjectJoinForFetchSpecification(
    const OVFetchSpecification& fetchSpecification, OVEntity& entity)
{
    return preparedExpression(entity, [&](OVSQLExpression& expression) {
        expression.prepareSelectExpressionWithoutTXObjectJoinWithFetchSpecification(fetchSpecification);
    });
}

Ref<OVSQLExpression> OVDatabaseChannel::selectStatementForAttributes(const OVAttributeList& attributes, bool lock,
    const OVFetchSpecification& fetchSpecification, OVEntity& entity)
{
    return preparedExpression(entity, [&](OVSQLExpression& expression) {
        expression.prepareSelectExpressionWithAttributes(attributes, lock, fetchSpecification);
    });
}

Ref<OVSQLExpression> OVDatabaseChannel::minStatementForKey(const String& key, const OVFetchSpecification& fetchSpecification,
    OVEntity& entity)
{
    return preparedExpression(entity, [&](OVSQLExpression& expression) { expression.prepareMinExpressionForKey(key, fetchSpecification); });
}

Ref<OVSQLExpression> OVDatabaseChannel::maxStatementForKey(const String& key, const OVFetchSpecification& fetchSpecification,
    OVEntity& entity)
{
    return preparedExpression(entity, [&](OVSQLExpression& expression) { expression.prepareMaxExpressionForKey(key, fetchSpecification); });
}

Ref<OVSQLExpression> OVDatabaseChannel::countStatementWithFetchSpecification(const OVFetchSpecification& fetchSpecification,
    OVEntity& entity)
{
    return preparedExpression(entity, [&](OVSQLExpression& expression) {
        expression.prepareCountExpressionWithFetchSpecification(fetchSpecification);
    });
}

Ref<OVSQLExpression> OVDatabaseChannel::updateStatementForRow(const Dictionary* row, OVQualifier* qualifier, OVEntity* entity)
{
    // The expression class is determined before the cache is entered, so a channel without one
    // raises and leaves the cache untouched. All calls on `writeStatements_` follow this pattern.
    return writeStatements_->updateStatementForRow(row, qualifier, entity, *expressionClassOrRaise());
}

Ref<Array> OVDatabaseChannel::deleteStatementsWithQualifier(OVQualifier* qualifier, OVEntity* entity)
{
    // Deletes do not pass through the write cache: their statements are made by the expression
    // class machinery at each call.
    return OVSQLExpression::deleteStatementsWithQualifier(qualifier, entity, *expressionClassOrRaise());
}

Ref<OVSQLExpression> OVDatabaseChannel::deleteStatementWithQualifier(OVQualifier* qualifier, OVEntity* entity)
{
    return OVSQLExpression::deleteStatementWithQualifier(qualifier, entity, *expressionClassOrRaise());
}

Ref<OVSQLExpression> OVDatabaseChannel::insertStatementForRow(const Dictionary* row, OVEntity* entity)
{
    return writeStatements_->insertStatementForRow(row, entity, *expressionClassOrRaise());
}

Ref<OVSQLExpression> OVDatabaseChannel::insertStatementForEntries(std::span<const Dictionary::Entry> row, OVEntity* entity)
{
    return writeStatements_->insertStatementForEntries(row, entity, *expressionClassOrRaise());
}

bool OVDatabaseChannel::addInsertRowTo(OVSQLExpression& statement, std::span<const Dictionary::Entry> row, OVEntity* entity)
{
    return writeStatements_->addInsertRowTo(statement, row, entity, *expressionClassOrRaise());
}

bool OVDatabaseChannel::addUpdateRowTo(OVSQLExpression& statement, std::span<const Dictionary::Entry> row, const String& keyName, Object* key,
    OVEntity* entity)
{
    return writeStatements_->addUpdateRowTo(statement, row, keyName, key, entity, *expressionClassOrRaise());
}

Ref<OVSQLExpression> OVDatabaseChannel::selectStatementForPrimaryKey(const OVEntity& entity)
{
    // Made without an entity, because the entity is handed to the statement method itself; the
    // same holds for the counter statement below.
    return newExpression(nullptr)->selectStatementForPrimaryKey(entity);
}

Ref<OVSQLExpression> OVDatabaseChannel::fixStatementForPrimaryKeyCounter(const OVEntity& entity)
{
    return newExpression(nullptr)->fixStatementForPrimaryKeyCounter(entity);
}

// Nil here makes `primaryKeyForNewRow` go on to the key select.
Ref<Number> OVDatabaseChannel::reservePrimaryKeys(const OVEntity&, int64_t) { return nullptr; }

Ref<Object> OVDatabaseChannel::primaryKeyForNewRow(const OVEntity& entity)
{
    if (auto reserved = reservePrimaryKeys(entity, 1))
        return reserved;
    auto select = selectStatementForPrimaryKey(entity);
    if (!select)
        return nullptr;
    Ref<String> message;
    Ref<Array> rows = executeSQLExpression(*select, &message) ? fetchRowsWithSQLExpression(*select) : nullptr;
    // Runs whether or not the execution succeeded, and before the key is read; `rows` holds its
    // own reference to the result.
    finalizeFetch();
    auto* first = rows && rows->count() ? as<Array>(rows->objectAtIndex(0)) : nullptr;
    auto* key = first && first->count() ? as<Number>(first->objectAtIndex(0)) : nullptr;
    // An empty result, or a first value that is no number, such as the null value, starts the keys
    // at 1.
    return key ? Ref<Object>(key) : Ref<Object>(Number::numberWithInt(1));
}

// Rows.

Ref<Dictionary> OVDatabaseChannel::convertRowToExternal(const Dictionary& row, const OVEntity& entity, OVObject*)
{
    // Stays nil until a value really changes, so an unchanged row costs no copy. The loop walks
    // the original while the changes go into the copy, which keeps the iteration undisturbed.
    Ref<MutableDictionary> converted;
    for (const auto& [key, value] : row) {
        auto* name = as<String>(key.get());
        if (!name || Null::isNull(value.get()))
            continue;
        auto attribute = entity.findAttributeNamed(*name);
        if (!attribute)
            continue;
        auto stored = writeValue(value.get(), *attribute);
        // Compares object identity, not content: `writeValue` signals "unchanged" by answering the
        // very object it was given. A nil answer leaves the original value in place as well.
        if (!stored || stored == value)
            continue;
        if (!converted)
            converted = MutableDictionary::withDictionary(row);
        converted->setObjectForKey(stored.get(), *key);
    }
    // The result may be the caller's own row with its const cast away, so it must be treated as
    // read-only.
    return converted ? Ref<Dictionary>(converted) : Ref<Dictionary>(const_cast<Dictionary*>(&row));
}

Ref<Array> OVDatabaseChannel::convertRowToInternal(const Array& row, const OVAttributeList& attributes)
{
    Ref<MutableArray> converted;
    // Columns beyond the attribute list stay in the row as they were: with 5 values and 3
    // attributes, only the first 3 are read.
    const size_t count = std::min(row.count(), attributes.size());
    for (size_t index = 0; index < count; ++index) {
        Object* value = row.objectAtIndex(index);
        auto read = readValue(value, *attributes[index], false);
        if (read == value)
            continue;
        if (!converted)
            converted = MutableArray::withArray(row);
        // An array needs an object at each place, so a nil answer is stored as the null value.
        converted->replaceObjectAtIndex(index, read ? read.get() : Null::null());
    }
    return converted ? Ref<Array>(converted) : Ref<Array>(const_cast<Array*>(&row));
}

Ref<Object> OVDatabaseChannel::writeValue(Object* value, OVAttribute& attribute)
{
    auto* text = as<String>(value);
    if (!text || !attribute.valueClassName() || !attribute.valueClassName()->isEqualToASCII("NSString"))
        return Ref<Object>(value);
    // Returning the same object when there is no apostrophe lets `convertRowToExternal` see that
    // nothing changed. With one, "it's" becomes "it#39;s".
    if (text->characters().find(u'\'') == std::u16string::npos)
        return Ref<Object>(value);
    return text->stringByReplacingOccurrencesOfString(*"'"_s, *"#39;"_s);
}

Ref<Object> OVDatabaseChannel::readValue(Object* value, OVAttribute&, bool) { return Ref<Object>(value); }

void OVDatabaseChannel::executeExpressions(const Array& expressions)
{
    for (const auto& element : expressions) {
        auto* expression = as<OVSQLExpression>(element.get());
        // Elements that are not expressions are passed over silently.
        if (!expression)
            continue;
        Ref<String> message;
        bool executed = executeSQLExpression(*expression, &message);
        // Comes before the failure test so that the statement is released even when the exception
        // is thrown. Later expressions are then not run, and nothing is rolled back here; that is
        // left to the caller.
        finalizeFetch();
        if (!executed)
            throw InternalInconsistencyException(message ? message->utf8() : "statement failed: " + descriptionOf(expression)->utf8());
    }
}

Ref<Array> OVDatabaseChannel::fetchRowDictionariesWithSQLExpression(OVSQLExpression& select, Ref<String>* errorMessage)
{
    // Its destructor finalizes the fetch on every way out: a failed execution, the early return,
    // the normal end and an exception while reading.
    struct FinalizeAtEnd {
        OVDatabaseChannel& channel;
        ~FinalizeAtEnd() { channel.finalizeFetch(); }
    } finalizeAtEnd {*this};
    if (!executeSQLExpression(select, errorMessage))
        return nullptr;
    // Guards the `back()` below, and answers an empty array because nil would mean that the SELECT
    // failed.
    if (select.entityAttributesArray().empty())
        return MutableArray::array();
    OVRowDictionaries rows(select.entityAttributesArray().back());
    readRowDictionaries(select, rows);
    return rows.takeRows();
}

void OVDatabaseChannel::readRowDictionaries(OVSQLExpression& select, OVRowDictionaries& dictionaries)
{
    auto rows = fetchRowsWithSQLExpression(select);
    if (!rows)
        return;
    for (const auto& element : *rows) {
        const auto& values = as<Array>(element.get())->elements();
        // Shifts from positions in the select list to columns of the dictionaries. With a first
        // column of 4 and 3 columns, values 4, 5 and 6 go to columns 0, 1 and 2; a row of only 6
        // values stops after column 1.
        for (size_t column = 0; column < dictionaries.columnCount() && dictionaries.firstColumn() + column < values.size(); ++column)
            dictionaries.setValue(column, readValue(values[dictionaries.firstColumn() + column].get(), dictionaries.attributeOfColumn(column), false));
        dictionaries.addRow();
    }
}

bool OVDatabaseChannel::fetchDecodedRows(const OVSelectListRecord&, OVDecodedRows&) { return false; }

// Transactions.

namespace {

void postTransactionNotification(const Key& name, OVDatabaseChannel& channel)
{
    Ref<Dictionary> userInfo;
    if (channel.username())
        userInfo = Dictionary::withEntries({{"userName"_s, channel.username()}});
    NotificationCenter::defaultCenter().postNotificationName(name, &channel, userInfo.get());
}

} // namespace

void OVDatabaseChannel::postTransactionDidCommit() { postTransactionNotification(OVTransactionDidCommit, *this); }
void OVDatabaseChannel::postTransactionDidRollback() { postTransactionNotification(OVTransactionDidRollback, *this); }

bool OVDatabaseChannel::commitAndNotify(bool notify)
{
    Ref<String> message;
    if (!executeDirectSQL(*"commit;"_s, &message)) {
        SRErrorManager::inputMessage(message ? *message : *"commit failed"_s);
        return false;
    }
    // Cleared before the notification, so that observers already find the channel without an open
    // transaction.
    hasTransaction_ = false;
    if (notify)
        postTransactionDidCommit();
    return true;
}

bool OVDatabaseChannel::rollbackAndNotify(bool)
{
    // Unlike the commit, the rollback has no working base: the transaction flag stays as it is and
    // nothing is posted, both being the override's task.
    logNotOverwritten("rollbackAndNotify:");
    return false;
}

// The adaptor interface.

int32_t OVDatabaseChannel::status() { return -1; }
bool OVDatabaseChannel::secureExistenceOfMetaTablesWithEditingContext(OVEditingContext&) { return false; }
bool OVDatabaseChannel::shouldHaveROOTUser() { return false; }
bool OVDatabaseChannel::needsManualPrimkeyGeneration() { return false; }
bool OVDatabaseChannel::needsManualUserAuthentication() { return false; }
int32_t OVDatabaseChannel::rowCount() { return 0; }
Ref<Object> OVDatabaseChannel::transactionVersion() { return nullptr; }

const Class* OVDatabaseChannel::expressionClass()
{
    logNotOverwritten("expressionClass");
    return nullptr;
}

// Turns the nil of `expressionClass` into an exception, so the statement builders can dereference
// the result without a test.
const Class* OVDatabaseChannel::expressionClassOrRaise()
{
    const Class* cls = expressionClass();
    if (!cls)
        throw InternalInconsistencyException(className() + " names no SQL expression class");
    return cls;
}

bool OVDatabaseChannel::setTransactionMode(int32_t)
{
    // Raises instead of answering NO, so `setReadOnly`, `setOptimistic`, `setPessimistic` and
    // `setMultiUserTransactionMode` raise too until a subclass overrides this. The override has to
    // record the mode with `storeTransactionMode`.
    throw InternalInconsistencyException(className() + " needs to be overwritten by subclasses!");
}

bool OVDatabaseChannel::isBlobHandle(Object*) { return false; }
void OVDatabaseChannel::cancelFetch() { logNotOverwritten("cancelFetch"); }

Ref<String> OVDatabaseChannel::digestedPassword(const String* password, const String*)
{
    return password ? Ref<String>(const_cast<String*>(password)) : nullptr;
}

Ref<String> OVDatabaseChannel::currentUser()
{
    logNotOverwritten("currentUser");
    return nullptr;
}

bool OVDatabaseChannel::startDatabase() { return false; }
bool OVDatabaseChannel::startDatabaseAndWait() { return false; }
bool OVDatabaseChannel::stopDatabase() { return false; }
bool OVDatabaseChannel::removeDatabaseFile() { return false; }
bool OVDatabaseChannel::deleteDatabase() { return false; }
bool OVDatabaseChannel::removeIndexesForModel(OVModel&) { return false; }
void OVDatabaseChannel::customizeModel(OVModel&) {}
bool OVDatabaseChannel::userTableExists() { return false; }
void OVDatabaseChannel::createUser(const String&) {}

bool OVDatabaseChannel::removeUser(const String& user)
{
    logNotOverwritten("removeUser:");
    SRErrorManager::inputMessage(*String::format("The user %@ cannot be removed: the %@ adaptor keeps no users", &user, String::withUTF8(className())));
    return false;
}
void OVDatabaseChannel::setPassword(const String&, const String&, OVEditingContext&) {}
bool OVDatabaseChannel::knowsUser(const String&) { return true; }
Ref<String> OVDatabaseChannel::digestedPasswordForUser(const String&) { return nullptr; }

bool OVDatabaseChannel::secureExistenceOfTablesForModel(OVModel&, bool)
{
    logNotOverwritten("secureExistenceOfTablesForModel:create:");
    return false;
}

// Leaves the message unset, which callers must expect of a failure: `executeExpressions` then
// composes a text of its own from the statement.
bool OVDatabaseChannel::executeSQLExpression(OVSQLExpression&, Ref<String>*)
{
    logNotOverwritten("executeSQLExpression:errorMessage:");
    return false;
}

bool OVDatabaseChannel::executeDirectSQL(const String&, Ref<String>*)
{
    logNotOverwritten("executeDirectSQL:errorMessage:");
    return false;
}

Ref<Array> OVDatabaseChannel::fetchRowsWithSQLExpression(OVSQLExpression&)
{
    logNotOverwritten("fetchRowsWithSQLExpression:");
    return nullptr;
}

void OVDatabaseChannel::finalizeFetch() { logNotOverwritten("finalizeFetch"); }

bool OVDatabaseChannel::acceptsLogOnPassword()
{
    if (!needsManualUserAuthentication())
        return true;
    // Held here: a channel without a user asks for the empty name.
    const Ref<String> userName = username_ ? username_ : ""_s;
    const String& user = *userName;
    const bool accepted = storedPasswordMatches(user, password_.get());
    if (!accepted)
        SRErrorManager::inputMessage(*String::format("Incorrect password for user %@. Access denied!", &user));
    return accepted;
}

bool OVDatabaseChannel::storedPasswordMatches(const String& user, const String* password)
{
    // Users are kept, and their digests made, under the upper-case name, whatever case is typed.
    auto name = user.uppercaseString();
    // Asked before the digest, because a nil digest alone cannot tell an unknown user from a known
    // one without a password. The log line names the reason, which the caller's message does not.
    if (!knowsUser(*name)) {
        SRLog("The database keeps no user %@: log-on refused", name.get());
        return false;
    }
    auto stored = digestedPasswordForUser(*name);
    // Everything after the colon is one branch: without a stored digest a nil or empty password
    // passes and "abc" does not. The name goes into the digest in upper case, so an adaptor whose
    // digest depends on the user gets the same result for "anna" and "ANNA".
    return stored ? ::isEqual(stored, digestedPassword(password, name.get())) : !password || password->length() == 0;
}
