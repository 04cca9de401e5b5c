#pragma once

// The fixture model of the object tests: the shipped object-store model (the common base entity
// "TXObject" with owner, group, creation date and privileges; users, groups and their link rows;
// state and database identity rows) and the business module "Test" with invoices and customers. The invoice entity has a custom-logic instance whose
// answers the tests configure and whose calls they count.

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/tests/InMemoryEditingContext.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Entavo/tests/RelationshipTestSupport.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The custom logic of "Test_Invoice" (module "Test", entity "Invoice"). Every answer is
// configurable; every call is counted.
class Test_Invoice : public OVCustomClassProtocol {
    OBJECT_CLASS(Test_Invoice)
public:
    struct Calls {
        int awakeFromInsertion = 0;
        int awakeFromFetch = 0;
        int valueForKey = 0;
        int shouldChangeProperty = 0;
        int shouldChangePropertyToValue = 0;
        int validateForSave = 0;
        int validateForDelete = 0;
        int objectWillBeDeleted = 0;
        int didChangeProperty = 0;
        int customLogicValueForKey = 0;
        int takeCustomLogicValue = 0;
    };

    bool implementsCustomLogicValues() const override { return answersCustomLogicValues; }
    Ref<Object> customLogicValueForKey(const String& key, OVObject&) override
    {
        ++calls.customLogicValueForKey;
        return lookUp(customLogicValues, key);
    }
    void takeCustomLogicValue(Object* value, const String& key, OVObject&) override
    {
        ++calls.takeCustomLogicValue;
        customLogicValues[key.utf8()] = Ref<Object>(value);
    }
    void awakeFromFetchInEditingContext(OVEditingContext&, OVObject& object) override
    {
        ++calls.awakeFromFetch;
        if (onAwakeFromFetch)
            onAwakeFromFetch(object);
    }
    void awakeFromInsertionInEditingContext(OVEditingContext&, OVObject&) override { ++calls.awakeFromInsertion; }
    Ref<Object> valueForKey(const String& key, OVObject&) override
    {
        ++calls.valueForKey;
        return lookUp(derivedValues, key);
    }
    bool shouldChangeProperty(const String& key, OVObject&) override
    {
        ++calls.shouldChangeProperty;
        return !refusedKeys.contains(key.utf8());
    }
    bool shouldChangePropertyToValue(const String& key, Object*, OVObject&) override
    {
        ++calls.shouldChangePropertyToValue;
        return !refusedValueKeys.contains(key.utf8());
    }
    Ref<Array> changePropertyRules() override { return changeRules; }
    Ref<Array> saveObjectRules() override { return saveRules; }
    Ref<Array> deleteObjectRules() override { return deleteRules; }
    std::shared_ptr<Exception> validateForSave(OVObject&) override
    {
        ++calls.validateForSave;
        return saveRefusal;
    }
    std::shared_ptr<Exception> validateForDelete(OVObject&) override
    {
        ++calls.validateForDelete;
        return deleteRefusal;
    }
    void objectWillBeDeleted(OVObject&) override { ++calls.objectWillBeDeleted; }
    void didChangeProperty(const String& key, OVObject&) override
    {
        ++calls.didChangeProperty;
        changedKeys.push_back(key.utf8());
    }

    // Back to the defaults: no values, no refusals, no rules, no calls.
    void reset()
    {
        calls = {};
        changedKeys.clear();
        derivedValues.clear();
        answersCustomLogicValues = false;
        customLogicValues.clear();
        refusedKeys.clear();
        refusedValueKeys.clear();
        changeRules = saveRules = deleteRules = nullptr;
        saveRefusal = deleteRefusal = nullptr;
        onAwakeFromFetch = nullptr;
    }

    Calls calls;
    // Keys in the order didChangeProperty was told them.
    std::vector<std::string> changedKeys;
    // Answers of valueForKey:object: (derived values) by key; nil for other keys.
    std::map<std::string, Ref<Object>> derivedValues;
    bool answersCustomLogicValues = false;
    std::map<std::string, Ref<Object>> customLogicValues;
    // Keys refused by shouldChangeProperty resp. shouldChangePropertyToValue.
    std::set<std::string> refusedKeys;
    std::set<std::string> refusedValueKeys;
    Ref<Array> changeRules;
    Ref<Array> saveRules;
    Ref<Array> deleteRules;
    std::shared_ptr<Exception> saveRefusal;
    std::shared_ptr<Exception> deleteRefusal;
    // Runs after counting awakeFromFetch, for logic that sets values while the object awakes.
    std::function<void(OVObject&)> onAwakeFromFetch;

private:
    static Ref<Object> lookUp(const std::map<std::string, Ref<Object>>& values, const String& key)
    {
        auto found = values.find(key.utf8());
        return found == values.end() ? nullptr : found->second;
    }
};

inline DEFINE_CLASS(Test_Invoice, OVCustomClassProtocol);

inline Ref<OVAttribute> foreignKeyAttribute(const char* name)
{
    auto attribute = storedAttribute(name);
    attribute->setIsForeignKey(true);
    return attribute;
}

