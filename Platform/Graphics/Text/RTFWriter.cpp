/*
 * Writes an attributed string as RTF. The body is built first, because fonts and colours get their
 * table numbers as the runs are met; the header with the finished tables is then put in front. A
 * run of equal attributes becomes a group of its own, so its format ends with the brace and no
 * words are needed to reset it. Attachment characters are offered to the caller's function in text
 * order, and those that get a plain name are wrapped with it.
 */
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"
#include "Platform/Graphics/Text/RTF.h"
#include "Platform/Graphics/Text/TextAttachment.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Appends the characters escaped for RTF: ASCII as it is, the rest as \u with a "?".
void appendEscaped(std::string& out, std::u16string_view text)
{
    for (char16_t unit : text) {
        if (unit == '\\' || unit == '{' || unit == '}') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit == '\n') {
            // The line break ends the control word, and a reader drops it as layout.
            out += "\\par\n";
        } else if (unit == '\t') {
            out += "\\tab ";
        } else if (unit >= 0x20 && unit < 0x80) {
            out += static_cast<char>(unit);
        } else {
            out += fmt::format("\\u{}?", static_cast<int>(static_cast<int16_t>(unit)));
        }
    }
}

int colorComponent(double value)
{
    // Values outside 0 to 1 are clamped; 0.5 gives 127.5 and is rounded to 128.
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// Answers the place of an equal entry, or appends the value. Entries never move, so numbers
// already written into the body stay right. value must not be nil.
template <class T>
size_t indexIn(std::vector<Ref<T>>& table, T* value)
{
    for (size_t index = 0; index < table.size(); ++index) {
        if (table[index]->isEqual(value))
            return index;
    }
    table.push_back(Ref<T>(value));
    return table.size() - 1;
}

const char* alignmentWord(int alignment)
{
    switch (alignment) {
    case 1: return "\\qr";
    case 2: return "\\qc";
    case 3: return "\\qj";
    // Natural alignment has no word here and is written as left, so it reads back as 0.
    default: return "\\ql";
    }
}

// A brace or backslash would break the group, and the reader ends the name at a blank. An empty
// name means that there is no attachment.
bool isPlainAttachmentName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'; });
}

} // namespace

Ref<Data> rtfFromAttributedString(const AttributedString& text) { return rtfFromAttributedString(text, nullptr); }

Ref<Data> rtfFromAttributedString(const AttributedString& text, const std::function<std::string(size_t index)>& attachmentName)
{
    std::vector<Ref<String>> fontNames;
    std::vector<Ref<Color>> colors;
    std::string body;
    const std::u16string& characters = text.string()->characters();
    Ref<String> fontKey = String::withUTF8(FontAttributeName);
    Ref<String> colorKey = String::withUTF8(ForegroundColorAttributeName);
    Ref<String> paragraphKey = String::withUTF8(ParagraphStyleAttributeName);
    for (size_t start = 0; start < characters.size();) {
        Range run;
        Dictionary* attributes = text.attributesAtIndex(start, &run);
        body += '{';
        size_t wordsStart = body.size();
        if (auto* font = as<Font>(attributes->objectForKey(*fontKey))) {
            std::string name = font->fontName()->utf8();
            // The size is in half points, so 12.5 becomes 25.
            body += fmt::format("\\f{}\\fs{}", indexIn(fontNames, font->fontName().get()), std::lround(font->pointSize() * 2));
            if (name.find("Bold") != std::string::npos)
                body += "\\b";
            if (name.find("Italic") != std::string::npos || name.find("Oblique") != std::string::npos)
                body += "\\i";
        }
        // The + 1 makes room for the empty entry 0 at the head of the colour table, the default
        // colour.
        if (auto* color = as<Color>(attributes->objectForKey(*colorKey)))
            body += fmt::format("\\cf{}", indexIn(colors, color) + 1);
        if (auto* style = as<ParagraphStyle>(attributes->objectForKey(*paragraphKey)))
            body += alignmentWord(style->alignment());
        // A space ends the last control word; text right after the brace needs none.
        if (body.size() > wordsStart)
            body += ' ';
        // Marks the first character of the run that is not yet in the body.
        size_t written = run.location;
        for (size_t index = run.location; attachmentName && index < run.end(); ++index) {
            if (characters[index] != AttachmentCharacter)
                continue;
            // Asked once for a character, since the function may store a file with its answer.
            const std::string name = attachmentName(index);
            if (!isPlainAttachmentName(name))
                continue;
            appendEscaped(body, std::u16string_view(characters).substr(written, index - written));
            // No format string, so both braces are written: the outer group holds the name's group
            // and the character after it, and is closed below.
            body += "{{\\NeXTGraphic " + name + "}";
            appendEscaped(body, std::u16string_view(characters).substr(index, 1));
            body += '}';
            written = index + 1;
        }
        appendEscaped(body, std::u16string_view(characters).substr(written, run.end() - written));
        body += "}\n";
        start = run.end();
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\n{\\fonttbl";
    for (size_t index = 0; index < fontNames.size(); ++index) {
        out += fmt::format("{{\\f{}\\fnil ", index);
        appendEscaped(out, fontNames[index]->characters());
        out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (const Ref<Color>& color : colors) {
        Ref<Color> rgb = color->colorUsingColorSpaceName(*"NSDeviceRGBColorSpace"_s);
        // If the conversion gives nil, the components of the colour itself are used.
        const Color& shown = rgb ? *rgb : *color;
        out += fmt::format("\\red{}\\green{}\\blue{};", colorComponent(shown.redComponent()), colorComponent(shown.greenComponent()),
            colorComponent(shown.blueComponent()));
    }
    out += "}\n" + body + "}\n";
    return Data::withString(out);
}
