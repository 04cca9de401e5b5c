/*
 * Serves the remote operations on change tickets: each message selector is tied to a method that
 * turns away nil arguments and hands the rest to the ticket store. Both registration messages end
 * in the same store call, and the new ticket then passes through one helper that multicasts it.
 * The question for cluster members does not touch the tickets; it rereads a property list at each
 * call and keeps only a counter per database in memory.
 */
#include "Services/TicketService/TicketService.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

// Callers reach a method by its selector text, so a renamed selector breaks them while this still
// compiles. Each colon stands for one argument of the method.
DEFINE_CLASS(TicketService, Object,
    c.method("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:deletedObjectsDic:transactionVersion:",
        &TicketService::registerChanges);
    c.method("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:", &TicketService::registerChangesOnce);
    c.method("entityNamesForTicketDic", &TicketService::entityNamesForTicketDic);
    c.method("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", &TicketService::createdUpdatedPrimKeyDics);
    c.method("updatedDicsForEntityNamed:ticket:primaryKeyName:primaryKeys:", &TicketService::updatedDics);
    c.method("validatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", &TicketService::validatedPrimKeyDics);
    c.method("validatedDicsForEntityNamed:ticket:primaryKeyName:primaryKeys:", &TicketService::validatedDics);
    c.method("isAlive", &TicketService::isAlive);
    c.method("nextClusterMemberForDatabase:", &TicketService::nextClusterMemberForDatabase););

namespace {

// The store takes references, so a nil must be turned away before the methods dereference these.
bool hasTicketQuery(const Ref<String>& entityName, const Ref<String>& ticket, const Ref<String>& primaryKeyName)
{
    return entityName && ticket && primaryKeyName;
}

// The members listed for the database; nil when the file or the entry is missing or malformed
// (logged).
Ref<Array> clusterMembersOf(const std::string& path, const String& databaseAtHost)
{
    auto contents = Data::withContentsOfFile(*String::withUTF8(path));
    if (!contents)
        return nullptr;
    try {
        auto members = as<Dictionary>(PropertyList::propertyListFromData(*contents));
        return members ? as<Array>(members->objectForKey(databaseAtHost)) : nullptr;
    } catch (const Exception& exception) {
        SRLog("%s holds no property list: %s", path.c_str(), exception.what());
        return nullptr;
    }
}

} // namespace

// The store keeps a reference to database_, so the database must be declared before it: it is then
// opened first and closed last, after the store's destructor has committed.
TicketService::TicketService(const std::string& folder, const std::string& multicast)
    : folder_(folder), database_(folder + "/TicketService.sqlite"), tickets_(database_), multicast_(multicast)
{
}

Ref<String> TicketService::announced(Ref<String> ticket)
{
    // The names are read back from the store, which has already merged those of created, updated,
    // validated and deleted rows. With multicasting off that query is spared.
    if (multicast_.sends())
        multicast_.announce(*ticket, *tickets_.entityNames(*ticket));
    return ticket;
}

Ref<String> TicketService::registerChanges(Ref<Dictionary> updated, Ref<Dictionary> validated, Ref<Dictionary> created,
    Ref<Dictionary> deleted, Ref<Number> transactionVersion)
{
    return announced(tickets_.registerSave(updated.get(), validated.get(), created.get(), deleted.get(), transactionVersion.get()));
}

Ref<String> TicketService::registerChangesOnce(Ref<Dictionary> updated, Ref<Dictionary> validated, Ref<Dictionary> created)
{
    // Without a version the ticket's column stays NULL, and answers about the ticket carry no
    // "transactionVersion".
    return announced(tickets_.registerSave(updated.get(), validated.get(), created.get(), nullptr, nullptr));
}

Ref<Dictionary> TicketService::entityNamesForTicketDic() { return tickets_.entityNamesForRecentTickets(); }

Ref<Dictionary> TicketService::createdUpdatedPrimKeyDics(Ref<String> entityName, Ref<String> ticket, Ref<String> primaryKeyName)
{
    if (!hasTicketQuery(entityName, ticket, primaryKeyName))
        return nullptr;
    return tickets_.createdUpdatedPrimaryKeys(*entityName, *ticket, *primaryKeyName);
}

Ref<Array> TicketService::updatedDics(Ref<String> entityName, Ref<String> ticket, Ref<String> primaryKeyName, Ref<Array> primaryKeys)
{
    // A nil argument gives nil, while an unknown ticket gives an empty array from the store.
    if (!hasTicketQuery(entityName, ticket, primaryKeyName) || !primaryKeys)
        return nullptr;
    return tickets_.updatedRows(*entityName, *ticket, *primaryKeyName, *primaryKeys);
}

Ref<Dictionary> TicketService::validatedPrimKeyDics(Ref<String> entityName, Ref<String> ticket, Ref<String> primaryKeyName)
{
    if (!hasTicketQuery(entityName, ticket, primaryKeyName))
        return nullptr;
    return tickets_.validatedPrimaryKeys(*entityName, *ticket, *primaryKeyName);
}

Ref<Array> TicketService::validatedDics(Ref<String> entityName, Ref<String> ticket, Ref<String> primaryKeyName, Ref<Array> primaryKeys)
{
    if (!hasTicketQuery(entityName, ticket, primaryKeyName) || !primaryKeys)
        return nullptr;
    return tickets_.validatedRows(*entityName, *ticket, *primaryKeyName, *primaryKeys);
}

Ref<Dictionary> TicketService::nextClusterMemberForDatabase(Ref<String> databaseAtHost)
{
    if (!databaseAtHost)
        return nullptr;
    auto members = clusterMembersOf(folder_ + "/ClusterMembers.plist", *databaseAtHost);
    if (!members || members->count() == 0)
        return nullptr;
    // A database asked for the first time starts at 0; three members are then answered as 0, 1, 2,
    // 0. The remainder is taken from the current count, so a list that got shorter stays in range:
    // counter 5 with two members gives index 1. The counter moves on even past a malformed member.
    size_t& next = nextMember_[databaseAtHost->utf8()];
    auto member = as<Dictionary>(members->objectAtIndex(next++ % members->count()));
    if (!member)
        return nullptr;
    auto answer = MutableDictionary::dictionary();
    // Only these three keys leave the service; one that the file lacks is left out of the answer.
    for (const char* key : {"hostName", "databaseName", "port"})
        if (auto* value = member->objectForKey(key))
            answer->setObjectForKey(value, key);
    return answer;
}
