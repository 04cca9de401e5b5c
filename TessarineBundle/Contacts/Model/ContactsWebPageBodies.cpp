/*
 * Writes page descriptions as property list text by joining strings. Elements carry numbers, and
 * boxes and connections refer to them by number, so a changed number must be changed everywhere.
 * Both texts end with the brace that closes a dictionary the caller has opened. Arguments go in
 * unescaped: a title or entity name that needs quotes must bring them along.
 */
#include "TessarineBundle/Contacts/Model/ContactsWebPageBodies.h"

#include <initializer_list>
#include <utility>

// The numbers are fixed: 1 is the display group, 2 to 6 the field, buttons and table, 7 and 8 the
// rows of controls, and 9 the outer box around them. The sort key is always "name", so the entity
// needs such a key.
std::string contactsSearchListPageBody(const char* title, const char* entityName, const char* outlet, const char* columns)
{
    // In the raw strings the closing parenthesis before a quote ends the literal and is not part
    // of the text: "columns = (" stays open until the next literal closes it after the caller's
    // columns.
    return std::string("name = ") + title + "; title = " + title + "; size = \"600,420\";\n"
        + "displayGroups = ({ identifier = 1; entityName = " + entityName + "; fetchOnLoad = 0; sortKeys = ({ key = name; ascending = 1; }); });\n"
        + R"(elements = (
        { identifier = 2; kind = Value; rect = "0,0,300,22"; label = "Search:"; editable = 1; },
        { identifier = 3; kind = Button; rect = "0,0,90,24"; title = Search; type = 1; },
        { identifier = 4; kind = TableView; rect = "0,40,580,280"; allowsEmptySelection = 1; columns = ()"
        + columns + R"(); },
        { identifier = 5; kind = Button; rect = "0,0,90,24"; title = Edit; type = 1; },
        { identifier = 6; kind = Button; rect = "0,0,90,24"; title = New; type = 1; },
        { identifier = 7; kind = Box; boxType = 1; rect = "0,0,400,24"; elements = (2, 3); },
        { identifier = 8; kind = Box; boxType = 1; rect = "0,330,200,24"; elements = (5, 6); },
        { identifier = 9; kind = Box; boxType = 0; title = )"
        + title + R"(; elements = (7, 4, 8); }
    );
    connections = (
        { kind = TableView; owner = 4; target = 1; aspect = displayGroup; },
        { kind = Outlet; owner = -2; target = 2; aspect = seekField; },
        { kind = Outlet; owner = -2; target = 1; aspect = )"
        + outlet + R"(; },
        { kind = Action; owner = 3; target = -2; aspect = action; outlet = fetch; },
        { kind = Action; owner = 5; target = -2; aspect = action; outlet = edit; },
        { kind = Action; owner = 6; target = -2; aspect = action; outlet = new; }
    );
})";
}

// Numbers depend on how many pairs are given. With two pairs the fields are 2 and 3, Save is 4,
// Delete 5, the button box 6 and the outer box 7, whose elements read "(2, 3, 6)".
std::string contactsObjectPageBody(const char* title, const char* entityName, const char* outlet,
    std::initializer_list<std::pair<const char*, const char*>> labelledKeys)
{
    // The fields are numbered from 2, then come Save, Delete and the two boxes.
    std::string fields;
    std::string values;
    std::string boxed;
    int identifier = 2;
    for (auto [label, key] : labelledKeys) {
        const std::string number = std::to_string(identifier++);
        fields += "        { identifier = " + number + "; kind = Value; rect = \"0,0,300,22\"; label = \"" + label + "\"; editable = 1; },\n";
        values += "        { kind = Value; owner = " + number + "; target = 1; aspect = value; outlet = " + key + "; },\n";
        // The trailing comma is wanted, as the number of the button box always follows; without
        // any pairs the list is just that number.
        boxed += number + ", ";
    }
    const std::string save = std::to_string(identifier);
    const std::string remove = std::to_string(identifier + 1);
    const std::string buttons = std::to_string(identifier + 2);
    return std::string("name = ") + title + "; title = " + title + "; size = \"420,160\";\n"
        + "displayGroups = ({ identifier = 1; entityName = " + entityName + "; fetchOnLoad = 0; });\n" + "elements = (\n" + fields
        + "        { identifier = " + save + "; kind = Button; rect = \"0,0,90,24\"; title = Save; type = 1; },\n"
        + "        { identifier = " + remove + "; kind = Button; rect = \"0,0,90,24\"; title = Delete; type = 1; },\n"
        + "        { identifier = " + buttons + "; kind = Box; boxType = 1; rect = \"0,60,200,24\"; elements = (" + save + ", " + remove + "); },\n"
        + "        { identifier = " + std::to_string(identifier + 3) + "; kind = Box; boxType = 0; title = " + title + "; elements = (" + boxed
        + buttons + "); }\n    );\n    connections = (\n" + values + "        { kind = Outlet; owner = -2; target = 1; aspect = " + outlet + "; },\n"
        + "        { kind = Action; owner = " + save + "; target = -2; aspect = action; outlet = save; },\n"
        + "        { kind = Action; owner = " + remove + "; target = -2; aspect = action; outlet = delete; }\n    );\n}";
}
