/*
 * Checks the rules meta rows apply when a value is set, when a row is saved and when it is
 * deleted, all against an in-memory context. The row tests build a RulesFixture, insert rows, set
 * values by key and read them back, since a row may store something else than it was given. The
 * link tests use FileLinkFixture instead: its context records deletions and can refuse them, and
 * its ask step answers questions in place of a user. That step is shared by the whole program, so
 * the fixture takes it away again when it goes.
 */
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXForms.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXPlainMetaRows.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXRelation.h"
#include "Entavo/MetaObjects/TXSourceRows.h"

#include "Baserik/Errors/SRAlertPanel.h"
#include "Entavo/Objects/OVSaveObjectRule.h"
#include "Entavo/tests/MetaObjectTestSupport.h"
#include "Entavo/tests/ObjectTestSupport.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"

#include <set>
#include <string>
#include <vector>

namespace {

struct RulesFixture : MetaFixture {
    // The name is set before a test inserts its first row, so the rows are inserted under ROOT. It
    // belongs to the context: a test that replaces the context has to set it again.
    RulesFixture() { context->setCurrentUserName(text("ROOT").get()); }
};

} // namespace

TEST(MetaCodeKeys, BlankCodeTextsOfTheRuleAndHookKeysAreStoredAsNil)
{
    RulesFixture f;
    auto txclass = f.insert<TXClass>("TXClass", "Invoice");
    auto property = f.insert<TXProperty>("TXProperty", "total");
    // The text has a length but holds nothing except spaces, tabs and line ends, so a plain check
    // for length zero would not catch it.
    auto blank = text(" \n\t \r\n");
    struct Case {
        OVObject* row;
        const char* key;
        // True where blank text turns into nil, false where it comes back exactly as it was set.
        bool storesNil;
    };
    const Case cases[] = {
        {txclass.get(), "validateForSaveCode", true},
        {txclass.get(), "saveObjectRulesCode", true},
        {txclass.get(), "awakeFromInsertion", true},
        {txclass.get(), "classInterface", true},
        {txclass.get(), "didChangePropertyCode", false},
        {txclass.get(), "shouldChangePropertyCode", false},
        {txclass.get(), "interfaceHeader", false},
        {property.get(), "shouldChangeCode", true},
        {property.get(), "shouldChangeToValueCode", true},
        {property.get(), "code", false},
    };
    for (const Case& c : cases) {
        // Real text goes in first, so that a nil read afterwards comes from the blank text and not
        // from a column that was never filled.
        f.set(*c.row, c.key, text("return;").get());
        f.set(*c.row, c.key, blank.get());
        auto stored = c.row->valueForKey(*text(c.key));
        if (c.storesNil)
            EXPECT_FALSE(nilForNull(stored)) << c.key;
        else
            EXPECT_EQ(textOf(stored.get()), textOf(blank.get())) << c.key;
        // The blanks around the letter must survive: the rule drops a text that is blank as a
        // whole and trims nothing.
        f.set(*c.row, c.key, text(" x ").get());
        EXPECT_EQ(textOf(c.row->valueForKey(*text(c.key)).get()), " x ") << "code with text is kept: " << c.key;
    }
}

TEST(MetaTranslations, EmptyTextsOfStringColumnsAreStoredAsNil)
{
    RulesFixture f;
    auto row = f.insert("TXTranslation");
    f.set(*row, "german", text("Rechnung").get());
    f.set(*row, "german", text("").get());
    EXPECT_FALSE(nilForNull(row->valueForKey(*text("german"))));
    // One space is kept here, unlike for the code keys above, where text made of blanks alone can
    // become nil.
    f.set(*row, "key", text(" ").get());
    EXPECT_EQ(textOf(row->valueForKey(*text("key")).get()), " ") << "only the empty text is nil";
}

TEST(MetaLocalizedStrings, CannotBeSavedWithoutALanguage)
{
    RulesFixture f;
    auto first = f.insert<TXLocalizedString>("TXLocalizedString");
    auto second = f.insert<TXLocalizedString>("TXLocalizedString");
    auto rules = first->saveObjectRules();
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->count(), 1u);
    // The pointers are compared, not the contents: both rows hand out the same list object, so
    // nothing that belongs to a single row may be kept in it.
    EXPECT_EQ(rules.get(), second->saveObjectRules().get()) << "one rule list for all rows";
    EXPECT_FALSE(static_cast<OVSaveObjectRule*>(rules->firstObject())->saveAllowed());
    // The answer is the refusal itself: a value means the row cannot be saved, and nil means it
    // can.
    EXPECT_TRUE(first->validateForSave()) << "refused without languageId";
    auto language = f.insert("TXLanguage", "German");
    // The id is read from a language row that was just inserted, so the row must carry its key
    // without having been saved.
    f.set(*first, "languageId", language->valueForKey(*text("txlanguageId")).get());
    EXPECT_FALSE(first->validateForSave());
}

