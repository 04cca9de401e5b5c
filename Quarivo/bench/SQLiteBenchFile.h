#pragma once

// The ground of the benchmarks over a SQLite file: the libraries set up over an offscreen
// application, logging silenced, and a new file in a private folder with the meta tables made by a
// first ROOT connection.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Appterra/Framework/Appterra.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Facetta/Desktop/Facetta.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <cstdlib>
#include <string>

struct SQLiteBenchFile {
    Ref<String> file;
    // The connection dictionary of ROOT for the file.
    Ref<MutableDictionary> dictionary;
    // The first connection, which made the database; the caller adds the meta rows and lets go.
    Ref<OVDatabaseConnection> setup;

    explicit SQLiteBenchFile(const std::string& databaseName)
    {
        ensureOffscreenApplication();
        Appterra::initialize_Appterra();
        Facetta::initialize_Facetta();
        Quarivo::initialize_Quarivo();
        setLogSink([](const String&) {});
        UserDefaults::standardUserDefaults().setObjectForKey(String::withUTF8("YES").get(), *String::withUTF8("SuppressSQLAffirmation"));
        if (!OVAdaptorManager::sharedManager().bundleDic()->objectForKey("SQLite"))
            std::abort();
        Ref<String> folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        file = folder->stringByAppendingPathComponent(*String::withUTF8(databaseName + ".sqlite"));
        dictionary = MutableDictionary::dictionary();
        dictionary->setObjectForKey(String::withUTF8("SQLite").get(), "adaptorName");
        dictionary->setObjectForKey(String::withUTF8(databaseName).get(), "databaseName");
        dictionary->setObjectForKey(file.get(), "pathToDatabase");
        dictionary->setObjectForKey(String::withUTF8("ROOT").get(), "userName");
        setup = OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, true);
        if (!setup)
            std::abort();
    }
};
