/*
 * Checks how the rows that describe categories, types, classes and properties are created, named,
 * ordered and guarded against changes. ShopFixture fills an editing context with nested modules, a
 * small class hierarchy and properties of the ten category kinds, and most tests read their rows
 * from it. The tests that count created category or type rows start from the bare MetaFixture
 * instead, because ShopFixture has already created those rows. Each test builds its own fixture,
 * so a renamed or unlinked row does not reach the next test.
 */
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXType.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/tests/MetaObjectTestSupport.h"
#include "Platform/Core/Values/Date.h"

namespace {

// Module CRM with the sub-module Sales; classes Document (a table class in CRM) and Invoice (its
// sub-class in Sales), with one property of every category kind on Invoice and the root of the
// overridden "total" on Document.
struct ShopFixture : MetaFixture {
    // The order of the steps matters: categories must exist before property() asks for one by
    // kind, and a class must be in a module before property() follows owner.module().
    ShopFixture()
    {
        // A tool run as ROOT may change every module.
        context->setCurrentUserName(text("ROOT").get());
        TXCategory::createCategoriesInEditingContext(*context);
        TXType::createBaseAndMetaTypesInEditingContext(*context);
        crm = insert<TXModule>("TXModule", "CRM");
        sales = insert<TXModule>("TXModule", "Sales");
        add(*crm, "subModules", *sales);
        document = insert<TXClass>("TXClass", "Document");
        add(*crm, "classes", *document);
        invoice = insert<TXClass>("TXClass", "Invoice");
        add(*sales, "classes", *invoice);
        add(*document, "subClasses", *invoice);
        customer = insert<TXClass>("TXClass", "Customer");
        add(*crm, "classes", *customer);
        // Document's "total" gets the same name and kind as the one the loop below gives Invoice.
        // Nothing else ties the two together, so the override has to be recognised from the name
        // and the class hierarchy.
        documentTotal = property(*document, "total", TXCategory::DerivedProperty);
        setInt(*documentTotal, "cached", 1);
        const char* names[] = {"main_address", "positions", "customer", "payments", "attachments", "lines", "tags",
            "price", "total", "history"};
        // The loop index is also the category kind, so the order of the names decides which kind
        // each gets: "tags" at index 6 becomes the ManyToMany property, "total" at index 8 the
        // DerivedProperty.
        for (int kind = 0; kind < 10; ++kind)
            properties.push_back(property(*invoice, names[kind], kind));
        set(*customer, "type", insert("TXType", "Customer").get());
        set(*properties[TXCategory::Reference], "type", TXType::typeForClass(*customer, *context).get());
    }

    // Links a new property to its class and also to the module of that class, so the owner must
    // already be in a module. The row is not put into the properties vector; callers that need it
    // later keep the returned reference.
    Ref<TXProperty> property(TXClass& owner, const char* name, int kind)
    {
        auto row = insert<TXProperty>("TXProperty", name);
        add(owner, "properties", *row);
        add(*owner.module(), "properties", *row);
        set(*row, "category", TXCategory::categoryForKind(kind, *context).get());
        return row;
    }

    Ref<TXModule> crm, sales;
    Ref<TXClass> document, invoice, customer;
    Ref<TXProperty> documentTotal;
    // Position equals category kind, 0 to 9, which is why the tests index it with TXCategory
    // constants. Document's "total" is kept apart in documentTotal.
    std::vector<Ref<TXProperty>> properties;
};

Ref<Array> rowsOf(OVEditingContext& context, const char* entityName) { return TXBase::fetchRows(context, entityName, nullptr); }

} // namespace

