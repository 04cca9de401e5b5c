/*
 * Checks how a tree of modules decides which classes are visible, who may change a module, and
 * what entities are called inside an application. ModuleTreeFixture builds a parent module with
 * two sub-modules and a few classes, one of them a sub-class and one a role class, which several
 * lists have to treat differently. Visibility runs upwards: a module sees its own classes and
 * those of its ancestors, but not those of a sibling. Several tests ask the same question before
 * and after a change, because the answers are remembered.
 */
#include "Entavo/MetaObjects/TXApplication.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/tests/MetaObjectTestSupport.h"

namespace {

// Module A with the sub-modules B and C; the classes Alpha (in A), Beta with its sub-class
// BetaPart and the role class Helper (in B), Gamma (in C).
struct ModuleTreeFixture : MetaFixture {
    ModuleTreeFixture()
    {
        context->setCurrentUserName(text("ROOT").get());
        a = insert<TXModule>("TXModule", "A");
        b = insert<TXModule>("TXModule", "B");
        c = insert<TXModule>("TXModule", "C");
        add(*a, "subModules", *b);
        add(*a, "subModules", *c);
        alpha = classIn(*a, "Alpha");
        beta = classIn(*b, "Beta");
        betaPart = classIn(*b, "BetaPart");
        add(*beta, "subClasses", *betaPart);
        helper = classIn(*b, "Helper");
        add(*beta, "roles", *helper);
        gamma = classIn(*c, "Gamma");
    }

    // Puts the class into the module but into no hierarchy; the constructor links sub-classes and
    // roles separately.
    Ref<TXClass> classIn(TXModule& module, const char* name)
    {
        auto txclass = insert<TXClass>("TXClass", name);
        add(module, "classes", *txclass);
        return txclass;
    }

    // Keeps the order of the rows, so the comparisons below check the sorting as well as the
    // content.
    std::vector<std::string> namesOf(const Array& rows)
    {
        std::vector<std::string> names;
        for (const auto& row : rows)
            names.push_back(textOf(row->valueForKey("name"_key).get()));
        return names;
    }

    Ref<TXModule> a, b, c;
    Ref<TXClass> alpha, beta, betaPart, helper, gamma;
};

using Names = std::vector<std::string>;

} // namespace

TEST(MetaModules, TreeAndVisibility)
{
    ModuleTreeFixture f;
    auto aId = f.a->value("txmoduleId"_key);
    auto bId = f.b->value("txmoduleId"_key);
    auto cId = f.c->value("txmoduleId"_key);
    // The list goes from the module up to the root, so B comes before A. The sub-module list on
    // the next line goes down and leaves out the module itself.
    EXPECT_TRUE(f.b->parentmoduleIdsIncludingSelf(true)->isEqual(Array::withObjects({bId, aId}).get()));
    EXPECT_TRUE(f.a->submoduleIdsIncludingSelf(false)->isEqual(Array::withObjects({bId, cId}).get()));
    EXPECT_TRUE(f.a->isParentModuleOf(*f.b));
    EXPECT_FALSE(f.b->isParentModuleOf(*f.a));
    EXPECT_TRUE(f.b->inheritsFrom(*f.a));
    EXPECT_EQ(f.a->compare(*f.b), ComparisonResult::Ascending);
    EXPECT_EQ(f.b->compare(*f.a), ComparisonResult::Descending);
    // Siblings compare as the same although their names differ, so the order expresses the
    // position in the tree and not the alphabet.
    EXPECT_EQ(f.b->compare(*f.c), ComparisonResult::Same);

    auto seenFromB = f.b->classesQualifier();
    EXPECT_TRUE(seenFromB->evaluateWithObject(f.alpha.get()));
    EXPECT_TRUE(seenFromB->evaluateWithObject(f.beta.get()));
    EXPECT_FALSE(seenFromB->evaluateWithObject(f.gamma.get()));
    // Sub-classes and role classes are included here, unlike in sortedTableClasses(), and Alpha is
    // inherited from module A.
    EXPECT_EQ(f.namesOf(*f.b->allClasses()), (Names {"Alpha", "Beta", "BetaPart", "Helper"}));
    EXPECT_EQ(f.namesOf(*f.beta->sortedSubclassesForModule(*f.b)), (Names {"BetaPart"}));
    EXPECT_EQ(f.b->classNamed(*text("Beta")), f.beta);
    // classNamed() looks in the module's own classes, so Alpha is not found although it is visible
    // from B.
    EXPECT_FALSE(f.b->classNamed(*text("Alpha")));
}

TEST(MetaModules, SortedTableClassesLeaveOutSubAndRoleClassesAndAreRebuilt)
{
    ModuleTreeFixture f;
    // BetaPart is missing as a sub-class and Helper as a role class. This first call also builds
    // the list that the next steps must make outdated.
    EXPECT_EQ(f.namesOf(*f.b->sortedTableClasses()), (Names {"Alpha", "Beta"}));
    // The new class goes into the parent module A, so the list remembered by the sub-module B has
    // to be dropped as well.
    auto aardvark = f.classIn(*f.a, "Aardvark");
    EXPECT_EQ(f.namesOf(*f.b->sortedTableClasses()), (Names {"Aardvark", "Alpha", "Beta"}));
    // Renaming a class of the module drops its list too.
    f.set(*f.beta, "name", text("Zeta").get());
    EXPECT_EQ(f.namesOf(*f.b->sortedTableClasses()), (Names {"Aardvark", "Alpha", "Zeta"}));
}