// The shipped object-store model plus the business module "Test", the custom-logic instances and
// an in-memory context over them.
struct ObjectFixture {
    ObjectFixture()
    {
        model = OVModel::createObjectStoreModel();
        txObject = model->entityNamed(*text("TXObject"));
        user = model->entityNamed(*text("_User_"));
        group = model->entityNamed(*text("TXGroup"));
        groupUsers = model->entityNamed(*text("TXGroup_users"));

        customer = entityNamed("Test_Customer", txObject.get());
        customer->addAttribute(storedAttribute("name", "VARCHAR", "NSString").get());
        invoice = entityNamed("Test_Invoice", txObject.get());
        invoiceClassRow = make<TestClassRow>(true, "Test_Invoice");
        invoice->setTXClass(invoiceClassRow.get());
        invoice->addAttribute(storedAttribute("number", "VARCHAR", "NSString").get());
        auto amount = storedAttribute("amount", "DECIMAL", "NSDecimalNumber");
        amount->setScale(2);
        invoice->addAttribute(amount.get());
        invoice->addAttribute(storedAttribute("note", "VARCHAR", "NSString").get());
        invoice->addAttribute(foreignKeyAttribute("customerId").get());
        // Uncached and without operands: its value comes from the custom logic on every read.
        invoice->addAttribute(derivedAttribute("total").get());

        for (const auto& entity : {customer, invoice})
            model->addEntity(entity.get());

        addJoinRelationship(*invoice, "customer", *customer, "customerId", "txobjectId", false);
        addJoinRelationship(*customer, "invoices", *invoice, "txobjectId", "customerId", true);

        invoiceLogic = as<Test_Invoice>(invoice->createCustomInstance().get());
        if (invoiceLogic)
            invoiceLogic->setEntity(invoice.get());

        context = make<InMemoryEditingContext>(model.get());
    }

    // Objects and context hold each other; shutting the context down breaks the cycle.
    ~ObjectFixture() { context->shutdown(); }
    ObjectFixture(const ObjectFixture&) = delete;
    ObjectFixture& operator=(const ObjectFixture&) = delete;

    // A new object of the entity, inserted into the context (so it has a primary key), with the
    // values set through the change sequence.
    Ref<OVObject> insert(const char* entityName, std::initializer_list<std::pair<const char*, Ref<Object>>> values = {})
    {
        auto object = context->createObjectForEntity(model->entityNamed(*text(entityName)).get());
        context->insertObject(*object);
        for (const auto& [key, value] : values)
            object->takeValueForKey(value.get(), text(key).get());
        return object;
    }

    // A user row and, when a group is given, the link row that makes it the user's group; the
    // link's "default" is set when isDefault.
    Ref<OVObject> insertUser(const char* username, OVObject* userGroup = nullptr, bool isDefault = true)
    {
        auto newUser = insert("_User_", {{"username", text(username)}});
        if (userGroup)
            insertGroupLink(*newUser, *userGroup, isDefault);
        return newUser;
    }

    Ref<OVObject> insertGroupLink(OVObject& linkedUser, OVObject& linkedGroup, bool isDefault)
    {
        auto link = insert("TXGroup_users");
        link->takeValueForKey(&linkedUser, text("_user_").get());
        link->takeValueForKey(&linkedGroup, text("txgroup").get());
        if (isDefault)
            link->takeValueForKey(Number::numberWithInt(1).get(), text("default").get());
        return link;
    }

    Ref<OVModel> model;
    Ref<OVEntity> txObject;
    Ref<OVEntity> user;
    Ref<OVEntity> group;
    Ref<OVEntity> groupUsers;
    Ref<OVEntity> customer;
    Ref<OVEntity> invoice;
    Ref<TestClassRow> invoiceClassRow;
    // Owned by the invoice entity; shared by all invoices.
    Test_Invoice* invoiceLogic = nullptr;
    Ref<InMemoryEditingContext> context;
};

// Records, while it lives, the log lines and the property names of the change notifications of
// one object.
struct ChangeRecorder {
    ChangeRecorder() { setLogSink([this](const String& line) { logLines.push_back(line.utf8()); }); }
    ~ChangeRecorder()
    {
        stopObserving();
        setLogSink(nullptr);
    }
    ChangeRecorder(const ChangeRecorder&) = delete;
    ChangeRecorder& operator=(const ChangeRecorder&) = delete;

    void observe(OVObject& object)
    {
        stopObserving();
        observer = NotificationCenter::defaultCenter().observe(
            &OVObjectDidChangeNotification, &object, [this](Notification& notification) {
                auto info = notification.userInfo();
                auto* key = info ? as<String>(info->objectForKey("propertyName")) : nullptr;
                changeNotifications.push_back(key ? key->utf8() : "nil");
            });
    }

    void stopObserving() { observer.reset(); }

    bool loggedLineContaining(const char* part) const
    {
        for (const auto& line : logLines) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    std::vector<std::string> logLines;
    std::vector<std::string> changeNotifications;
    ObserverToken observer;
};