// One Reference row exists before the first creation, so that run has to add nine rows to reach
// ten, and the second run has to add none.
TEST(MetaCategories, CreatedOnceAndMatchedByNameOnly)
{
    MetaFixture f;
    auto reference = f.insert("TXCategory", "Reference");
    // The kind is deliberately not that of the Reference category, which shows that creation
    // recognises an existing row by its name and leaves its kind alone.
    f.setInt(*reference, "kind", 7);
    TXCategory::createCategoriesInEditingContext(*f.context);
    EXPECT_EQ(rowsOf(*f.context, "TXCategory")->count(), 10u);
    TXCategory::createCategoriesInEditingContext(*f.context);
    EXPECT_EQ(rowsOf(*f.context, "TXCategory")->count(), 10u);
    EXPECT_EQ(textOf(TXCategory::categoryForKind(6, *f.context)->valueForKey("name"_key).get()), "ManyToMany");
    EXPECT_EQ(as<Number>(reference->valueForKey("kind"_key))->intValue(), 7);
    EXPECT_EQ(textOf(reference->valueForKey("identification"_key).get()), "Reference");
    // The wrong kind is not corrected: kind 7 answers the last row of that kind.
    EXPECT_EQ(textOf(TXCategory::categoryForKind(7, *f.context)->valueForKey("name"_key).get()), "History");
}

// The base types make up 19 of the 22 created rows, so three further rows come from the meta
// types. The repeated call must find all of them again and leave the count at 22.
TEST(MetaTypes, BaseAndMetaTypesCreatedOnce)
{
    MetaFixture f;
    ASSERT_EQ(TXType::baseTypes()->count(), 19u);
    TXType::createBaseAndMetaTypesInEditingContext(*f.context);
    EXPECT_EQ(rowsOf(*f.context, "TXType")->count(), 22u);
    TXType::createBaseAndMetaTypesInEditingContext(*f.context);
    EXPECT_EQ(rowsOf(*f.context, "TXType")->count(), 22u);

    // Both rows are inserted by hand, and their names alone decide the answers: Money counts as a
    // base type, TXGroup as a meta type but not a base type.
    auto money = f.insert<TXType>("TXType", "Money");
    auto group = f.insert<TXType>("TXType", "TXGroup");
    EXPECT_TRUE(money->isBaseType());
    EXPECT_TRUE(money->infoForBaseType());
    EXPECT_TRUE(group->isBaseOrMetaType());
    EXPECT_FALSE(group->isBaseType());
    // A value in classId outweighs the name: the row is still called Money, yet it stops being a
    // base type and loses the base type information.
    f.setInt(*money, "classId", 12);
    EXPECT_FALSE(money->isBaseType());
    EXPECT_FALSE(money->isBaseOrMetaType());
    EXPECT_FALSE(money->infoForBaseType());
    EXPECT_EQ(textOf(TXType::baseTypeAtIndex(TXType::MoneyType).get()), "Money");
    // With 19 base types the valid indexes are 0 to 18, so 19 is the first one past the end and
    // has to give null.
    EXPECT_FALSE(TXType::baseTypeAtIndex(19));
    EXPECT_EQ(textOf(TXType::timeType().get()), "DateTime");
}

TEST(MetaClasses, RowsAreMetaClassesWithIdentifications)
{
    ShopFixture f;
    EXPECT_EQ(&f.invoice->objectClass(), &TXClass::staticClass());
    auto identification = f.invoice->text("identification"_key);
    ASSERT_TRUE(identification);
    // A range of length 0 means that the underscore does not occur in the identification.
    EXPECT_EQ(identification->rangeOfString(*"_"_s).length, 0u);
    EXPECT_FALSE(f.invoice->text("identification"_key)->isEqual(f.document->text("identification"_key).get()));
    EXPECT_TRUE(f.model->entityNamed(*text("TXClass"))->customInstance());
}

