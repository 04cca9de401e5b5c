/*
 * Draws and takes back numbers of counters stored as database rows, one row per class name and
 * hint. Both entry points turn the hint into text, build a qualifier for the row, and pass a
 * closure to a shared transaction helper. The closure reads the row, computes the new value and
 * writes it, so read and write commit together. Failures inside surface as exceptions, which the
 * helper logs, rolls back and retries; callers see only nil or NO.
 */
#include "Entavo/Adaptors/OVDatabaseCounters.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Support/FunctionRef.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace {

// A writing transaction that a serialization failure broke off is tried again this often.
constexpr int CounterAttempts = 3;

// Hints are stored as their text (a business id number or a text).
Ref<String> hintText(const Object* hint)
{
    // A nil hint and a Null object both become nil, so they share the counter whose hint column is
    // null.
    return hint && !Null::isNull(hint) ? descriptionOf(const_cast<Object*>(hint)) : nullptr;
}

Ref<OVQualifier> counterRowQualifier(const String& className, const String* hint)
{
    auto equals = [](const char* key, Object* value) {
        return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), qualifier_detail::isEqualToSelector(), Ref<Object>(value));
    };
    // In SQL a comparison with NULL is never true, so the counter without a hint needs an is-null
    // test to be found.
    Ref<OVQualifier> hintCondition = hint ? Ref<OVQualifier>(equals("hint", const_cast<String*>(hint))) : Ref<OVQualifier>(OVKeyIsNullQualifier::qualifierWithKey(*"hint"_s));
    return OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({equals("classname", const_cast<String*>(&className)), hintCondition}));
}

// The counter's row, or nil when it has none; raises SQLException when it cannot be read.
Ref<Dictionary> counterRow(OVDatabaseChannel& channel, OVEntity& entity, OVQualifier& qualifier)
{
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(entity.name().get(), Ref<OVQualifier>(&qualifier), nullptr);
    Ref<String> message;
    auto rows = channel.fetchRowDictionariesWithSQLExpression(*channel.selectStatementForFetchSpecification(*specification, entity), &message);
    // No result at all means the read failed, while an empty result means a new counter. Mixing
    // them up would restart an existing counter at its start value.
    if (!rows)
        throw SQLException(message ? message : "the counter could not be read"_s, channel.lastFailureKind());
    return Ref<Dictionary>(as<Dictionary>(rows->lastObject()));
}

void runCounterStatement(OVDatabaseChannel& channel, OVSQLExpression& statement)
{
    Ref<String> message;
    const bool executed = channel.executeSQLExpression(statement, &message);
    // The fetch is ended before the outcome is checked, so a failed statement is finalized too.
    channel.finalizeFetch();
    if (!executed)
        throw SQLException(message ? message : "the counter could not be written"_s, channel.lastFailureKind());
}

void writeCounter(OVDatabaseChannel& channel, OVEntity& entity, OVQualifier& qualifier, const Dictionary* row, const String& className,
    const String* hint, int64_t value)
{
    auto values = MutableDictionary::dictionary();
    values->setObjectForKey(Number::numberWithLongLong(value).get(), "counter");
    // An existing row gets only its counter column updated; class name, hint and key are written
    // on insert alone.
    if (row) {
        runCounterStatement(channel, *channel.updateStatementForRow(channel.convertRowToExternal(*values, entity, nullptr).get(), &qualifier, &entity));
        return;
    }
    if (auto key = channel.primaryKeyForNewRow(entity); key && entity.primaryKeyAttributeName())
        values->setObjectForKey(key.get(), *entity.primaryKeyAttributeName());
    values->setObjectForKey(const_cast<String*>(&className), "classname");
    // An absent hint is stored as a Null object, which is what the is-null condition matches on
    // the next draw.
    values->setObjectForKey(hint ? static_cast<Object*>(const_cast<String*>(hint)) : Null::null(), "hint");
    runCounterStatement(channel, *channel.insertStatementForRow(channel.convertRowToExternal(*values, entity, nullptr).get(), &entity));
}

// Runs the change in a writing transaction of its own, committed; tried again when the database
// broke it off. NO (logged) when it never went through.
bool inCounterTransaction(OVDatabaseChannel& channel, const String& className, FunctionRef<void()> change)
{
    // Committing here would also commit the caller's pending work, and a rollback would discard
    // it, so an open transaction is refused before the first attempt.
    if (channel.hasTransaction()) {
        SRLog("The counter channel has an open transaction: counters commit alone");
        return false;
    }
    for (int attempt = 1;; ++attempt) {
        channel.setOptimistic();
        try {
            // The closure runs again on each attempt and must therefore read the row afresh
            // instead of keeping a value from a failed one.
            change();
            if (channel.commitAndNotify(false))
                return true;
            SRLog("The counter %@ could not be committed", &className);
        } catch (const Exception& exception) {
            SRLog("The counter %@ could not be drawn: %@", &className, &exception.reason());
        }
        // Reached after an exception and after a refused commit alike, also on the last attempt,
        // before the next one begins or NO is returned.
        if (channel.hasTransaction())
            channel.rollbackAndNotify(false);
        if (attempt == CounterAttempts)
            return false;
    }
}

} // namespace

Ref<Number> OVDatabaseCounters::nextValue(OVDatabaseChannel& channel, OVEntity& countingEntity, const String& className, const Object* hint,
    int64_t start)
{
    const auto hintValue = hintText(hint);
    const auto qualifier = counterRowQualifier(className, hintValue.get());
    int64_t drawn = 0;
    const bool done = inCounterTransaction(channel, className, [&] {
        auto row = counterRow(channel, countingEntity, *qualifier);
        auto* counter = row ? as<Number>(row->objectForKey("counter")) : nullptr;
        // A stored 41 gives 42; with no row or no number in it, a start of 1000 gives 1000 itself,
        // not 1001.
        drawn = counter ? counter->longLongValue() + 1 : start;
        writeCounter(channel, countingEntity, *qualifier, row.get(), className, hintValue.get(), drawn);
    });
    // The drawn number leaves only after its commit; a number from a failed attempt is dropped.
    return done ? Number::numberWithLongLong(drawn) : nullptr;
}

bool OVDatabaseCounters::returnValue(OVDatabaseChannel& channel, OVEntity& countingEntity, const String& className, const Object* hint,
    const Number& value)
{
    const auto hintValue = hintText(hint);
    const auto qualifier = counterRowQualifier(className, hintValue.get());
    return inCounterTransaction(channel, className, [&] {
        auto row = counterRow(channel, countingEntity, *qualifier);
        auto* counter = row ? as<Number>(row->objectForKey("counter")) : nullptr;
        // With 42 stored, returning 42 writes 41 and the next draw gives 42 again. Returning 41
        // changes nothing, since 42 is already in use.
        if (!counter || counter->longLongValue() != value.longLongValue()) {
            SRLog("%@ %@ is not the last number of its counter: it stays unused", &className, &value);
            // This leaves only the closure: the transaction still commits and the method answers
            // YES, so YES does not prove that the number was taken back.
            return;
        }
        writeCounter(channel, countingEntity, *qualifier, row.get(), className, hintValue.get(), value.longLongValue() - 1);
    });
}
