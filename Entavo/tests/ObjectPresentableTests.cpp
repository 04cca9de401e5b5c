/*
 * Checks what an object offers for display on a map and in lists, how it is ordered, and how it is
 * linked to other objects. One fixture builds four small entities whose relationships form chains
 * from van to shop to site and from card to shop, so that coordinates and display texts can be
 * followed from one object to the next. The later tests use the same fixture for faults, links,
 * meta objects and helpers that work on whole lists. Objects are inserted by entity name, which
 * needs the entities to be in the model first.
 */
#include "Entavo/tests/ObjectTestSupport.h"

#include "Baserik/Maps/SRMapPresentableObjectProtocol.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/Objects/OVObjectLists.h"

#include <gtest/gtest.h>

namespace {

// A meta class with a name and, when given, the property giving the display text.
class PresentableClassRow : public TestClassRow {
public:
    // A null representationProperty leaves property_ empty. Such a class has a name but gives no
    // display text, which the fixture uses for the shop cards.
    PresentableClassRow(const char* className, const char* representationProperty)
        : TestClassRow(true, className), name_(text(className)),
          property_(representationProperty ? make<TestPropertyRow>(representationProperty) : nullptr)
    {
    }
    Ref<String> name() const override { return name_; }
    // Answered from the same member that the accessor below returns, so the two cannot disagree.
    bool hasStringRepresentationProperty() const override { return property_.get() != nullptr; }
    // Gives a plain pointer. The row keeps the ownership, so it must outlive its users.
    TXPropertyDescription* stringRepresentationProperty() const override { return property_.get(); }

private:
    Ref<String> name_;
    Ref<TestPropertyRow> property_;
};

// Sites with coordinates, shops located at a site, vans whose "locatable" is a shop, and shop
// cards in the care of a shop.
struct PresentableFixture : ObjectFixture {
    PresentableFixture()
    {
        // All four entities lie below txObject. The joins further down use the key "txobjectId" as
        // their target.
        site = entityNamed("Test_Site", txObject.get());
        // Sites alone store coordinates. Shops and vans have to reach them through their
        // relationships.
        for (const char* name : {"x", "y"})
            site->addAttribute(storedAttribute(name, "DOUBLE", "NSNumber").get());
        site->addAttribute(storedAttribute("infoText", "VARCHAR", "NSString").get());
        shop = entityNamed("Test_Shop", txObject.get());
        shop->addAttribute(storedAttribute("name", "VARCHAR", "NSString").get());
        shop->addAttribute(foreignKeyAttribute("locationId").get());
        van = entityNamed("Test_Van", txObject.get());
        van->addAttribute(foreignKeyAttribute("locatableId").get());
        card = entityNamed("Test_ShopCard", txObject.get());
        card->addAttribute(foreignKeyAttribute("shopId").get());
        // Names the relationship that leads from a card to the object it stands for, which
        // supplies the card's display text.
        card->setCareRelationshipName(text("shop").get());
        for (const auto& entity : {site, shop, van, card})
            model->addEntity(entity.get());
        // Each join goes from a foreign key of the first entity to the primary key of the second.
        addJoinRelationship(*shop, "location", *site, "locationId", "txobjectId", false);
        addJoinRelationship(*van, "locatable", *shop, "locatableId", "txobjectId", false);
        addJoinRelationship(*card, "shop", *shop, "shopId", "txobjectId", false);
        shopClass = make<PresentableClassRow>("Shop", "name");
        // Site and van get no class row, so the fallback to the entity name can be tested as well.
        shop->setTXClass(shopClass.get());
        cardClass = make<PresentableClassRow>("ShopCard", nullptr);
        card->setTXClass(cardClass.get());
    }

    Ref<OVEntity> site, shop, van, card;
    Ref<PresentableClassRow> shopClass, cardClass;
};

// A missing value becomes -1, which is none of the expected coordinates, so the comparison fails
// instead of crashing. A value that is present must be a number.
double coordinate(const Ref<Object>& value) { return value ? as<Number>(value.get())->doubleValue() : -1; }

} // namespace

