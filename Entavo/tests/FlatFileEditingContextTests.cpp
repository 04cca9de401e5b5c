/*
 * Tests an editing context that keeps its objects in memory and saves them to one object file, or
 * to none when it has no path. Most tests open a context over the shop model, insert and link
 * objects, save, and then look at the same context or at a second one opened on the same file,
 * which shows what was really written. Messages reach the tests through the process-wide error
 * manager. The later tests use the model of the object tests to check who may delete what, with
 * custom logic, force, cyclic cascades and user rights.
 */
#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"

#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Entavo/tests/ObjectTestSupport.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace {

// Customers own their orders and orders their positions (cascade); positions refer to items,
// which refuse to go while positions use them (deny), and to which a deleted position is
// nullified; deliveries of an order refuse its deletion.
struct ShopModel {
    // Attributes come before the relationships because the joins name them. Only foreign keys are
    // added here: the joins rely on each entity having a primary key named after it, such as
    // customerId for Customer.
    ShopModel()
    {
        model = make<OVModel>();
        customer = OVEntity::entityWithName(*text("Customer"), true);
        customer->addAttribute(storedAttribute("name", "VARCHAR", "NSString").get());
        order = OVEntity::entityWithName(*text("Order"), true);
        order->addAttribute(storedAttribute("number", "VARCHAR", "NSString").get());
        order->addAttribute(storedAttribute("amount", "DECIMAL", "NSDecimalNumber").get());
        order->addAttribute(storedAttribute("ordered", "TIMESTAMP", "NSCalendarDate").get());
        order->addAttribute(foreignKeyAttribute("customerId").get());
        position = OVEntity::entityWithName(*text("Position"), true);
        position->addAttribute(storedAttribute("quantity").get());
        position->addAttribute(foreignKeyAttribute("orderId").get());
        position->addAttribute(foreignKeyAttribute("itemId").get());
        item = OVEntity::entityWithName(*text("Item"), true);
        item->addAttribute(storedAttribute("name", "VARCHAR", "NSString").get());
        delivery = OVEntity::entityWithName(*text("Delivery"), true);
        delivery->addAttribute(foreignKeyAttribute("orderId").get());
        for (const auto& entity : {customer, order, position, item, delivery})
            model->addEntity(entity.get());

        relate(*customer, "orders", *order, "customerId", "customerId", true, OVRelationship::DeleteRuleCascade);
        relate(*order, "customer", *customer, "customerId", "customerId", false, OVRelationship::DeleteRuleNullify);
        relate(*order, "positions", *position, "orderId", "orderId", true, OVRelationship::DeleteRuleCascade);
        relate(*position, "order", *order, "orderId", "orderId", false, OVRelationship::DeleteRuleNullify);
        relate(*position, "item", *item, "itemId", "itemId", false, OVRelationship::DeleteRuleNullify);
        relate(*item, "positions", *position, "itemId", "itemId", true, OVRelationship::DeleteRuleDeny);
        relate(*order, "deliveries", *delivery, "orderId", "orderId", true, OVRelationship::DeleteRuleDeny);
        relate(*delivery, "order", *order, "orderId", "orderId", false, OVRelationship::DeleteRuleNullify);
    }

    // Sets up one direction only. A pair such as orders and customer takes two calls, and each
    // direction has its own delete rule: deleting a customer takes its orders along, deleting an
    // order merely clears the reference.
    static void relate(OVEntity& source, const char* name, OVEntity& destination, const char* sourceAttribute,
        const char* destinationAttribute, bool toMany, int32_t deleteRule)
    {
        addJoinRelationship(source, name, destination, sourceAttribute, destinationAttribute, toMany)->setDeleteRule(deleteRule);
    }

    // Answers null when the context refuses to initialize, for example over a file it cannot read.
    // A null path gives a context that lives in memory only.
    Ref<OVFlatFileEditingContext> open(const String* path) const
    {
        auto context = make<OVFlatFileEditingContext>();
        return context->initWithModel(model.get(), path) ? context : nullptr;
    }

    Ref<OVModel> model;
    Ref<OVEntity> customer, order, position, item, delivery;
};

// A context that is shut down with the test, so that its objects let go of it.
struct OpenContext {
    // The context may be null after a failed opening. The destructor allows for that, but the
    // operators do not, so tests of files check the member first.
    explicit OpenContext(Ref<OVFlatFileEditingContext> opened) : context(std::move(opened)) {}
    ~OpenContext()
    {
        if (context)
            context->shutdown();
    }
    OVFlatFileEditingContext* operator->() const { return context.get(); }
    OVFlatFileEditingContext& operator*() const { return *context; }

    // The object joins the context before its values are set, so the values count as part of the
    // insert and not as an update. Leaving out the values inserts an empty object.
    Ref<OVObject> insert(const char* entityName, std::initializer_list<std::pair<const char*, Ref<Object>>> values = {})
    {
        auto object = context->createObjectForEntity(context->entityNamed(*text(entityName), false).get());
        EXPECT_TRUE(context->insertObject(*object));
        for (const auto& [key, value] : values)
            object->takeValueForKey(value.get(), text(key).get());
        return object;
    }

