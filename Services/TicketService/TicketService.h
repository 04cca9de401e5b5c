#pragma once

#include "Services/Support/ServiceDatabase.h"
#include "Services/TicketService/TicketMulticast.h"
#include "Services/TicketService/TicketStore.h"

#include "Platform/Core/Runtime/Class.h"

#include <map>
#include <string>

class Array;
class Dictionary;
class Number;
class String;

// The root object of the change-ticket service program, which is the replicator as well: the
// operations of ZanterServiceProtocol over the tickets in "TicketService.sqlite" of its folder.
// Read-only cluster members come from "ClusterMembers.plist" there (read at each question): a
// dictionary from "<database name>@<host name>" to an array of {hostName, databaseName, port};
// successive questions for one database go round its members. Each registered save is also
// multicast (TicketMulticast).
class TicketService : public Object {
    OBJECT_CLASS(TicketService)
public:
    TicketService(const std::string& folder, const std::string& multicast);

    Ref<String> registerChanges(Ref<Dictionary> updated, Ref<Dictionary> validated, Ref<Dictionary> created, Ref<Dictionary> deleted,
        Ref<Number> transactionVersion);
    Ref<String> registerChangesOnce(Ref<Dictionary> updated, Ref<Dictionary> validated, Ref<Dictionary> created);
    Ref<Dictionary> entityNamesForTicketDic();
    Ref<Dictionary> createdUpdatedPrimKeyDics(Ref<String> entityName, Ref<String> ticket, Ref<String> primaryKeyName);
    Ref<Array> updatedDics(Ref<String> entityName, Ref<String> ticket, Ref<String> primaryKeyName, Ref<Array> primaryKeys);
    Ref<Dictionary> validatedPrimKeyDics(Ref<String> entityName, Ref<String> ticket, Ref<String> primaryKeyName);
    Ref<Array> validatedDics(Ref<String> entityName, Ref<String> ticket, Ref<String> primaryKeyName, Ref<Array> primaryKeys);
    int isAlive() { return 1; }
    Ref<Dictionary> nextClusterMemberForDatabase(Ref<String> databaseAtHost);

private:
    Ref<String> announced(Ref<String> ticket);

    std::string folder_;
    ServiceDatabase database_;
    TicketStore tickets_;
    TicketMulticast multicast_;
    std::map<std::string, size_t> nextMember_;
};