TEST(ObjectPresentable, CoordinatesComeFromTheObjectItsLocationOrItsLocatable)
{
    PresentableFixture fixture;
    // Two different numbers are used, so exchanged coordinates would be noticed.
    auto site = fixture.insert("Test_Site", {{"x", Number::numberWithDouble(8.5)}, {"y", Number::numberWithDouble(50.1)}});
    auto shop = fixture.insert("Test_Shop", {{"location", site}});
    auto van = fixture.insert("Test_Van", {{"locatable", shop}});
    // Has no locatable, so its path ends at the first step.
    auto lost = fixture.insert("Test_Van");

    // The three objects need zero, one and two steps: the site has the values itself, the shop
    // asks its location, and the van asks its shop, which asks the site.
    for (OVObject* object : {site.get(), shop.get(), van.get()}) {
        SRMapPresentableObjectProtocol* presentable = asPresentableObject(object);
        // Stops the test here if the cast gives null, because the next lines dereference the
        // pointer.
        ASSERT_TRUE(presentable);
        EXPECT_EQ(coordinate(presentable->x()), 8.5) << descriptionOf(object)->utf8();
        EXPECT_EQ(coordinate(presentable->y()), 50.1) << descriptionOf(object)->utf8();
        // Shop and van have no such attribute, yet key access must give the same answer as the
        // method.
        EXPECT_EQ(coordinate(object->valueForKey(*text("x"))), 8.5) << "by key as well";
    }
    EXPECT_FALSE(lost->x()) << "the path leads nowhere";
    EXPECT_FALSE(lost->y());
}

TEST(ObjectPresentable, BitmapMarkInfoTextAndIdentifier)
{
    PresentableFixture fixture;
    auto shop = fixture.insert("Test_Shop", {{"name", text("Corner Shop")}});
    auto site = fixture.insert("Test_Site", {{"infoText", text("gate 3")}});

    // Nothing is set under "bitmap" yet, so this is the default.
    EXPECT_EQ(shop->bitmap()->utf8(), "dealer");
    EXPECT_EQ(shop->mark()->utf8(), "Corner Shop") << "the display text";
    shop->setIVarObject(text("truck").get(), *text("bitmap"));
    // The value that overrides the mark is stored under "po_label" and not under "mark". Once set,
    // it wins over the display text "Corner Shop".
    shop->setIVarObject(text("Depot").get(), *text("po_label"));
    EXPECT_EQ(shop->bitmap()->utf8(), "truck");
    EXPECT_EQ(shop->mark()->utf8(), "Depot");

    EXPECT_EQ(site->infoText()->utf8(), "gate 3");
    // Asking an entity without this attribute gives null and does not raise.
    EXPECT_FALSE(shop->infoText()) << "no such attribute";
    EXPECT_EQ(shop->objectStringIdentifier()->utf8(), shop->objectID()->stringRepresentation()->utf8());

    ChangeRecorder recorder;
    // The old method gives no object and leaves a log line. The recorder is made before the call
    // so that it can catch the line.
    EXPECT_FALSE(shop->presentableObject());
    EXPECT_TRUE(recorder.loggedLineContaining("The method presentableObject is deprecated. Use something else ..."));
}

TEST(ObjectPresentable, DisplayTextFromTheClassPropertyTheCaredObjectOrTheClassName)
{
    PresentableFixture fixture;
    auto shop = fixture.insert("Test_Shop", {{"name", text("Corner Shop")}});
    auto card = fixture.insert("Test_ShopCard", {{"shop", shop}});
    // Has a name that is set but empty, which must be treated like no name.
    auto unnamed = fixture.insert("Test_Shop", {{"name", text("")}});
    auto orphanCard = fixture.insert("Test_ShopCard");
    auto site = fixture.insert("Test_Site");

    EXPECT_EQ(shop->stringRepresentation()->utf8(), "Corner Shop");
    // The card's class gives no display property, so the text comes from the shop in whose care it
    // is.
    EXPECT_EQ(card->stringRepresentation()->utf8(), "Corner Shop") << "the represented object's text";
    // The name in brackets is "Shop", taken from the class row, and not the entity name
    // "Test_Shop".
    EXPECT_EQ(unnamed->stringRepresentation()->utf8(), "<Shop>") << "an empty text does not count";
    // Both sources are missing here: the class has no display property and the card has no shop.
    EXPECT_EQ(orphanCard->stringRepresentation()->utf8(), "<ShopCard>");
    EXPECT_EQ(site->stringRepresentation()->utf8(), "<Test_Site>") << "no meta class: the entity name";
    EXPECT_EQ(descriptionOf(card->valueForKey(*text("stringRepresentation")).get())->utf8(), "Corner Shop");
}

