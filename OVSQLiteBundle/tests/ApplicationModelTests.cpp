// The application model built from meta rows on a real SQLite file: meta rows made through the
// creation operations in one connection, the model loaded in others, objects of the loaded
// classes saved and read back, derived values kept up to date through the invalidation list.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/Identities/OVPropertyID.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXType.h"
#include "Entavo/Model/OVAction.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"

#include <functional>
#include <map>
#include <set>

namespace {

// The computations of derived values per key, counted by the custom logic below.
std::map<std::string, int>& derivedCalls()
{
    // Function-local, so the map is made on the first call and then lives as long as the process:
    // counts carry over from one test to the next until someone calls clear(). SetUp does so, and
    // tests that check counts do so again just before the step they measure.
    static std::map<std::string, int> calls;
    return calls;
}

// Anything that is no Number counts as 0, so a line without a quantity adds nothing to a sum and
// an order without an amount doubles to 0. A result of 0 therefore does not tell a stored 0 from a
// missing value.
int derivedInteger(Object* value)
{
    auto* number = as<Number>(value);
    return number ? number->intValue() : 0;
}

} // namespace

// Custom logic of the loaded order class: "doubled" from the amount (the object itself), "total"
// from the lines' quantities (back records), "customerName" from the customer (a to-one path).
class CRM_Order : public OVCustomClassProtocol {
    OBJECT_CLASS(CRM_Order)
public:
    Ref<Object> valueForKey(const String& key, OVObject& object) override
    {
        // Counted before the key is compared, so a request for a key this class does not compute
        // leaves a trace too. The tests rely on that when they check that no other key was asked
        // for.
        ++derivedCalls()[key.utf8()];
        if (key.isEqualToASCII("doubled"))
            return Number::numberWithInt(2 * derivedInteger(object.valueForKey("amount"_key).get()));
        // Reads across the relationship to another object, so the value goes stale when the
        // customer is renamed although the order itself did not change. The operand row for
        // "customer.name" made in buildShop ties the two together.
        if (key.isEqualToASCII("customerName"))
            return object.valueForKeyPath(*"customer.name"_s);
        // Adds up the quantities of all lines anew at each call: lines with 2 and 3 give 5. With
        // no array under "lines" the sum stays 0, so the result is a Number in either case and not
        // null.
        if (key.isEqualToASCII("total")) {
            int sum = 0;
            if (auto lines = as<Array>(object.valueForKey("lines"_key).get()))
                for (const auto& line : *lines)
                    sum += derivedInteger(static_cast<OVObject*>(line.get())->valueForKey("quantity"_key).get());
            return Number::numberWithInt(sum);
        }
        // A key other than the three above has no computed value here.
        return nullptr;
    }
};
// The class bears the name the loaded model gives the entity: module name, underscore, class name,
// so "Order" in the module "CRM" is CRM_Order.
DEFINE_CLASS(CRM_Order, OVCustomClassProtocol);

// Two derived values that depend on each other: every computation gives a new value, so only the
// guard against cycles ends the chain.
class CRM_Loop : public OVCustomClassProtocol {
    OBJECT_CLASS(CRM_Loop)
public:
    // Returns the count it has just raised, so the first call for a key gives 1, the second 2. No
    // two results for one key are equal between two clears, and a chain of recomputations can't
    // end because a value stayed the same.
    Ref<Object> valueForKey(const String& key, OVObject&) override { return Number::numberWithInt(++derivedCalls()[key.utf8()]); }
};
DEFINE_CLASS(CRM_Loop, OVCustomClassProtocol);