    // Leaves out the flag about inserted objects, so the result includes objects that have not
    // been saved yet.
    Ref<Array> fetch(const char* entityName, Ref<OVQualifier> qualifier = nullptr)
    {
        return context->objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text(entityName).get(), std::move(qualifier), nullptr));
    }

    Ref<OVFlatFileEditingContext> context;
};

// Collects what reaches the error manager while it lives.
struct ReportedMessages {
    ReportedMessages()
    {
        SRErrorManager::setOutputStep([this](const String& message) { texts.push_back(message.utf8()); });
    }
    // The step holds a pointer to this recorder, so it has to go before the recorder does. It is
    // cleared rather than set back to an earlier one, so two recorders must not overlap.
    ~ReportedMessages() { SRErrorManager::setOutputStep(nullptr); }
    std::vector<std::string> texts;
};

Ref<Number> shopNumber(int value) { return Number::numberWithInt(value); }

Ref<OVQualifier> keyEquals(const char* key, Ref<Object> value)
{
    return OVKeyValueQualifier::qualifierWithKey(*text(key), qualifier_detail::isEqualToSelector(), std::move(value));
}

// Sorts the texts, so that callers can compare contents without relying on the fetch order.
// Numbers are sorted as text as well, which puts "10" before "2".
std::vector<std::string> valuesOf(const Array& objects, const char* key)
{
    std::vector<std::string> values;
    for (const auto& object : objects)
        values.push_back(textOfValue(object->valueForKey(*text(key)).get()));
    std::sort(values.begin(), values.end());
    return values;
}

// Writes the dictionary as the object file at the path.
void writeObjectFile(const String& path, const Dictionary& tables)
{
    // A failed assertion here leaves this helper only; the calling test goes on.
    ASSERT_TRUE(SRSerializer::serializedObject(&tables)->writeToFile(path, true));
}

} // namespace

// The first context is shut down at the end of the inner block, so the second one has to rebuild
// values and relationships from the file alone.
TEST(FlatFileEditingContext, RoundTripKeepsObjectsValuesAndRelationships)
{
    ShopModel shop;
    ScratchFolder folder;
    auto path = folder / "shop.objects";
    auto ordered = Date::dateWithTimeIntervalSince1970(1700000000);
    {
        OpenContext context(shop.open(path.get()));
        ASSERT_TRUE(context.context);
        auto customer = context.insert("Customer", {{"name", text("Müller & Söhne")}});
        auto order = context.insert("Order", {{"number", text("A-1")}, {"amount", DecimalNumber::decimalNumberWithString(*text("12.50"))}, {"ordered", ordered}});
        auto item = context.insert("Item", {{"name", text("Bolt")}});
        auto position = context.insert("Position", {{"quantity", shopNumber(3)}});
        // Links both ends in one call, which is why the order is expected to know its customer
        // after reopening.
        EXPECT_TRUE(customer->addObjectToBothSidesOfRelationshipWithKey(order.get(), *text("orders"), false, false));
        EXPECT_TRUE(order->addObjectToBothSidesOfRelationshipWithKey(position.get(), *text("positions"), false, false));
        // Set from the position's side only; the check of "item.name" below follows this link
        // after reopening.
        EXPECT_TRUE(position->takeValueForKey(item.get(), text("item").get()));
        EXPECT_TRUE(context->hasInsertedObjects());
        context->saveChanges();
        EXPECT_FALSE(context->hasChanges());
    }

    // Every stored value dictionary names its entity.
    auto file = as<Dictionary>(SRDeserializer::deserializedObjectFromData(*Data::withContentsOfFile(*path)));
    // The file holds one dictionary that leads from entity name to an array of value dictionaries.
    // PrimaryKeysCountPerTableFromTheFile writes this same form by hand.
    ASSERT_TRUE(file);
    auto orders = as<Array>(file->objectForKey("Order"));
    ASSERT_TRUE(orders && orders->count() == 1);
    EXPECT_EQ(textOfValue(static_cast<Dictionary*>(orders->firstObject())->objectForKey("entityName")), "Order");

    OpenContext reopened(shop.open(path.get()));
    ASSERT_TRUE(reopened.context);
    auto customers = reopened.fetch("Customer");
    ASSERT_EQ(customers->count(), 1u);
    Ref<OVObject> customer(as<OVObject>(customers->firstObject()));
    EXPECT_EQ(textOfValue(customer->valueForKey(*text("name")).get()), "Müller & Söhne");
    auto customerOrders = as<Array>(customer->valueForKey(*text("orders")));
    ASSERT_TRUE(customerOrders && customerOrders->count() == 1);
    auto order = as<OVObject>(customerOrders->firstObject());
    EXPECT_EQ(textOfValue(order->valueForKey(*text("number")).get()), "A-1");
    // The decimal keeps its trailing zero; a detour through a floating-point number would give
    // 12.5.
    EXPECT_EQ(textOfValue(order->valueForKey(*text("amount")).get()), "12.50");
    EXPECT_TRUE(isEqual(order->valueForKey(*text("ordered")).get(), ordered.get()));
    // Compares pointers: following the order back must lead to the very customer fetched above,
    // not to a second object for the same row.
    EXPECT_EQ(order->valueForKey(*text("customer")).get(), customer.get());
    auto positions = as<Array>(order->valueForKey(*text("positions")));
    ASSERT_TRUE(positions && positions->count() == 1);
    auto position = as<OVObject>(positions->firstObject());
    EXPECT_EQ(textOfValue(position->valueForKey(*text("quantity")).get()), "3");
    EXPECT_EQ(textOfValue(position->valueForKey(*text("item.name")).get()), "Bolt");
    // Loading objects and following their relationships must not be recorded as changes.
    EXPECT_FALSE(reopened->hasChanges());
}

