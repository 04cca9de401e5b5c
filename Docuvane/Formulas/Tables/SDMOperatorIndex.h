#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <initializer_list>
#include <string>
#include <unordered_map>

class Array;
class MutableArray;
class Object;
class String;

// The operator records grouped by their "screen" text and by their MathML "tag", each group in
// the order of the records given; the records without unicode (the invisible product) form one
// more group. It also remembers the choices made over the records, by their question. Built once
// from a snapshot of the records: it does not see later changes, so it is dropped with them.
class SDMOperatorIndex {
public:
    explicit SDMOperatorIndex(const Array& records);
    ~SDMOperatorIndex();
    SDMOperatorIndex(const SDMOperatorIndex&) = delete;
    SDMOperatorIndex& operator=(const SDMOperatorIndex&) = delete;

    // The records whose screen equals the text; without a text, those without unicode.
    Ref<Array> recordsWithScreen(const String* text) const;
    Ref<Array> recordsWithTag(const String& tag) const;

    // A question: the operation's letter, then each argument (none distinct from an empty text).
    static std::u16string question(char16_t operation, std::initializer_list<const String*> arguments);
    // The answer remembered for the question (which may be none), or nullptr when it was not asked.
    const Ref<Object>* rememberedAnswer(const std::u16string& question) const;
    void rememberAnswer(std::u16string question, Ref<Object> answer);

private:
    using Groups = std::unordered_map<std::u16string, Ref<MutableArray>>;
    Ref<Array> group(const Groups& groups, const String& name) const;

    Groups byScreen_;
    Groups byTag_;
    Ref<MutableArray> withoutUnicode_;
    Ref<Array> none_;
    std::unordered_map<std::u16string, Ref<Object>> answers_;
};