TEST(MetaModules, Privileges)
{
    MetaFixture f;
    // All rows, including the privileges, are set up under the name ROOT; the restricted users
    // take over only when the cases run.
    f.context->setCurrentUserName(text("ROOT").get());
    auto module = f.insert<TXModule>("TXModule", "CRM");
    auto userNamed = [&](const char* name) {
        auto user = f.insert("_User_");
        f.set(*user, "username", text(name).get());
        return user;
    };
    auto root = userNamed("ROOT");
    auto reader = userNamed("READER");
    auto writer = userNamed("WRITER");
    auto stranger = userNamed("STRANGER");
    // Level 0 permits no changes and level 1 does. ROOT and STRANGER get no privilege row, which
    // separates the special right of ROOT from an ordinary user without one.
    for (const auto& [user, level] : {std::pair {reader, 0}, std::pair {writer, 1}}) {
        auto privilege = f.insert("TXModulePrivilege");
        f.set(*privilege, "user", user.get());
        f.setInt(*privilege, "accesslevel", level);
        f.add(*module, "modulePrivileges", *privilege);
    }
    struct Case {
        const char* label;
        Ref<OVObject> user;
        const char* userName;
        bool expected;
    };
    // User row and user name vary separately: the last two cases have no user row, and the name
    // ROOT alone then decides between refusal and permission.
    const Case cases[] = {
        {"ROOT without privilege row", root, "ROOT", true},
        {"level 0", reader, "READER", false},
        {"level 1", writer, "WRITER", true},
        {"no privilege row", stranger, "STRANGER", false},
        {"no current user", nullptr, nullptr, false},
        {"a tool run as ROOT", nullptr, "ROOT", true},
    };
    for (const auto& c : cases) {
        f.context->setCurrentUser(c.user.get());
        f.context->setCurrentUserName(c.userName ? text(c.userName).get() : nullptr);
        LogCapture log;
        EXPECT_EQ(module->isUpdateableByCurrentUser(), c.expected) << c.label;
        EXPECT_EQ(module->shouldChangeProperty(*text("name")), c.expected) << c.label;
    }
    // Refused changes leave the row as it was.
    f.context->setCurrentUser(reader.get());
    f.context->setCurrentUserName(text("READER").get());
    // The refusal is reported by the return value, so a caller that ignores it would not notice
    // that the name is unchanged.
    EXPECT_FALSE(module->takeValueForKey(text("Other").get(), text("name").get()));
    EXPECT_EQ(textOf(module->valueForKey("name"_key).get()), "CRM");
}

TEST(MetaModules, ApplicationsSeeTheirModulesAndTheirAncestors)
{
    ModuleTreeFixture f;
    auto shop = f.insert<TXApplication>("TXApplication", "Shop");
    f.add(*shop, "modules", *f.b);
    f.add(*shop, "modules", *f.c);
    auto modules = shop->allModules();
    // Just B and C were added. Their common parent A joins them and counts once, although it is
    // reached from both.
    EXPECT_EQ(modules->count(), 3u);
    for (const auto& module : {f.a, f.b, f.c})
        EXPECT_TRUE(modules->containsObject(module.get()));
    auto accessible = shop->accessibleClassesQualifier();
    for (const auto& txclass : {f.alpha, f.beta, f.gamma})
        EXPECT_TRUE(accessible->evaluateWithObject(txclass.get()));

    EXPECT_FALSE(TXApplication::generateCodeForModuleName(*text("A")));
    // The list of names is static and applies to exactly the modules named: B stays out although
    // it lies under A.
    TXApplication::setGenerateCodeForModuleNames(Array::withObjects({text("A")}).get());
    EXPECT_TRUE(TXApplication::generateCodeForModuleName(*text("A")));
    EXPECT_FALSE(TXApplication::generateCodeForModuleName(*text("B")));
    // Reset because the static list would otherwise outlive this test and affect later ones in the
    // same process.
    TXApplication::setGenerateCodeForModuleNames(nullptr);
}

TEST(MetaModules, EntityNamesInAnApplication)
{
    ModuleTreeFixture f;
    auto shop = f.insert<TXApplication>("TXApplication", "Shop");
    auto join = f.insert("TXJoin", "Bill");
    f.add(*shop, "joins", *join);
    // The application already has a join, but no class is linked to it yet, so the name is still
    // made of module and class.
    EXPECT_EQ(textOf(f.beta->entityNameForApplication(shop.get()).get()), "B_Beta");
    // The answer without join is remembered per application until the class is invalidated.
    f.beta->invalidate();
    // The link row refers to the class by its key and not through a relationship of the class,
    // which is why invalidate() is called on the class itself.
    auto link = f.insert("TXJoin_classes");
    f.set(*link, "txclassId", f.beta->value("txclassId"_key).get());
    f.set(*link, "txjoin", join.get());
    // With the link in place the name consists of application and join. Alpha has no link and
    // keeps its module prefix.
    EXPECT_EQ(textOf(f.beta->entityNameForApplication(shop.get()).get()), "Shop_Bill");
    EXPECT_EQ(textOf(f.alpha->entityNameForApplication(shop.get()).get()), "A_Alpha");
}

// The object layer asks a class row for its roles through the description protocol (an object's
// "rolesString"); a meta class answers the rows of its "roles" relationship.
TEST(MetaModules, AClassAnswersItsRolesThroughItsDescription)
{
    ModuleTreeFixture f;
    // The reference to the base type makes the call go through the description interface, as the
    // object layer does.
    const TXClassDescription& beta = *f.beta;
    ASSERT_TRUE(beta.roles());
    EXPECT_EQ(f.namesOf(*beta.roles()), Names {"Helper"});
    const TXClassDescription& gamma = *f.gamma;
    // A class without roles may answer null or an empty array, so callers have to cope with both.
    EXPECT_TRUE(!gamma.roles() || gamma.roles()->isEmpty());
}
