#pragma once

// The model both client processes of the change-propagation tests log on with: the users and
// "Test_Note" (key "id", "name", "amount"), a table class whose rows carry the common meta-object
// columns, so that its inserts, updates and deletions are announced to other clients.

#include "Entavo/tests/ModelTestSupport.h"

inline Ref<OVModel> ticketTestModel(const String& file)
{
    // The entity refers to its meta class weakly: the row lives as long as the process.
    static const Ref<TestClassRow> noteClass = make<TestClassRow>(true, "Test_Note");
    auto model = make<OVModel>();
    auto user = tableEntity(*model, "_User_", "_USER_");
    typedAttribute(*user, "username", "String", "USER_NAME");
    typedAttribute(*user, "password", "String");
    user->setIsMetaEntity(true);
    auto note = tableEntity(*model, "Test_Note", "TEST_NOTE");
    typedAttribute(*note, "name", "String");
    typedAttribute(*note, "amount", "Integer");
    note->setTXClass(noteClass.get());
    auto connection = MutableDictionary::dictionary();
    connection->setObjectForKey(text("SQLite").get(), "adaptorName");
    connection->setObjectForKey(text("Notes").get(), "databaseName");
    connection->setObjectForKey(const_cast<String*>(&file), "pathToDatabase");
    connection->setObjectForKey(text("root").get(), "userName");
    connection->setObjectForKey(text("").get(), "password");
    model->setValuesFromConnectionDic(*connection);
    return model;
}
