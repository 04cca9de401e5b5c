#pragma once

// A database file brought up by the meta controller as ROOT with a stored class model, ROOT's
// password being "geheim": what the kit's connections log on to.

#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Date.h"

#include <string>

// The classes of a class model with one class of one text attribute.
inline std::string classesNamed(const char* name)
{
    return std::string("({name = ") + name + "; attributes = ({name = name; category = Attribute; type = String; allowsNull = 1; width = 40; info = \"\";});})";
}

// The connection dictionary of the database file "Shop" in the folder, without credentials.
inline Ref<Dictionary> shopConnection(const ScratchFolder& folder)
{
    return connectionDictionary({{"databaseName", text("Shop").get()}, {"pathToDatabase", (folder / "Shop.sqlite").get()}});
}

// Brings the database up with the class model of one class of the name; answers the date of the
// stored model, nil (with a failure) when that did not work. The SQLite adaptor must be loaded and
// SuppressSQLAffirmation set.
inline Ref<Date> bringUpShopDatabase(const ScratchFolder& folder, const char* className)
{
    auto meta = make<FBMetaController>();
    // A fresh database needs its user named in the dictionary.
    auto bringUp = connectionDictionary({{"databaseName", text("Shop").get()}, {"pathToDatabase", (folder / "Shop.sqlite").get()}, {"userName", text("ROOT").get()}});
    if (!meta->initWithConnectionDic(*bringUp, text("ROOT").get(), text("").get(), nullptr)) {
        ADD_FAILURE() << textOfValue(SRErrorManager::errorMessage().get());
        return nullptr;
    }
    auto classes = as<Array>(PropertyList::propertyListFromString(*String::withUTF8(classesNamed(className))));
    if (!meta->setOBModel(*OBModel::modelWithPropertyList(*classes), false) || !meta->setPassword(*"geheim"_s, *"ROOT"_s)) {
        ADD_FAILURE() << textOfValue(SRErrorManager::errorMessage().get());
        return nullptr;
    }
    return meta->propertyListDate();
}