// Compares names computed from the rows with literal texts, or with texts built from the row's key
// where the key is part of the name.
TEST(MetaClasses, DerivedNames)
{
    ShopFixture f;
    auto documentId = f.document->value("txclassId"_key);
    EXPECT_EQ(textOf(f.document->entityNameWithModulePrefix().get()), "CRM_Document");
    EXPECT_EQ(textOf(f.invoice->entityNameWithModulePrefix().get()), "Sales_Invoice");
    EXPECT_EQ(textOf(f.invoice->entityNameForApplication(nullptr).get()), "Sales_Invoice");
    // Invoice is a sub-class of Document and shares its table, so the external name carries the
    // key of Document. If that key were 12, both classes would answer C12.
    EXPECT_EQ(f.invoice->externalName()->utf8(), String::format("C%@", documentId.get())->utf8());
    EXPECT_TRUE(f.document->isTableClass());
    EXPECT_FALSE(f.invoice->isTableClass());
    EXPECT_EQ(f.invoice->level(), 1);
    EXPECT_EQ(textOf(f.invoice->protocolRelationshipName().get()), "invoice");
    EXPECT_EQ(textOf(f.invoice->roleAttributeName().get()), "invoiceId");
    EXPECT_EQ(textOf(f.invoice->stringRepresentation().get()), "[TXClass] Invoice");
    // The protocols are passed as Printable, Addressable but appear in alphabetical order, so the
    // order in which they are listed does not change the entity name. An empty list leaves the
    // plain name.
    EXPECT_EQ(textOf(TXClass::entityNameForEntityNamedProtocols(*text("Contact"),
                  Array::withObjects({text("Printable"), text("Addressable")}).get()).get()),
        "Contact_Addressable_Printable");
    EXPECT_EQ(textOf(TXClass::entityNameForEntityNamedProtocols(*text("Contact"), Array::array().get()).get()), "Contact");

    // A null name in a case means that the property must answer null for it; the comparison below
    // turns that into "(nil)", the text that textOf gives for null.
    struct Case {
        int kind;
        const char* attributeName;
        const char* backToAttributeName;
        const char* relationshipName;
        bool oneToMany;
    };
    // The kinds 1, 3, 4 and 5 are one-to-many: they have no attribute of their own, and the key
    // attribute is named after the way back, as in backToInvoicepositionsId. The other kinds have
    // an attribute ending in Id. Attribute names lose the underscore (main_address gives
    // mainaddressId) while relationship names keep it, and kind 7 adds History to its relationship
    // name.
    const Case cases[] = {
        {0, "mainaddressId", nullptr, "main_address", false},
        {1, nullptr, "backToInvoicepositionsId", "positions", true},
        {2, "customerId", nullptr, "customer", false},
        {3, nullptr, "backToInvoicepaymentsId", "payments", true},
        {4, nullptr, "backToInvoiceattachmentsId", "attachments", true},
        {5, nullptr, "backToInvoicelinesId", "lines", true},
        {6, "tagsId", nullptr, "tags", false},
        {7, "priceId", nullptr, "priceHistory", false},
        {8, "totalId", nullptr, "total", false},
        {9, "historyId", nullptr, "history", false},
    };
    for (const auto& c : cases) {
        auto& property = *f.properties[c.kind];
        EXPECT_EQ(property.kind(), c.kind);
        // The kind is appended to the failure message because the loop runs the same checks for
        // ten properties.
        EXPECT_EQ(textOf(property.attributeName().get()), c.attributeName ? c.attributeName : "(nil)") << c.kind;
        EXPECT_EQ(textOf(property.backToAttributeName().get()), c.backToAttributeName ? c.backToAttributeName : "(nil)") << c.kind;
        EXPECT_EQ(textOf(property.relationshipName().get()), c.relationshipName) << c.kind;
        EXPECT_EQ(property.isOneToManyRelationship(), c.oneToMany) << c.kind;
        EXPECT_EQ(property.isDerived(), c.kind == 8 || c.kind == 9) << c.kind;
        EXPECT_EQ(property.shouldBeDuplicated(), c.kind == 0 || c.kind == 1 || c.kind == 5) << c.kind;
        // The name of the way back is built for every kind, including those without a back-to
        // attribute.
        EXPECT_EQ(textOf(property.backToRelationshipName().get()), "backTo_Invoice_" + textOf(property.name().get()));
        EXPECT_EQ(textOf(property.shortDescription().get()), "Invoice::" + textOf(property.name().get()));
    }

    auto& tags = *f.properties[TXCategory::ManyToMany];
    auto tagsId = tags.value("txpropertyId"_key);
    EXPECT_EQ(textOf(tags.columnName().get()), String::format("A%@", tagsId.get())->utf8());
    // Without a class the help entity is named after the property's own class alone; with a class
    // passed, the module prefix is added.
    EXPECT_EQ(textOf(OVEditingContext::helpEntityNameForProperty(tags, nullptr).get()), "Invoice_tags");
    EXPECT_EQ(textOf(OVEditingContext::helpEntityNameForProperty(tags, f.invoice.get()).get()), "Sales_Invoice_tags");
    // The external name is made of the keys of class and property, not of their names. Keys 3 and
    // 8 would give H3_8.
    EXPECT_EQ(textOf(OVEditingContext::helpEntityExternalNameForProperty(tags).get()),
        String::format("H%@_%@", f.invoice->value("txclassId"_key).get(), tagsId.get())->utf8());
    EXPECT_EQ(textOf(OVEditingContext::relationshipNameToDestEntityForProperty(*f.properties[TXCategory::Reference]).get()), "customer");
}