namespace {

// The user name is passed on as written. The tests log on with names in lower case ("root",
// "alice"), while the user rows they insert hold them in upper case.
Ref<Dictionary> shopApplicationConnection(const String& file, const char* user = "root")
{
    return connectionDictionary({{"databaseName", text("Shop").get()}, {"pathToDatabase", &file}, {"userName", text(user).get()},
        {"password", text("").get()}});
}

// The meta rows of the application "Shop" with its module "CRM".
struct ShopRows {
    // These objects belong to the editing context of the connection SetUp opens. Later connections
    // have their own objects for the same rows, so after SetUp the tests take only ids from here
    // and never change these objects or hand them to another context.
    Ref<TXModule> crm;
    // Keyed by the plain class name, such as "Order"; the entity in the loaded model is called
    // "CRM_Order".
    std::map<std::string, Ref<TXClass>> classes;
    // Keyed by the property name alone, without its class. A new property in buildShop needs a
    // name that no other class there uses, or it replaces the earlier entry and idOf then yields
    // the id of the wrong column.
    std::map<std::string, Ref<TXProperty>> properties;
};

// Fixture that gives each test a fresh file with the meta rows of "Shop" already saved. A test
// then logs on again, as a rule through logOnWithApplication, so that the model it checks was
// built from the rows in the file and not from objects left in memory.
class ApplicationModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The adaptor has to be there before the first log-on, which names a SQLite file.
        loadSQLiteAdaptor();
        file = folder / "Shop.sqlite";
        derivedCalls().clear();
        // The one log-on that passes true: it makes the meta tables, and later log-ons find them
        // in the file.
        auto first = logOn(true);
        buildShop(*first->editingContext());
        // Without this save the rows would exist only in this connection's context, and no later
        // connection could load the application.
        first->saveChanges();
        endOfEvent();
    }

    // A connection on the file; with updateSchema the meta tables and rows are secured.
    Ref<OVDatabaseConnection> logOn(bool updateSchema = false, const char* user = "root")
    {
        // Lasts until this method returns, so it covers the SQL run while the connection is opened
        // but not what the caller does afterwards. logOnWithApplication sets it again for that
        // reason.
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*shopApplicationConnection(*file, user), updateSchema);
        // An ASSERT macro returns without a value and so can't stand in a method that has a
        // result. The failure is recorded here and the run goes on.
        EXPECT_TRUE(connection);
        return connection;
    }

    // A connection with the application loaded and the schema brought to its model.
    Ref<OVDatabaseConnection> logOnWithApplication()
    {
        auto connection = logOn();
        auto* context = connection->editingContext();
        // Loading comes before the schema is synchronized, because the class tables and their
        // columns are derived from the loaded model. In the other order there would be no table
        // yet for objects of the application's classes.
        context->loadApplication(text("Shop").get());
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        EXPECT_TRUE(context->synchronizeSchema());
        endOfEvent();
        return connection;
    }

    // Inserts the property row by hand, for addAttribute takes base types only and the type here
    // is a class. The kind picks the category, and from it the loaded model gets to-many or
    // to-one, delete rule, ownership and a possible back relationship. rows.crm has to be set
    // first.
    Ref<TXProperty> relationshipProperty(OVDatabaseEditingContext& context, TXClass& owner, const char* name, int kind, TXClass& destination)
    {
        // The Ref takes hold of the row before the temporary result of insertRow ends with the
        // statement.
        auto property = Ref<TXProperty>(as<TXProperty>(TXBase::insertRow(context, "TXProperty").get()));
        property->takeValueForKey(text(name).get(), &"name"_key);
        // buildShop has inserted a type row linked to each class before the first call gets here.
        property->takeValueForKey(TXType::typeForClass(destination, context).get(), &"type"_key);
        property->takeValueForKey(TXCategory::categoryForKind(kind, context).get(), &"category"_key);
        // The property is linked twice, to its class and to its module, each time on both sides,
        // so the owner's "properties" and the back link agree before anything is saved.
        owner.addObjectToBothSidesOfRelationshipWithKey(property.get(), *"properties"_s);
        rows.crm->addObjectToBothSidesOfRelationshipWithKey(property.get(), *"properties"_s);
        rows.properties[name] = property;
        return property;
    }

    // With the default kind of -1 the property keeps the category addAttribute gave it; a kind of
    // 0 or more replaces it. The type must name a base type such as "Integer", since addAttribute
    // raises for the name of a class.
    Ref<TXProperty> attribute(OVDatabaseEditingContext& context, TXClass& owner, const char* name, const char* type, int kind = -1)
    {
        auto property = context.addAttribute(*text(name), *text(type), owner, *rows.crm);
        if (kind >= 0)
            property->takeValueForKey(TXCategory::categoryForKind(kind, context).get(), &"category"_key);
        rows.properties[name] = property;
        return property;
    }

    // Makes a stored derived value with one operand. The operand is the last property on the path,
    // which starts at the owner: "total" of Order has the path "lines.quantity" and the operand
    // quantity of Line. The relationships on the path must exist already, because a path with an
    // unknown name has no ID representation.
    Ref<TXProperty> derived(OVDatabaseEditingContext& context, TXClass& owner, const char* name, const char* type, const char* operandPath,
        TXProperty& operand)
    {
        auto property = attribute(context, owner, name, type, TXCategory::DerivedProperty);
        // 1 means the value is stored in a column of the object's row; with 0 it is computed at
        // each read. One test below turns it off for "total".
        property->takeValueForKey(Number::numberWithInt(1).get(), &"cached"_key);
        // The link runs from operand to dependant: "txproperty" is what changes, "txproperty_back"
        // is what has to be recomputed. Swapped, a new quantity would not reach the total. The key
        // holds the path by ids and not by names.
        auto link = TXBase::insertRow(context, "TXProperty_operands");
        link->takeValueForKey(&operand, &"txproperty"_key);
        link->takeValueForKey(property.get(), &"txproperty_back"_key);
        link->takeValueForKey(owner.propIDRepresentationForString(*text(operandPath)).get(), &"key"_key);
        return property;
    }

    // The order of the steps matters: first the module, then all classes with their types, then
    // attributes, relationships and last the derived values. Each step looks up or links rows of
    // the steps before it.
    void buildShop(OVDatabaseEditingContext& context)
    {
        auto application = context.createApplication(*text("Shop"));
        rows.crm = context.createModule(*text("CRM"));
        context.addModuleToApplication(*rows.crm, *application);
        for (const char* name : {"Customer", "Address", "Item", "Tag", "Line", "Order", "Loop"}) {
            rows.classes[name] = context.createClass(*text(name), *rows.crm);
            // A class can be the type of a property only through a type row that points to it, so
            // each class gets one under its own name.
            auto type = TXBase::insertRow(context, "TXType");
            type->takeValueForKey(text(name).get(), &"name"_key);
            type->takeValueForKey(rows.classes[name].get(), &"class"_key);
        }
        // References to the objects held by the map; they stay good while further entries are
        // added, since rows keeps its Refs and a std::map does not move its elements.
        auto& customer = *rows.classes["Customer"];
        auto& item = *rows.classes["Item"];
        auto& line = *rows.classes["Line"];
        auto& order = *rows.classes["Order"];
        auto& loop = *rows.classes["Loop"];
        // The remark in parentheses becomes the width of the column: "(40)" is read back as width
        // 40 in the first test.
        attribute(context, customer, "name", "String")->takeValueForKey(text("(40)").get(), &"remark"_key);
        attribute(context, *rows.classes["Address"], "city", "String");
        attribute(context, item, "label", "String");
        // This kind gives the price an entity of its own, CRM_Item_price, whose rows hold a value
        // with the dates it is valid from and to. The Item reaches them through "priceHistory".
        attribute(context, item, "price", "Money", TXCategory::History);
        attribute(context, *rows.classes["Tag"], "word", "String");
        auto quantity = attribute(context, line, "quantity", "Integer");
        attribute(context, order, "number", "Integer");
        auto amount = attribute(context, order, "amount", "Integer");

        // Each relationship takes a different kind where it can, so that the table in the first
        // test covers the rules of all of them. The kinds ending in WithBack also create a
        // relationship on the other class, named after class and property: "orders" of Customer
        // gives "backTo_Customer_orders" on Order.
        relationshipProperty(context, customer, "address", TXCategory::Attribute, *rows.classes["Address"]);
        relationshipProperty(context, customer, "orders", TXCategory::ReferencesWithBack, order);
        relationshipProperty(context, customer, "attachments", TXCategory::AttachmentsWithBack, *rows.classes["Tag"]);
        relationshipProperty(context, customer, "possessions", TXCategory::PossessionsWithBack, item);
        relationshipProperty(context, customer, "bigOrders", TXCategory::DerivedArray, order);
        auto lines = relationshipProperty(context, order, "lines", TXCategory::AttributesWithBack, line);
        auto orderCustomer = relationshipProperty(context, order, "customer", TXCategory::Reference, customer);
        // Many-to-many needs rows in between. The model makes an entity CRM_Order_tags for them,
        // and "tags" becomes a path over it.
        relationshipProperty(context, order, "tags", TXCategory::ManyToMany, *rows.classes["Tag"]);
        relationshipProperty(context, line, "item", TXCategory::Reference, item);

        // The three ways from an operand to its derived value: within the same object, from a line
        // back to its order, and from a customer to the orders that refer to it.
        derived(context, order, "doubled", "Integer", "amount", *amount);
        derived(context, order, "total", "Integer", "lines.quantity", *quantity);
        derived(context, order, "customerName", "String", "customer.name", *rows.properties["name"]);
        // Builds the cycle: seed feeds ping, ping feeds pong, and the link below makes pong feed
        // ping.
        auto seed = attribute(context, loop, "seed", "Integer");
        auto ping = derived(context, loop, "ping", "Integer", "seed", *seed);
        auto pong = derived(context, loop, "pong", "Integer", "ping", *ping);
        // Made by hand because it can't go through derived(): pong does not exist yet when ping is
        // created, and ping already has seed as the operand that derived() gave it.
        auto back = TXBase::insertRow(context, "TXProperty_operands");
        back->takeValueForKey(pong.get(), &"txproperty"_key);
        back->takeValueForKey(ping.get(), &"txproperty_back"_key);
        back->takeValueForKey(loop.propIDRepresentationForString(*text("pong")).get(), &"key"_key);
    }

    // Creating an object does not yet make it part of the context; only insertObject registers it
    // to be saved. The name is that of the entity with its module, as in "CRM_Order".
    Ref<OVObject> insert(OVDatabaseEditingContext& context, const char* entityName)
    {
        auto object = context.createObjectForEntity(context.model()->entityNamed(*text(entityName)).get());
        EXPECT_TRUE(object) << entityName;
        EXPECT_TRUE(context.insertObject(*object));
        return object;
    }

    // Fits class and property rows only, since any row that is no TXClass is asked for
    // "txpropertyId". The ids make up the names in the database: a class with id 5 has the table
    // C5, a property with id 12 the column A12.
    static int idOf(Object* row) { return derivedInteger(row->valueForKey(*text(as<TXClass>(row) ? "txclassId" : "txpropertyId")).get()); }

    // Declared first and so destroyed last: the rows and the path are let go while the folder
    // object still exists.
    ScratchFolder folder;
    Ref<String> file;
    ShopRows rows;
};