TEST(ObjectMetaExtensions, FaultsAndOrderingByPrimaryKey)
{
    PresentableFixture fixture;
    // Made from the entity alone, so it has neither a context nor a primary key.
    auto fault = OVObject::createFaultForEntity(fixture.shop.get());
    ASSERT_TRUE(fault);
    EXPECT_TRUE(fault->isFault());
    EXPECT_FALSE(fault->editingContext());
    EXPECT_FALSE(OVObject::createFaultForEntity(nullptr));

    auto first = fixture.insert("Test_Shop");
    auto second = fixture.insert("Test_Shop");
    // The expected order follows the insertion, so the object inserted first must have the smaller
    // key.
    EXPECT_EQ(first->compare(*second), ComparisonResult::Ascending);
    EXPECT_EQ(second->compare(*first), ComparisonResult::Descending);
    EXPECT_EQ(first->compare(*first), ComparisonResult::Same);
    // The fault stands for the case without a key. It must be ordered without raising.
    EXPECT_EQ(fault->compare(*first), ComparisonResult::Ascending) << "no key sorts first";
}

TEST(ObjectMetaExtensions, LinksAreUniquePerPairWhateverTheProperty)
{
    PresentableFixture fixture;
    auto shop = fixture.insert("Test_Shop");
    auto site = fixture.insert("Test_Site");
    auto van = fixture.insert("Test_Van");
    auto property = fixture.insert("TXProperty");

    EXPECT_TRUE(shop->linkObject(*site));
    EXPECT_TRUE(shop->linkObject(*van, property.get()));
    // The pair of shop and site exists already. Naming a property does not make it a different
    // link, so the next call raises too.
    EXPECT_THROW(shop->linkObject(*site), InternalInconsistencyException);
    EXPECT_THROW(shop->linkObject(*site, property.get()), InternalInconsistencyException);
    EXPECT_TRUE(site->linkObject(*shop)) << "the other direction is another pair";

    // Null means links of every property or none, so both targets come back. With the property
    // given, just the van is left.
    auto linked = shop->linkedObjectsForProperty(nullptr);
    EXPECT_EQ(linked->count(), 2u);
    EXPECT_TRUE(linked->containsObject(site.get()));
    EXPECT_TRUE(linked->containsObject(van.get()));
    auto ofProperty = shop->linkedObjectsForProperty(property.get());
    ASSERT_EQ(ofProperty->count(), 1u);
    EXPECT_EQ(ofProperty->firstObject(), van.get());
    // Three links exist by now, one of them from the site to the shop. The site counts 1 and the
    // shop 2, so both keys count outgoing links and leave incoming ones out.
    EXPECT_EQ(as<Array>(site->valueForKey(*text("destinations")))->count(), 1u);
    EXPECT_EQ(as<Array>(shop->relations())->count(), 2u);
}

