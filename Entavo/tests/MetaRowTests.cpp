/*
 * Checks what meta rows work out for themselves: handles and defaults filled in at insertion,
 * names and groups taken from linked rows, readable texts, and the columns that constraints and
 * indexes stand for. A test builds a RowFixture, inserts rows by entity name, links them by
 * setting a key or by joining both sides of a relationship, and then reads a key or calls a method
 * of the row's class. Tests that look up types or categories create them in the context
 * beforehand. Where a lookup is meant to fail with a warning, the log is captured as well as the
 * result.
 */
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXColumnGroup.h"
#include "Entavo/MetaObjects/TXForms.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXRecordRows.h"
#include "Entavo/MetaObjects/TXSourceRows.h"
#include "Entavo/MetaObjects/TXType.h"

#include "Baserik/Undo/SRUndoManager.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/tests/MetaObjectTestSupport.h"
#include "Platform/Core/Values/Date.h"

namespace {

struct RowFixture : MetaFixture {
    // Rows are inserted under ROOT. The file test changes to CLERK later, because the refusals it
    // checks do not bind a user with a back door.
    RowFixture() { context->setCurrentUserName(text("ROOT").get()); }
};

} // namespace

TEST(MetaForms, NewFormsAndPagesGetTwoHandles)
{
    RowFixture f;
    auto first = f.insert("TXForm", "Orders");
    auto second = f.insert("TXForm", "Invoices");
    auto page = f.insert("TXPage", "Start");
    for (const auto& row : {first, second, page}) {
        auto identification = as<String>(row->valueForKey("identification"_key));
        auto identifier = as<String>(row->valueForKey(*text("identifier")));
        ASSERT_TRUE(identification && identifier);
        // A range of length 0 means the underscore was not found.
        EXPECT_EQ(identification->rangeOfString(*"_"_s).length, 0u);
        // On a new row presIdentifier starts out equal to identifier; the last check of the test
        // makes sure that two forms do not share one.
        EXPECT_TRUE(row->valueForKey(*text("presIdentifier"))->isEqual(identifier.get()));
    }
    EXPECT_FALSE(first->valueForKey(*text("identifier"))->isEqual(second->valueForKey(*text("identifier")).get()));
}

TEST(MetaForms, MenuNamesAndGroups)
{
    RowFixture f;
    auto form = f.insert<TXForm>("TXForm", "Orders");
    EXPECT_EQ(textOf(form->valueForKey(*text("menuName")).get()), "Orders");
    // The menu name was filled from the first name. Now that it has a value, renaming the form
    // leaves it alone.
    f.set(*form, "name", text("Sales orders").get());
    EXPECT_EQ(textOf(form->valueForKey(*text("menuName")).get()), "Orders");

    auto misc = f.insert("TXMenuGroup", "Miscellaneous");
    // Nil means there is no objection to the save. The call also changes the row: a form without a
    // group gets the one named Miscellaneous, both as text and as a link, so that group has to
    // exist first.
    EXPECT_EQ(form->validateMetaForSave(), nullptr);
    EXPECT_EQ(textOf(form->valueForKey(*text("defaultMenuGroup")).get()), "Miscellaneous");
    EXPECT_EQ(form->valueForKey(*text("menuGroup")), misc);
    auto tools = f.insert("TXMenuGroup", "Tools");
    // The other direction: setting the link rewrites the group name held as text.
    f.set(*form, "menuGroup", tools.get());
    EXPECT_EQ(textOf(form->valueForKey(*text("defaultMenuGroup")).get()), "Tools");
}

