#pragma once

// What the offline tests of the FrontBase dialect share: the adaptor loaded as the system loads
// it, its SQL expression class by name, typed attributes, the texts of answered statements, and a
// channel whose catalogue answers are property-list texts given by the test.

#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseCatalog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

inline void loadFrontBaseAdaptor()
{
    ASSERT_TRUE(OVAdaptorManager::sharedManager().bundleDic()->objectForKey("FrontBase")) << "OVFrontBaseBundle.bundle is not loaded";
}

// An expression of the adaptor's class, for the entity.
inline Ref<OVSQLExpression> frontBaseExpression(OVEntity* entity = nullptr)
{
    const Class* expressionClass = Class::named("OVFrontBaseSQLExpression");
    EXPECT_TRUE(expressionClass) << "OVFrontBaseSQLExpression is not registered";
    return OVSQLExpression::expressionOfClass(*expressionClass, entity);
}

// An attribute of the external type on the column named after it in capitals.
inline Ref<OVAttribute> frontBaseAttribute(const char* name, const char* externalType, uint32_t width = 0, uint16_t precision = 0,
    int16_t scale = 0, bool allowsNull = true)
{
    auto attribute = storedAttribute(name, externalType, "NSString");
    attribute->setWidth(width);
    attribute->setPrecision(precision);
    attribute->setScale(scale);
    attribute->setAllowsNull(allowsNull);
    return attribute;
}

// An entity with its table and a mandatory INTEGER key "id" on the column ID.
inline Ref<OVEntity> frontBaseEntity(const char* name, const char* table)
{
    auto entity = entityNamed(name);
    entity->setExternalName(text(table).get());
    auto key = frontBaseAttribute("id", "INTEGER", 0, 0, 0, false);
    entity->addAttribute(key.get());
    entity->setPrimaryKeyAttribute(key.get());
    return entity;
}

inline Ref<OVAttribute> addAttribute(OVEntity& entity, Ref<OVAttribute> attribute)
{
    entity.addAttribute(attribute.get());
    return attribute;
}

// A to-one (or to-many) relationship over one join of the two attributes.
inline Ref<OVRelationship> relationshipBetween(const char* name, OVEntity& source, OVAttribute& sourceAttribute, OVEntity& destination,
    OVAttribute& destinationAttribute, bool toMany = false)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(text(name).get());
    relationship->setToMany(toMany);
    source.addRelationship(relationship.get());
    relationship->setDestinationEntity(&destination);
    relationship->addJoin(OVJoin::joinWithSourceAttribute(&sourceAttribute, &destinationAttribute).get());
    return relationship;
}

inline Ref<Array> textArray(std::initializer_list<const char*> texts)
{
    Array::Elements elements;
    for (const char* each : texts)
        elements.push_back(text(each));
    return Array::withElements(std::move(elements));
}

inline std::vector<std::string> textsOfArray(const Array* values)
{
    std::vector<std::string> texts;
    for (const auto& value : values ? values->elements() : Array::Elements {})
        texts.push_back(textOfValue(value.get()));
    return texts;
}

// Expressions describe themselves by their statements.
inline std::vector<std::string> statementTexts(Object* statements) { return textsOfArray(as<Array>(statements)); }

// The statements an operation of the adaptor's class answers, called by its selector.
inline std::vector<std::string> performedStatements(OVSQLExpression& expression, const char* selector, std::vector<Ref<Object>> arguments)
{
    return statementTexts(expression.perform(Selector(selector), arguments).get());
}

// Customers and their orders: ORDERS.KUNDE_ID refers to CUSTOMER.ID; a customer has a mandatory
// NAME VARCHAR(40), an optional NOTE VARCHAR(60) and a BALANCE NUMERIC(10,2).
struct CustomersAndOrders {
    CustomersAndOrders()
    {
        name = addAttribute(*customer, frontBaseAttribute("name", "VARCHAR", 40, 0, 0, false));
        note = addAttribute(*customer, frontBaseAttribute("note", "VARCHAR", 60));
        balance = addAttribute(*customer, frontBaseAttribute("balance", "NUMERIC", 0, 10, 2));
        customerId = addAttribute(*order, frontBaseAttribute("kunde_id", "INTEGER"));
        toCustomer = relationshipBetween("customer", *order, *customerId, *customer, *customer->primaryKeyAttribute());
        model->add(customer.get());
        model->add(order.get());
    }

    Ref<TestModel> model = make<TestModel>();
    Ref<OVEntity> customer = frontBaseEntity("Customer", "CUSTOMER");
    Ref<OVEntity> order = frontBaseEntity("Order", "ORDERS");
    Ref<OVAttribute> name;
    Ref<OVAttribute> note;
    Ref<OVAttribute> balance;
    Ref<OVAttribute> customerId;
    Ref<OVRelationship> toCustomer;
};

// A channel on no server: its catalogue answers each statement with the property-list text the
// test gives, and fails for others; it knows the schemas named in `schemas`.
class CatalogChannel : public OVDatabaseChannel, public OVFrontBaseCatalog {
public:
    Ref<String> extractionMessage(const String& statement) override
    {
        asked.push_back(statement.utf8());
        auto answer = answers.find(statement.utf8());
        return answer == answers.end() ? nullptr : String::withUTF8(answer->second);
    }
    bool queryAnswersRows(const String& statement) override
    {
        for (const auto& schema : schemas)
            if (statement.utf8().find("'" + schema + "'") != std::string::npos)
                return true;
        return false;
    }
    Ref<String> currentSchema() override { return schema.empty() ? nullptr : String::withUTF8(schema); }

    // The schema's tables and views, and the session's schema.
    void describeSchema(const std::string& name, const std::string& tables, const std::string& views = "")
    {
        schemas.push_back(name);
        schema = name;
        answers["EXTRACT SCHEMA \"" + name + "\""] = "{TABLES = (" + tables + "); VIEWS = (" + views + ");}";
    }
    void describeTable(const std::string& name, const std::string& description) { answers["EXTRACT TABLE \"" + name + "\""] = description; }

    std::map<std::string, std::string> answers;
    std::vector<std::string> schemas;
    std::string schema;
    std::vector<std::string> asked;
};
