/*
 * Checks how an SRInfoCenter translates keys and running text with a dictionary of source and
 * target words. A key is looked up without its trailing colon and, if it has no entry of its own,
 * put together from the translations of its parts; in running text one whole-word key is replaced.
 * The dictionary is either passed with the call or set on the center, and without one the input
 * comes back unchanged. Most tests use a center of their own, while the last one changes the
 * shared instance and has to restore its dictionary.
 */
#include "Baserik/Translations/SRInfoCenter.h"

#include "Baserik/tests/ObjectAssertions.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "StringTestSupport.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

namespace {

// "Deleted" maps to a null object, so a lookup finds an entry without usable text. The tests
// expect this to count as no translation.
Ref<Dictionary> keyTranslations()
{
    return Dictionary::withEntries({
        {text("Name"), text("Nom")},
        {text("Street"), text("Rue")},
        {text("Customer number"), text("Numéro client")},
        {text("Total:"), text("never used")},
        {text("Total"), text("Somme")},
        {text("Deleted"), null()},
    });
}

} // namespace

TEST(TranslationForKey, BuildsTranslationsFromParts)
{
    struct Case {
        const char* key;
        const char* expected;
    };
    // "Street Name" has no entry, so its words are translated singly and give "Rue Nom". "Customer
    // number Street" begins with a phrase that has an entry, and then the last word is carried
    // over as it is, although Street alone would give Rue. Of several colons all survive, and a
    // key that is only a colon or empty comes back unchanged.
    const Case cases[] = {
        {"Name", "Nom"},
        {"Name:", "Nom:"},
        {"Name::", "Nom::"},
        // The colon is removed before any lookup, so an entry with the colon is never used.
        {"Total:", "Somme:"},
        {"Customer number", "Numéro client"},
        {"Customer number:", "Numéro client:"},
        // Phrase plus last word: the last word stays untranslated even when it has an entry.
        {"Customer number Street", "Numéro client Street"},
        {"Customer number Street:", "Numéro client Street:"},
        {"Unknown", "Unknown"},
        {"Unknown:", "Unknown:"},
        {"Street Name", "Rue Nom"},
        {"Street Unknown", "Rue Unknown"},
        {"Other thing", "Other thing"},
        {"Street Name Unknown", "Rue Nom Unknown"},
        {"Deleted", "Deleted"},
        {"Deleted:", "Deleted:"},
        {"Deleted Name", "Deleted Nom"},
        {":", ":"},
        {"", ""},
    };
    SRInfoCenter center;
    Ref<Dictionary> dic = keyTranslations();
    for (const Case& each : cases) {
        auto key = String::withUTF8(each.key);
        EXPECT_TRUE(equalObjects(center.translationForKey(key.get(), dic.get()), text(each.expected))) << each.key;
    }
}

TEST(TranslationForKey, WorksWithoutDictionaryAndAnswersNilForNilKey)
{
    SRInfoCenter center;
    EXPECT_TRUE(equalObjects(center.translationForKey("Street Name:"_s.get(), nullptr), text("Street Name:")));
    EXPECT_TRUE(equalObjects(center.translationForKey("Name"_s.get()), text("Name")));
    // A null key gives null whether or not there is a dictionary, which keeps it apart from the
    // empty key, whose answer is an empty string.
    EXPECT_EQ(center.translationForKey(nullptr), nullptr);
    EXPECT_EQ(center.translationForKey(nullptr, keyTranslations().get()), nullptr);
}

TEST(TranslationForKey, UsesTheCentersDictionary)
{
    auto center = make<SRInfoCenter>();
    center->setLanguageDic(keyTranslations().get());
    EXPECT_TRUE(equalObjects(center->translationForKey("Name:"_s.get()), text("Nom:")));

    // The null object keeps its place in the answer, so results and keys can be matched by index.
    auto keys = Array::withObjects({text("Street Name"), text("Unknown"), null(), text("Total:")});
    EXPECT_TRUE(equalObjects(center->translationsForKeys(*keys),
        Array::withObjects({text("Rue Nom"), text("Unknown"), null(), text("Somme:")})));
    // An explicitly passed null dictionary is not the same as leaving the argument out: the
    // center's own dictionary is then not used and the keys come back untranslated.
    EXPECT_TRUE(equalObjects(center->translationsForKeys(*keys, nullptr), keys));
}

