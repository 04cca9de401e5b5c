#pragma once

#include "Entavo/Adaptors/OVHostChannel.h"

#include <vector>

// The databases of the local host across all loaded adaptors: one host channel per adaptor, made
// for "127.0.0.1". Databases are named by qualified names "[<adaptor>]::<database>", and across
// hosts by fully qualified names "<qualified name>@<host>".
class OVHostManager : public Object {
    OBJECT_CLASS(OVHostManager)
public:
    // Makes the host channel "OV<adaptor>HostChannel" of every loaded adaptor; an adaptor without
    // one is left out (logged).
    OVHostManager();

    const std::vector<Ref<OVHostChannel>>& hostChannels() const noexcept { return hostChannels_; }
    // Channel after channel.
    Ref<Array> availableQualifiedDatabaseNames();
    // {"adaptorName", "databaseName"} for each qualified name.
    Ref<Array> availableDatabaseDics();
    int32_t statusForDatabaseWithQualifiedDatabaseName(const String& qualifiedName);
    // 0 when no host channel has the adaptor name.
    int32_t statusForDatabaseNamed(const String& name, const String& adaptorName);
    void createDatabaseWithQualifiedDatabaseName(const String& qualifiedName);
    // Logs and does nothing else when no host channel has the adaptor name.
    void createDatabaseNamed(const String& name, const String& adaptorName);
    // NO when no host channel has the adaptor name.
    bool startDatabaseWithQualifiedDatabaseName(const String& qualifiedName);
    bool stopDatabaseWithQualifiedDatabaseName(const String& qualifiedName);
    // The name unchanged; kept for older callers.
    Ref<String> compactDatabaseName(const String& name);

    // "[<adaptor>]::<database>".
    static Ref<String> qualifiedDatabaseNameFromDatabase(const String& database, const String& adaptorName);
    // Splits a qualified name; a name without "]::" is a FrontBase database. Either out-argument
    // may be nullptr.
    static void databaseName(Ref<String>* databaseName, Ref<String>* adaptorName, const String& qualifiedName);
    // "<qualified name>@<host>".
    static Ref<String> fullyQualifiedDatabaseNameFromDatabase(const String& qualifiedName, const String& hostName);
    // Splits at the first "@"; both nil when there is none.
    static void qualifiedDatabaseName(Ref<String>* qualifiedName, Ref<String>* hostName, const String& fullyQualifiedName);

private:
    // The last host channel of that adaptor name.
    OVHostChannel* hostChannelForAdaptorName(const String& adaptorName) const;

    std::vector<Ref<OVHostChannel>> hostChannels_;
};
