#pragma once

#include "Platform/Core/Runtime/Ref.h"

class String;

// What the schema statements of the FrontBase adaptor read of the server, offered by its channel:
// the answers of the catalogue statements. Kept apart from the connection, so that statements
// can be worked out against any catalogue.
class OVFrontBaseCatalog {
public:
    // The message of the statement's result record, a property-list text for "EXTRACT SCHEMA" and
    // "EXTRACT TABLE"; nil when the statement fails.
    virtual Ref<String> extractionMessage(const String& statement) = 0;
    // Whether the query answers a row (fetched with a pre-fetch, the rest cancelled); NO when it fails.
    virtual bool queryAnswersRows(const String& statement) = 0;
    // The schema of the session; nil when there is none.
    virtual Ref<String> currentSchema() = 0;

protected:
    ~OVFrontBaseCatalog() = default;
};

class Array;
class Dictionary;
class OVDatabaseChannel;

// The channel's catalogue; raises InvalidArgumentException for a channel that offers none.
OVFrontBaseCatalog& frontBaseCatalogOfChannel(OVDatabaseChannel* channel);
// "EXTRACT SCHEMA" of the upper-cased schema ("TABLES", "VIEWS"); "EXTRACT TABLE" of the table
// ("COLUMNS", "CHECK", "PRIMARY KEY", "FOREIGN KEY", "UNIQUE", "INDEXES"). nil when the
// statement fails or its answer is no dictionary.
Ref<Dictionary> extractSchema(OVFrontBaseCatalog& catalog, const String& schema);
Ref<Dictionary> extractTable(OVFrontBaseCatalog& catalog, const String& table);
// The list under the key of a catalogue description; empty when there is none.
Ref<Array> catalogList(const Dictionary* description, const char* key);