TEST(TranslationForText, ReplacesTheLongestWholeWordKeyOnce)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Letters and digits next to a key make it part of a longer word, also non-ASCII ones as in
    // "ÄName"; parentheses and apostrophes do not. Only one replacement is made, and the longest
    // key wins over an earlier one: in "Name and Customer" the eight letters of Customer beat the
    // four of Name. A key with a null object is passed over, so "Deleted Name" still has its Name
    // replaced.
    const Case cases[] = {
        {"Enter the Name", "Enter the Nom"},
        {"Name of the customer", "Nom of the customer"},
        {"(Name)", "(Nom)"},
        {"Name's", "Nom's"},
        {"Name and Name", "Nom and Name"},
        {"Names are listed", "Names are listed"},
        {"List of Names", "List of Names"},
        {"XName", "XName"},
        {"ÄName", "ÄName"},
        {"Name2", "Name2"},
        // The first occurrence is inside a word; the whole word further on is replaced.
        {"Names, Name", "Names, Nom"},
        {"Customer number and Name", "Numéro client and Name"},
        {"Name and Customer", "Name and Client"},
        // Of keys of equal length, the first in the dictionary's order wins wherever it stands.
        {"Id and Nr", "Id and No"},
        {"Deleted Name", "Deleted Nom"},
        {"Nothing to see", "Nothing to see"},
        {"", ""},
    };
    SRInfoCenter center;
    // The order of the entries matters: Nr stands before Id, and both have two letters, which is
    // why "Id and Nr" becomes "Id and No".
    center.setLanguageDic(Dictionary::withEntries({
                                              {text("Name"), text("Nom")},
                                              {text("Customer"), text("Client")},
                                              {text("Nr"), text("No")},
                                              {text("Id"), text("Kennung")},
                                              {text("Customer number"), text("Numéro client")},
                                              {text("Deleted"), null()},
                                          })
                              .get());
    for (const Case& each : cases) {
        auto source = String::withUTF8(each.text);
        EXPECT_TRUE(equalObjects(center.translationForText(source.get()), text(each.expected))) << each.text;
    }
    EXPECT_EQ(center.translationForText(nullptr), nullptr);
}

TEST(TranslationForText, LeavesTextAsItIsWithoutDictionary)
{
    SRInfoCenter center;
    EXPECT_TRUE(equalObjects(center.translationForText("Name"_s.get()), text("Name")));
}

TEST(InfoCenter, SharedInstanceKeepsDictionaryAndUniqueKey)
{
    SRInfoCenter& shared = SRInfoCenter::infoCenter();
    EXPECT_EQ(&shared, &SRInfoCenter::infoCenter());

    // The reference keeps the earlier dictionary alive while another one is set. The checks below
    // are all non-fatal, so the restoring lines at the end are reached even after a failure; a
    // fatal assertion in between would skip them.
    Ref<Dictionary> saved = shared.languageDic();
    Ref<Dictionary> dic = keyTranslations();
    shared.setLanguageDic(dic.get());
    shared.setUniqueKey(String::withUTF8("session-7").get());

    EXPECT_EQ(shared.languageDic(), dic);
    EXPECT_TRUE(equalObjects(SRInfoCenter::infoCenter().translationForKey("Name"_s.get()), text("Nom")));
    // Both properties must also be reachable by name through valueForKey, not just through their
    // accessors.
    EXPECT_EQ(shared.valueForKey(*"languageDic"_s), dic);
    EXPECT_TRUE(equalObjects(shared.valueForKey(*"uniqueKey"_s), text("session-7")));

    shared.setLanguageDic(saved.get());
    shared.setUniqueKey(nullptr);
}