// Null when either the entity or the relationship is missing, so a caller can assert on the one
// result and name both in its message.
Ref<OVRelationship> loadedRelationship(OVModel& model, const char* entity, const char* name)
{
    auto found = model.entityNamed(*text(entity));
    return found ? found->relationshipNamed(*text(name)) : nullptr;
}

} // namespace

// Compares the model with ids taken from the rows SetUp saved. Tables and columns are named by id
// and not by name: C and the class id, A and the property id, and for a history H with both, so
// class 3 with property 4 gives H3_4. A renamed class or property would thus keep its table or
// column name.
TEST_F(ApplicationModelTest, TheLoadedModelNamesEntitiesTablesAndColumnsAfterTheMetaRows)
{
    auto connection = logOnWithApplication();
    auto* context = connection->editingContext();
    auto& model = *context->model();
    ASSERT_TRUE(context->loadedApplication());
    for (const auto& [name, txclass] : rows.classes) {
        auto entity = model.entityNamed(*text(("CRM_" + name).c_str()));
        ASSERT_TRUE(entity) << name;
        EXPECT_EQ(textOfValue(entity->externalName().get()), "C" + std::to_string(idOf(txclass.get()))) << name;
        EXPECT_EQ(textOfValue(entity->primaryKeyAttributeName().get()), "txobjectId");
        // The common parent is what lets one fetch of "TXObject" return objects of all these
        // classes.
        EXPECT_EQ(entity->parentEntity(), model.entityNamed(*text("TXObject")).get()) << name;
    }
    auto customer = model.entityNamed(*text("CRM_Customer"));
    auto name = customer->attributeNamed(*text("name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(textOfValue(name->columnName().get()), "A" + std::to_string(idOf(rows.properties["name"].get())));
    EXPECT_EQ(name->width(), 40u);

    // One expected relationship: where it starts, what it is called, and the four things the model
    // derives from the property's kind.
    struct Case {
        const char* entity;
        const char* relationship;
        bool toMany;
        int32_t deleteRule;
        bool owns;
        const char* destination;
    };
    // The elements name their type because a range-for can deduce the list only from typed
    // elements. Delete rule and ownership vary independently: "possessions" is owned and still
    // denies the deletion, "attachments" denies it without owning, "orders" is merely nullified.
    // The rows between orders and tags are owned and cascade from both ends, so deleting either
    // side takes the links along but not the object at the far end.
    for (const auto& test : {
             Case {"CRM_Customer", "address", false, OVRelationship::DeleteRuleCascade, true, "CRM_Address"},
             Case {"CRM_Customer", "orders", true, OVRelationship::DeleteRuleNullify, false, "CRM_Order"},
             Case {"CRM_Order", "backTo_Customer_orders", false, OVRelationship::DeleteRuleNullify, false, "CRM_Customer"},
             Case {"CRM_Customer", "attachments", true, OVRelationship::DeleteRuleDeny, false, "CRM_Tag"},
             Case {"CRM_Customer", "possessions", true, OVRelationship::DeleteRuleDeny, true, "CRM_Item"},
             Case {"CRM_Customer", "bigOrders", true, OVRelationship::DeleteRuleNoAction, false, "CRM_Order"},
             Case {"CRM_Order", "lines", true, OVRelationship::DeleteRuleCascade, true, "CRM_Line"},
             Case {"CRM_Line", "backTo_Order_lines", false, OVRelationship::DeleteRuleNullify, false, "CRM_Order"},
             Case {"CRM_Order", "customer", false, OVRelationship::DeleteRuleNoAction, false, "CRM_Customer"},
             Case {"CRM_Item", "priceHistory", true, OVRelationship::DeleteRuleCascade, true, "CRM_Item_price"},
             Case {"CRM_Item_price", "backTo_Item_price", false, OVRelationship::DeleteRuleNullify, false, "CRM_Item"},
             Case {"CRM_Order", "order_tags", true, OVRelationship::DeleteRuleCascade, true, "CRM_Order_tags"},
             Case {"CRM_Order_tags", "tag", false, OVRelationship::DeleteRuleNullify, false, "CRM_Tag"},
             Case {"CRM_Order_tags", "order", false, OVRelationship::DeleteRuleNullify, false, "CRM_Order"},
             Case {"CRM_Tag", "backTo_Order_order_tags", true, OVRelationship::DeleteRuleCascade, true, "CRM_Order_tags"},
         }) {
        // Asserted rather than expected, because the lines below dereference it.
        auto relationship = loadedRelationship(model, test.entity, test.relationship);
        ASSERT_TRUE(relationship) << test.entity << "." << test.relationship;
        EXPECT_EQ(relationship->isToMany(), test.toMany) << test.relationship;
        EXPECT_EQ(relationship->deleteRule(), test.deleteRule) << test.relationship;
        EXPECT_EQ(relationship->ownsDestination(), test.owns) << test.relationship;
        ASSERT_TRUE(relationship->destinationEntity()) << test.relationship;
        EXPECT_EQ(textOfValue(relationship->destinationEntity()->name().get()), test.destination) << test.relationship;
    }

    // A history is a help entity: it comes from a property and not from a class row, hence a key
    // named after class and property instead of the "txobjectId" of the others.
    auto history = model.entityNamed(*text("CRM_Item_price"));
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->isHelpEntity());
    EXPECT_EQ(textOfValue(history->primaryKeyAttributeName().get()), "item_priceId");
    EXPECT_EQ(textOfValue(history->externalName().get()),
        "H" + std::to_string(idOf(rows.classes["Item"].get())) + "_" + std::to_string(idOf(rows.properties["price"].get())));
    for (const char* attributeName : {"validation", "expiration", "value"})
        EXPECT_TRUE(history->attributeNamed(*text(attributeName))) << attributeName;
    // The action's name is made from the property, while its selector is the general one that
    // takes value, key and date.
    auto action = model.entityNamed(*text("CRM_Item"))->actionNamed(*text("setPrice:validFrom:"));
    ASSERT_TRUE(action);
    EXPECT_EQ(textOfValue(action->selector().get()), "takeValue:forKey:validFrom:");

    // A flattened relationship has no key of its own but a path: from the order to its link rows,
    // and from each of them to the tag. The way back from a tag runs over the same link rows in
    // the other direction.
    auto tags = loadedRelationship(model, "CRM_Order", "tags");
    ASSERT_TRUE(tags);
    EXPECT_TRUE(tags->isFlattened());
    EXPECT_EQ(textOfValue(tags->definition().get()), "order_tags.tag");
    auto backTags = loadedRelationship(model, "CRM_Tag", "backTo_Order_tags");
    ASSERT_TRUE(backTags);
    EXPECT_EQ(textOfValue(backTags->definition().get()), "backTo_Order_order_tags.order");
    EXPECT_TRUE(model.entityNamed(*text("CRM_Order_tags"))->hasUniqueConstraints());

    auto doubled = model.entityNamed(*text("CRM_Order"))->attributeNamed(*text("doubled"));
    ASSERT_TRUE(doubled);
    EXPECT_TRUE(doubled->isCached());
    EXPECT_TRUE(doubled->hasOperands());
}

// Writes a small graph in one connection and reads it in another. The inner scope lets go of the
// writer first, so what the reader finds must come from the file.
TEST_F(ApplicationModelTest, ObjectsOfTheLoadedClassesAreSavedAndReadBackInAnotherConnection)
{
    {
        auto writer = logOnWithApplication();
        auto* context = writer->editingContext();
        auto customer = insert(*context, "CRM_Customer");
        customer->takeValueForKey(text("Ada").get(), &"name"_key);
        auto order = insert(*context, "CRM_Order");
        order->takeValueForKey(Number::numberWithInt(7).get(), &"number"_key);
        // "customer" is a plain reference without a back relationship and is set by key. "lines"
        // and "tags" have an other side, so they go through the method that keeps both sides in
        // step.
        order->takeValueForKey(customer.get(), &"customer"_key);
        // The two quantities give the total of 5 expected at the end.
        for (int quantity : {2, 3}) {
            auto line = insert(*context, "CRM_Line");
            line->takeValueForKey(Number::numberWithInt(quantity).get(), &"quantity"_key);
            order->addObjectToBothSidesOfRelationshipWithKey(line.get(), *"lines"_s);
        }
        auto tag = insert(*context, "CRM_Tag");
        tag->takeValueForKey(text("urgent").get(), &"word"_key);
        order->addObjectToBothSidesOfRelationshipWithKey(tag.get(), *"tags"_s);
        writer->saveChanges();
        endOfEvent();
    }
    auto reader = logOnWithApplication();
    auto* context = reader->editingContext();
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("CRM_Order").get(), nullptr, nullptr);
    auto orders = context->objectsWithFetchSpecification(*specification);
    ASSERT_EQ(orders->count(), 1u);
    auto* order = static_cast<OVObject*>(orders->firstObject());
    EXPECT_EQ(derivedInteger(order->valueForKey("number"_key).get()), 7);
    EXPECT_EQ(textOfValue(order->valueForKeyPath(*"customer.name"_s).get()), "Ada");
    EXPECT_EQ(as<Array>(order->valueForKey("lines"_key).get())->count(), 2u);
    auto tags = as<Array>(order->valueForKey("tags"_key).get());
    ASSERT_TRUE(tags);
    ASSERT_EQ(tags->count(), 1u);
    EXPECT_EQ(textOfValue(static_cast<OVObject*>(tags->firstObject())->valueForKey("word"_key).get()), "urgent");
    EXPECT_EQ(derivedInteger(order->valueForKey("total"_key).get()), 5) << "the stored derived value";
}

