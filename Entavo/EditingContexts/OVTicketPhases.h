#pragma once

// What another client's save brings to an editing context, as its ticket thread hands it to the
// main thread: the import job, then one struct per phase holding a part per entity of the ticket,
// so that the thread waits on the main thread once per phase whatever the number of entities.
// The parts keep what the replicator answered (row dictionaries and key lists of another process).

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

#include <vector>

// One ticket to import: its entities, each with the name of its primary-key attribute.
struct OVTicketImportJob {
    Ref<String> ticket;
    Ref<Array> entityNames;
    Ref<Array> primaryKeyAttributeNames;
};

// First phase: per entity, the replicator's answer ("deleted" keys, "created" rows,
// "updatedPrimKeys", "transactionVersion"; nil when it gave none) and, filled in on the main
// thread, the keys of the updated rows the context shows or holds, which the second phase reads.
struct OVTicketFirstPhase {
    struct Entity {
        Ref<String> entityName;
        Ref<Dictionary> changes;
        Ref<Array> requestedKeys;
    };
    std::vector<Entity> entities;
};

// Second phase (updated rows) and third phase (validated rows of tool processes): per entity the
// rows the replicator read for the requested keys.
struct OVTicketRowsPhase {
    struct Entity {
        Ref<String> entityName;
        Ref<Array> rows;
    };
    std::vector<Entity> entities;
};

// Before the third phase: per entity the keys of validated rows and, filled in on the main thread,
// those of them the context holds, which the third phase reads.
struct OVTicketKeysPhase {
    struct Entity {
        Ref<String> entityName;
        Ref<Array> primaryKeys;
        Ref<Array> requestedKeys;
    };
    std::vector<Entity> entities;
};
