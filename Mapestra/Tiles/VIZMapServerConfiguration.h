#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <optional>

class Dictionary;
class String;

// The map server's configuration file "/etc/VIZMapServer.conf" (under the root prefix): a property
// list naming the map data folder ("path") and the log-on of the map database ("database",
// "host", "user", "password"). Values that are missing or no texts are nil. The password goes to
// the log-on alone: nothing here logs or describes the file's contents.
class VIZMapServerConfiguration {
public:
    // The configuration in the file; nothing (logged) when it cannot be read as a dictionary.
    static std::optional<VIZMapServerConfiguration> readFromFile(const String& path);
    // The configuration of a property list's dictionary.
    static VIZMapServerConfiguration fromDictionary(const Dictionary& dictionary);
    // A configuration naming only the data folder.
    static VIZMapServerConfiguration withPath(Ref<String> path);
    // The process's configuration: read from the file at the first call that can read it and
    // kept from then on; nullptr while the file cannot be read, each call trying again.
    static const VIZMapServerConfiguration* shared();
    // "/etc/VIZMapServer.conf" under the root prefix.
    static Ref<String> filePath();

    const Ref<String>& path() const noexcept { return path_; }
    const Ref<String>& database() const noexcept { return database_; }
    const Ref<String>& host() const noexcept { return host_; }
    const Ref<String>& user() const noexcept { return user_; }
    const Ref<String>& password() const noexcept { return password_; }

private:
    Ref<String> path_;
    Ref<String> database_;
    Ref<String> host_;
    Ref<String> user_;
    Ref<String> password_;
};
