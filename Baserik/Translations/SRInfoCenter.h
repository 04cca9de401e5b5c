#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <mutex>

class Array;
class Dictionary;
class String;

// Translates labels, titles and messages into the user's language through one shared translation
// dictionary (key text → translation text). Keys without an entry of their own are put together
// from translated parts, so "Label:" and multi-word phrases need no entries.
//
// The shared center is used from the main thread; a web session may swap the dictionary from the
// thread that serves it, so the fields are read and replaced under a lock.
class SRInfoCenter : public Object {
    OBJECT_CLASS(SRInfoCenter)
public:
    SRInfoCenter() = default;

    // Created on first use and kept for the life of the process.
    static SRInfoCenter& infoCenter();

    void setLanguageDic(Dictionary* dic);
    Ref<Dictionary> languageDic() const;
    // Stored for the center's users; the center itself does not read it.
    void setUniqueKey(String* uniqueKey);
    Ref<String> uniqueKey() const;

    // The translation of the key through the center's dictionary; nil for a nil key.
    Ref<String> translationForKey(const String* key) const;
    // The translation of the key through any dictionary (nil: none); nil for a nil key.
    //  - "Key:" is "Key" translated with ":" appended;
    //  - an entry for the key is the answer (an entry holding the null value counts as missing);
    //  - with more than two words and an entry for all words but the last, that entry, a blank
    //    and the last word;
    //  - one word without an entry stays as it is;
    //  - otherwise each word is replaced by its own entry where it has one, joined by blanks.
    Ref<String> translationForKey(const String* key, const Dictionary* dic) const;

    // One translation per element, in order; elements that are not texts stay as they are.
    Ref<Array> translationsForKeys(const Array& keys) const;
    Ref<Array> translationsForKeys(const Array& keys, const Dictionary* dic) const;

    // A copy of the text in which the longest dictionary key found in it as a whole word (neither
    // preceded nor followed by a letter or digit) is replaced once by its translation. Of keys of
    // equal length, the first in the dictionary's order wins. nil for a nil text.
    Ref<String> translationForText(const String* text) const;

private:
    mutable std::mutex mutex_;
    Ref<Dictionary> dic_;
    Ref<String> uniqueKey_;
};