// Keys are counted per table from 0, so the first customer gets 0 although three items already
// took 0 to 2.
TEST(FlatFileEditingContext, PrimaryKeysCountPerTableFromTheFile)
{
    ShopModel shop;
    ScratchFolder folder;
    auto path = folder / "keys.objects";
    {
        OpenContext context(shop.open(path.get()));
        std::vector<std::string> keys;
        for (int index = 0; index < 3; ++index)
            keys.push_back(textOfValue(context.insert("Item")->primaryKey().get()));
        EXPECT_EQ(keys, (std::vector<std::string> {"0", "1", "2"}));
        EXPECT_EQ(textOfValue(context.insert("Customer")->primaryKey().get()), "0");
        // A key of its own stays, and later keys come after it.
        auto own = context->createObjectForEntity(shop.item.get());
        own->setPrimaryKey(shopNumber(10).get());
        EXPECT_TRUE(context->insertObject(*own));
        // Inserting must not replace a key that was set beforehand. The next item then continues
        // from it: 10 + 1 = 11.
        EXPECT_EQ(textOfValue(own->primaryKey().get()), "10");
        EXPECT_EQ(textOfValue(context.insert("Item")->primaryKey().get()), "11");
    }

    auto row = [](int key) { return Dictionary::withEntries({{text("itemId"), shopNumber(key)}, {text("entityName"), text("Item")}}); };
    // The rows are out of order so that the highest key has to be found: the next key is 41 + 1 =
    // 42, not one after the last row (4) or the row count (3).
    writeObjectFile(*path, *Dictionary::withEntries({
        {text("Item"), Array::withObjects({row(7), row(41), row(3)})},
        {text("Gone"), Array::withObjects({row(1)})},
    }));
    // The table "Gone" belongs to no entity of the model, yet the file opens and the rows of Item
    // are loaded.
    OpenContext reopened(shop.open(path.get()));
    EXPECT_EQ(reopened.fetch("Item")->count(), 3u);
    EXPECT_EQ(textOfValue(reopened.insert("Item")->primaryKey().get()), "42");
}

