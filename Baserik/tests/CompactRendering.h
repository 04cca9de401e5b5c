#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <string>

// A compact, unambiguous rendering of a parse result: dictionaries in member order, texts quoted
// (line feeds, carriage returns and tabs as <LF>, <CR>, <TAB>), integers as digits, doubles as "d:",
// truth values as "b:".
inline std::string render(const Object* value)
{
    if (!value)
        return "nil";
    if (Null::isNull(value))
        return "<null>";
    if (auto* text = as<const String>(value)) {
        std::string rendered = "\"";
        for (char character : text->utf8()) {
            if (character == '\n')
                rendered += "<LF>";
            else if (character == '\r')
                rendered += "<CR>";
            else if (character == '\t')
                rendered += "<TAB>";
            else
                rendered += character;
        }
        return rendered + "\"";
    }
    if (auto* number = as<const Number>(value)) {
        if (number->objCType() == TypeCode::Bool)
            return "b:" + number->stringValue()->utf8();
        return (number->isFloatingPoint() ? "d:" : "") + number->stringValue()->utf8();
    }
    if (auto* array = as<const Array>(value)) {
        std::string rendered = "[";
        for (const auto& element : *array)
            rendered += (rendered.size() > 1 ? "," : "") + render(element.get());
        return rendered + "]";
    }
    if (auto* dictionary = as<const Dictionary>(value)) {
        std::string rendered = "{";
        for (const auto& [key, member] : *dictionary)
            rendered += (rendered.size() > 1 ? "," : "") + as<String>(key.get())->utf8() + ":" + render(member.get());
        return rendered + "}";
    }
    return "?" + value->className();
}
