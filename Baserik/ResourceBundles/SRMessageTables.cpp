// Message tables: the "Localizable.strings" files (and other named tables) of the bundles, read once per bundle and
// language by a line parser of their own.

#include "Baserik/ResourceBundles/SRBundleExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/CompatibilityExtension.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Keeps the tables already read in one map for the whole process. The mutex covers a single lookup
// or store, not the reading of a file in between, so two threads that miss the same key both read
// the table and the later store replaces the earlier one.
class MessageTableCache {
public:
    static MessageTableCache& shared()
    {
        static MessageTableCache cache;
        return cache;
    }

    Ref<Dictionary> tableForKey(const std::string& key) const
    {
        std::lock_guard guard(mutex_);
        auto found = tables_.find(key);
        return found == tables_.end() ? nullptr : found->second;
    }
    void setTableForKey(Ref<Dictionary> table, const std::string& key)
    {
        std::lock_guard guard(mutex_);
        tables_[key] = std::move(table);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Ref<Dictionary>> tables_;
};

// Bundles live for the rest of the process, so a bundle's address identifies it.
std::string cacheKey(const String& languageKey, const Bundle& bundle, const String& tableName)
{
    // German and the message table give "German_<address in decimal>_Localizable". The address is
    // all digits and the language keys hold no underscore, so the parts cannot run into each
    // other, whatever the table name contains.
    return languageKey.utf8() + "_" + std::to_string(reinterpret_cast<uintptr_t>(&bundle)) + "_" + tableName.utf8();
}

Ref<String> messageTablePath(const Bundle& bundle, const String& languageKey, const String& name)
{
    auto type = "strings"_s;
    auto folder = String::format("%@.lproj", &languageKey);
    auto path = bundle.pathForResource(name, type.get(), folder.get(), nullptr);
    SRLog("path %@", path);
    if (path)
        return path;
    SRLog("Trying global resource in %@...", bundle.bundlePath());
    path = bundle.pathForResource(name, type.get());
    SRLog("path now %@", path);
    if (!path)
        SRLog("Warning: pathForResource %@.strings inDirectory %@ failed!", &name, folder);
    return path;
}

// Replaces a backslash only when n or t follows directly; any other backslash, also one at the
// very end, is copied as it stands. The four characters a\tb become three.
std::u16string unescapedMessage(std::u16string_view value)
{
    std::u16string result;
    result.reserve(value.size());
    for (size_t index = 0; index < value.size(); ++index) {
        char16_t next = index + 1 < value.size() ? value[index + 1] : u'\0';
        if (value[index] == u'\\' && (next == u'n' || next == u't')) {
            result.push_back(next == u'n' ? u'\n' : u'\t');
            ++index;
        } else {
            result.push_back(value[index]);
        }
    }
    return result;
}

// Enters the line `"key" = "value";` into the table; other lines are skipped.
void readEntry(std::u16string_view line, MutableDictionary& table)
{
    constexpr std::u16string_view separator = u"\" = \"";
    constexpr std::u16string_view quoteAndSemicolon = u"\";";
    // For "OK" = "Yes"; the separator is found at index 3, the closing quote of the key. The part
    // before it is "OK and the part after it is Yes"; so the trimming below leaves OK and Yes.
    size_t divider = line.find(separator);
    if (divider == std::u16string_view::npos)
        return;
    std::u16string_view key = line.substr(0, divider);
    // The search answers npos for a key that is empty or just quotes and semicolons. The limit to
    // the key's length is needed because remove_prefix must not go past the end; the key is then
    // empty.
    key.remove_prefix(std::min(key.size(), key.find_first_not_of(quoteAndSemicolon)));
    std::u16string_view value = line.substr(divider + separator.size());
    size_t lastKept = value.find_last_not_of(quoteAndSemicolon);
    value = value.substr(0, lastKept == std::u16string_view::npos ? 0 : lastKept + 1);
    // Escapes are replaced in the value alone, so a lookup has to give the key just as the file
    // writes it.
    table.setObjectForKey(String::withCharacters(unescapedMessage(value)).get(), *String::withCharacters(std::u16string(key)));
}

Ref<Dictionary> readMessageTable(const String& text)
{
    auto table = MutableDictionary::dictionary();
    std::u16string_view remaining = text.characters();
    while (true) {
        size_t lineFeed = remaining.find(u'\n');
        // On the last line lineFeed is npos and substr takes all that remains, so a final line
        // without a line feed is read too. After a closing line feed the last line is empty and
        // readEntry skips it.
        std::u16string_view line = remaining.substr(0, lineFeed);
        // Files written on other systems end their lines in CR LF.
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        readEntry(line, *table);
        if (lineFeed == std::u16string_view::npos)
            break;
        remaining.remove_prefix(lineFeed + 1);
    }
    return table;
}

// The cached table, else the table read from the bundle and cached; nil when the bundle has none.
Ref<Dictionary> messageTable(const Bundle& bundle, int language, const String& tableName)
{
    auto languageKey = languageKeyForLanguage(language);
    std::string key = cacheKey(*languageKey, bundle, tableName);
    auto& cache = MessageTableCache::shared();
    if (auto table = cache.tableForKey(key))
        return table;
    auto path = messageTablePath(bundle, *languageKey, tableName);
    // Nothing is cached when the table is missing or its text cannot be read, so the next lookup
    // searches the bundle again.
    if (!path)
        return nullptr;
    auto text = stringWithResourceTextFile(*path);
    if (!text)
        return nullptr;
    auto table = readMessageTable(*text);
    cache.setTableForKey(table, key);
    return table;
}

} // namespace

Ref<String> localizedStringForKey(const Bundle& self, const String& key, const String* value)
{
    // The language is read at each call and is part of the cache key, so a change by
    // setUserLanguage shows at the next lookup.
    return localizedStringForKey(self, key, value, userLanguage());
}

Ref<String> localizedStringForKey(const Bundle& self, const String& key, const String* value, int language)
{
    return localizedStringForKey(self, key, value, *"Localizable"_s, language);
}

Ref<String> localizedStringForKey(const Bundle& self, const String& key, const String* value, const String& tableName, int language)
{
    auto table = messageTable(self, language, tableName);
    if (table) {
        if (auto* text = as<String>(table->objectForKey(key)))
            return Ref<String>(text);
    }
    SRLog("languageDic has no entry for key %@ keys %d", &key, table ? table->count() : 0);
    return value ? as<String>(value->copy()) : nullptr;
}