TEST(MetaCaches, InvalidatingAModuleDropsItsSortedLists)
{
    RulesFixture f;
    auto module = f.insert<TXModule>("TXModule", "CRM");
    auto orders = f.insert("TXForm", "Orders");
    f.add(*module, "forms", *orders);
    auto alpha = f.insert("TXClass", "Alpha");
    f.add(*module, "classes", *alpha);
    // These first calls fill the lists. Without them there would be no older list to show that the
    // foreign keys set below go unnoticed.
    EXPECT_EQ(module->sortedForms()->count(), 1u);
    EXPECT_EQ(module->sortedTableClasses()->count(), 1u);
    // Rows that join the module by their foreign key alone do not change its lists...
    auto invoices = f.insert("TXForm", "Invoices");
    f.set(*invoices, "backToTXModuleformsId", module->value("txmoduleId"_key).get());
    auto beta = f.insert("TXClass", "Beta");
    f.set(*beta, "backToTXModuleclassesId", module->value("txmoduleId"_key).get());
    EXPECT_EQ(module->sortedForms()->count(), 1u);
    EXPECT_EQ(module->sortedTableClasses()->count(), 1u);
    // ...until the module is invalidated.
    module->invalidate();
    // The rebuilt lists hold the row joined on both sides and the one joined by foreign key alone:
    // Orders with Invoices, and Alpha with Beta.
    EXPECT_EQ(module->sortedForms()->count(), 2u);
    EXPECT_EQ(module->sortedTableClasses()->count(), 2u);
}

TEST(MetaForms, LinkChangesFillMenuNamesGroupsAndStampLevels)
{
    RulesFixture f;
    auto form = f.insert("TXForm", "Orders");
    // The menu name differs from the name on purpose, so the link shows which of the two it
    // copied.
    f.set(*form, "menuName", text("Sales orders").get());
    auto sales = f.insert("TXMenuGroup", "Sales");
    // The form holds the group as text. A group link has to find the TXMenuGroup row of that name,
    // while a user link is expected to have no group.
    f.set(*form, "defaultMenuGroup", text("Sales").get());

    for (const char* entityName : {"TXForm_users", "TXGroup_forms"}) {
        SCOPED_TRACE(entityName);
        const bool isGroupLink = std::string(entityName) == "TXGroup_forms";
        auto link = f.insert(entityName);
        // Cleared so that a date found at the end of the loop must come from a change made in it.
        f.set(*link, "lastModified", nullptr);
        f.set(*link, "txform", form.get());
        EXPECT_EQ(textOf(link->valueForKey(*text("menuName")).get()), "Orders") << "the form's name, not its menu name";
        EXPECT_EQ(link->valueForKey(*text("menuGroup")), isGroupLink ? Ref<OVObject>(sales) : nullptr);
        f.set(*link, "menuName", text("Mine").get());
        // The link has held Orders and then Mine as its menu name. Moving it to a second form must
        // not put Invoices in its place.
        auto other = f.insert("TXForm", "Invoices");
        f.set(*link, "txform", other.get());
        EXPECT_EQ(textOf(link->valueForKey(*text("menuName")).get()), "Mine") << "a menu name stays";
        EXPECT_FALSE(nilForNull(link->valueForKey(*text("lastModified"))));
        // The form was set twice and the menu name once without leaving a date; changing the
        // access level is what stamps the link.
        f.setInt(*link, "accesslevel", 1);
        EXPECT_TRUE(as<Date>(link->valueForKey(*text("lastModified"))));
    }
    // A group link whose form names no existing menu group keeps its group empty.
    auto lonely = f.insert("TXForm", "Tools");
    f.set(*lonely, "defaultMenuGroup", text("Nowhere").get());
    auto link = f.insert("TXGroup_forms");
    f.set(*link, "txform", lonely.get());
    EXPECT_FALSE(nilForNull(link->valueForKey(*text("menuGroup"))));
}