TEST(MetaForms, AccessLinksAndRules)
{
    RowFixture f;
    auto module = f.insert("TXModule", "CRM");
    auto form = f.insert("TXForm", "Orders");
    // The form joins its module before the link is made, because the link's window title is put
    // together from both names: CRM and Orders.
    f.add(*module, "forms", *form);
    auto link = f.insert("TXForm_users");
    // A new access link starts at level 2, which the table of levels below calls Read Write.
    EXPECT_EQ(as<Number>(link->valueForKey(*text("accesslevel")))->intValue(), 2);
    f.set(*link, "txform", form.get());
    EXPECT_EQ(textOf(link->valueForKey(*text("windowTitle")).get()), "CRM Orders");
    EXPECT_EQ(as<Number>(f.insert("TXGroup_pages")->valueForKey(*text("accesslevel")))->intValue(), 2);

    auto rule = f.insert<TXAccessRule>("TXAccessRule");
    auto group = f.insert("TXGroup", "Sales");
    f.add(*group, "accessRules", *rule);
    EXPECT_EQ(textOf(rule->groupOrUserString().get()), "Sales");
    auto user = f.insert("_User_");
    f.set(*user, "username", text("MAYER").get());
    // The rule was joined to the group Sales and the test does not take it out again, so a user is
    // named ahead of a group.
    f.set(*rule, "user", user.get());
    EXPECT_EQ(textOf(rule->groupOrUserString().get()), "MAYER");
    EXPECT_EQ(textOf(user->valueForKey(*text("stringRepresentation")).get()), "[User] MAYER");
    // Levels from 3 upwards read as Delete; 7 stands for a number beyond the named ones.
    const std::pair<int, const char*> levels[] = {{0, "No Access"}, {1, "Read only"}, {2, "Read Write"}, {3, "Delete"}, {7, "Delete"}};
    for (const auto& [level, expected] : levels) {
        f.setInt(*rule, "accesslevel", level);
        EXPECT_EQ(textOf(rule->accessLevelString().get()), expected) << level;
    }
}

TEST(MetaForms, BoxesAndViewers)
{
    RowFixture f;
    auto module = f.insert("TXModule", "CRM");
    auto txclass = f.insert<TXClass>("TXClass", "Invoice");
    std::vector<Ref<OVObject>> boxes;
    for (const char* name : {"Main", "Second", "Editor"}) {
        auto box = f.insert("TXBox", name);
        f.add(*module, "boxes", *box);
        f.add(*txclass, "boxes", *box);
        boxes.push_back(box);
    }
    // The class has three boxes, but none is marked as a viewer yet, so there is no designated
    // one.
    EXPECT_FALSE(txclass->designatedViewer());
    f.setInt(*boxes[0], "viewer", 1);
    f.setInt(*boxes[1], "viewer", 1);
    // Two boxes are marked. The single answer is Main, which was added first, while the list holds
    // both.
    EXPECT_EQ(txclass->designatedViewer(), boxes[0]);
    EXPECT_EQ(txclass->designatedViewers()->count(), 2u);
    auto identification = as<String>(boxes[2]->valueForKey("identification"_key));
    // Editor was never marked as a viewer, yet it is found: this lookup goes by identification and
    // not by the viewer flag.
    EXPECT_EQ(txclass->viewerWithIdentification(identification.get()), boxes[2]);
    EXPECT_TRUE(boxes[2]->valueForKey(*text("identifier"))->isEqual(identification.get()));
    EXPECT_EQ(textOf(boxes[0]->valueForKey(*text("moduledName")).get()), "Main (CRM)");
}

TEST(MetaRecords, ModificationsSubmissionsAndOperands)
{
    RowFixture f;
    auto root = f.insert("_User_");
    f.set(*root, "username", text("ROOT").get());
    auto modification = f.insert<TXObjectModification>("TXObjectModification");
    f.set(*modification, "modifier", root.get());
    auto when = Date::dateWithTimeIntervalSince1970(0);
    f.set(*modification, "modification", when.get());
    // The expected text formats the same date object, so the check does not depend on how a date
    // is printed.
    EXPECT_EQ(textOf(modification->stringRepresentation().get()), String::format("<TXObjectModification ROOT %@>", when.get())->utf8());

    auto submission = f.insert<TXSubmission>("TXSubmission");
    // The test inserts no row for this id, and the submission answers nil for its target.
    f.setInt(*submission, "targetId", 4711);
    EXPECT_FALSE(submission->target());

    // The categories must exist before categoryForKind can find one of them for the property.
    TXCategory::createCategoriesInEditingContext(*f.context);
    auto order = f.insert<TXClass>("TXClass", "Order");
    auto customer = f.insert<TXClass>("TXClass", "Customer");
    auto reference = f.insert<TXProperty>("TXProperty", "customer");
    f.add(*order, "properties", *reference);
    f.set(*reference, "category", TXCategory::categoryForKind(TXCategory::Reference, *f.context).get());
    auto name = f.insert<TXProperty>("TXProperty", "name");
    f.add(*customer, "properties", *name);
    auto positions = f.insert<TXProperty>("TXProperty", "positions");
    f.add(*order, "properties", *positions);
    auto operand = f.insert<TXProperty_operands>("TXProperty_operands");
    f.set(*operand, "txproperty", name.get());
    // The parts are separated by exclamation marks, and a leading minus walks a relationship
    // backwards. The identification of customer gives customer, that of name gives name, and minus
    // positions gives backTo_Order_positions. UNKNOWN matches no property and stays as it is,
    // while MISSING after a minus becomes (Null).
    f.set(*operand, "key", String::format("%@!%@!-%@!UNKNOWN!-MISSING", reference->text("identification"_key).get(),
        name->text("identification"_key).get(), positions->text("identification"_key).get()).get());
    EXPECT_EQ(textOf(operand->fullyQualifiedPropertyName().get()), "Customer::name");
    EXPECT_EQ(textOf(operand->humanReadableKey().get()), "customer.name.backTo_Order_positions.UNKNOWN.(Null)");
}