// The six saved items get the keys 0 to 5 in this order, so key 5 is the Rivet. Clip is inserted
// after the save and remains unsaved throughout.
TEST(FlatFileEditingContext, FetchesFilterTheObjectsInMemory)
{
    ShopModel shop;
    OpenContext context(shop.open(nullptr));
    for (const char* name : {"Bolt", "Nut", "Washer", "Screw", "Pin", "Rivet"})
        context.insert("Item", {{"name", text(name)}});
    context->saveChanges();
    context.insert("Item", {{"name", text("Clip")}});

    EXPECT_EQ(valuesOf(*context.fetch("Item", keyEquals("itemId", shopNumber(5))), "name"), (std::vector<std::string> {"Rivet"}));
    EXPECT_TRUE(context.fetch("Item", keyEquals("itemId", shopNumber(50)))->isEmpty());
    EXPECT_EQ(valuesOf(*context.fetch("Item", keyEquals("name", text("Nut"))), "name"), (std::vector<std::string> {"Nut"}));
    EXPECT_EQ(context.fetch("Item")->count(), 7u);

    // The reference keeps the object alive once the temporary result array is gone; its key is
    // still needed after the deletion.
    Ref<OVObject> nut(as<OVObject>(context.fetch("Item", keyEquals("name", text("Nut")))->firstObject()));
    EXPECT_TRUE(context->deleteObject(*nut));
    EXPECT_TRUE(context.fetch("Item", keyEquals("name", text("Nut")))->isEmpty());
    EXPECT_FALSE(context->objectWithPrimaryKey(nut->primaryKey().get(), *text("Item")));
    Ref<OVObject> clip(as<OVObject>(context.fetch("Item", keyEquals("name", text("Clip")))->firstObject()));
    ASSERT_TRUE(clip);
    // Inserted objects are found by key even when asked not to include them.
    EXPECT_EQ(context->objectWithPrimaryKey(clip->primaryKey().get(), *text("Item"), false).get(), clip.get());
    EXPECT_EQ(context->objectForObjectID(*clip->objectID()).get(), clip.get());
    // With false, unsaved inserts are left out: 7 items less the deleted Nut and the unsaved Clip
    // make 5.
    EXPECT_EQ(context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Item").get(), nullptr, nullptr), false)->count(), 5u);
}

TEST(FlatFileEditingContext, DenyRefusesWithItsMessageAndChangesNothing)
{
    ShopModel shop;
    OpenContext context(shop.open(nullptr));
    ReportedMessages reported;
    auto item = context.insert("Item", {{"name", text("Bolt")}});
    for (int index = 0; index < 3; ++index)
        context.insert("Position")->takeValueForKey(item.get(), text("item").get());
    context->saveChanges();

    EXPECT_FALSE(context->deleteObject(*item));
    const std::string expected = "Item cannot be deleted: its relationship positions still holds 3 objects.";
    EXPECT_EQ(reported.texts, (std::vector<std::string> {expected}));
    // The second argument forces the deletion past some checks, but a deny rule still answers,
    // with the same text that deleteObject reported.
    EXPECT_EQ(textOfValue(context->messageForDeletingObject(item.get(), true).get()), expected);
    // The refusal comes before anything is touched, so no position has lost its item and there is
    // nothing to save.
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(context.fetch("Position")->count(), 3u);
}

// One customer with two orders of two positions each: deleting the customer takes 1 + 2 + 4 = 7
// objects along, while the item stays and loses four references.
TEST(FlatFileEditingContext, CascadeDeletesAndNullifiesThenSaves)
{
    ShopModel shop;
    ScratchFolder folder;
    auto path = folder / "cascade.objects";
    OpenContext context(shop.open(path.get()));
    auto customer = context.insert("Customer", {{"name", text("Meier")}});
    auto item = context.insert("Item", {{"name", text("Bolt")}});
    for (const char* number : {"A-1", "A-2"}) {
        auto order = context.insert("Order", {{"number", text(number)}});
        customer->addObjectToBothSidesOfRelationshipWithKey(order.get(), *text("orders"), false, false);
        for (int index = 0; index < 2; ++index) {
            auto position = context.insert("Position");
            order->addObjectToBothSidesOfRelationshipWithKey(position.get(), *text("positions"), false, false);
            position->takeValueForKey(item.get(), text("item").get());
        }
    }
    context->saveChanges();
    // The positions were linked from their own side, yet the item lists all 2 x 2 of them. Asking
    // here also loads the relationship, so the check after the deletion looks at a list that was
    // already in memory.
    ASSERT_EQ(as<Array>(item->valueForKey(*text("positions")))->count(), 4u);

    EXPECT_TRUE(context->deleteObject(*customer));
    EXPECT_TRUE(context->hasDeletedObjects());
    EXPECT_TRUE(context.fetch("Customer")->isEmpty());
    EXPECT_TRUE(context.fetch("Order")->isEmpty());
    EXPECT_TRUE(context.fetch("Position")->isEmpty());
    // The deleted positions left the item, whose deny rule now lets it go.
    EXPECT_TRUE(as<Array>(item->valueForKey(*text("positions")))->isEmpty());
    // No message means that nothing stands against the deletion.
    EXPECT_FALSE(context->messageForDeletingObject(item.get(), false));
    context->saveChanges();

    // The first context is still open, but its save has already written the file, so the second
    // one sees the result of the cascade.
    OpenContext reopened(shop.open(path.get()));
    EXPECT_TRUE(reopened.fetch("Customer")->isEmpty());
    EXPECT_TRUE(reopened.fetch("Order")->isEmpty());
    EXPECT_TRUE(reopened.fetch("Position")->isEmpty());
    EXPECT_EQ(valuesOf(*reopened.fetch("Item"), "name"), (std::vector<std::string> {"Bolt"}));
}

// Only the second order has a delivery, so the first could go on its own. As the deletion of the
// customer is one step, the first order must still be there with its position: the whole cascade
// has to be checked before any object is removed.
TEST(FlatFileEditingContext, RefusalDeepInTheCascadeChangesNothing)
{
    ShopModel shop;
    OpenContext context(shop.open(nullptr));
    ReportedMessages reported;
    auto customer = context.insert("Customer");
    auto first = context.insert("Order", {{"number", text("A-1")}});
    auto second = context.insert("Order", {{"number", text("A-2")}});
    for (const auto& order : {first, second}) {
        customer->addObjectToBothSidesOfRelationshipWithKey(order.get(), *text("orders"), false, false);
        order->addObjectToBothSidesOfRelationshipWithKey(context.insert("Position").get(), *text("positions"), false, false);
    }
    context.insert("Delivery")->takeValueForKey(second.get(), text("order").get());
    context->saveChanges();

    EXPECT_FALSE(context->deleteObject(*customer));
    // The message names the object whose rule refuses, the Order, not the customer whose deletion
    // was asked for.
    EXPECT_EQ(reported.texts, (std::vector<std::string> {"Order cannot be deleted: its relationship deliveries still holds 1 objects."}));
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(context.fetch("Order")->count(), 2u);
    EXPECT_EQ(context.fetch("Position")->count(), 2u);
    EXPECT_EQ(as<Array>(first->valueForKey(*text("positions")))->count(), 1u);
}

// Deleting an unsaved object just takes back its insert, so no change is left. Deleting a saved
// one is a change that waits for the next save.
TEST(FlatFileEditingContext, DeletingAnInsertedObjectLeavesNoTrace)
{
    ShopModel shop;
    OpenContext context(shop.open(nullptr));
    auto saved = context.insert("Item", {{"name", text("Bolt")}});
    context->saveChanges();
    auto fresh = context.insert("Item", {{"name", text("Nut")}});

    EXPECT_TRUE(context->deleteObject(*fresh));
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(context->deleteObject(*saved));
    EXPECT_TRUE(context->hasDeletedObjects());
    // Until the save the deleted object stays in its table, where lookups skip it.
    EXPECT_FALSE(context->objectForObjectID(*saved->objectID()));
    EXPECT_EQ(saved->editingContext(), &*context);
    context->saveChanges();
    // The save completes the deletion and cuts the object's tie to the context. The local
    // reference keeps the object alive for this check.
    EXPECT_FALSE(saved->editingContext());
    EXPECT_TRUE(context.fetch("Item")->isEmpty());
}

TEST(FlatFileEditingContext, ForgettingAnObjectDropsItsReferencesAndKeepsTheSavedOnesFiled)
{
    ShopModel shop;
    OpenContext context(shop.open(nullptr));
    auto customer = context.insert("Customer", {{"name", text("Ann")}});
    auto order = context.insert("Order", {{"number", text("O-1")}});
    ASSERT_TRUE(customer->addObjectToBothSidesOfRelationshipWithKey(order.get(), *text("orders")));
    context->saveChanges();
    auto fresh = context.insert("Item", {{"name", text("Nut")}});
    // Makes sure the relationship is loaded and holds the order, as otherwise the check after
    // forgetting it would prove nothing.
    ASSERT_TRUE(as<Array>(customer->valueForKey(*text("orders")))->containsObject(order.get()));

    // Forgetting is not deleting: with true, the other objects let go of the order, but it stays
    // in its table and nothing is marked for the next save.
    context->removeObjectForObjectIDNullifyReferences(*order->objectID(), true);
    // Asks first whether the relationship is loaded, because reading its value could load it
    // afresh from the table, where the order is still filed. Not loaded, or loaded without the
    // order, both pass.
    EXPECT_FALSE(customer->isRelationshipFired(*text("orders")) && as<Array>(customer->valueForKey(*text("orders")))->containsObject(order.get()))
        << "the customer no longer holds the forgotten order";
    EXPECT_FALSE(context->hasUpdatedObjects()) << "nothing is recorded as changed";
    EXPECT_EQ(valuesOf(*context.fetch("Order"), "number"), std::vector<std::string> {"O-1"}) << "a saved object stays filed";

    // This object was never saved, so forgetting it also takes back its insert, even without
    // clearing references.
    context->removeObjectForObjectIDNullifyReferences(*fresh->objectID(), false);
    EXPECT_FALSE(context->hasInsertedObjects()) << "an unsaved object leaves unsaved";
}

// Puts all three kinds of unsaved work side by side, a changed name, a deletion and an insert;
// refetch() has to return to the last saved state for each.
TEST(FlatFileEditingContext, RefetchDropsUnsavedInsertsChangesAndDeletions)
{
    ShopModel shop;
    ScratchFolder folder;
    auto path = folder / "refetch.objects";
    OpenContext context(shop.open(path.get()));
    context.insert("Item", {{"name", text("Bolt")}});
    context.insert("Item", {{"name", text("Nut")}});
    context->saveChanges();

    auto items = context.fetch("Item");
    // It does not matter which item comes first, since both saved names have to be back
    // afterwards.
    as<OVObject>(items->objectAtIndex(0))->takeValueForKey(text("Changed").get(), text("name").get());
    EXPECT_TRUE(context->hasUpdatedObjects());
    EXPECT_TRUE(context->deleteObject(*as<OVObject>(items->objectAtIndex(1))));
    context.insert("Item", {{"name", text("Washer")}});

    context->refetch();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(valuesOf(*context.fetch("Item"), "name"), (std::vector<std::string> {"Bolt", "Nut"}));
    // Saves once more to show that none of the dropped work is still waiting to reach the file.
    context->saveChanges();
    OpenContext reopened(shop.open(path.get()));
    EXPECT_EQ(valuesOf(*reopened.fetch("Item"), "name"), (std::vector<std::string> {"Bolt", "Nut"}));
}

TEST(FlatFileEditingContext, MemoryOnlyContextSavesWithoutWriting)
{
    ShopModel shop;
    OpenContext context(shop.open(nullptr));
    context.insert("Item", {{"name", text("Bolt")}});
    // Without a path there is nothing to write, and that counts as success; saveChanges()
    // therefore goes through and clears the changes.
    EXPECT_TRUE(context->writeToFile());
    context->saveChanges();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(context.fetch("Item")->count(), 1u);
    // The item was saved, but only in memory, so discarding it leaves nothing to load it from.
    context->discardFetchedObjects();
    EXPECT_TRUE(context.fetch("Item")->isEmpty());
    // The key count starts again at 0 because the table is empty.
    EXPECT_EQ(textOfValue(context.insert("Item")->primaryKey().get()), "0");
}

namespace {

// An editor of a context (what a display group is) that notes what the context tells it.
class FlatFileEditorRecorder : public Object, public OVEditingContextEditor {
    OBJECT_CLASS(FlatFileEditorRecorder)
public:
    void editingContextWillSave() override { heard.push_back("will save"); }
    void editingContextDidSave() override { heard.push_back("did save"); }
    void editingContextDidDeleteObject(OVObject*) override { heard.push_back("deleted"); }

    // All notifications go into one list, so their order across the different kinds can be
    // checked.
    std::vector<std::string> heard;
};

DEFINE_CLASS(FlatFileEditorRecorder, Object);

} // namespace

TEST(FlatFileEditingContext, EditorsHearOfDeletionsAndOfTheSaveBeforeAndAfter)
{
    ShopModel shop;
    OpenContext context(shop.open(nullptr));
    auto editor = make<FlatFileEditorRecorder>();
    context->addEditor(editor.get());
    auto item = context.insert("Item", {{"name", text("Bolt")}});
    context->saveChanges();
    EXPECT_TRUE(context->deleteObject(*item));
    // The deletion is announced as soon as deleteObject succeeds, without waiting for a save. The
    // insert is not announced to these three methods.
    EXPECT_EQ(editor->heard, (std::vector<std::string> {"will save", "did save", "deleted"}));
}

namespace {

// Makes the next write of the object file fail for as long as it lives.
class WriteFailure {
public:
    // Virtual because the test holds either kind through a pointer to this class, and undoing the
    // failure is the work of the derived destructor.
    virtual ~WriteFailure() = default;
};

// The folder turns read-only; binds every user but the super user.
class ReadOnlyFolder : public WriteFailure {
public:
    // 0500 lets the owner list and enter the folder, but not create, replace or remove files in
    // it.
    explicit ReadOnlyFolder(const String& folder) : folder_(folder.utf8()) { EXPECT_EQ(chmod(folder_.c_str(), 0500), 0); }
    // Gives back the right to write, which the repeated save and the removal of the folder need.
    ~ReadOnlyFolder() override { chmod(folder_.c_str(), 0700); }

private:
    std::string folder_;
};

// Files may not grow beyond a few bytes, as on a full disk; binds the super user too.
class FileSizeLimit : public WriteFailure {
public:
    FileSizeLimit()
    {
        getrlimit(RLIMIT_FSIZE, &previous_);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Once the signal
        // is ignored, the write fails with an error instead, so this has to come before the limit
        // is lowered.
        previousHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = previous_;
        // Lowers the soft limit only. The hard limit stays as it was, so the destructor can raise
        // the soft one again without special rights. The limit binds the whole process, which is
        // why the object should live briefly.
        tiny.rlim_cur = 8;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    }
    ~FileSizeLimit() override
    {
        // Lifts the limit before the old handler returns, so no write in between can meet both the
        // limit and the default action.
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_ {};
    sighandler_t previousHandler_ = nullptr;
};

} // namespace

// At the time of the failure one insert (Nut) and one deletion (Bolt) are waiting. Both have to
// survive it, so that the repeated save leaves exactly Nut in the file.
TEST(FlatFileEditingContext, FailedWriteIsReportedAndLosesNothing)
{
    for (const bool readOnlyFolder : {true, false}) {
        SCOPED_TRACE(readOnlyFolder ? "read-only folder" : "file size limit");
        if (readOnlyFolder && geteuid() == 0)
            continue; // folder permissions do not bind the super user
        ShopModel shop;
        ScratchFolder folder;
        auto path = folder / "shop.objects";
        OpenContext context(shop.open(path.get()));
        auto bolt = context.insert("Item", {{"name", text("Bolt")}});
        context->saveChanges();
        // Keeps the bytes of the last good save, to show that the failed write did not cut or
        // replace them.
        auto before = Data::withContentsOfFile(*path);

        auto nut = context.insert("Item", {{"name", text("Nut")}});
        EXPECT_TRUE(context->deleteObject(*bolt));
        ReportedMessages reported;
        {
            // The failure ends with this block, so the checks and the second save run with writing
            // possible again.
            std::unique_ptr<WriteFailure> failure;
            if (readOnlyFolder)
                failure = std::make_unique<ReadOnlyFolder>(*folder.path);
            else
                failure = std::make_unique<FileSizeLimit>();
            EXPECT_THROW(context->saveChanges(), InternalInconsistencyException);
        }

        EXPECT_EQ(reported.texts, (std::vector<std::string> {"The object file " + path->utf8() + " could not be written."}));
        EXPECT_TRUE(Data::withContentsOfFile(*path)->isEqualToData(*before));
        EXPECT_TRUE(context->isInsertedObject(*nut));
        EXPECT_TRUE(context->hasDeletedObjects());
        // The deletion was not completed, so Bolt still belongs to the context; after a successful
        // save this would be null.
        EXPECT_EQ(bolt->editingContext(), &*context);
        // The next save, with writing possible again, writes what the failed one could not.
        context->saveChanges();
        OpenContext reopened(shop.open(path.get()));
        EXPECT_EQ(valuesOf(*reopened.fetch("Item"), "name"), (std::vector<std::string> {"Nut"}));
    }
}

// A damaged file gives no context at all. An empty context in its place could write over the
// contents at its next save. A file of zero bytes, in contrast, opens as a context without
// objects.
TEST(FlatFileEditingContext, UnreadableObjectFileOpensNoContextAndStaysAsItIs)
{
    ShopModel shop;
    ScratchFolder folder;
    auto path = folder / "damaged.objects";
    ASSERT_TRUE(Data::withString("no object tables here")->writeToFile(*path, true));
    EXPECT_FALSE(shop.open(path.get()));
    // The text written above is 21 bytes long, so the attempt to open the file has not rewritten
    // it.
    EXPECT_EQ(Data::withContentsOfFile(*path)->length(), 21u);

    auto empty = folder / "empty.objects";
    ASSERT_TRUE(Data::data()->writeToFile(*empty, true));
    OpenContext context(shop.open(empty.get()));
    ASSERT_TRUE(context.context);
    EXPECT_TRUE(context.fetch("Item")->isEmpty());
    // The path may be null, the model may not.
    EXPECT_FALSE(shop.open(nullptr) == nullptr);
    EXPECT_FALSE(make<OVFlatFileEditingContext>()->initWithModel(nullptr, nullptr));
}

TEST(FlatFileEditingContext, InsertingChecksTheObjectsContext)
{
    ShopModel shop;
    OpenContext first(shop.open(nullptr));
    OpenContext second(shop.open(nullptr));
    auto item = first.insert("Item");
    // Inserting an object again into its own context is harmless and answers true.
    EXPECT_TRUE(first->insertObject(*item));
    // For an object of another context the answer is an exception, not false, as its first context
    // still holds it.
    try {
        second->insertObject(*item);
        FAIL() << "inserting an object of another context must raise";
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.name(), "*");
        EXPECT_NE(exception.reason().utf8().find("already inserted in"), std::string::npos);
    }
}

// Works with a plain attribute: setting it on an unsaved object is no update, since the insert
// writes the current values anyway. After the save the same kind of change counts as one.
TEST(FlatFileEditingContext, ChangesOfInsertedObjectsCountOnlyForFlattenedRelationships)
{
    ShopModel shop;
    OpenContext context(shop.open(nullptr));
    auto item = context.insert("Item");
    item->takeValueForKey(text("Bolt").get(), text("name").get());
    EXPECT_FALSE(context->isUpdatedObject(*item));
    context->saveChanges();
    item->takeValueForKey(text("Nut").get(), text("name").get());
    EXPECT_TRUE(context->isUpdatedObject(*item));
}

TEST(FlatFileEditingContext, TheFactoryMakesOneForFlatFileModels)
{
    ShopModel shop;
    ScratchFolder folder;
    auto path = folder / "factory.objects";
    // The adaptor name chooses the kind of context, and the path given with it becomes the path of
    // the context.
    shop.model->setAdaptorName(text("FlatFile").get(), path.get());
    auto context = as<OVFlatFileEditingContext>(OVEditingContext::createEditingContextForModel(shop.model.get()));
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->path()->isEqualToString(path.get()));
    // No OpenContext wraps this context, so the test has to shut it down itself.
    context->shutdown();
}