// Fetching the common table yields faults: objects known by class and key whose values are not
// read yet. Reading a value then fills them from the table of their class. The test checks both
// that the right class table is used and how many statements it takes.
TEST_F(ApplicationModelTest, FaultFetchesOfTheCommonMetaObjectTableRunOnTheLoadedModel)
{
    {
        auto writer = logOnWithApplication();
        auto* context = writer->editingContext();
        insert(*context, "CRM_Customer")->takeValueForKey(text("Ada").get(), &"name"_key);
        insert(*context, "CRM_Tag")->takeValueForKey(text("blue").get(), &"word"_key);
        writer->saveChanges();
        endOfEvent();
    }
    auto reader = logOnWithApplication();
    auto* context = reader->editingContext();
    // Started after the log-on, so the statements that load the model and bring the schema up to
    // date are not counted.
    StatementLog statements;
    auto all = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("TXObject").get(), nullptr, nullptr));
    std::map<std::string, std::string> found;
    for (const auto& element : *all) {
        auto* object = static_cast<OVObject*>(element.get());
        auto entity = textOfValue(object->entity()->name().get());
        // This read is what fills the fault. The two classes have no attribute in common, so the
        // entity decides which one to ask for.
        found[entity] = textOfValue(object->valueForKey(*text(entity == "CRM_Customer" ? "name" : "word")).get());
    }
    EXPECT_EQ(found, (std::map<std::string, std::string> {{"CRM_Customer", "Ada"}, {"CRM_Tag", "blue"}}));
    // One select on the common table, one on the table of Customer and one on that of Tag: 1 + 2 =
    // 3.
    EXPECT_EQ(statements.selects(), 3u) << "one select of the faults, one per class table to fill them";
    for (const char* name : {"Customer", "Tag"})
        EXPECT_EQ(statements.selectsFrom("C" + std::to_string(idOf(rows.classes[name].get()))), 1u) << name;
}

