#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>

class FBFormatter;
class String;

// How the object read and change paths take a key apart: a key path into its head and rest, a
// text suffix ("@translated" and the LaTeX ones) or a format suffix ("@moneyString") and the key
// before it. Remembered per interned key (the parts interned too); made anew for other texts,
// whose parts the form then owns.
struct OVKeyForm {
    enum class Kind : uint8_t {
        // No "." and no suffix anything answers: the key as it stands.
        Plain,
        Path,
        TextSuffix,
        Formatted,
    };
    enum class TextSuffix : uint8_t {
        None,
        Translated,
        ItemizedLaTeX,
        LineBrokenLaTeX,
    };

    // Remembered for keys; main thread only, like the objects.
    static const OVKeyForm& of(const String& key, OVKeyForm& madeForText);

    OVKeyForm();
    OVKeyForm(const OVKeyForm&);
    OVKeyForm& operator=(const OVKeyForm&);
    ~OVKeyForm();

    Kind kind = Kind::Plain;
    TextSuffix textSuffix = TextSuffix::None;
    // Path: the head; suffixes: the key before the suffix; Plain: nullptr.
    const String* base = nullptr;
    // Path: the rest after the first ".".
    const String* rest = nullptr;
    Ref<FBFormatter> formatter;
    uint64_t formatterRegistrations = 0;

private:
    Ref<String> ownedBase_;
    Ref<String> ownedRest_;
};
