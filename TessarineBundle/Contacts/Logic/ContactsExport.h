#pragma once

#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Runtime/Ref.h"

#include <cstddef>

class Object;
class String;

// The exports of the company lists: a template resource of the business bundle filled from an
// object (the placeholder templates, with the document format of the file made) and the text
// written as the file other programs read.

// The templates by name and type.
struct ContactsExportTemplate {
    const char* name;
    const char* type;
    // The document format its values are converted for.
    int documentFormat;
};
struct ContactsExportTemplates {
    static constexpr ContactsExportTemplate vCard {"Contacts_Company_vCard", "vcf", VCardDocumentFormat};
    static constexpr ContactsExportTemplate contacts {"Contacts_ExportContacts", "ascii", CSVDocumentFormat};
    static constexpr ContactsExportTemplate creditors {"Contacts_ExportCreditors", "ascii", CSVDocumentFormat};
    static constexpr ContactsExportTemplate debitors {"Contacts_ExportDebitors", "ascii", CSVDocumentFormat};
    static constexpr ContactsExportTemplate creditorXML {"Contacts_KreditorRUV", "xml", XMLDocumentFormat};
    static constexpr ContactsExportTemplate debitorXML {"Contacts_DebitorRUV", "xml", XMLDocumentFormat};
    static constexpr ContactsExportTemplate persons {"Contacts_Persons", "csv", CSVDocumentFormat};
    static constexpr ContactsExportTemplate personsDetailed {"Contacts_Persons_detail", "csv", CSVDocumentFormat};
    static constexpr ContactsExportTemplate personVCard {"Contacts_Person_vCard", "vcf", VCardDocumentFormat};
    static constexpr ContactsExportTemplate personManager {"Contacts_PersonManager", "csv", CSVDocumentFormat};
    static constexpr ContactsExportTemplate files {"Contacts_Files", "csv", CSVDocumentFormat};
    static constexpr ContactsExportTemplate depotFiles {"Contacts_FileDepotFiles", "csv", CSVDocumentFormat};
};

// The template filled from the object (a vCard's lines folded); nil, logged, when the template
// cannot be read or yields nothing.
Ref<String> filledContactsExport(const ContactsExportTemplate& exportTemplate, Object* object);

enum class ContactsExportEncoding { UTF8, ISOLatin1 };

struct ContactsExportWrite {
    bool written = false;
    // Characters outside the encoding, written as "?".
    size_t replacedCharacters = 0;
};

// Writes the text to the path through a temporary file and a rename, so that a failed write leaves
// what was there.
ContactsExportWrite writeContactsExport(const String& text, const String& path, ContactsExportEncoding encoding);