// Covers the three ways an operand can lie: in the object itself, in a line that leads back to it,
// in a customer it refers to. Each change must cause exactly one computation of the one value that
// depends on it.
TEST_F(ApplicationModelTest, ChangingAnOperandRecomputesItsDerivedValuesOncePerChange)
{
    auto connection = logOnWithApplication();
    auto* context = connection->editingContext();
    auto customer = insert(*context, "CRM_Customer");
    auto order = insert(*context, "CRM_Order");
    order->takeValueForKey(customer.get(), &"customer"_key);
    auto line = insert(*context, "CRM_Line");
    order->addObjectToBothSidesOfRelationshipWithKey(line.get(), *"lines"_s);
    // Saved before the cases begin, so that computations due to inserting and linking the objects
    // are over and only the changes below are measured.
    context->saveChanges();
    endOfEvent();

    // For "customerName" the expected number is not used, because the value is a text and is
    // compared separately.
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* derivedKey;
        int expected;
    };
    for (const auto& test : {
             // 2 * 21 gives 42, and the single line with quantity 4 gives a total of 4. The
             // functions capture the objects by reference, which is sound because those outlive
             // the loop.
             Case {"owner", [&] { order->takeValueForKey(Number::numberWithInt(21).get(), &"amount"_key); }, "doubled", 42},
             Case {"back", [&] { line->takeValueForKey(Number::numberWithInt(4).get(), &"quantity"_key); }, "total", 4},
             Case {"to-one", [&] { customer->takeValueForKey(text("Ada").get(), &"name"_key); }, "customerName", 0},
         }) {
        // Drops the counts of the case before, which would otherwise show up as other values
        // computed.
        derivedCalls().clear();
        test.change();
        // Checked before the value is read, so the one computation must come from the change
        // itself and not from the reads below.
        EXPECT_EQ(derivedCalls()[test.derivedKey], 1) << test.what;
        if (std::string(test.derivedKey) == "customerName")
            EXPECT_EQ(textOfValue(order->valueForKey("customerName"_key).get()), "Ada");
        else
            EXPECT_EQ(derivedInteger(order->valueForKey(*text(test.derivedKey)).get()), test.expected) << test.what;
        // The lookup by operator[] above has put the expected key into the map even if it was
        // never computed, so taking off 1 removes exactly that key. The reads in between are
        // covered as well: a read that computed another value would raise the number.
        const int others = static_cast<int>(derivedCalls().size()) - 1;
        EXPECT_EQ(others, 0) << test.what << ": only its own derived value is computed";
    }
}

// A stored value goes wrong if its object is not in memory when an operand changes. Here the
// second connection fetches only the customer, so the order has to be found and read through the
// database before its "customerName" can be renewed.
TEST_F(ApplicationModelTest, AStoredDerivedValueOfAnObjectNotInMemoryIsInvalidatedThroughItsOwnRow)
{
    {
        auto writer = logOnWithApplication();
        auto* context = writer->editingContext();
        auto customer = insert(*context, "CRM_Customer");
        customer->takeValueForKey(text("Ada").get(), &"name"_key);
        insert(*context, "CRM_Order")->takeValueForKey(customer.get(), &"customer"_key);
        writer->saveChanges();
        endOfEvent();
    }
    auto connection = logOnWithApplication();
    auto* context = connection->editingContext();
    auto customers = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("CRM_Customer").get(), nullptr, nullptr));
    ASSERT_EQ(customers->count(), 1u);
    // Cleared after the fetch, so that only the change of name can account for the one
    // computation.
    derivedCalls().clear();
    static_cast<OVObject*>(customers->firstObject())->takeValueForKey(text("Grace").get(), &"name"_key);
    EXPECT_EQ(derivedCalls()["customerName"], 1) << "the order was read from the store to be invalidated";
    context->saveChanges();
    endOfEvent();
    // Reads the column straight from the file, past the model and its objects: one row with one
    // column must hold the new name. Had the order not been recomputed and saved, "Ada" would
    // still stand there.
    EXPECT_EQ(rowsInFile(*file, ("SELECT A" + std::to_string(idOf(rows.properties["customerName"].get())) + " FROM C"
                                    + std::to_string(idOf(rows.classes["Order"].get()))).c_str()),
        (std::vector<std::vector<std::string>> {{"Grace"}}));
}

// A line another client deleted leaves the lines of its order here, and the order's total, computed
// on every read (not cached), is computed anew once, at once.
TEST_F(ApplicationModelTest, ALineAnotherClientDeletedLeavesItsOrderWhoseUncachedTotalFollows)
{
    {
        // Changes the meta row in a connection without the application. It has to be saved before
        // the next log-on, because the model is built from the meta rows when the application is
        // loaded.
        auto writer = logOn();
        // Fetched again by id instead of using rows.properties, whose objects belong to another
        // connection's context and would not be saved by this writer.
        auto total = writer->editingContext()->objectWithPrimaryKey(Number::numberWithInt(idOf(rows.properties["total"].get())).get(), *text("TXProperty"));
        ASSERT_TRUE(total);
        total->takeValueForKey(Number::numberWithInt(0).get(), &"cached"_key);
        writer->saveChanges();
        endOfEvent();
    }
    auto connection = logOnWithApplication();
    auto* context = connection->editingContext();
    auto order = insert(*context, "CRM_Order");
    // Keeps the lines in order of insertion: lines[0] has the quantity 3, lines[1] has 4.
    std::vector<Ref<OVObject>> lines;
    for (int quantity : {3, 4}) {
        lines.push_back(insert(*context, "CRM_Line"));
        lines.back()->takeValueForKey(Number::numberWithInt(quantity).get(), &"quantity"_key);
        order->addObjectToBothSidesOfRelationshipWithKey(lines.back().get(), *"lines"_s);
    }
    context->saveChanges();
    endOfEvent();
    ASSERT_EQ(derivedInteger(order->valueForKey("total"_key).get()), 7);

    auto other = logOnWithApplication();
    // Only the key passes from one connection to the other. Each context has its own object for
    // the row, so the line of this context must not be given to deleteObject of the other.
    auto deletedKey = lines[1]->primaryKey();
    auto theirs = other->editingContext()->objectWithPrimaryKey(deletedKey.get(), *text("CRM_Line"));
    ASSERT_TRUE(theirs);
    other->editingContext()->deleteObject(*theirs);
    other->saveChanges();
    endOfEvent();

    // Reading the total above computed it already, as it is not cached; that count has to go
    // before the notice arrives.
    derivedCalls().clear();
    // Tells this context by hand about the deletion: the entity's name and the keys of the rows
    // that are gone. Until this call it still holds both lines.
    context->objectsGotDeletedExternallyWithUserInfo(
        Dictionary::withEntries({{"entityName"_s, text("CRM_Line")}, {"primaryKeys"_s, Array::withObjects({deletedKey})}}).get());
    // Must come before the total is read below, since each read of an uncached value is a
    // computation too.
    EXPECT_EQ(derivedCalls()["total"], 1);
    auto left = as<Array>(order->valueForKey("lines"_key).get());
    ASSERT_TRUE(left);
    EXPECT_EQ(left->count(), 1u);
    // 7 less the 4 of the deleted line.
    EXPECT_EQ(derivedInteger(order->valueForKey("total"_key).get()), 3);
}