// The override on Invoice takes its caching and its column from the "total" on Document, so a
// change of the root row alone changes the answers of the override.
TEST(MetaClasses, OverriddenPropertiesFollowTheirRoot)
{
    ShopFixture f;
    auto& total = *f.properties[TXCategory::DerivedProperty];
    EXPECT_EQ(&total.rootProperty(), f.documentTotal.get());
    // The cached flag was set on Document's row and not on this one, so the answer has to come
    // through the root.
    EXPECT_TRUE(total.isCached());
    EXPECT_TRUE(total.isConcrete());
    // The column carries the key of the root property, so the override and its root use the same
    // column name.
    EXPECT_EQ(textOf(total.columnName().get()), String::format("A%@", f.documentTotal->value("txpropertyId"_key).get())->utf8());
    // Without caching a derived property has no stored value, so the override stops being concrete
    // although its own row was not touched.
    f.setInt(*f.documentTotal, "cached", 0);
    EXPECT_FALSE(total.isConcrete());
    EXPECT_FALSE(f.properties[TXCategory::DerivedArray]->isConcrete());

    EXPECT_EQ(f.documentTotal->compare(total), ComparisonResult::Ascending);
    EXPECT_EQ(total.compare(*f.documentTotal), ComparisonResult::Descending);
    EXPECT_EQ(f.invoice->propertyNamed(*text("total")), &total);
    EXPECT_EQ(f.document->propertyNamed(*text("total")), f.documentTotal.get());
    EXPECT_EQ(f.invoice->propertyNamed(*text("nothing")), nullptr);
    auto sameNamed = f.documentTotal->equallyNamedProperties();
    EXPECT_EQ(sameNamed->count(), 2u);
    EXPECT_TRUE(sameNamed->containsObject(&total));
    // Invoice has ten properties of its own and inherits "total" from Document, which would make
    // eleven. Its own "total" takes the place of the inherited one, so ten remain.
    EXPECT_EQ(f.invoice->allProperties()->count(), 10u);
    // "history" answers true to isDerived() as well but is not in this list, which holds the
    // DerivedProperty "total" and not the DerivedArray.
    EXPECT_EQ(f.invoice->allDerivedProperties()->count(), 1u);
    EXPECT_EQ(f.invoice->allDerivedProperties()->objectAtIndex(0), &total);

    auto unnamed = f.insert<TXProperty>("TXProperty");
    // The capture has to exist before compare() runs, because the comparison itself logs the
    // missing name.
    LogCapture log;
    EXPECT_EQ(unnamed->compare(total), ComparisonResult::Ascending) << "no name orders first";
    EXPECT_TRUE(log.containsText("without name"));
}

