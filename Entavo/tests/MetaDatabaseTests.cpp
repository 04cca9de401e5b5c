/*
 * Checks that the root database entry keeps one identity for all contexts over the same store,
 * that it is saved at once or held back depending on pending changes, and that peer entries are
 * created once. SharedStoreContext plays the database: a save copies inserted objects into a
 * vector owned by the test, and a fetch turns those entries into objects of the fetching context.
 * The tests that need no second context use MetaFixture instead.
 */
#include "Entavo/MetaObjects/TXDatabase.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/tests/MetaObjectTestSupport.h"

#include <map>

namespace {

// Contexts over one store: a save leaves the saved rows' values in the store, and a fetch
// brings the store's rows of the entity into the fetching context.
class SharedStoreContext : public InMemoryEditingContext {
public:
    using Store = std::vector<std::pair<Ref<OVEntity>, Ref<Dictionary>>>;
    // The store is held by reference and not owned, so it must outlive every context made over it.
    SharedStoreContext(OVModel* model, Store& store) : InMemoryEditingContext(model), store_(store) {}

    // Writes newly inserted objects only; later changes to a saved object and deletions do not
    // reach the store. The copying comes before the inherited save because it depends on the
    // objects still counting as inserted.
    void saveChanges() override
    {
        for (const auto& element : registeredObjects()) {
            auto* object = static_cast<OVObject*>(element.get());
            if (!isInsertedObject(*object))
                continue;
            auto values = MutableDictionary::dictionary();
            for (const auto& attribute : object->entity()->attributes()) {
                // Attributes without a raw value are left out of the dictionary, not stored as
                // null.
                if (auto* value = object->rawValueDic().objectForKey(*attribute->name()))
                    values->setObjectForKey(value, *attribute->name());
            }
            // The primary key is stored under its attribute name after the other values, because
            // the fetch reads it from there to recognise the row.
            values->setObjectForKey(object->primaryKey().get(), *object->entity()->primaryKeyAttributeName());
            store_.emplace_back(object->entity(), values);
        }
        InMemoryEditingContext::saveChanges();
    }

    // First brings the stored rows of the wanted entity into this context, then lets the inherited
    // fetch answer from what is registered.
    Ref<Array> objectsWithFetchSpecificationFetchMode(OVFetchSpecification& specification, bool includeInsertion, int fetchMode) override
    {
        for (const auto& [entity, values] : store_) {
            if (!entity->name()->isEqual(specification.entityName().get()))
                continue;
            auto primaryKey = values->objectForKey(*entity->primaryKeyAttributeName());
            // A row that this context already knows keeps its object. Without this check a second
            // fetch would register another object for the same key.
            if (objectWithPrimaryKeyFetchMode(primaryKey, *entity->name(), true, true, 0))
                continue;
            auto object = createObjectForEntity(entity.get());
            object->setValueDic(*values);
            // The key is set before the object is registered, since the lookup above goes by that
            // key.
            object->setPrimaryKey(primaryKey);
            registerFetchedObject(*object);
        }
        return InMemoryEditingContext::objectsWithFetchSpecificationFetchMode(specification, includeInsertion, fetchMode);
    }

private:
    Store& store_;
};

size_t entriesIn(OVEditingContext& context) { return TXBase::fetchRows(context, "TXDatabase", nullptr)->count(); }

} // namespace

TEST(MetaDatabase, RootIdentityIsStableAcrossContexts)
{
    auto model = OVModel::createObjectStoreModel();
    SharedStoreContext::Store store;
    auto first = make<SharedStoreContext>(model.get(), store);
    LogCapture log;
    auto root = TXDatabase::rootDatabaseWithEditingContext(*first);
    ASSERT_TRUE(root);
    auto identity = as<String>(root->valueForKey("identification"_key));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->rangeOfString(*"_"_s).length, 0u);
    EXPECT_TRUE(log.containsText("Create root database entry"));
    EXPECT_FALSE(first->hasChanges()) << "a context without pending changes saves the new entry at once";
    EXPECT_EQ(TXDatabase::rootDatabaseWithEditingContext(*first), root);
    EXPECT_TRUE(first->uniqueDatabaseIdent()->isEqual(identity.get()));

    // The second context shares just the model and the store with the first, so an equal
    // identification can only have come through the saved entry.
    auto second = make<SharedStoreContext>(model.get(), store);
    auto again = TXDatabase::rootDatabaseWithEditingContext(*second);
    ASSERT_TRUE(again);
    // Each context has its own object for the entry; what they have in common is the
    // identification and the single row in the store.
    EXPECT_NE(again, root);
    EXPECT_TRUE(again->valueForKey("identification"_key)->isEqual(identity.get()));
    EXPECT_EQ(entriesIn(*second), 1u);
    EXPECT_EQ(store.size(), 1u);
    first->shutdown();
    second->shutdown();
}

// The inserted TXState is a pending change. Saving the root entry at once would save that row too,
// so the entry has to stay inserted until the caller saves.
TEST(MetaDatabase, RootEntryWaitsForPendingChanges)
{
    MetaFixture f;
    f.insert("TXState");
    auto root = TXDatabase::rootDatabaseWithEditingContext(*f.context);
    ASSERT_TRUE(root);
    EXPECT_TRUE(f.context->isInsertedObject(*root));
}

TEST(MetaDatabase, PeerEntriesAreSecuredOnceWithKnownConnectionKeys)
{
    MetaFixture f;
    // The first two keys are attributes of the entry and are taken over. userName is no attribute
    // of the entity, and txdatabaseId must not replace the entry's own key with the text "7".
    auto connection = Dictionary::withEntries({{text("pathToDatabase"), text("/tmp/doc.sqlite")},
        {text("adaptorName"), text("SQLite")}, {text("userName"), text("ROOT")}, {text("txdatabaseId"), text("7")}});
    auto ident = text("PEERYIDENT");
    TXDatabase::secureExistenceOfPeerEntryForUniqueIdent(*ident, text("Document").get(), *connection, *f.context);
    // The second call has the same ident but no name. It must neither add a row nor clear the name
    // "Document".
    TXDatabase::secureExistenceOfPeerEntryForUniqueIdent(*ident, nullptr, *connection, *f.context);
    EXPECT_EQ(entriesIn(*f.context), 1u);
    auto peer = TXDatabase::databaseWithEditingContextUniqueIdent(*f.context, *ident);
    ASSERT_TRUE(peer);
    EXPECT_EQ(textOf(peer->valueForKey("name"_key).get()), "Document");
    EXPECT_EQ(textOf(peer->valueForKey(*text("pathToDatabase")).get()), "/tmp/doc.sqlite");
    EXPECT_EQ(textOf(peer->valueForKey(*text("adaptorName")).get()), "SQLite");
    EXPECT_FALSE(f.model->entityNamed(*text("TXDatabase"))->attributeNamed(*text("userName")));
    EXPECT_FALSE(as<String>(peer->primaryKey()));
    EXPECT_FALSE(TXDatabase::databaseWithEditingContextUniqueIdent(*f.context, *text("OTHER")));
    // A peer entry is no root entry.
    EXPECT_FALSE(f.context->rootDatabaseEntry());
}