// The dependants over all properties of an object join those of each property; dropping the cache
// of one property makes only its next lookup read the store again.
TEST_F(ApplicationModelTest, DependantsOverAllPropertiesAndTheCacheOfOneProperty)
{
    auto connection = logOnWithApplication();
    auto* context = connection->editingContext();
    auto customer = insert(*context, "CRM_Customer");
    auto order = insert(*context, "CRM_Order");
    order->takeValueForKey(customer.get(), &"customer"_key);
    auto line = insert(*context, "CRM_Line");
    order->addObjectToBothSidesOfRelationshipWithKey(line.get(), *"lines"_s);
    context->saveChanges();
    endOfEvent();

    // Turns the result into pairs of object and property id, so that neither the order nor the
    // identity of the OVPropertyID objects matters. Comparing the objects by address works because
    // the dependants are the very objects this context holds.
    auto dependants = [](const Array& found) {
        std::set<std::pair<const Object*, int>> named;
        for (const auto& element : found)
            named.emplace(static_cast<OVPropertyID&>(*element).object(), static_cast<OVPropertyID&>(*element).propertyId());
        return named;
    };
    // A customer affects its order through "name" only, and a line through "quantity" only; their
    // other properties are no operands and add nothing.
    const std::set<std::pair<const Object*, int>> ofCustomer {{order.get(), idOf(rows.properties["customerName"].get())}};
    const std::set<std::pair<const Object*, int>> ofLine {{order.get(), idOf(rows.properties["total"].get())}};
    EXPECT_EQ(dependants(*context->invalidationDependenciesForObject(*customer)), ofCustomer);
    EXPECT_EQ(dependants(*context->invalidationDependenciesForObject(*line)), ofLine);
    // No derived value uses a tag, and the answer is then an empty array, not null.
    EXPECT_TRUE(context->invalidationDependenciesForObject(*insert(*context, "CRM_Tag"))->isEmpty());

    auto& name = *rows.properties["name"];
    // Starts after the lookup over all properties, which has filled the cache for "name" along the
    // way. That is why the next lookup needs no select.
    StatementLog statements;
    EXPECT_EQ(dependants(*context->invalidationDependenciesForObjectProperty(*customer, name)), ofCustomer);
    EXPECT_EQ(statements.selects(), 0u) << "cached";
    // Another property of the same object: the cache is kept per object and property, so the entry
    // for "name" has to survive.
    context->removeInvalidationDependenciesForObject(*customer, *rows.properties["address"]);
    // The result is not needed; only whether the lookup reached the database counts.
    context->invalidationDependenciesForObjectProperty(*customer, name);
    EXPECT_EQ(statements.selects(), 0u) << "another property's cache was dropped";
    // Now the entry itself goes, and the next lookup has to find the dependants in the store. The
    // log has run since before the cached lookups, so the single select belongs to this one.
    context->removeInvalidationDependenciesForObject(*customer, name);
    EXPECT_EQ(dependants(*context->invalidationDependenciesForObjectProperty(*customer, name)), ofCustomer);
    EXPECT_EQ(statements.selects(), 1u) << "the orders of the customer were read again";
}

// Setting seed computes ping (1), which renews pong (1), which renews ping again (2). There the
// guard steps in before pong is computed a second time. As each computation returns a new number,
// nothing else would end the chain.
TEST_F(ApplicationModelTest, ADependencyCycleStopsWithALogLine)
{
    auto connection = logOnWithApplication();
    auto* context = connection->editingContext();
    auto loop = insert(*context, "CRM_Loop");
    // Inserting the object may have computed values already; the counts below are to cover the
    // change of seed alone.
    derivedCalls().clear();
    LogCapture log;
    loop->takeValueForKey(Number::numberWithInt(1).get(), &"seed"_key);
    EXPECT_EQ(derivedCalls()["ping"], 2);
    EXPECT_EQ(derivedCalls()["pong"], 1);
    EXPECT_TRUE(log.containsText("in a cycle"));
}

// A context holds one loaded application: a second load raises until the first is unloaded.
// Unloading takes away the entities built from the meta rows but leaves those of the meta tables,
// such as TXClass, without which the application could not be loaded again.
TEST_F(ApplicationModelTest, LoadingTwiceRaisesAndUnloadingRemovesTheApplicationsEntities)
{
    auto connection = logOnWithApplication();
    auto* context = connection->editingContext();
    EXPECT_THROW(context->loadApplication(text("Shop").get()), InternalInconsistencyException);
    context->unloadApplication();
    EXPECT_FALSE(context->loadedApplication());
    EXPECT_FALSE(context->model()->entityNamed(*text("CRM_Order")));
    EXPECT_TRUE(context->model()->entityNamed(*text("TXClass")));
    context->loadApplication(text("Shop").get());
    EXPECT_TRUE(context->model()->entityNamed(*text("CRM_Order")));
}