// Lookups by name are kept per class; every change of the rows they were found in (a name, a
// property added to or removed from a class, a class moved) holds for the next lookup, misses
// included.
TEST(MetaClasses, PropertiesFoundByNameFollowChangesOfTheRows)
{
    ShopFixture f;
    auto named = [&](TXClass& owner, const char* name) { return owner.propertyNamed(*text(name)); };
    TXProperty& price = *f.properties[7];
    ASSERT_EQ(named(*f.invoice, "price"), &price);
    // This miss is part of the test: it lets the class remember that "cost" is unknown, and the
    // rename below must overturn that answer.
    ASSERT_EQ(named(*f.invoice, "cost"), nullptr);
    f.set(price, "name", text("cost").get());
    EXPECT_EQ(named(*f.invoice, "cost"), &price) << "a name missed before";
    EXPECT_EQ(named(*f.invoice, "price"), nullptr) << "the former name";

    ASSERT_EQ(named(*f.invoice, "remark"), nullptr);
    // Invoice has just missed "remark", and the new row is added to Document. The change therefore
    // has to reach what the sub-class remembers, not just the class that gets the property.
    auto documentRemark = f.property(*f.document, "remark", TXCategory::Attribute);
    EXPECT_EQ(named(*f.invoice, "remark"), documentRemark.get()) << "added to the parent class";
    auto invoiceRemark = f.property(*f.invoice, "remark", TXCategory::Attribute);
    EXPECT_EQ(named(*f.invoice, "remark"), invoiceRemark.get()) << "the class's own replaces the parent's";
    EXPECT_EQ(named(*f.document, "remark"), documentRemark.get());
    // With its own row gone, Invoice must fall back to the inherited "remark" instead of keeping
    // the removed row or answering null.
    f.invoice->removeObjectFromBothSidesOfRelationshipWithKey(invoiceRemark.get(), *text("properties"), false);
    EXPECT_EQ(named(*f.invoice, "remark"), documentRemark.get()) << "its own removed";
    // Unlinking Invoice from Document takes the inherited names away, while its own "cost" must
    // still be found afterwards.
    f.document->removeObjectFromBothSidesOfRelationshipWithKey(f.invoice.get(), *text("subClasses"), false);
    EXPECT_EQ(named(*f.invoice, "remark"), nullptr) << "no longer under the class that has it";
    EXPECT_EQ(named(*f.invoice, "cost"), &price);
}

// Credit extends the hierarchy to three levels, Document, Invoice, Credit, so that lists of one
// level and of the whole branch can be told apart.
TEST(MetaClasses, HierarchyAndFetchIds)
{
    ShopFixture f;
    auto credit = f.insert<TXClass>("TXClass", "Credit");
    f.add(*f.invoice, "subClasses", *credit);
    auto documentId = f.document->value("txclassId"_key);
    auto invoiceId = f.invoice->value("txclassId"_key);
    auto creditId = credit->value("txclassId"_key);
    EXPECT_EQ(credit->externalName()->utf8(), String::format("C%@", documentId.get())->utf8());
    // Document heads the table and gives no list of class ids, while Invoice, which shares the
    // table, has to name itself and Credit. Passing true to fetchRowsClassIdsAll yields the full
    // list for Document too.
    EXPECT_FALSE(f.document->fetchRowsClassIds());
    EXPECT_TRUE(f.invoice->fetchRowsClassIds()->isEqual(Array::withObjects({invoiceId, creditId}).get()));
    EXPECT_TRUE(f.document->fetchRowsClassIdsAll(true)->isEqual(Array::withObjects({documentId, invoiceId, creditId}).get()));
    // This list runs upwards, from the class itself to the root of the hierarchy, whereas the
    // sub-class lists run downwards.
    EXPECT_TRUE(credit->allClassIds()->isEqual(Array::withObjects({creditId, invoiceId, documentId}).get()));
    EXPECT_TRUE(credit->inheritsFrom(*f.document));
    EXPECT_FALSE(f.document->inheritsFrom(*credit));
    EXPECT_TRUE(f.document->subclassIdsIncludingSelf(false)->isEqual(Array::withObjects({invoiceId, creditId}).get()));
    // Limited to module CRM, Document alone is left: Invoice belongs to Sales and Credit was not
    // added to any module.
    EXPECT_EQ(f.document->subclassesIncludingSelf(true, Array::withObjects({Ref<Object>(f.crm)}).get())->count(), 1u);
    EXPECT_EQ(f.document->subclassNamed(*text("Invoice")), f.invoice.get());
}

