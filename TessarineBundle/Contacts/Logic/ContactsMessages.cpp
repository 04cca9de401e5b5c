/*
 * Looks up a message text by its identifier and puts the caller's texts in place of its "%@"
 * marks. The text is checked and filled by hand rather than passed to a formatter, so a table
 * entry that does not match the arguments yields the identifier.
 */
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Values/String.h"

#include <string>

Ref<String> contactsMessage(const char* ident, std::initializer_list<const String*> arguments)
{
    auto identifier = String::withUTF8(ident);
    auto format = SRErrorManager::messageForErrorIdent(*identifier, *"TessarineBundle"_s);
    std::string text = format ? format->utf8() : std::string();
    size_t placeholders = 0;
    // Counts every "%", so a text with "%d" or "%%" has more of them than "%@" marks and is
    // refused below.
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1))
        ++placeholders;
    size_t marks = 0;
    for (size_t at = text.find("%@"); at != std::string::npos; at = text.find("%@", at + 2))
        ++marks;
    if (text.empty() || placeholders != marks || marks != arguments.size())
        return identifier;
    std::string filled;
    size_t from = 0;
    // The counts agree here, so each search finds a mark. "%@ meets %@" with "A" and "B" gives "A
    // meets B". Only the original text is searched, so a "%@" inside an argument is left as it is.
    for (const String* argument : arguments) {
        size_t at = text.find("%@", from);
        filled += text.substr(from, at - from) + (argument ? argument->utf8() : std::string());
        from = at + 2;
    }
    return String::withUTF8(filled + text.substr(from));
}

void reportContactsMessage(const char* ident, std::initializer_list<const String*> arguments)
{
    SRErrorManager::inputMessage(*contactsMessage(ident, arguments));
}