// Works on one context throughout and never saves, so the lookups also have to find the module and
// the class that exist only as inserted objects.
TEST_F(ApplicationModelTest, MetaRowsAreFoundByNameAndIdAndNamesAlreadyTakenAreRefused)
{
    auto connection = logOnWithApplication();
    auto* context = connection->editingContext();
    // The module as this context knows it; rows.crm belongs to the connection of SetUp and must
    // not be linked to objects made here.
    auto crm = Ref<TXModule>(as<TXModule>(context->moduleNamed(*text("CRM")).get()));
    ASSERT_TRUE(crm);
    auto sub = context->createModule(*text("CRMSub"));
    crm->addObjectToBothSidesOfRelationshipWithKey(sub.get(), *"subModules"_s);
    auto subClass = context->createClass(*text("Special"), *sub);

    // The lookups differ in how far they reach. findClassNamedModule goes up to the parent
    // modules, so Order is found from CRMSub but Special is not found from CRM. classNamedModule
    // stays within the given module. lookupClassNamedModule also goes down into sub-modules.
    EXPECT_TRUE(context->findClassNamedModule(*text("Order"), *sub)) << "a class of the parent module";
    EXPECT_FALSE(context->classNamedModule(*text("Order"), sub.get()));
    // The editing context's lookup by name, as stored text names a class: by the module's name.
    OVEditingContext& byName = *context;
    // Cast to the type that classNamed returns, so that the comparisons below are between pointers
    // of the same class.
    auto* orderClass = static_cast<TXClassDescription*>(context->classNamedModule(*text("Order"), crm.get()).get());
    ASSERT_TRUE(orderClass);
    // Without a module name the class is found by its name alone. With one it must lie in exactly
    // that module: CRMSub does not inherit it here, and an unknown module or class gives null and
    // does not raise.
    EXPECT_EQ(byName.classNamed(*text("Order"), nullptr), orderClass);
    EXPECT_EQ(byName.classNamed(*text("Order"), text("CRM").get()), orderClass);
    EXPECT_EQ(byName.classNamed(*text("Order"), text("CRMSub").get()), nullptr);
    EXPECT_EQ(byName.classNamed(*text("Order"), text("NoSuchModule").get()), nullptr);
    EXPECT_EQ(byName.classNamed(*text("NoSuchClass"), nullptr), nullptr);
    EXPECT_FALSE(context->findClassNamedModule(*text("Special"), *crm));
    EXPECT_EQ(context->lookupClassNamedModule(*text("Special"), *crm), subClass) << "a class of a sub-module";
    auto order = context->findClassNamedModule(*text("Order"), *crm);
    // The same class is named in three ways: its id as text, its id as a number, and its
    // identification. Each must lead to the same class or its entity.
    EXPECT_EQ(context->classForClassId(text(std::to_string(idOf(order.get())).c_str()).get()), order);
    EXPECT_EQ(textOfValue(context->entityNameForClassId(*Number::numberWithInt(idOf(order.get()))).get()), "CRM_Order");
    EXPECT_EQ(textOfValue(context->entityNameForClassIdentification(*order->text("identification"_key)).get()), "CRM_Order");
    auto price = context->findPropertyNamedClass(*text("price"), *context->findClassNamedModule(*text("Item"), *crm));
    ASSERT_TRUE(price);
    // The identification of a property with a history stands for the history's entity, not for the
    // entity of the class that has the property.
    EXPECT_EQ(textOfValue(context->entityNameForPropertyIdentification(*price->text("identification"_key)).get()), "CRM_Item_price");

    // ID representations of entities and key paths, and back.
    for (const char* entityName : {"CRM_Order", "CRM_Item_price"}) {
        // Stored by ids, a reference to an entity does not hang on its name. The round trip has to
        // give the same name back, for a class entity and for a history entity, whose
        // representation needs the property as well.
        auto representation = TXClass::identificationRepresentationForEntityName(*text(entityName), *crm);
        ASSERT_TRUE(representation) << entityName;
        EXPECT_EQ(textOfValue(TXClass::stringForIDRepresentation(*representation, *context).get()), entityName);
    }
    auto path = order->propIDRepresentationForString(*text("customer.name"));
    ASSERT_TRUE(path);
    // The part before "#" is not in the result: only the key path after it is turned back into
    // names.
    EXPECT_EQ(textOfValue(TXClass::stringForIDRepresentation(*String::format("x#%@", path.get()), *context).get()), "customer.name");
    auto line = context->findClassNamedModule(*text("Line"), *crm);
    EXPECT_EQ(textOfValue(TXClass::stringForPropIDRepresentation(*line->propIDRepresentationForString(*text("backTo_Order_lines")), *context).get()),
        "backTo_Order_lines");
    // A name that is no property of the class yields null instead of a partial path.
    EXPECT_FALSE(order->propIDRepresentationForString(*text("nothing")));

    // One creation that must be refused, with the exact reason the exception has to give.
    struct Case {
        const char* what;
        std::function<void()> create;
        const char* message;
    };
    // The class case names Order in CRMSub although it lives in CRM, because a module may not
    // repeat the name of a class it inherits. In the type case a type row named "Order" does
    // exist, made by buildShop, but it belongs to a class and so is no base type.
    for (const auto& test : {
             Case {"application", [&] { context->createApplication(*text("Shop")); }, "An application named Shop exists already."},
             Case {"module", [&] { context->createModule(*text("CRM")); }, "A module named CRM exists already."},
             Case {"class of a parent module", [&] { context->createClass(*text("Order"), *sub); },
                 "A class named Order exists already in the module CRMSub or a module it inherits from."},
             Case {"attribute", [&] { context->addAttribute(*text("amount"), *text("Integer"), *order, *crm); },
                 "The property amount exists already in the class Order."},
             Case {"type", [&] { context->addAttribute(*text("weight"), *text("Order"), *order, *crm); }, "Order is no base type."},
         }) {
        const bool inserted = context->hasInsertedObjects();
        // Only this kind of exception is caught; another one leaves the test body and fails the
        // test. The line after create() is reached only if nothing was raised.
        try {
            test.create();
            ADD_FAILURE() << test.what << " was created";
        } catch (const InternalInconsistencyException& exception) {
            EXPECT_EQ(exception.reason().utf8(), test.message) << test.what;
        }
        EXPECT_EQ(context->hasInsertedObjects(), inserted) << test.what << ": nothing inserted";
    }
}

// A class whose parent class lives in a module outside the application never gets its entity: the
// passes end when one creates nothing, and the class is named in the log.
TEST_F(ApplicationModelTest, ABuildPassThatCreatesNothingEndsThePasses)
{
    {
        auto connection = logOn();
        auto* context = connection->editingContext();
        auto crm = Ref<TXModule>(as<TXModule>(context->moduleNamed(*text("CRM")).get()));
        auto outside = context->createModule(*text("Outside"));
        auto base = context->createClass(*text("Base"), *outside);
        auto special = context->createClass(*text("Special"), *crm);
        // Makes Base in the module Outside the parent of Special in CRM. Outside is never added to
        // the application, so loading meets a class whose parent has no entity.
        base->addObjectToBothSidesOfRelationshipWithKey(special.get(), *"subClasses"_s);
        connection->saveChanges();
        endOfEvent();
    }
    // Logs on without the application, so that the log is being captured before loadApplication
    // runs. The schema is not needed, as only the model is checked.
    auto connection = logOn();
    auto* context = connection->editingContext();
    LogCapture log;
    context->loadApplication(text("Shop").get());
    EXPECT_FALSE(context->model()->entityNamed(*text("CRM_Special")));
    EXPECT_FALSE(context->model()->entityNamed(*text("Outside_Base")));
    // One class that can't be built must not keep the others from getting their entities.
    for (const auto& [name, txclass] : rows.classes)
        EXPECT_TRUE(context->model()->entityNamed(*text(("CRM_" + name).c_str()))) << name;
    EXPECT_TRUE(log.containsText("Special skipped")) << "the class left is named";
}

