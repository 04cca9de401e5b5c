#pragma once

// A temporary SQLite file of persons (name, age) and their addresses (street), a database context
// on it, and markup loaded for an owner that answers that context: the ground of the tests of
// markup bound to data.

#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include <string>

// "Test_Person" (TEST_PERSON: id, name, age) with the to-many "addresses", and "Test_Address"
// (TEST_ADDRESS: id, street, personId) with the to-one "person", beside the shop's tables.
inline Ref<OVModel> personsModel()
{
    auto model = shopModel();
    auto person = tableEntity(*model, "Test_Person", "TEST_PERSON");
    typedAttribute(*person, "name", "String");
    typedAttribute(*person, "age", "Integer");
    auto address = tableEntity(*model, "Test_Address", "TEST_ADDRESS");
    typedAttribute(*address, "street", "String");
    typedAttribute(*address, "personId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*person, "addresses", *address, "id", "personId", true);
    addJoinRelationship(*address, "person", *person, "personId", "id", false);
    return model;
}

class PersonsDatabaseTest : public DatabaseContextTest {
protected:
    Ref<OVModel> makeModel() override { return personsModel(); }

    void SetUp() override
    {
        DatabaseContextTest::SetUp();
        owner = make<OwnerSpy>(context.get());
    }

    void TearDown() override
    {
        if (carrier)
            carrier->shutdown();
        carrier = nullptr;
        endOfEvent();
        DatabaseContextTest::TearDown();
    }

    // Rows written straight into the file: persons by key, each address under its person's key.
    void storePerson(int key, const std::string& name, int age)
    {
        runSQL(*file, "INSERT INTO TEST_PERSON (ID, NAME, AGE) VALUES (" + std::to_string(key) + ", '" + name + "', " + std::to_string(age) + ");");
    }
    void storeAddress(int key, int personKey, const std::string& street)
    {
        runSQL(*file, "INSERT INTO TEST_ADDRESS (ID, PERSONID, STREET) VALUES (" + std::to_string(key) + ", " + std::to_string(personKey) + ", '" + street + "');");
    }

    // Loads the objects (wrapped in a document) for the owner; the carrier is shut down at the
    // end of the test.
    GSMarkupCarrier* load(const std::string& objects, const std::string& connectors = "")
    {
        carrier = loadGSMarkupFromStringTable(*String::withUTF8(objectsDocument(objects, connectors)), owner.get(), nullptr);
        return carrier.get();
    }

    template <class Platform>
    Platform* platformObject(const char* name) const
    {
        return carrier ? as<Platform>(carrier->platformObjectForKey(text(name).get())) : nullptr;
    }

    Ref<OwnerSpy> owner;
    Ref<GSMarkupCarrier> carrier;
};