TEST(MetaClasses, ProtocolsAndTheCommonColumns)
{
    ShopFixture f;
    auto printable = f.insert<TXClass>("TXClass", "Printable");
    f.setInt(*printable, "protocol", 1);
    EXPECT_TRUE(printable->isProtocolClass());
    EXPECT_FALSE(printable->shouldBeSubclassOfTXObject());
    f.add(*f.document, "protocols", *printable);
    auto protocols = as<Array>(f.document->valueForKey(*text("protocols")));
    ASSERT_TRUE(protocols);
    EXPECT_TRUE(protocols->containsObject(printable.get()));
    EXPECT_TRUE(f.document->shouldBeSubclassOfTXObject()) << "adopting a protocol keeps a class a table of TXObject";
    f.setInt(*f.document, "suppressTXObjectInheritance", 1);
    EXPECT_FALSE(f.document->shouldBeSubclassOfTXObject());
    // No flag is set on this row, neither protocol nor suppressTXObjectInheritance, and still it
    // must not become a sub-class of TXObject.
    auto track = f.insert<TXClass>("TXClass", "TrackRecord");
    EXPECT_FALSE(track->shouldBeSubclassOfTXObject());

    // The entity built from the meta class takes its names from the row.
    auto entity = OVEntity::entityWithTXClass(*f.invoice);
    EXPECT_EQ(entity->txclass(), f.invoice.get());
    EXPECT_EQ(textOf(entity->externalName().get()), textOf(f.invoice->externalName().get()));
}

// A rename has two effects beyond the row itself: the linked type takes the new name, and the
// class and its sub-class get a modification date.
TEST(MetaClasses, RenamingRenamesTheTypeAndMarksTheClassModified)
{
    ShopFixture f;
    auto type = f.insert("TXType", "Document");
    f.set(*f.document, "type", type.get());
    EXPECT_EQ(type->valueForKey("class"_key).get(), f.document.get());
    EXPECT_EQ(TXType::typeForClass(*f.document, *f.context), type);
    // Clearing the date first makes sure that the one found at the end comes from renaming
    // Document, the parent class of Invoice.
    f.set(*f.invoice, "modified", nullptr);
    f.set(*f.document, "name", text("Paper").get());
    EXPECT_EQ(textOf(type->valueForKey("name"_key).get()), "Paper");
    EXPECT_TRUE(as<Date>(f.document->valueForKey("modified"_key)));
    EXPECT_TRUE(as<Date>(f.invoice->valueForKey("modified"_key)));
}

// The shouldChange methods are only asked here; the assignments they judge are not carried out, so
// each question meets the same rows.
TEST(MetaProperties, ChangeRules)
{
    ShopFixture f;
    auto& positions = *f.properties[TXCategory::AttributesWithBack];
    auto other = f.insert<TXModule>("TXModule", "Other");
    auto below = f.insert<TXModule>("TXModule", "Below");
    f.add(*f.sales, "subModules", *below);
    // The property lies in module Sales. It may move to Below, a sub-module of Sales, but not to
    // Other, which is unrelated to it.
    EXPECT_FALSE(positions.shouldChangePropertyToValue(*text("backTo_TXModule_properties"), other.get()));
    EXPECT_TRUE(positions.shouldChangePropertyToValue(*text("backTo_TXModule_properties"), below.get()));
    // Added to the class directly instead of through property(), this row has no module yet, so
    // the rule about moving between modules does not hold it back.
    auto loose = f.insert<TXProperty>("TXProperty", "loose");
    f.add(*f.invoice, "properties", *loose);
    EXPECT_TRUE(loose->shouldChangePropertyToValue(*text("backTo_TXModule_properties"), other.get()));

    // A clerk with write access to the module, to whom no back door applies.
    auto clerk = f.insert("_User_");
    f.set(*clerk, "username", text("CLERK").get());
    auto privilege = f.insert("TXModulePrivilege");
    f.set(*privilege, "user", clerk.get());
    f.setInt(*privilege, "accesslevel", 1);
    f.add(*f.sales, "modulePrivileges", *privilege);
    // The user row and the user name are both replaced, because the fixture has set the name to
    // ROOT, which alone is enough to allow every change.
    f.context->setCurrentUser(clerk.get());
    f.context->setCurrentUserName(text("CLERK").get());
    auto& total = *f.properties[TXCategory::DerivedProperty];
    // Both properties lie in Sales, where the clerk may write, so the different answers come from
    // the properties: "total" is derived and overrides the one on Document, "positions" does
    // neither.
    EXPECT_FALSE(total.shouldChangeProperty(*text("duplicationRule")));
    EXPECT_TRUE(positions.shouldChangeProperty(*text("duplicationRule")));
    // This property lies in CRM. The clerk's privilege row belongs to the sub-module Sales and
    // gives no right to the module above it.
    EXPECT_FALSE(f.documentTotal->shouldChangeProperty(*text("name")));
    f.setInt(positions, "duplicationRule", 2);
    EXPECT_EQ(textOf(positions.valueForKey(*text("duplicationRuleString")).get()), "Nullify");
    // A rule number without a name gives null rather than a text, whereas 2 gives "Nullify".
    f.setInt(positions, "duplicationRule", 5);
    EXPECT_EQ(positions.valueForKey(*text("duplicationRuleString")), nullptr);
}