namespace {

// A flat-file context over the object tests' model: invoices (with custom logic and a meta
// class) of customers, and the object store's resubmission rows that may aim at them.
struct DeletionCheckFixture : ObjectFixture {
    // The logic object is reset here and again in the destructor, so that a refusal set by one
    // test does not block deletions in the next.
    DeletionCheckFixture()
    {
        invoiceLogic->reset();
        flatFile = make<OVFlatFileEditingContext>();
        flatFile->initWithModel(model.get(), nullptr);
    }
    ~DeletionCheckFixture()
    {
        invoiceLogic->reset();
        flatFile->shutdown();
    }

    // Leaves the object unsaved; tests that need a stored one save the context themselves.
    Ref<OVObject> add(const char* entityName)
    {
        auto object = flatFile->createObjectForEntity(model->entityNamed(*text(entityName)).get());
        flatFile->insertObject(*object);
        return object;
    }

    Ref<Array> all(const char* entityName)
    {
        return flatFile->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text(entityName).get(), nullptr, nullptr));
    }

    Ref<OVFlatFileEditingContext> flatFile;
};

} // namespace

TEST(DeletionCheck, ForceSkipsRightsAndValidationButNotDeny)
{
    DeletionCheckFixture fixture;
    ReportedMessages reported;
    auto invoice = fixture.add("Test_Invoice");
    fixture.flatFile->saveChanges();
    // From here on the custom logic of the invoice refuses its deletion. The reason of the
    // exception, not its name, becomes the message.
    fixture.invoiceLogic->deleteRefusal = std::make_shared<Exception>("Refusal", "kept for the auditors");

    EXPECT_EQ(textOfValue(fixture.flatFile->messageForDeletingObject(invoice.get(), false).get()), "kept for the auditors");
    EXPECT_FALSE(fixture.flatFile->deleteObject(*invoice));
    EXPECT_EQ(reported.texts, (std::vector<std::string> {"kept for the auditors"}));
    // With force the custom logic is not allowed to object, so there is no message.
    EXPECT_FALSE(fixture.flatFile->messageForDeletingObject(invoice.get(), true));

    auto customer = fixture.add("Test_Customer");
    customer->addObjectToBothSidesOfRelationshipWithKey(invoice.get(), *text("invoices"), false, false);
    // Switches the rule to deny for this test. It protects the customer as long as it holds
    // invoices, and force does not lift it; the invoice itself can still be deleted by force
    // below.
    fixture.customer->relationshipNamed(*text("invoices"))->setDeleteRule(OVRelationship::DeleteRuleDeny);
    EXPECT_EQ(textOfValue(fixture.flatFile->messageForDeletingObject(customer.get(), true).get()),
        "Test_Customer cannot be deleted: its relationship invoices still holds 1 objects.");
    EXPECT_TRUE(fixture.flatFile->deleteObjectForce(*invoice, true));
    EXPECT_TRUE(fixture.all("Test_Invoice")->isEmpty());
}