// Pages reach a user through its groups (kind 1) and its own links (kind 1 and above), each page
// once with the highest access level of its links; forms are those of the application's modules,
// all of them for ROOT, the linked ones for anyone else.
TEST_F(ApplicationModelTest, UsersSeeTheirOwnPagesAndTheFormsLinkedToThemInTheApplication)
{
    {
        auto connection = logOn();
        auto* context = connection->editingContext();
        // Accounts in the database, needed for the log-ons at the end of the test. They are
        // separate from the "_User_" rows below, to which pages, forms and groups are linked. ROOT
        // has an account already and gets only a row.
        for (const char* user : {"ALICE", "BOB"})
            context->masterChannel()->createUser(*text(user));
        endOfEvent();
        // Inserts one row and sets its values by key. The list holds Refs, so values made in the
        // call itself live until they have been set.
        auto row = [&](const char* entityName, std::initializer_list<std::pair<const char*, Ref<Object>>> values) {
            auto inserted = TXBase::insertRow(*context, entityName);
            for (const auto& [key, value] : values)
                inserted->takeValueForKey(value.get(), text(key).get());
            return inserted;
        };
        // The return type is spelled out so that the result fits the pairs of row(), which hold a
        // Ref to Object.
        auto level = [](int value) -> Ref<Object> { return Number::numberWithInt(value); };
        std::map<std::string, Ref<OVObject>> users;
        for (const char* name : {"ROOT", "ALICE", "BOB"})
            users[name] = row("_User_", {{"username", text(name)}});
        auto first = row("TXGroup", {});
        auto second = row("TXGroup", {});
        // ALICE is in both groups and BOB in none, so BOB's pages can only come from links of his
        // own.
        for (const auto& group : {first, second})
            row("TXGroup_users", {{"txgroup", group}, {"_user_", users["ALICE"]}});
        auto start = row("TXPage", {{"name", text("Start")}, {"kind", level(1)}});
        auto orders = row("TXPage", {{"name", text("Orders")}, {"kind", level(1)}});
        auto hidden = row("TXPage", {{"name", text("Hidden")}, {"kind", level(0)}});
        auto reports = row("TXPage", {{"name", text("Reports")}, {"kind", level(2)}});
        // For ALICE, Start has level 1 from the first group, 3 from the second and 2 from her own
        // link, so 3 counts. Hidden is of kind 0 and appears through no link, whatever its level.
        // Reports is of kind 2, so the group's level 3 is passed over and her own link gives 1.
        row("TXGroup_pages", {{"txgroup", first}, {"txpage", start}, {"accesslevel", level(1)}});
        row("TXGroup_pages", {{"txgroup", second}, {"txpage", start}, {"accesslevel", level(3)}});
        row("TXGroup_pages", {{"txgroup", first}, {"txpage", hidden}, {"accesslevel", level(3)}});
        row("TXGroup_pages", {{"txgroup", first}, {"txpage", reports}, {"accesslevel", level(3)}}); // group links name kind 1 only
        row("TXPage_users", {{"_user_", users["ALICE"]}, {"txpage", start}, {"accesslevel", level(2)}});
        row("TXPage_users", {{"_user_", users["ALICE"]}, {"txpage", reports}, {"accesslevel", level(1)}});
        row("TXPage_users", {{"_user_", users["BOB"]}, {"txpage", orders}, {"accesslevel", level(2)}});
        row("TXPage_users", {{"_user_", users["BOB"]}, {"txpage", hidden}, {"accesslevel", level(2)}});

        auto crm = Ref<TXModule>(as<TXModule>(context->moduleNamed(*text("CRM")).get()));
        // A module that is not part of the application. BOB is linked only to the form in it and
        // must therefore see no form at all.
        auto outside = context->createModule(*text("Outside"));
        auto orderForm = row("TXForm", {{"name", text("Orders")}, {"identifier", text("orders")}});
        auto outsideForm = row("TXForm", {{"name", text("Elsewhere")}, {"identifier", text("elsewhere")}});
        crm->addObjectToBothSidesOfRelationshipWithKey(orderForm.get(), *"forms"_s);
        outside->addObjectToBothSidesOfRelationshipWithKey(outsideForm.get(), *"forms"_s);
        row("TXForm_users", {{"_user_", users["ALICE"]}, {"txform", orderForm}, {"accesslevel", level(2)}});
        row("TXForm_users", {{"_user_", users["BOB"]}, {"txform", outsideForm}, {"accesslevel", level(1)}});
        connection->saveChanges();
        endOfEvent();
    }

    using Levels = std::map<std::string, std::string>;
    // The level is read from the page object's own variable, not from a column: in the database it
    // stands in the link rows, and the list for a user puts the result on the page. Two entries
    // for one page would fall together in the map, which the comparison of sizes brings to light.
    auto levelsOf = [](const Array& pages) {
        Levels levels;
        for (const auto& element : pages) {
            auto* page = static_cast<OVObject*>(element.get());
            levels[textOfValue(page->valueForKey("name"_key).get())] = textOfValue(page->iVarObjectForKey(*text("accesslevel")).get());
        }
        EXPECT_EQ(levels.size(), pages.count()) << "each page once";
        return levels;
    };
    auto connection = logOnWithApplication();
    auto* context = connection->editingContext();
    struct PageCase {
        const char* user;
        Levels pages;
    };
    // ALICE comes twice with BOB in between and must get the same answer. The page objects are
    // shared within the context, so a list for one user may leave nothing behind in the next. ROOT
    // has no links, yet sees the pages of all users with the highest level that counts: Start 3,
    // Reports 1, Orders 2, and still not Hidden.
    const PageCase pageCases[] = {
        {"ALICE", {{"Start", "3"}, {"Reports", "1"}}},
        {"BOB", {{"Orders", "2"}}},
        {"ALICE", {{"Start", "3"}, {"Reports", "1"}}},
        {"ROOT", {{"Start", "3"}, {"Reports", "1"}, {"Orders", "2"}}},
    };
    for (const auto& c : pageCases) {
        SCOPED_TRACE(c.user);
        auto user = context->userNamed(*text(c.user));
        ASSERT_TRUE(user);
        EXPECT_EQ(levelsOf(*context->pageListForDatabaseUser(user.get())), c.pages);
    }
    // No user gives an empty list, not null.
    EXPECT_EQ(context->pageListForDatabaseUser(nullptr)->count(), 0u);

    auto formNames = [](const Array& forms) {
        std::set<std::string> names;
        for (const auto& form : forms)
            names.insert(textOfValue(static_cast<OVObject*>(form.get())->valueForKey("identifier"_key).get()));
        return names;
    };
    // ROOT has no row in "TXForm_users" and needs none; the form of the module Outside is missing
    // even so, since that module is not in the application.
    EXPECT_EQ(formNames(*context->accessibleForms()), (std::set<std::string> {"orders"})) << "logged on as \"root\": every form of the application";
    // No dictionary for ROOT, whose access does not depend on links. Other users get one even when
    // it is empty, as the case of "bob" shows.
    EXPECT_FALSE(context->accesslevelDicForAccessibleForms());

    struct FormCase {
        const char* user;
        std::set<std::string> forms;
        Levels levels;
    };
    // The names are in lower case while the rows hold "ALICE" and "BOB", so the links must be
    // found regardless of case.
    const FormCase formCases[] = {
        {"alice", {"orders"}, {{"orders", "2"}}},
        {"bob", {}, {}},
    };
    for (const auto& c : formCases) {
        SCOPED_TRACE(c.user);
        // The forms depend on who is logged on, whereas the pages above take the user as an
        // argument, so each case needs its own connection. Loading the application is enough here:
        // logOnWithApplication has already brought the schema up to date in this file.
        auto userConnection = logOn(false, c.user);
        auto* userContext = userConnection->editingContext();
        userContext->loadApplication(text("Shop").get());
        EXPECT_EQ(formNames(*userContext->accessibleForms()), c.forms);
        auto levels = userContext->accesslevelDicForAccessibleForms();
        ASSERT_TRUE(levels);
        Levels read;
        // The keys are the forms' identifiers, the values their access levels, both compared as
        // text.
        for (const auto& [key, value] : *levels)
            read[textOfValue(key.get())] = textOfValue(value.get());
        EXPECT_EQ(read, c.levels);
    }
}