TEST(MetaProperties, SavingDropsOperandsOfPropertiesThatAreNotDerived)
{
    ShopFixture f;
    // One kind that is not derived and one that is go through the same steps, so the different
    // counts at the end come from the kind alone.
    for (int kind : {TXCategory::Attribute, TXCategory::DerivedArray}) {
        auto& property = *f.properties[kind];
        auto operand = f.insert("TXProperty_operands");
        f.add(property, "txproperty_operands", *operand);
        ASSERT_EQ(property.rows("txproperty_operands"_key)->count(), 1u);
        // A null result means that nothing speaks against saving. The same call also removes the
        // operands, so it changes the row as well as checking it.
        EXPECT_EQ(property.validateMetaForSave(), nullptr);
        EXPECT_EQ(property.rows("txproperty_operands"_key)->count(), kind == TXCategory::DerivedArray ? 1u : 0u) << kind;
    }
}

// The order of properties is a strict weak order whatever is missing, so sorting by it is sound:
// equally named properties of unrelated classes of one level, an override below its root, a
// property of no class and one without name.
TEST(MetaProperties, TheOrderIsAStrictWeakOrder)
{
    ShopFixture f;
    // Customer and Document are both top classes without a relation to each other, so their
    // "total" properties share name and level and need some further criterion to be ordered.
    auto customerTotal = f.property(*f.customer, "total", TXCategory::Attribute);
    auto homeless = f.insert<TXProperty>("TXProperty", "total");
    auto unnamed = f.insert<TXProperty>("TXProperty", "x");
    unnamed->takeValueForKey(nullptr, "name"_s.get());
    // customerTotal gets 50 and documentTotal 49, the reverse of the order in which the two rows
    // were inserted.
    int key = 50;
    for (auto* keyed : {customerTotal.get(), f.documentTotal.get()})
        f.setInt(*keyed, "txpropertyId", key--);
    LogCapture log;
    std::vector<TXProperty*> all {f.documentTotal.get(), f.properties[8].get(), customerTotal.get(), homeless.get(), unnamed.get(),
        f.properties[0].get()};
    auto less = [](TXProperty* left, TXProperty* right) { return left->compare(*right) == ComparisonResult::Ascending; };
    // Two properties count as the same when neither comes before the other; they may well be
    // different rows.
    auto same = [&](TXProperty* left, TXProperty* right) { return !less(left, right) && !less(right, left); };
    // Six properties give 216 triples, so every combination is tried, including those in which a
    // property meets itself.
    for (auto* a : all) {
        EXPECT_FALSE(less(a, a));
        for (auto* b : all) {
            EXPECT_FALSE(less(a, b) && less(b, a));
            // Swapping the two sides must turn Ascending into Descending, otherwise the result
            // would depend on which property is asked.
            EXPECT_EQ(a->compare(*b) == ComparisonResult::Descending, less(b, a));
            for (auto* c : all) {
                if (less(a, b) && less(b, c))
                    EXPECT_TRUE(less(a, c));
                // Being unordered must also carry over from pair to pair. Sort algorithms such as
                // std::sort require this in addition to the transitivity of less.
                if (same(a, b) && same(b, c))
                    EXPECT_TRUE(same(a, c));
            }
        }
    }
    // A comparison that called everything equal would pass all the checks above, so two known
    // orders are tested as well.
    EXPECT_TRUE(less(f.documentTotal.get(), f.properties[8].get())) << "the root before its override";
    EXPECT_TRUE(less(unnamed.get(), homeless.get())) << "no name first";
    EXPECT_TRUE(log.containsText("property without name"));
}
