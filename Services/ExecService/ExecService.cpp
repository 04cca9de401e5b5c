/*
 * Lists, creates and starts the SQLite database files of one folder on behalf of remote callers.
 * Apart from the listing, each operation first goes through channelForDatabase, which checks the
 * name and makes a fresh host channel for that one file. Qualified names are split into database
 * and adaptor name before they get there. The folder is the only state kept between calls.
 */
#include "Services/ExecService/ExecService.h"

#include "Entavo/Adaptors/OVHostManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

DEFINE_CLASS(ExecService, Object,
    c.method("availableQualifiedDatabaseNames", &ExecService::availableQualifiedDatabaseNames);
    c.method("statusForDatabaseNamed:adaptorName:", &ExecService::statusForDatabaseNamed);
    c.method("statusForDatabaseWithQualifiedDatabaseName:", &ExecService::statusForDatabaseWithQualifiedDatabaseName);
    c.method("createDatabaseNamed:adaptorName:", &ExecService::createDatabaseNamed);
    c.method("startDatabaseWithQualifiedDatabaseName:", &ExecService::startDatabaseWithQualifiedDatabaseName);
    c.method("stopDatabaseWithQualifiedDatabaseName:", &ExecService::stopDatabaseWithQualifiedDatabaseName););

namespace {

// Answered for an adaptor other than SQLite; a bad name raises instead of giving this status.
constexpr int32_t unknownDatabase = -1;

// Only plain file names directly in the folder: nothing that climbs out of it or hides in it.
bool isDatabaseFileName(const std::string& name)
{
    // The ".." test covers the whole name, so "a..b" is refused as well as "../b", while
    // "sales.db" passes.
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

// The comparison is exact: "sqlite" and nil both count as another adaptor.
bool isSQLite(const String* adaptorName) { return adaptorName && adaptorName->utf8() == "SQLite"; }

} // namespace

ExecService::ExecService(const std::string& folder) : folder_(folder) {}

Ref<Array> ExecService::availableQualifiedDatabaseNames()
{
    std::vector<std::string> names;
    std::error_code error;
    // The error code overloads keep a missing or unreadable folder from throwing: the loop ends
    // and the names found so far, possibly none, are answered.
    for (auto entry = std::filesystem::directory_iterator(folder_, error); !error && entry != std::filesystem::directory_iterator();
         entry.increment(error)) {
        // A separate error code, so that an entry whose status cannot be read is skipped without
        // ending the whole listing.
        std::error_code statusError;
        auto name = entry->path().filename().string();
        if (entry->is_regular_file(statusError) && isDatabaseFileName(name))
            names.push_back(std::move(name));
    }
    // Directory order is unspecified, so sorting makes the answer repeatable. It goes by bytes:
    // "B.db" comes before "a.db".
    std::sort(names.begin(), names.end());
    Array::Elements qualifiedNames;
    for (const auto& name : names)
        qualifiedNames.push_back(OVHostManager::qualifiedDatabaseNameFromDatabase(*String::withUTF8(name), *"SQLite"_s));
    return Array::withElements(std::move(qualifiedNames));
}

Ref<Number> ExecService::statusForDatabaseNamed(Ref<String> name, Ref<String> adaptorName)
{
    auto channel = channelForDatabase(name.get(), adaptorName.get());
    // Dereferencing the name is sound because channelForDatabase raises for a nil name before it
    // can answer a channel.
    return Number::numberWithInt(channel ? channel->statusForDatabaseNamed(*name) : unknownDatabase);
}

Ref<Number> ExecService::statusForDatabaseWithQualifiedDatabaseName(Ref<String> qualifiedName)
{
    Ref<String> name;
    auto channel = channelForQualifiedName(qualifiedName.get(), &name);
    return Number::numberWithInt(channel ? channel->statusForDatabaseNamed(*name) : unknownDatabase);
}

void ExecService::createDatabaseNamed(Ref<String> name, Ref<String> adaptorName)
{
    auto channel = channelForDatabase(name.get(), adaptorName.get());
    // Creating for another adaptor raises, whereas a status call answers a number and a start does
    // nothing.
    if (!channel)
        throw InvalidArgumentException(fmt::format("ExecService keeps SQLite databases only, not {}", adaptorName ? adaptorName->utf8() : "(nil)"));
    channel->createDatabaseNamed(*name);
}

void ExecService::startDatabaseWithQualifiedDatabaseName(Ref<String> qualifiedName)
{
    Ref<String> name;
    if (auto channel = channelForQualifiedName(qualifiedName.get(), &name))
        channel->startDatabaseNamed(*name);
}

void ExecService::stopDatabaseWithQualifiedDatabaseName(Ref<String> qualifiedName)
{
    Ref<String> name;
    // The channel is dropped; the call is made for its checks, so a nil or refused name still
    // raises here.
    channelForQualifiedName(qualifiedName.get(), &name);
}

Ref<OVHostChannel> ExecService::channelForQualifiedName(const String* qualifiedName, Ref<String>* name) const
{
    if (!qualifiedName)
        throw InvalidArgumentException("ExecService needs a qualified database name");
    Ref<String> adaptorName;
    // Fills in both parts; the caller's name is set even when the adaptor turns out not to be
    // SQLite.
    OVHostManager::databaseName(name, &adaptorName, *qualifiedName);
    return channelForDatabase(name->get(), adaptorName.get());
}

Ref<OVHostChannel> ExecService::channelForDatabase(const String* name, const String* adaptorName) const
{
    // The name is checked before the adaptor, so a bad name raises whichever adaptor is given.
    if (!name || !isDatabaseFileName(name->utf8()))
        throw InvalidArgumentException(fmt::format("ExecService: \"{}\" is no database file name", name ? name->utf8() : "(nil)"));
    if (!isSQLite(adaptorName))
        return nullptr;
    // The class is looked up by name at run time, so a failed lookup and a failed instance both
    // end in the exception below.
    const Class* channelClass = OVHostChannel::hostChannelClassForClassName(*"OVSQLiteHostChannel"_s);
    Ref<OVHostChannel> channel = channelClass ? as<OVHostChannel>(channelClass->createInstance()) : nullptr;
    if (!channel)
        throw InternalInconsistencyException("ExecService: the SQLite adaptor cannot be loaded");
    // Joining relies on the name check above: an absolute name such as "/x.db" would replace the
    // folder instead of being added to it.
    auto path = String::withUTF8((std::filesystem::path(folder_) / name->utf8()).string());
    if (!channel->initWithDatabasePath(*path))
        throw InternalInconsistencyException(fmt::format("ExecService: no SQLite host channel for {}", path->utf8()));
    return channel;
}
