#pragma once

#include "Platform/Core/Values/String.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// An interned key: one immutable string object per text for the life of the process. A key
// carries its hash and its kind, and is the identity under which its resolutions are remembered
// (ResolutionCache.h): a class remembers the methods a key reaches on it (Class::keyAccessor,
// keySetter, derivedKeyAccessor); an entity's attribute slot for the key is to be remembered the
// same way, by the entity under the key's identity.
//
// Keys named in code are constants, never a new string per call: "creation"_key (interned once per
// call site) or Key::named kept in a static. Texts from outside (forms, templates, archives, the
// network) are looked up with `existing`, which never grows the table; a text that no code and no
// registration named is no key, and reaches no method. Every key-value operation also takes a
// plain String.
class Key final : public String {
    OBJECT_CLASS(Key)
public:
    enum class Kind : uint8_t {
        // A name: "amount".
        Plain,
        // Contains ".": "customer.name" (the first "." separates).
        Path,
        // Contains "@" but no ".": a format suffix ("amount@moneyString"), a text suffix
        // ("name@translated") or a collection's own key ("@count").
        Special,
    };

    // The key of the text, interned on first use.
    static const Key& named(std::string_view utf8);
    static const Key& named(const String& text);
    // The key of the text when it is interned (the text itself when it is a key); nullptr otherwise.
    static const Key* existing(const String& text);

    // The kind of any text, computed for plain strings and kept by keys.
    static Kind kindOf(const String& text);
    Kind kind() const noexcept { return kind_; }

    size_t hash() const override { return hash_; }

private:
    explicit Key(std::u16string characters);

    size_t hash_;
    Kind kind_;
};

// The characters of a key literal as a template argument, so that each literal is its own site.
template <size_t Size>
struct KeyLiteral {
    constexpr KeyLiteral(const char (&text)[Size])
    {
        for (size_t index = 0; index < Size; ++index)
            characters[index] = text[index];
    }
    char characters[Size];
};

// "creation"_key: the interned key, looked up once per literal.
template <KeyLiteral Text>
const Key& operator""_key()
{
    static const Key& key = Key::named(std::string_view(Text.characters, sizeof(Text.characters) - 1));
    return key;
}