TEST(MetaConstraints, ColumnsOfConstraintsAndIndexes)
{
    RowFixture f;
    // The type named String is fetched just below, so the base types have to be created first.
    TXType::createBaseAndMetaTypesInEditingContext(*f.context);
    TXCategory::createCategoriesInEditingContext(*f.context);
    auto stringType = TXBase::fetchRows(*f.context, "TXType",
        OVKeyValueQualifier::qualifierWithKey(*text("name"), Selector("isEqualTo:"), text("String")))->lastObject();
    auto number = f.insert<TXProperty>("TXProperty", "number");
    f.set(*number, "type", stringType);
    auto customer = f.insert<TXProperty>("TXProperty", "customer");
    f.set(*customer, "category", TXCategory::categoryForKind(TXCategory::Reference, *f.context).get());
    auto notes = f.insert<TXProperty>("TXProperty", "notes");
    // The third property has a category that brings no column of its own into the constraint, so
    // it should be missing from the result.
    f.set(*notes, "category", TXCategory::categoryForKind(TXCategory::AttributesWithBack, *f.context).get());

    // The entity of the owning class: a number column and a reference to a customer.
    auto entity = make<OVEntity>();
    entity->setName(text("CRM_Invoice").get());
    entity->addAttribute(storedAttribute("number", "VARCHAR", "NSString").get());
    auto foreignKey = storedAttribute("customerId");
    foreignKey->setIsForeignKey(true);
    entity->addAttribute(foreignKey.get());
    entity->addAttribute(storedAttribute("year").get());
    auto toCustomer = make<OVRelationship>();
    toCustomer->setName(text("customer").get());
    // Both ends of the join are the same attribute, so the test does not tell which end the column
    // name is taken from.
    toCustomer->addJoin(OVJoin::joinWithSourceAttribute(foreignKey.get(), foreignKey.get()).get());
    entity->addRelationship(toCustomer.get());

    auto constraint = f.insert<TXUniqueConstraint>("TXUniqueConstraint");
    for (const auto& property : {number, customer, notes})
        constraint->addObjectToBothSidesOfRelationshipWithKey(property.get(), *text("properties"), false, false);
    // Three properties give two columns: number its own, customer the foreign key customerId, and
    // notes none. The denotation still lists all three names.
    auto columns = constraint->constraintAttributeNamesForEntity(*entity);
    EXPECT_EQ(columns->count(), 2u);
    EXPECT_TRUE(columns->containsObject(text("number").get()));
    EXPECT_TRUE(columns->containsObject(text("customerId").get()));
    EXPECT_EQ(textOf(constraint->denotation().get()), "number, customer, notes");

    auto index = f.insert<TXExplicitIndex>("TXExplicitIndex");
    // An index names its columns as text. Here year is an attribute and customer a relationship,
    // which again leads to a column, so the count is 2.
    f.set(*index, "attributeList", text("year, customer").get());
    auto indexed = index->indexAttributeNamesForEntity(*entity);
    EXPECT_EQ(indexed->count(), 2u);
    EXPECT_TRUE(indexed->containsObject(text("year").get()));
    EXPECT_EQ(textOf(index->denotation().get()), "year, customer");

    LogCapture log;
    // Without the blank after the comma no column is found. The count drops from 2 to 0, and the
    // warning names the entity and the text as it was written.
    f.set(*index, "attributeList", text("year,customer").get());
    EXPECT_EQ(index->indexAttributeNamesForEntity(*entity)->count(), 0u);
    EXPECT_TRUE(log.containsText("Warning: Please check the explicit indexes of CRM_Invoice year,customer"));
}

