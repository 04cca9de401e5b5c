#pragma once

// What the SQLite benchmarks share: the adaptor loaded as the system loads it, a private folder for
// the database file, and entities of plain attributes.

#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"

#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <utility>

// A private folder with the path of a database file in it; the folder goes with the object.
struct BenchDatabaseFile {
    explicit BenchDatabaseFile(std::string_view fileName)
    {
        if (!OVAdaptorManager::sharedManager().bundleDic()->objectForKey("SQLite"))
            throw std::runtime_error("OVSQLiteBundle.bundle is not in the bundles folder of the root prefix");
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        file = folder->stringByAppendingPathComponent(*String::withUTF8(fileName));
    }
    ~BenchDatabaseFile() { FileManager::defaultManager().removeItemAtPath(*folder); }
    BenchDatabaseFile(const BenchDatabaseFile&) = delete;
    BenchDatabaseFile& operator=(const BenchDatabaseFile&) = delete;

    Ref<String> folder;
    Ref<String> file;
};

// An attribute typed by a base type on the upper-cased column; "id" becomes the primary key.
inline void addBenchAttribute(OVEntity& entity, std::string_view name, std::string_view baseType)
{
    auto attribute = make<OVAttribute>();
    attribute->setName(String::withUTF8(name).get());
    attribute->setColumnName(String::withUTF8(name)->uppercaseString().get());
    attribute->setTypeInfoForType(*String::withUTF8(baseType));
    entity.addAttribute(attribute.get());
    if (name == "id")
        entity.setPrimaryKeyAttribute(attribute.get());
}

// An entity of the model on its own table, with the attributes by name and base type.
inline Ref<OVEntity> addBenchEntity(OVModel& model, std::string_view name, std::string_view table,
    std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    auto entity = make<OVEntity>();
    entity->setName(String::withUTF8(name).get());
    entity->setExternalName(String::withUTF8(table).get());
    for (auto [attributeName, baseType] : attributes)
        addBenchAttribute(*entity, attributeName, baseType);
    model.addEntity(entity.get());
    return entity;
}

// A context of its own on the connection, without log-on checks.
inline Ref<OVDatabaseEditingContext> newBenchContext(OVModel& model, const Dictionary& connection)
{
    auto channel = OVDatabaseChannel::createChannelWithConnectionDic(connection);
    if (!channel)
        throw std::runtime_error("no SQLite channel");
    auto context = make<OVDatabaseEditingContext>();
    context->initWithModel(&model, false);
    context->setDatabaseChannel(channel.get());
    return context;
}

// A context of its own on the model, logged on to the SQLite file under the database name without
// log-on checks; raises when the file cannot be reached.
inline Ref<OVDatabaseEditingContext> openBenchContext(OVModel& model, const String& file, std::string_view databaseName)
{
    auto connection = MutableDictionary::dictionary();
    connection->setObjectForKey(String::withUTF8("SQLite").get(), "adaptorName");
    connection->setObjectForKey(String::withUTF8(databaseName).get(), "databaseName");
    connection->setObjectForKey(const_cast<String*>(&file), "pathToDatabase");
    model.setValuesFromConnectionDic(*connection);
    auto context = make<OVDatabaseEditingContext>();
    if (!context->initWithModel(&model, false))
        throw std::runtime_error("no context on the benchmark's file");
    context->setDatabaseChannel(OVDatabaseChannel::createChannelWithConnectionDic(*connection).get());
    return context;
}
