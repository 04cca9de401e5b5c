/*
 * Checks how messages are looked up in the .strings tables of resource bundles, and how bundles
 * are found and registered under project keys. The tests write small bundle trees below the root
 * prefix of the base fixture and query them through free functions such as localizedStringForKey()
 * and resourcesBundleForKey(). User language, registrations and read tables outlive a single test,
 * so the language is reset afterwards and uniqueName() keeps keys and bundles apart. Order matters
 * within a test: a table once read stays cached, while a failed search is repeated.
 */
#include "Baserik/ResourceBundles/SRBundleExtension.h"

#include "LogCapture.h"
#include "ResourceTestTree.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"

#include <cstdlib>
#include <optional>

// A class named like a project key, as a library registers itself by its class name; it lives in
// the test program, so its bundle is the main bundle.
class MessageTableTestsFramework : public Object {
    OBJECT_CLASS(MessageTableTestsFramework)
};
// No object of this class is made here; RegisteringAProjectKey only needs it to be known to the
// runtime under its name.
DEFINE_CLASS(MessageTableTestsFramework, Object);

namespace {

std::string utf16LittleEndianWithByteOrderMark(std::u16string_view text)
{
    // The byte order mark FF FE announces the low byte first, and the loop has to write each unit
    // in that order: ö, U+00F6, becomes F6 00.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Turns a missing text into nullopt, so that absent keys can stand in the case tables and no null
// is dereferenced. Passing the language makes the result independent of the user language.
std::optional<std::string> lookUp(const Bundle& bundle, const char* key, int language)
{
    auto text = localizedStringForKey(bundle, *String::withUTF8(key), nullptr, language);
    return text ? std::optional(text->utf8()) : std::nullopt;
}

class MessageTables : public ResourceTestTree {
protected:
    void TearDown() override
    {
        // The language is process-wide, and later tests count on 0, as LanguageKeysAndTheirRange
        // does when it checks userLanguage() at its end.
        setUserLanguage(0);
        ResourceTestTree::TearDown();
    }

    // A resources bundle in the bundle directory with the given tables (relative to Resources/).
    Ref<Bundle> resourcesBundle(const std::string& name, std::initializer_list<std::pair<std::string, std::string>> tables)
    {
        // The directory is created first, then filled, and the bundle is opened last, when its
        // tables are already in place.
        auto path = makeBundle(name);
        for (const auto& [file, contents] : tables)
            write("Library/Bundles/" + name + ".bundle/Resources/" + file, contents);
        return Bundle::bundleWithPath(*path);
    }
};

TEST_F(MessageTables, LinesFollowTheTableGrammar)
{
    // Each line tries one rule: escapes, leading blanks, a key given twice, a carriage return
    // before the newline, a line without a value and a last line without a newline.
    auto table = utf16LittleEndianWithByteOrderMark(
        u"/* Messages of the test project */\n"
        u"\"21\" = \"Objekt fehlt\";\n"
        u"\"lines\" = \"erste\\nzweite\";\n"
        u"\"tabbed\" = \"Spalte\\tWert\";\n"
        u"  \"indented\" = \"mit Blanks\";\n"
        u"\"umlaut\" = \"Größe ändern\";\n"
        u"\"twice\" = \"erste Fassung\";\n"
        u"\"twice\" = \"zweite Fassung\";\n"
        u"\"crlf\" = \"Zeilenende\";\r\n"
        u"\"no separator\";\n"
        u"\n"
        u"\"last\" = \"ohne Zeilenvorschub\";");
    auto bundle = resourcesBundle(uniqueName("Grammar"), {{"German.lproj/Localizable.strings", table}});
    ASSERT_TRUE(bundle);

    struct Case {
        const char* key;
        std::optional<std::string> expected;
    };
    // Only a quote at the very start of a line is taken off the key. The indented line therefore
    // keeps its blanks and its quote in the key, and a search for plain "indented" finds nothing.
    // Of two equal keys the later one wins.
    const Case cases[] = {
        {"21", "Objekt fehlt"},
        {"lines", "erste\nzweite"},
        {"tabbed", "Spalte\tWert"},
        {"  \"indented", "mit Blanks"},
        {"indented", std::nullopt},
        {"umlaut", "Größe ändern"},
        {"twice", "zweite Fassung"},
        {"crlf", "Zeilenende"},
        {"no separator", std::nullopt},
        {"last", "ohne Zeilenvorschub"},
    };
    // Language 1 is German, so the lookup goes to the German.lproj folder written above.
    for (const auto& testCase : cases)
        EXPECT_EQ(lookUp(*bundle, testCase.key, 1), testCase.expected) << testCase.key;
}

TEST_F(MessageTables, TablesAreUTF8UnlessTheFileSaysOtherwise)
{
    struct Case {
        const char* name;
        std::string table;
        const char* expected;
        bool loggedAsNoUTF8;
    };
    // A byte order mark decides the encoding; without one, UTF-8 is tried first. In the last case
    // byte 8A follows a plain "w", where UTF-8 allows no continuation byte, so the whole table is
    // read as Mac OS Roman, where 8A is ä.
    const Case cases[] = {
        {"UTF-8 without a mark", "\"35\" = \"Logging on … ausgewählten\";\n", "Logging on … ausgewählten", false},
        {"UTF-8 with a mark", "\xEF\xBB\xBF\"35\" = \"Größe\";\n", "Größe", false},
        {"UTF-16 with a mark", utf16LittleEndianWithByteOrderMark(u"\"35\" = \"Größe\";\n"), "Größe", false},
        // A table of an old system, no UTF-8: its umlaut is Mac OS Roman's byte 8A.
        {"Mac OS Roman", "\"35\" = \"ausgew\x8Ahlt\";\n", "ausgewählt", true},
    };
    for (const auto& testCase : cases) {
        // Every case needs a new bundle, as a table already read for the same bundle would be
        // answered from the cache.
        auto bundle = resourcesBundle(uniqueName("Encoding"), {{"German.lproj/Localizable.strings", testCase.table}});
        ASSERT_TRUE(bundle);
        // A capture per case keeps the message of one encoding from counting for another.
        LogCapture log;
        EXPECT_EQ(lookUp(*bundle, "35", 1), testCase.expected) << testCase.name;
        EXPECT_EQ(log.containsText("is no UTF-8; it is read as Mac OS Roman"), testCase.loggedAsNoUTF8) << testCase.name;
    }
}

TEST_F(MessageTables, UserLanguageSelectsTheTableAndReadTablesStayCached)
{
    auto name = uniqueName("Languages");
    auto bundle = resourcesBundle(name, {
        {"German.lproj/Localizable.strings", "\"21\" = \"Objekt fehlt\";\n"},
        {"English.lproj/Localizable.strings", "\"21\" = \"Object missing\";\n"},
    });
    ASSERT_TRUE(bundle);

    // Without a language argument the lookup follows the user language: 1 reads the German table,
    // 0 the English one.
    setUserLanguage(1);
    EXPECT_EQ(localizedStringForKey(*bundle, *"21"_s, nullptr)->utf8(), "Objekt fehlt");
    setUserLanguage(0);
    EXPECT_EQ(localizedStringForKey(*bundle, *"21"_s, nullptr)->utf8(), "Object missing");

    // The file really changes on disk, so the old text can only come from the cache.
    write("Library/Bundles/" + name + ".bundle/Resources/German.lproj/Localizable.strings", "\"21\" = \"geändert\";\n");
    EXPECT_EQ(lookUp(*bundle, "21", 1), "Objekt fehlt") << "a table read once is kept";
}

TEST_F(MessageTables, GlobalTableStandsInForAMissingLanguageFolder)
{
    auto name = uniqueName("Global");
    auto bundle = resourcesBundle(name, {
        {"German.lproj/Localizable.strings", "\"21\" = \"Objekt fehlt\";\n"},
        {"Localizable.strings", "\"21\" = \"global text\";\n"},
    });
    ASSERT_TRUE(bundle);

    LogCapture log;
    // There is no English.lproj, so the table directly under Resources answers for language 0.
    // German has its own folder and is not affected, even after the global table was read.
    EXPECT_EQ(lookUp(*bundle, "21", 0), "global text");
    EXPECT_TRUE(log.contains("Trying global resource in " + bundle->bundlePath()->utf8() + "..."));
    EXPECT_EQ(lookUp(*bundle, "21", 1), "Objekt fehlt");

    // With the file gone a second search would fail, so the answer shows that the global table was
    // stored for English.
    files.removeItemAtPath(*bundle->resourcePath()->stringByAppendingPathComponent(*"Localizable.strings"_s));
    EXPECT_EQ(lookUp(*bundle, "21", 0), "global text") << "cached under the English key";
}

TEST_F(MessageTables, MissingTableAnswersTheFallbackAndIsSearchedAgain)
{
    auto name = uniqueName("Missing");
    auto bundle = resourcesBundle(name, {});
    ASSERT_TRUE(bundle);
    {
        LogCapture log;
        // The fallback is returned as it is, so a null fallback gives a null result that callers
        // have to check.
        EXPECT_EQ(localizedStringForKey(*bundle, *"21"_s, "fallback"_s.get(), 1)->utf8(), "fallback");
        EXPECT_FALSE(localizedStringForKey(*bundle, *"21"_s, nullptr, 1));
        EXPECT_TRUE(log.contains("Warning: pathForResource Localizable.strings inDirectory German.lproj failed!"));
        EXPECT_TRUE(log.contains("languageDic has no entry for key 21 keys 0"));
    }

    // A failed search leaves nothing in the cache, so a table that appears later is found, unlike
    // a change to a table already read.
    write("Library/Bundles/" + name + ".bundle/Resources/German.lproj/Localizable.strings", "\"21\" = \"jetzt da\";\n");
    EXPECT_EQ(lookUp(*bundle, "21", 1), "jetzt da");
}

TEST_F(MessageTables, LanguageKeysAndTheirRange)
{
    // The position in this array is the language number, and the key is also the name of the
    // .lproj folder, so neither order nor spelling may change.
    const char* keys[] = {"English", "German", "Polish", "Russian", "Czech", "Roum", "Ungar", "Portog", "Serb", "French", "Espan"};
    for (int language = 0; language <= 10; ++language)
        EXPECT_EQ(languageKeyForLanguage(language)->utf8(), keys[language]);

    // These are the nearest numbers on either side of the valid range 0 to 10. The refused calls
    // must leave the user language as it was, which the last check confirms.
    for (int outside : {-1, 11}) {
        EXPECT_THROW(languageKeyForLanguage(outside), InvalidArgumentException) << outside;
        EXPECT_THROW(setUserLanguage(outside), InvalidArgumentException) << outside;
    }
    EXPECT_EQ(userLanguage(), 0);
}

TEST_F(MessageTables, FixedPlacesLieUnderTheRootPrefix)
{
    EXPECT_EQ(bundleDirectory()->utf8(), root->utf8() + "/Library/Bundles");
    EXPECT_EQ(processPath()->utf8(), root->utf8() + "/Library/Orvanta/Applications/" + ProcessInfo::processInfo().processName()->utf8());

    auto inBundleDirectory = makeBundle("Placed");
    // A bundle outside the bundle directory is found only when its folder is passed along.
    auto inOtherFolder = makeBundle("Elsewhere", "Other");
    EXPECT_EQ(bundleNamed(*"Placed"_s)->bundlePath()->utf8(), inBundleDirectory->utf8());
    EXPECT_FALSE(bundleNamed(*"Elsewhere"_s));
    EXPECT_EQ(bundleNamed(*"Elsewhere"_s, String::withUTF8(root->utf8() + "/Other").get())->bundlePath()->utf8(), inOtherFolder->utf8());

    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    // bundleWithName() also looks in Library/Bundles below HOME, so HOME points into the test tree
    // for this one search.
    setenv("HOME", (root->utf8() + "/home").c_str(), 1);
    auto inHome = makeBundle("Personal", "home/Library/Bundles");
    auto found = bundleWithName(*"Personal"_s);
    // HOME is put back before the assertion, because a failing ASSERT leaves the test at once and
    // would skip the line.
    setenv("HOME", savedHome.c_str(), 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bundlePath()->utf8(), inHome->utf8());
    EXPECT_EQ(bundleWithName(*"Placed"_s)->bundlePath()->utf8(), inBundleDirectory->utf8());
}

TEST_F(MessageTables, RegisteringAProjectKey)
{
    auto key = String::withUTF8(uniqueName("Project"));
    // A key is searched for as a bundle named after it with "Resources" appended.
    auto found = makeBundle(key->utf8() + "Resources");
    auto replacement = Bundle::bundleWithPath(*makeBundle("Replacement"));

    LogCapture log;
    registerResourcesBundleForKey(*key);
    ASSERT_TRUE(resourcesBundleForKey(*key));
    EXPECT_EQ(resourcesBundleForKey(*key)->bundlePath()->utf8(), found->utf8());
    EXPECT_TRUE(log.contains("Attention: Found bundle for " + key->utf8() + " at " + found->utf8() + "!"));
    EXPECT_TRUE(registeredResourceKeys()->containsObject(key.get()));

    registerResourceBundle(replacement.get(), key.get());
    EXPECT_EQ(resourcesBundleForKey(*key), replacement) << "an explicit registration replaces";
    // Registering by key alone searches only while the key is free, whereas passing a bundle
    // replaces the entry.
    registerResourcesBundleForKey(*key);
    EXPECT_EQ(resourcesBundleForKey(*key), replacement) << "a registered key keeps its bundle";

    // No bundle was made for this key. It names a class, and the bundle that class lives in is
    // registered instead.
    registerResourcesBundleForKey(*"MessageTableTestsFramework"_s);
    EXPECT_EQ(resourcesBundleForKey(*"MessageTableTestsFramework"_s).get(), &Bundle::mainBundle());

    auto unknown = String::withUTF8(uniqueName("Unknown"));
    registerResourcesBundleForKey(*unknown);
    EXPECT_FALSE(resourcesBundleForKey(*unknown));
    EXPECT_TRUE(log.contains("registerResourcesBundleForKey " + unknown->utf8() + " failed!"));

    // If either argument is null, nothing is registered.
    registerResourceBundle(nullptr, unknown.get());
    registerResourceBundle(replacement.get(), nullptr);
    EXPECT_FALSE(resourcesBundleForKey(*unknown));
}

TEST_F(MessageTables, ToolRegistersItsOwnResourcesBundleOnce)
{
    auto toolName = ProcessInfo::processInfo().processName()->stringByDeletingPathExtension()->utf8();
    {
        LogCapture log;
        // The first check needs a process in which the tool's bundle has not been registered yet.
        // The failure is only logged, not remembered, so the same call succeeds once the bundle
        // exists.
        registerResourcesBundleForTool();
        EXPECT_FALSE(resourcesBundleForTool());
        EXPECT_TRUE(log.contains("No bundle at path " + root->utf8() + "/Library/Bundles/" + toolName + "Resources.bundle"));
    }

    auto first = makeBundle(toolName + "Resources");
    registerResourcesBundleForTool();
    ASSERT_TRUE(resourcesBundleForTool());
    EXPECT_EQ(resourcesBundleForTool()->bundlePath()->utf8(), first->utf8());

    // A new root prefix changes where bundles are searched, but the tool's bundle is already
    // registered and the next call keeps it.
    ProcessInfo::setRootPrefix(*String::withUTF8(root->utf8() + "/second"));
    makeBundle("second/Library/Bundles/" + toolName + "Resources");
    registerResourcesBundleForTool();
    EXPECT_EQ(resourcesBundleForTool()->bundlePath()->utf8(), first->utf8());
}

TEST_F(MessageTables, ResourceIsSearchedInRegisteredBundles)
{
    auto name = uniqueName("Searched");
    auto bundle = resourcesBundle(name, {{"Templates/" + name + ".template", "text"}});
    // pathForResource() takes no bundle and goes through the registered ones, so the template is
    // found only after this step. The subfolder is part of the name, the extension is passed
    // separately.
    registerResourceBundle(bundle.get(), String::withUTF8(name).get());

    auto path = pathForResource(*String::withUTF8("Templates/" + name), "template"_s.get());
    ASSERT_TRUE(path);
    EXPECT_EQ(path->utf8(), bundle->resourcePath()->utf8() + "/Templates/" + name + ".template");
    EXPECT_FALSE(pathForResource(*String::withUTF8(name + "Missing"), "template"_s.get()));
}

TEST_F(MessageTables, ApplicationBundleIsTakenFromTheFirstPlaceThatHasIt)
{
    auto name = uniqueName("Shop");
    // The same bundle lies in two places, and the one under usr/GNUstep/Local is taken first.
    auto preferred = makeBundle(name + "Bundle", "usr/GNUstep/Local/Library/Bundles");
    makeBundle(name + "Bundle", "Library/Orvanta/Bundles");
    auto key = String::withUTF8(name + "Bundle");

    LogCapture log;
    // False only says that no code was loaded. The bundle is registered all the same, under the
    // application name with "Bundle" appended, so its resources can be used.
    EXPECT_FALSE(loadApplicationNamed(*String::withUTF8(name))) << "the bundle has no code to load";
    EXPECT_TRUE(log.contains("loadClasses " + preferred->utf8()));
    ASSERT_TRUE(resourcesBundleForKey(*key));
    EXPECT_EQ(resourcesBundleForKey(*key)->bundlePath()->utf8(), preferred->utf8());

    auto missing = uniqueName("Absent");
    EXPECT_FALSE(loadApplicationNamed(*String::withUTF8(missing)));
    EXPECT_TRUE(log.contains("loadClasses " + root->utf8() + "/Library/Orvanta/Bundles/" + missing + "Bundle.bundle"));
    // An application found in neither place leaves no entry behind.
    EXPECT_FALSE(resourcesBundleForKey(*String::withUTF8(missing + "Bundle")));
}

} // namespace
