// The read-only replica a database editing context reads from, named by the replica file
// ("/etc/PellonService.conf" under the root prefix): database name "@" host name → a list whose
// first entry names the replica's "hostName" and "databaseName".

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"

namespace {

// Gives the context a separate channel for reads when a server other than the master can serve
// them. The connection starts as a copy of the model's own, and the replica file, or failing that
// the installed lookup, overwrites the parts that differ. The result is then compared with the
// master, and only a different one becomes roChannel_; each early return leaves that field as it
// was. The lookup is one pointer shared by all contexts, so it must be installed before a channel
// is opened.
bool isTool()
{
    const Ref<String>& path = Bundle::mainBundle().bundlePath();
    return !path || !path->hasSuffix(*".app"_s);
}

String* nonEmptyText(const Dictionary& dictionary, const char* key)
{
    auto* text = as<String>(dictionary.objectForKey(key));
    return text && text->length() ? text : nullptr;
}

// Two absent values do not count as the same, so a missing host or port never makes a replica look
// like the master.
bool sameText(const String* left, const String* right) { return left && right && left->isEqualToString(right); }

// The replica file's dictionary; nil when it is missing or holds no dictionary.
Ref<Dictionary> replicaFileContents(const String& path)
{
    auto data = Data::withContentsOfFile(path);
    if (!data)
        return nullptr;
    // A malformed file is logged and then treated as having no contents. It still exists, though,
    // so openReplicaChannel does not turn to the lookup.
    try {
        return as<Dictionary>(PropertyList::propertyListFromData(*data));
    } catch (const Exception& exception) {
        SRLog("%@ is no property list: %@", &path, &exception.reason());
        return nullptr;
    }
}

} // namespace

namespace {

OVDatabaseEditingContext::ClusterMemberLookup installedClusterMemberLookup = nullptr;

} // namespace

void OVDatabaseEditingContext::setClusterMemberLookup(ClusterMemberLookup lookup) { installedClusterMemberLookup = lookup; }

OVDatabaseEditingContext::ClusterMemberLookup OVDatabaseEditingContext::clusterMemberLookup() { return installedClusterMemberLookup; }

void OVDatabaseEditingContext::openReplicaChannel(bool suppressUDPRequest)
{
    if (isTool() && !useReplicationClientInTools())
        return;
    const Dictionary& connection = *model()->connectionDictionary();
    auto* databaseName = nonEmptyText(connection, "databaseName");
    if (!databaseName)
        return;
    // Works on a copy, so the model's connection stays that of the master and entries the replica
    // does not name carry over.
    auto replica = MutableDictionary::withDictionary(connection);
    auto path = ProcessInfo::pathUnderRoot(*"/etc/PellonService.conf"_s);
    auto contents = replicaFileContents(*path);
    // Database "Shop" on host "db1" gives the key "Shop@db1", used for the file and the lookup
    // alike.
    auto key = String::format("%@@%@", databaseName, connection.objectForKey("hostName"));
    auto* entries = contents ? as<Array>(contents->objectForKey(*key)) : nullptr;
    auto* first = entries && entries->count() ? as<Dictionary>(entries->objectAtIndex(0)) : nullptr;
    auto* host = first ? nonEmptyText(*first, "hostName") : nullptr;
    auto* database = first ? nonEmptyText(*first, "databaseName") : nullptr;
    // An entry counts only with both names filled in; half an entry changes nothing.
    if (host && database) {
        replica->setObjectForKey(host, "hostName");
        replica->setObjectForKey(database, "databaseName");
        setUnreliableReplicationClient(true);
    } else if (!suppressUDPRequest && !FileManager::defaultManager().fileExistsAtPath(*path)) {
        // Without a replica file the replicator may name a read-only member of the cluster.
        auto lookup = clusterMemberLookup();
        if (auto member = lookup ? lookup(*key) : nullptr) {
            for (const char* entry : {"hostName", "databaseName", "port"})
                if (auto* value = member->objectForKey(entry))
                    replica->setObjectForKey(value, entry);
        } else {
            SRLog("No replica for %@ in %@", key, path);
        }
    }
    auto* replicaHost = as<String>(replica->objectForKey("hostName"));
    // The host must match, and with it the database or the port. If nothing was found, the copy
    // still says "db1" and "Shop", both match, and no second channel is opened; a replica on "db2"
    // fails the host test and gets one.
    bool masterServesReads = sameText(replicaHost, as<String>(connection.objectForKey("hostName")))
        && (sameText(as<String>(replica->objectForKey("databaseName")), databaseName)
            || sameText(nonEmptyText(*replica, "port"), as<String>(connection.objectForKey("port"))));
    if (masterServesReads)
        return;
    roChannel_ = OVDatabaseChannel::createChannelWithConnectionDic(*replica, false, OVDatabaseChannel::ReplicaMode);
}
