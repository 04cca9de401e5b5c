#pragma once

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/Ref.h"

#include <string>

class Array;
class Dictionary;
class Number;
class ServiceDatabase;
class String;

// The registered saves of the change-ticket service, kept in its SQLite file: per ticket its
// time, transaction version and the rows it created, updated and validated (archived row
// dictionaries) and the primary keys it deleted. Tickets are "<file identity>-<number>", so a
// ticket is never handed out twice, also not after the file was replaced. Tickets are kept for an
// hour (up to a minute more); the list that pollers read holds those of the last thirty seconds.
// The registrations of one pass of the main run loop share one transaction, committed when the
// pass ends (or the store closes): when several clients register at once, the commit's page
// writes and locks are paid once per pass, not once per registration. Questions see the
// registrations of the pass at once (one connection).
class TicketStore {
public:
    explicit TicketStore(ServiceDatabase& database);
    ~TicketStore();

    // The dictionaries map entity names to arrays of row dictionaries (deleted: table-entity names
    // to arrays of primary keys); nil counts as empty. Raises InvalidArgumentException for any
    // other shape, registering nothing.
    Ref<String> registerSave(const Dictionary* updated, const Dictionary* validated, const Dictionary* created,
        const Dictionary* deleted, const Number* transactionVersion);

    // Ticket -> sorted array of the entity names its save touched, for the recent tickets.
    Ref<Dictionary> entityNamesForRecentTickets();
    // The sorted entity names the ticket's save touched; empty for an unknown ticket.
    Ref<Array> entityNames(const String& ticket);
    // {"created", "deleted", "updatedPrimKeys", "transactionVersion"}; nil for an unknown ticket.
    Ref<Dictionary> createdUpdatedPrimaryKeys(const String& entityName, const String& ticket, const String& primaryKeyName);
    // {"validatedPrimKeys"}; nil for an unknown ticket.
    Ref<Dictionary> validatedPrimaryKeys(const String& entityName, const String& ticket, const String& primaryKeyName);
    // The updated (validated) rows whose primary key is one of those asked for.
    Ref<Array> updatedRows(const String& entityName, const String& ticket, const String& primaryKeyName, const Array& primaryKeys);
    Ref<Array> validatedRows(const String& entityName, const String& ticket, const String& primaryKeyName, const Array& primaryKeys);

private:
    enum class RowKind { Created = 0, Updated = 1, Validated = 2, Deleted = 3 };

    void storeRows(int64_t ticketId, RowKind kind, const Dictionary* rowsByEntity);
    void storeDeletedKeys(int64_t ticketId, const Dictionary* keysByEntity);
    void forgetOldTickets();
    void joinPassTransaction();
    void commitPassTransaction();
    // The ticket's row number; -1 when it is not kept.
    int64_t ticketId(const String& ticket);
    Ref<String> ticketText(int64_t ticketId) const;
    Ref<Array> entityNamesOf(int64_t ticketId);
    Ref<Array> rowsOf(int64_t ticketId, RowKind kind, const String& entityName);
    Ref<Array> primaryKeysOf(int64_t ticketId, RowKind kind, const String& entityName, const String& primaryKeyName);
    Ref<Array> rowsWithKeys(const String& entityName, const String& ticket, RowKind kind, const String& primaryKeyName, const Array& primaryKeys);

    ServiceDatabase& database_;
    std::string identity_;
    // When old tickets were last forgotten (seconds since 1970).
    double forgottenAt_ = 0;
    bool passTransactionOpen_ = false;
    PassObserverToken passObserver_;
};