TEST(ObjectMetaExtensions, AnObjectOfAClassWithoutLinksIsLinkedToNothing)
{
    PresentableFixture fixture;
    auto shop = fixture.insert("Test_Shop");
    auto language = fixture.insert("TXLanguage");
    // The case rests on this: an entity with relationships would not show what happens to a class
    // without links.
    ASSERT_TRUE(language->entity()->allRelationships().empty());
    // Taken after the insertions and before the attempts, so a half-made link row would raise the
    // count.
    const size_t registered = fixture.context->registeredObjects().count();
    EXPECT_THROW(language->linkObject(*shop), InternalInconsistencyException) << "as the source";
    EXPECT_THROW(shop->linkObject(*language), InternalInconsistencyException) << "as the destination";
    EXPECT_EQ(fixture.context->registeredObjects().count(), registered) << "no link row left behind";
    EXPECT_EQ(as<Array>(shop->relations())->count(), 0u);
}

TEST(ObjectMetaExtensions, NewMetaObjectsGetDistinctIdentifications)
{
    PresentableFixture fixture;
    auto first = fixture.insert("TXClass");
    auto second = fixture.insert("TXClass");
    // The cast tells meta objects from plain ones. The same cast must fail for a shop at the end
    // of the test.
    ASSERT_TRUE(as<TXBase>(first.get()));
    auto firstIdentification = as<String>(first->valueForKey(*text("identification")));
    auto secondIdentification = as<String>(second->valueForKey(*text("identification")));
    ASSERT_TRUE(firstIdentification);
    ASSERT_TRUE(secondIdentification);
    EXPECT_FALSE(firstIdentification->isEqual(secondIdentification.get()));
    for (const auto& identification : {firstIdentification, secondIdentification}) {
        // These are the format rules for a new identification: at least 32 characters and no
        // underscore.
        EXPECT_GE(identification->length(), 32u);
        EXPECT_EQ(identification->utf8().find('_'), std::string::npos) << identification->utf8();
    }
    EXPECT_FALSE(as<TXBase>(fixture.insert("Test_Shop").get())) << "business objects are plain objects";
}

TEST(ObjectLists, AllObjectsKindOfEntity)
{
    PresentableFixture fixture;
    auto shop = fixture.insert("Test_Shop");
    auto site = fixture.insert("Test_Site");
    auto shops = Array::withObjects({shop, fixture.insert("Test_Shop")});
    auto mixed = Array::withObjects({shop, site});

    EXPECT_TRUE(allObjectsKindOfEntity(*shops, fixture.txObject.get())) << "sub-entities count";
    EXPECT_TRUE(allObjectsKindOfEntity(*shops, fixture.shop.get()));
    EXPECT_FALSE(allObjectsKindOfEntity(*mixed, fixture.shop.get()));
    // An empty list gives false, although every member of it would trivially match. Callers cannot
    // read false as proof of a foreign object.
    EXPECT_FALSE(allObjectsKindOfEntity(*Array::array(), fixture.shop.get()));
    EXPECT_FALSE(allObjectsKindOfEntity(*shops, nullptr));
    EXPECT_TRUE(allObjectsKindOfEntityNamed(*shops, *text("TXObject")));
    EXPECT_FALSE(allObjectsKindOfEntityNamed(*mixed, *text("Test_Shop")));
    // A name that the model does not know gives false and does not raise.
    EXPECT_FALSE(allObjectsKindOfEntityNamed(*shops, *text("Test_Nowhere")));
}

TEST(ObjectLists, KeyValueDicsForKeysGivesOneDictionaryPerObjectInOrder)
{
    PresentableFixture fixture;
    auto named = fixture.insert("Test_Shop", {{"name", text("Corner Shop")}});
    auto unnamed = fixture.insert("Test_Shop");
    auto dictionaries = keyValueDicsForKeys(*Array::withObjects({named, unnamed}), *Array::withObjects({text("name")}));
    // Checked with ASSERT because the entries are read by index next.
    ASSERT_EQ(dictionaries->count(), 2u);
    EXPECT_EQ(descriptionOf(as<Dictionary>(dictionaries->objectAtIndex(0))->objectForKey("name"))->utf8(), "Corner Shop");
    // The object without a name still gets a dictionary, though an empty one, so index 1 keeps
    // belonging to the second object.
    EXPECT_EQ(as<Dictionary>(dictionaries->objectAtIndex(1))->count(), 0u) << "absent values are left out";
}
