#pragma once

#include "Baserik/Formatters/FBFormatter.h"

// Formatters of the registry that turn texts into LaTeX, HTML and single-line text. The text of a
// value is the value itself when it is a text, a number's stringValue, else the description; nil
// gives nil unless said otherwise.

// Line feeds as blanks.
class FBNoLFFormatter : public FBFormatter {
    OBJECT_CLASS(FBNoLFFormatter)
public:
    Ref<String> stringForObjectValue(Object* value) override;
};

// LaTeX with non-breaking blanks ("~").
class FBNBTeXFormatter : public FBFormatter {
    OBJECT_CLASS(FBNBTeXFormatter)
public:
    Ref<String> stringForObjectValue(Object* value) override;
};

// LaTeX with line feeds as " \newline "; the empty text when nothing but blanks, tabs and line
// breaks would remain.
class FBLFTeXFormatter : public FBFormatter {
    OBJECT_CLASS(FBLFTeXFormatter)
public:
    Ref<String> stringForObjectValue(Object* value) override;
};

// Slashes as blanks; no LaTeX conversion.
class FBTeXFormatter : public FBFormatter {
    OBJECT_CLASS(FBTeXFormatter)
public:
    Ref<String> stringForObjectValue(Object* value) override;
};

// LaTeX of a text with slashes as "\slash " (where LaTeX may break the line); nil for other values.
class FBSlashTeXFormatter : public FBFormatter {
    OBJECT_CLASS(FBSlashTeXFormatter)
public:
    Ref<String> stringForObjectValue(Object* value) override;
};

// A text in upper case; nil for other values.
class FBUppercaseFormatter : public FBFormatter {
    OBJECT_CLASS(FBUppercaseFormatter)
public:
    Ref<String> stringForObjectValue(Object* value) override;
};

// HTML of a text; nil for other values.
class FBHTMLFormatter : public FBFormatter {
    OBJECT_CLASS(FBHTMLFormatter)
public:
    Ref<String> stringForObjectValue(Object* value) override;
};
