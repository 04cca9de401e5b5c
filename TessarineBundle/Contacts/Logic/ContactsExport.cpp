/*
 * Makes export files in two separate steps. Filling finds the template resource, reads it,
 * replaces its placeholders from the object and folds the lines of a vCard. Writing turns a text
 * into bytes of the chosen encoding and stores them, reporting success and the number of
 * characters lost.
 */
#include "TessarineBundle/Contacts/Logic/ContactsExport.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Baserik/TextConversion/SRStringExchangeExtension.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <string>

namespace {

// Latin 1 keeps the first 256 code points; every other code point (a surrogate pair is one)
// becomes one "?".
std::string latin1Bytes(const std::u16string& characters, size_t& replaced)
{
    std::string bytes;
    bytes.reserve(characters.size());
    for (size_t at = 0; at < characters.size(); ++at) {
        char16_t character = characters[at];
        if (character <= 0xFF) {
            bytes += static_cast<char>(character);
            continue;
        }
        // Steps over the second half of a pair, so an emoji costs one "?" and counts once. A half
        // without its partner is replaced on its own.
        if (character >= 0xD800 && character < 0xDC00 && at + 1 < characters.size() && characters[at + 1] >= 0xDC00 && characters[at + 1] < 0xE000)
            ++at;
        bytes += '?';
        ++replaced;
    }
    return bytes;
}

} // namespace

Ref<String> filledContactsExport(const ContactsExportTemplate& exportTemplate, Object* object)
{
    auto name = String::withUTF8(exportTemplate.name);
    auto type = String::withUTF8(exportTemplate.type);
    auto path = pathForResource(*name, type.get(), *"TessarineBundle"_s);
    auto source = path ? stringWithResourceTextFile(*path) : nullptr;
    if (!source) {
        SRLog("The export template %@.%@ cannot be read", name.get(), type.get());
        return nullptr;
    }
    auto filled = stringAfterFillingPlaceHoldersFromObject(*source, object, exportTemplate.documentFormat);
    // An empty result becomes nil, so callers have one case to test before writing.
    if (!filled || filled->length() == 0)
        return nullptr;
    return exportTemplate.documentFormat == VCardDocumentFormat ? foldedVCardText(*filled) : filled;
}

ContactsExportWrite writeContactsExport(const String& text, const String& path, ContactsExportEncoding encoding)
{
    ContactsExportWrite result;
    // The count is filled in while the bytes are made, before writing, so it is set even if the
    // write then fails. For UTF-8 it stays 0.
    auto data = encoding == ContactsExportEncoding::ISOLatin1 ? Data::withString(latin1Bytes(text.characters(), result.replacedCharacters))
                                                              : Data::withString(text.utf8());
    result.written = data->writeToFile(path, true);
    return result;
}