namespace {

// A context that knows the entity names of some class ids.
class ClassNamingContext : public InMemoryEditingContext {
public:
    using InMemoryEditingContext::InMemoryEditingContext;
    Ref<String> entityNameForClassId(const Number& classId) const override
    {
        // Class id 17 has an entity name and the others give nil, which lets the test below use 18
        // as the unknown class.
        return classId.intValue() == 17 ? text("CRM_Invoice") : nullptr;
    }
};

} // namespace

TEST(MetaForms, MovingABoxToAnotherClassTellsItsEntity)
{
    RulesFixture f;
    // The base fixture has already made a context, and its destructor shuts down just the one held
    // at the end, so the first is shut down here before it is replaced.
    f.context->shutdown();
    f.context = make<ClassNamingContext>(f.model.get());
    f.context->setCurrentUserName(text("ROOT").get());
    auto box = f.insert("TXBox", "Main");
    // Declared before the observer token and therefore destroyed after it; the callback writes
    // into this vector by reference.
    std::vector<std::string> posted;
    auto token = NotificationCenter::defaultCenter().observe(text("OVBoxForEntityChangedNotificationName").get(), box.get(),
        [&](Notification& notification) {
            const auto& info = notification.userInfo();
            posted.push_back(info ? textOf(info->objectForKey(*text("entityName"))) : "(no info)");
        });
    auto known = f.insert("TXClass", "Invoice");
    f.set(*known, "txclassId", Number::numberWithInt(17).get());
    auto unknown = f.insert("TXClass", "Other");
    f.set(*unknown, "txclassId", Number::numberWithInt(18).get());
    // Three changes, one notification: class 18 has no entity name, a new box name is no move, and
    // class 17 gives CRM_Invoice.
    f.set(*box, "backTo_TXClass_boxes", unknown.get());
    f.set(*box, "name", text("Renamed").get());
    f.set(*box, "backTo_TXClass_boxes", known.get());
    EXPECT_EQ(posted, (std::vector<std::string> {"CRM_Invoice"}));
}

namespace {

// Files under "Contacts_File", linked from customers; a context that refuses to delete the
// objects it is told to and remembers what it deleted.
class FileDeletionContext : public InMemoryEditingContext {
public:
    using InMemoryEditingContext::InMemoryEditingContext;
    bool deleteObjectForce(OVObject& object, bool force) override
    {
        // A refused object returns before it is recorded, so deleted holds the objects that were
        // passed on to the base context.
        if (refused.contains(&object))
            return false;
        deleted.insert(&object);
        return InMemoryEditingContext::deleteObjectForce(object, force);
    }
    bool isObjectBeingDeleted(const OVObject& object) const override
    {
        // Adds the objects a test has marked to those the base context knows of, so a running
        // deletion can be played without starting one.
        return beingDeleted.contains(&object) || InMemoryEditingContext::isObjectBeingDeleted(object);
    }
    std::set<const OVObject*> beingDeleted;
    std::set<const OVObject*> refused;
    std::set<const OVObject*> deleted;
};

struct FileLinkFixture : ObjectFixture {
    FileLinkFixture()
    {
        auto files = entityNamed("Contacts_File", txObject.get());
        // A letter is a sub-entity of the file entity, so a test using one also checks that the
        // file rule reaches entities below Contacts_File.
        auto letters = entityNamed("Contacts_Letter", files.get());
        for (const auto& entity : {files, letters})
            model->addEntity(entity.get());
        context->shutdown();
        // Both members point to the same object: context serves the base fixture, and deletions
        // gives tests the sets of the derived class.
        context = deletions = make<FileDeletionContext>(model.get());
        // The step keeps a pointer to this fixture and reads answer at the moment of the question,
        // so a test can change its answer between two deletions.
        SRAlertPanel::setAskStep([this](const String& title, const String& message, const String& defaultButton,
                                     const String& alternateButton) {
            questions.push_back(message.utf8());
            EXPECT_EQ(defaultButton.utf8(), "No");
            EXPECT_EQ(alternateButton.utf8(), "Yes");
            return answer;
        });
    }
    // The step points into this fixture and must not outlive it. The test without a window layer
    // also counts on no step being left behind.
    ~FileLinkFixture() { SRAlertPanel::setAskStep(nullptr); }

