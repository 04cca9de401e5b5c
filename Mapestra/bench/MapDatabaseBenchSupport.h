#pragma once

// A new VIZ map database in an SQLite file, for the benchmarks: its schema made, a context logged
// on as root.

#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/String.h"

#include <stdexcept>

// The context on the database file (made when missing); raises when it cannot log on.
inline Ref<OVDatabaseEditingContext> createMapDatabase(const String& file)
{
    if (!OVAdaptorManager::sharedManager().bundleDic()->objectForKey("SQLite"))
        throw std::runtime_error("OVSQLiteBundle.bundle is not in the bundles folder of the root prefix");
    Ref<OVModel> model = VIZMapTile::createModel();
    auto connection = MutableDictionary::dictionary();
    connection->setObjectForKey("SQLite"_s.get(), "adaptorName");
    connection->setObjectForKey("VIZ"_s.get(), "databaseName");
    connection->setObjectForKey(as<String>(file.copy()).get(), "pathToDatabase");
    connection->setObjectForKey("root"_s.get(), "userName");
    connection->setObjectForKey(""_s.get(), "password");
    model->setValuesFromConnectionDic(*connection);
    auto context = make<OVDatabaseEditingContext>();
    // Creating the schema asks for confirmation unless told not to.
    UserDefaults::standardUserDefaults().setObjectForKey("YES"_s.get(), *"SuppressSQLAffirmation"_s);
    const bool loggedOn = context->initWithModel(model.get(), true, true);
    UserDefaults::standardUserDefaults().removeObjectForKey(*"SuppressSQLAffirmation"_s);
    if (!loggedOn)
        throw std::runtime_error("no map database context");
    context->setAccessMode(0);
    return context;
}
