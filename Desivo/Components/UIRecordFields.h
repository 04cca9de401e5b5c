#pragma once

// Each element class (and the table column) names the plain fields of its records in one table:
// the key, the member that holds the value, how the record spells it and its default. Reading and
// writing records go through the table, so a key is spelt once, and an inspector finds every
// field of a kind there. Fields made of other records (columns, pages, boxed elements, items) are
// read and written by their classes.

#include "Platform/Core/Collections/Dictionary.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

class Number;

// How a record spells a field. Records come from property lists written by hand as well, so every
// form reads a text and a number alike.
enum class UIFieldForm : uint8_t {
    // A text, left out when there is none.
    Text,
    // A text, the empty text reading as none (class names, resources); left out when there is none.
    TextOrNone,
    // A text, left out when it is none or empty.
    TextUnlessEmpty,
    // A number read in single precision (left out when there is none); a double written as its
    // decimal text.
    Real,
    // An integer written as its decimal text.
    DecimalText,
    // An integer written as a number.
    Number,
    // An integer or a flag written as a number (a flag as 1 or 0) unless it is the default; a
    // missing flag reads as set when positive.
    NumberUnlessDefault,
    // A flag read as set when positive (a missing key is the default), written as "1" or "0".
    FlagText,
    // As FlagText, left out when it is the default.
    FlagTextUnlessDefault,
    // A flag set when the low 8 bits of its value are not 0, written as "1" or "0".
    ByteFlag,
    // As ByteFlag, written only when set.
    ByteFlagWhenSet,
};

// One field of the records of `Owner`. `byDefault` is what a missing flag reads as and what the
// forms that leave out the default leave out (0 for an integer).
template <class Owner>
struct UIRecordField {
    using Member = std::variant<Ref<String> Owner::*, Ref<Number> Owner::*, int32_t Owner::*, uint64_t Owner::*, double Owner::*, bool Owner::*>;
    std::string_view key;
    Member member;
    UIFieldForm form;
    int32_t byDefault = 0;
};

// One value by its form; a form that does not fit the value's type raises
// InternalInconsistencyException (a table that is wrong).
void readRecordField(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, Ref<String>& value);
void readRecordField(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, Ref<Number>& value);
void readRecordField(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, int32_t& value);
void readRecordField(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, uint64_t& value);
void readRecordField(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, double& value);
void readRecordField(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, bool& value);
void writeRecordField(MutableDictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, const Ref<String>& value);
void writeRecordField(MutableDictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, const Ref<Number>& value);
void writeRecordField(MutableDictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, int32_t value);
void writeRecordField(MutableDictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, uint64_t value);
void writeRecordField(MutableDictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, double value);
void writeRecordField(MutableDictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, bool value);

// Every field of the table from the record into the owner.
template <class Owner>
void readRecordFields(const Dictionary& record, std::span<const UIRecordField<Owner>> fields, Owner& owner)
{
    for (const auto& field : fields)
        std::visit([&](auto member) { readRecordField(record, field.key, field.form, field.byDefault, owner.*member); }, field.member);
}

// Every field of the table from the owner into the record.
template <class Owner>
void writeRecordFields(const Owner& owner, std::span<const UIRecordField<Owner>> fields, MutableDictionary& record)
{
    for (const auto& field : fields)
        std::visit([&](auto member) { writeRecordField(record, field.key, field.form, field.byDefault, owner.*member); }, field.member);
}