// The two customers are each other's partner, and the partner relationship cascades. The check and
// the deletion both have to remember which objects they have visited, or they would go round
// without end.
TEST(DeletionCheck, CascadesThroughObjectsPointingAtEachOtherEnd)
{
    DeletionCheckFixture fixture;
    auto first = fixture.add("Test_Customer");
    auto second = fixture.add("Test_Customer");
    // The foreign key has to exist before the relationship that joins on it. Source and
    // destination are the same entity here.
    fixture.customer->addAttribute(foreignKeyAttribute("partnerId").get());
    addJoinRelationship(*fixture.customer, "partner", *fixture.customer, "partnerId", "txobjectId", false)
        ->setDeleteRule(OVRelationship::DeleteRuleCascade);
    first->takeValueForKey(second.get(), text("partner").get());
    second->takeValueForKey(first.get(), text("partner").get());
    fixture.flatFile->saveChanges();

    EXPECT_FALSE(fixture.flatFile->messageForDeletingObject(first.get(), false));
    EXPECT_TRUE(fixture.flatFile->deleteObject(*first));
    EXPECT_TRUE(fixture.all("Test_Customer")->isEmpty());
}

// Submissions refer to their target by primary key in targetId: two aim at the invoice, one at the
// other. Asking for the message leaves all three in place; the deletion removes the first two.
TEST(DeletionCheck, SubmissionsGoOnlyWhenTheDeletionIsCarriedOut)
{
    DeletionCheckFixture fixture;
    auto invoice = fixture.add("Test_Invoice");
    auto other = fixture.add("Test_Invoice");
    for (const auto& target : {invoice, invoice, other})
        fixture.add("TXSubmission")->takeValueForKey(target->primaryKey().get(), text("targetId").get());
    fixture.flatFile->saveChanges();

    EXPECT_FALSE(fixture.flatFile->messageForDeletingObject(invoice.get(), false));
    EXPECT_EQ(fixture.all("TXSubmission")->count(), 3u);
    EXPECT_TRUE(fixture.flatFile->deleteObject(*invoice));
    EXPECT_EQ(valuesOf(*fixture.all("TXSubmission"), "targetId"), (std::vector<std::string> {textOfValue(other->primaryKey().get())}));
}