    // The link row from the customer to the file.
    Ref<TXRelation> link(OVObject& from, OVObject& file)
    {
        EXPECT_TRUE(from.linkObject(file));
        // The row is read from the file's side, and the last entry is taken as the link just made,
        // which matters once a file has two.
        auto links = as<Array>(file.valueForKey(*text("destinations")));
        return links ? as<TXRelation>(links->lastObject()) : nullptr;
    }

    Ref<FileDeletionContext> deletions;
    std::vector<std::string> questions;
    // DefaultButton is the button labelled No, so a test that sets nothing keeps the file.
    SRAlertPanel::Answer answer = SRAlertPanel::Answer::DefaultButton;
};

} // namespace

TEST(MetaLinks, DeletingTheLastLinkOfAFileAsksWhetherTheFileGoesToo)
{
    FileLinkFixture f;
    auto customer = f.insert("Test_Customer");
    auto file = f.insert("Contacts_Letter");
    auto relation = f.link(*customer, *file);
    ASSERT_TRUE(relation);
    EXPECT_EQ(relation->representedObject(), file) << "a link stands for its target";

    // Nil means the link itself may go; answering No spares the file but does not stop the
    // deletion of the link.
    EXPECT_FALSE(relation->validateMetaForDelete());
    EXPECT_EQ(f.questions.size(), 1u);
    EXPECT_FALSE(f.deletions->deleted.contains(file.get())) << "No keeps the file";

    // The answer is now Yes, but the context refuses the file, and that refusal is handed on as
    // the refusal of the link.
    f.answer = SRAlertPanel::Answer::AlternateButton;
    f.deletions->refused.insert(file.get());
    auto refusal = relation->validateMetaForDelete();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason().utf8(), "Could not delete target obejct!?");

    // A file that goes already (its deletion cascades to its links) is not asked about.
    f.deletions->beingDeleted.insert(file.get());
    // The file is still in refused, so an attempt to delete it here would come back as a refusal.
    // The count stays at 2.
    EXPECT_FALSE(relation->validateMetaForDelete());
    EXPECT_EQ(f.questions.size(), 2u);
    f.deletions->beingDeleted.clear();

    f.deletions->refused.clear();
    EXPECT_FALSE(relation->validateMetaForDelete());
    EXPECT_TRUE(f.deletions->deleted.contains(file.get()));
    // The three questions are the No, the refused Yes and the Yes that went through.
    EXPECT_EQ(f.questions.size(), 3u);
    EXPECT_NE(f.questions.back().find("is no longer linked"), std::string::npos) << f.questions.back();
}

TEST(MetaLinks, OtherLinksAreDeletedWithoutAQuestion)
{
    FileLinkFixture f;
    // With Yes as the answer, a question asked by mistake would delete the file too and show up in
    // both sets checked at the end.
    f.answer = SRAlertPanel::Answer::AlternateButton;
    auto customer = f.insert("Test_Customer");
    auto other = f.insert("Test_Customer");
    auto shared = f.insert("Contacts_File");
    auto first = f.link(*customer, *shared);
    f.link(*other, *shared);
    EXPECT_FALSE(first->validateMetaForDelete()) << "the file has a second link";
    auto invoiceLink = f.link(*customer, *f.insert("Test_Invoice"));
    EXPECT_FALSE(invoiceLink->validateMetaForDelete()) << "not a file";
    EXPECT_TRUE(f.questions.empty());
    EXPECT_TRUE(f.deletions->deleted.empty());
}

TEST(MetaLinks, WithoutAWindowLayerTheQuestionAnswersNo)
{
    // No fixture is built, so no ask step is set and the panel falls back to its default button,
    // here No.
    EXPECT_EQ(SRAlertPanel::runAlertPanel(*text("Attention"), *text("Delete?"), *text("No"), *text("Yes")),
        SRAlertPanel::Answer::DefaultButton);
}

TEST(MetaIdentification, AModuleInsertedByAUserWhoMayNotChangeModulesGetsItsIdentificationAllTheSame)
{
    // The plain fixture is used so that the test can choose a user who is not ROOT before the
    // module is inserted.
    MetaFixture f;
    f.context->setCurrentUserName(text("CLERK").get());
    auto module = f.insert<TXModule>("TXModule");
    ASSERT_TRUE(module);
    EXPECT_FALSE(module->isUpdateableByCurrentUser());
    auto identification = module->text("identification"_key);
    ASSERT_TRUE(identification);
    EXPECT_GT(identification->length(), 0u);
    EXPECT_EQ(identification->utf8().find('_'), std::string::npos);
}
