/*
 * Looks texts up in a translation dictionary and, where a key has no entry, assembles an answer
 * from smaller parts. Keys go from the exact entry to the leading phrase and then to single words,
 * while translationForText instead searches running text for one key to replace. The variants
 * without a dictionary argument fetch the shared one under the lock, then work on that reference
 * with the lock released.
 */
#include "Baserik/Translations/SRInfoCenter.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/String.h"

#include <string>
#include <vector>

DEFINE_CLASS(SRInfoCenter, Object,
    c.keyAccessor("languageDic", &SRInfoCenter::languageDic);
    c.keyAccessor("uniqueKey", &SRInfoCenter::uniqueKey););

namespace {

constexpr char16_t Blank = u' ';
constexpr char16_t Colon = u':';

// The dictionary's text for the key; nil when there is no entry or it holds the null value.
String* entryForKey(const Dictionary* dic, const String& key)
{
    if (!dic)
        return nullptr;
    return as<String>(dic->objectForKey(key));
}

// Splits at each blank and keeps empty words, so joining with blanks restores the spacing: two
// blanks between "a" and "b" give "a", "" and "b". An empty key gives one empty word.
std::vector<std::u16string> wordsOf(const std::u16string& key)
{
    std::vector<std::u16string> words;
    size_t start = 0;
    for (size_t blank = key.find(Blank); blank != std::u16string::npos; blank = key.find(Blank, start)) {
        words.push_back(key.substr(start, blank - start));
        start = blank + 1;
    }
    words.push_back(key.substr(start));
    return words;
}

Ref<String> wordByWordTranslation(const std::vector<std::u16string>& words, const Dictionary* dic)
{
    std::u16string joined;
    for (size_t index = 0; index < words.size(); ++index) {
        if (index > 0)
            joined.push_back(Blank);
        String* entry = entryForKey(dic, *String::withCharacters(words[index]));
        // A word without an entry goes in as it stands, so a partly translated phrase loses
        // nothing.
        joined += entry ? entry->characters() : words[index];
    }
    return String::withCharacters(std::move(joined));
}

bool isAlphanumeric(char16_t character)
{
    static const Ref<CharacterSet> alphanumerics = CharacterSet::alphanumericCharacterSet();
    return alphanumerics->characterIsMember(character);
}

// Where the key first occurs in the text neither preceded nor followed by a letter or digit.
size_t firstWholeWordOccurrence(const std::u16string& text, const std::u16string& key)
{
    // A rejected hit moves the search on by one character only. For "art" in "party art", the hit
    // at 1 follows a letter, and the search goes on to the one at 6. The key must not be empty,
    // which the caller checks.
    for (size_t found = text.find(key); found != std::u16string::npos; found = text.find(key, found + 1)) {
        size_t after = found + key.size();
        bool startsWord = found == 0 || !isAlphanumeric(text[found - 1]);
        bool endsWord = after == text.size() || !isAlphanumeric(text[after]);
        if (startsWord && endsWord)
            return found;
    }
    return std::u16string::npos;
}

} // namespace

SRInfoCenter& SRInfoCenter::infoCenter()
{
    static const Ref<SRInfoCenter> shared = make<SRInfoCenter>();
    return *shared;
}

void SRInfoCenter::setLanguageDic(Dictionary* dic)
{
    std::lock_guard lock(mutex_);
    dic_ = dic;
}

Ref<Dictionary> SRInfoCenter::languageDic() const
{
    // The returned reference is taken under the lock and keeps the dictionary alive for the
    // caller, even if another thread replaces it right afterwards.
    std::lock_guard lock(mutex_);
    return dic_;
}

void SRInfoCenter::setUniqueKey(String* uniqueKey)
{
    std::lock_guard lock(mutex_);
    uniqueKey_ = uniqueKey;
}

Ref<String> SRInfoCenter::uniqueKey() const
{
    std::lock_guard lock(mutex_);
    return uniqueKey_;
}

Ref<String> SRInfoCenter::translationForKey(const String* key) const
{
    return translationForKey(key, languageDic().get());
}

Ref<String> SRInfoCenter::translationForKey(const String* key, const Dictionary* dic) const
{
    if (!key)
        return nullptr;
    const std::u16string& characters = key->characters();
    // The colon comes off before any lookup, so "Name:" is answered from the entry for "Name", and
    // an entry stored under "Name:" is not consulted. Each call strips one colon, so "Name::"
    // recurses twice.
    if (!characters.empty() && characters.back() == Colon) {
        Ref<String> bareKey = String::withCharacters(characters.substr(0, characters.size() - 1));
        return translationForKey(bareKey.get(), dic)->stringByAppendingString(*String::withCharacter(Colon));
    }
    if (String* entry = entryForKey(dic, *key))
        return Ref<String>(entry);

    std::vector<std::u16string> words = wordsOf(characters);
    // With an entry for "Sort by" but none for "Sort by Date", the answer is that entry followed
    // by "Date", which stays untranslated. Two words are left out because their leading phrase
    // would be a single word, which the word by word path looks up anyway.
    if (words.size() > 2) {
        Ref<String> phrase = String::withCharacters(characters.substr(0, characters.rfind(Blank)));
        if (String* entry = entryForKey(dic, *phrase))
            return String::format("%@ %@", entry, String::withCharacters(words.back()));
    }
    // The lookup above has already failed for this very word, so a word by word pass would only
    // repeat it.
    if (words.size() == 1)
        return String::withCharacters(characters);
    return wordByWordTranslation(words, dic);
}

Ref<Array> SRInfoCenter::translationsForKeys(const Array& keys) const
{
    // Fetching the dictionary once means the whole array is translated from the same one, even if
    // it is swapped meanwhile.
    return translationsForKeys(keys, languageDic().get());
}

Ref<Array> SRInfoCenter::translationsForKeys(const Array& keys, const Dictionary* dic) const
{
    Array::Elements translations;
    translations.reserve(keys.count());
    for (const Ref<Object>& key : keys) {
        auto* text = as<String>(key.get());
        translations.push_back(text ? Ref<Object>(translationForKey(text, dic)) : key);
    }
    return Array::withElements(std::move(translations));
}

Ref<String> SRInfoCenter::translationForText(const String* text) const
{
    if (!text)
        return nullptr;
    // This reference must outlive the loop and the replacement, since bestKey and bestTranslation
    // are plain pointers to texts the dictionary holds.
    Ref<Dictionary> dic = languageDic();
    std::u16string result = text->characters();
    if (!dic)
        return String::withCharacters(std::move(result));

    size_t bestLocation = std::u16string::npos;
    const String* bestKey = nullptr;
    const String* bestTranslation = nullptr;
    for (const auto& [keyObject, value] : *dic) {
        auto* key = as<String>(keyObject.get());
        auto* translation = as<String>(value.get());
        // Only a strictly longer key can replace the best so far.
        if (!key || !translation || key->length() == 0 || (bestKey && key->length() <= bestKey->length()))
            continue;
        // Only a key that really occurs becomes the best, so a longer key absent from the text
        // does not displace a shorter match. In "New page size", "page size" wins over "page".
        size_t location = firstWholeWordOccurrence(result, key->characters());
        if (location == std::u16string::npos)
            continue;
        bestLocation = location;
        bestKey = key;
        bestTranslation = translation;
    }
    // Replacing after the loop keeps the searches on the original text, so an inserted translation
    // is not matched against other keys.
    if (bestKey)
        result.replace(bestLocation, bestKey->length(), bestTranslation->characters());
    return String::withCharacters(std::move(result));
}
