#pragma once

// The object and connector tags of markup documents. A tag's kind is its index in its table; the
// classes are found by name in the class registry, so the tag classes of every library take part
// once they are loaded.

#include <string_view>

class Class;

struct GSMarkupTagEntry {
    std::u16string_view tag;
    std::string_view className;
};

namespace GSMarkupTagKind {
enum : int {
    HBox = 0,
    VBox = 1,
    Label = 2,
    TextField = 3,
    Window = 4,
    Menu = 8,
    MenuItem = 9,
    MenuSeparator = 10,
    Instance = 11,
    DisplayGroup = 12,
};
}

constexpr int GSMarkupObjectTagCount = 35;
constexpr int GSMarkupConnectorTagCount = 11;

// The registered class of the kind's entry, nil while none is; the kind must be within the
// table. A class once found is kept: classes stay registered for the life of the process.
const Class* objectTagClass(int kind);
const Class* connectorTagClass(int kind);

// The kind of a tag name, -1 for a name the table does not hold.
int objectTagKind(std::u16string_view tag);
int connectorTagKind(std::u16string_view tag);

// The alignment kinds of "halign" and "valign": 0 "min", 1 "max", 2 "center", 3 "expand"; 0 for
// any other text and for none.
int alignmentForString(const std::u16string_view* text);