TEST(MetaTranslations, DictionaryPerLanguageColumn)
{
    RowFixture f;
    // The German column is filled, empty and nil in turn, while the English one is filled in all
    // three rows.
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"Invoice", "Rechnung", "Invoice"}, {"Credit", "", "Credit note"}, {"Order", nullptr, "Order"}};
    for (const auto& [key, german, english] : rows) {
        auto row = f.insert("TXTranslation");
        f.set(*row, "key", text(key).get());
        f.set(*row, "german", german ? text(german).get() : nullptr);
        f.set(*row, "english", text(english).get());
    }
    auto german = TXTranslation::translationDicForLanguage(*text("German"), *f.context);
    ASSERT_TRUE(german);
    // Credit and Order have no German text and are left out, so Invoice alone remains.
    EXPECT_EQ(german->count(), 1u);
    EXPECT_EQ(textOf(german->objectForKey(*text("Invoice"))), "Rechnung");
    EXPECT_EQ(TXTranslation::translationDicForLanguage(*text("English"), *f.context)->count(), 3u);
    // A language without a column gives nil and not an empty dictionary.
    EXPECT_FALSE(TXTranslation::translationDicForLanguage(*text("Klingon"), *f.context));
}

TEST(MetaFiles, SourceFilesAreNeverExecutableAndChangesAreStamped)
{
    RowFixture f;
    auto source = f.insert<TXFile>("TXFile", "Invoice.m");
    auto script = f.insert<TXFile>("TXFile", "build.sh");
    // Refusals bind users without back door.
    f.context->setCurrentUserName(text("CLERK").get());
    // The name Invoice.m makes the file a source file: it refuses a change of executable but takes
    // one of its text. The script build.sh allows both.
    EXPECT_FALSE(source->shouldChangeProperty(*text("executable")));
    EXPECT_TRUE(source->shouldChangeProperty(*text("text")));
    EXPECT_TRUE(script->shouldChangeProperty(*text("executable")));
    // Cleared so that the date checked next must come from the change of the text.
    f.set(*script, "modified", nullptr);
    f.set(*script, "text", text("echo").get());
    EXPECT_TRUE(as<Date>(script->valueForKey(*text("modified"))));
    EXPECT_TRUE(script->iVarObjectForKey(*text("hasChanges")));
    EXPECT_FALSE(script->fileIndex());

    // Editing state lives with each row object: its insertion point and its own undo history.
    script->setInsertationPoint(12);
    EXPECT_EQ(source->insertationPoint(), 0u);
    script->undoManager().registerUndoWithTarget(script.get(), Selector("description"), nullptr);
    EXPECT_TRUE(script->undoManager().canUndo()) << "the history stays with the row";
    EXPECT_FALSE(source->undoManager().canUndo()) << "another row's history is its own";
    // The step owns its target, the row that owns the history: whoever registers it forgets it.
    script->undoManager().forgetAllWithTarget(script.get());
    // The insertion point is no value of the row: nothing stores or reports it.
    EXPECT_EQ(script->valueForKey(*text("insertationPoint")), nullptr);
}

TEST(MetaProperties, FixTypeTakesTheClassesOwnType)
{
    RowFixture f;
    auto customer = f.insert<TXClass>("TXClass", "Customer");
    auto ownType = f.insert("TXType", "Customer");
    // Two types carry the name Customer. The class points to this one, while the stray one points
    // to the class, and fixType has to follow the class's own pointer.
    f.set(*customer, "type", ownType.get());
    auto strayType = f.insert("TXType", "Customer");
    f.set(*strayType, "class", customer.get());
    auto property = f.insert<TXProperty>("TXProperty", "customer");
    f.set(*property, "type", strayType.get());
    property->fixType();
    EXPECT_EQ(property->valueForKey(*text("type")), ownType);

    LogCapture log;
    f.set(*customer, "type", nullptr);
    // The first fixType replaced the stray type, so it is set again. With no type on the class the
    // property keeps what it has, and the log says so.
    f.set(*property, "type", strayType.get());
    property->fixType();
    EXPECT_EQ(property->valueForKey(*text("type")), strayType);
    EXPECT_TRUE(log.containsText("Attention: Found no theGoodType for Customer"));
}
