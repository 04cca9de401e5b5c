/*
 * Turns a fully qualified database name into a table row whose columns are read by key. The name
 * is split once at the start and its parts go to the base class, whose accessors then answer the
 * keys and supply the host for each status check.
 */
#include "Quarivo/DatabaseWindows/SRDatabaseController.h"

#include "Appterra/Databases/SRDatabasesManager.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Appterra/Desktop/DatabaseWindows/FBDatabasesTableViewController.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/Image.h"

DEFINE_CLASS(SRDatabaseController, FBDatabaseController, );

SRDatabaseController::SRDatabaseController() = default;
SRDatabaseController::~SRDatabaseController() = default;

void SRDatabaseController::initWithFullyQualifiedDatabaseName(const String& fullyQualifiedName)
{
    Ref<String> qualifiedName;
    Ref<String> host;
    // The name is split in two steps: "[A]::shop@db1" first gives "[A]::shop" and "db1", then
    // "shop" and "A". If the first step yields no qualified name, the second works on the whole
    // input.
    OVHostManager::qualifiedDatabaseName(&qualifiedName, &host, fullyQualifiedName);
    Ref<String> database;
    Ref<String> adaptorName;
    OVHostManager::databaseName(&database, &adaptorName, qualifiedName ? *qualifiedName : fullyQualifiedName);
    initWithHost(host.get(), database.get(), nullptr, adaptorName.get(), false);
}

void SRDatabaseController::validateState()
{
    if (host())
        updateStatus();
}

Ref<Object> SRDatabaseController::ownValueForKey(const String& key)
{
    if (key.isEqualToASCII("hostName"))
        return host();
    if (key.isEqualToASCII("databaseName"))
        return database();
    if (key.isEqualToASCII("adaptorName"))
        return adaptorName();
    if (key.isEqualToASCII("qualifiedDatabaseName"))
        return qualifiedDatabaseName();
    if (key.isEqualToASCII("state"))
        return FBDatabasesTableViewController::statusImage(status());
    return nullptr;
}

Ref<SRHostManager> SRDatabaseController::makeHostManager(const String& host)
{
    return Ref<SRHostManager>(SRDatabasesManager::sharedManager().hostManagerForHost(host));
}