// Uses the context of the object fixture rather than a flat file. The same customer is asked about
// as the clerk, as its owner, and as the owner at a lower access level.
TEST(DeletionCheck, ShouldDeleteFollowsTheAccessLevelAndTheDeleteRight)
{
    ObjectFixture fixture;
    auto owner = fixture.insertUser("OWNER");
    auto clerk = fixture.insertUser("CLERK");
    auto customer = fixture.insert("Test_Customer");
    customer->forceValue(owner.get(), text("owner").get());
    customer->forceValue(Number::numberWithInt(1).get(), text("privileges").get());
    fixture.context->saveChanges();
    auto& context = *fixture.context;

    context.setCurrentUser(clerk.get());
    EXPECT_FALSE(context.shouldDeleteObject(*customer));
    EXPECT_FALSE(context.shouldDeleteObjects(*Array::withObjects({customer})));
    // A list is refused as soon as a member may not be deleted, so an empty list has nothing to
    // refuse it.
    EXPECT_TRUE(context.shouldDeleteObjects(*Array::array()));
    context.setCurrentUser(owner.get());
    EXPECT_TRUE(context.shouldDeleteObject(*customer));
    // At level 1 even the owner is refused, although the same question was answered with true just
    // before; the message then speaks of the right, not of a relationship.
    context.setAccesslevel(1);
    EXPECT_FALSE(context.shouldDeleteObject(*customer));
    EXPECT_EQ(textOfValue(context.messageForDeletingObject(customer.get(), false).get()), "Deleting is not allowed.");
    context.setAccesslevel(2);
}
