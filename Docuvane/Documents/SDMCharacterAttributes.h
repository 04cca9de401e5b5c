#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Support/FunctionRef.h"
#include "Platform/Core/Values/Range.h"

#include <string>
#include <vector>

class AttributedString;
class Dictionary;
class MutableAttributedString;
class MutableDictionary;
class Object;
class String;

// The attributes of a text character by character, for the styling pass: it changes attributes
// over many small ranges, each change here costs the range's length, and the text takes the
// result in one step.
class SDMCharacterAttributes {
public:
    explicit SDMCharacterAttributes(const AttributedString& text);

    size_t length() const noexcept { return characters_.size(); }
    char16_t character(size_t index) const { return characters_[index]; }
    Dictionary& attributesAt(size_t index) const { return *attributes_[index]; }
    Object* attribute(const String& name, size_t index) const;
    // The longest range around the index whose characters hold the same value of the attribute
    // (the same object, or none), within `within`.
    Range runOfAttribute(const String& name, size_t index, Range within) const;

    // Changes the attributes of the range: `change` is called once per distinct dictionary.
    void change(Range range, FunctionRef<void(MutableDictionary&)> change);
    // The same over several ranges, with one dictionary made per distinct one for all of them.
    void change(const std::vector<Range>& ranges, FunctionRef<void(MutableDictionary&)> change);
    void setAttribute(const String& name, Object* value, Range range);
    void removeAttribute(const String& name, Range range);
    void removeAttribute(std::string_view name, Range range);

    // Gives the text these attributes, as an attribute edit of the range where they changed; its
    // characters stay untouched.
    void applyTo(MutableAttributedString& text) const;

private:
    std::u16string characters_;
    std::vector<Ref<Dictionary>> attributes_;
};
