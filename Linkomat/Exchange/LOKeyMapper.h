#pragma once

#include "Platform/Core/Runtime/Class.h"

class Dictionary;

// Fixed correspondence tables between the names of the system's object model (module-prefixed
// entity names and key paths, "Hauvero_Tour::date") and the record and field names of the XML
// exchange of logistics records ("Tour::date"), one table per kind of record. A name is a record
// or entity name alone, or that name, "::" and a field name or key path.
//
// The keys are the entity-side names and the values the XML-side names, except in
// stockSalesClientToXMLDic and transportationNotesToXMLDic, which go the other way. Several keys
// may share a value. Each table is built on its first use and then answered unchanged for the
// life of the process.
class LOKeyMapper : public Object {
    OBJECT_CLASS(LOKeyMapper)
public:
    static Dictionary& customersServerToXMLDic();
    static Dictionary& timberItemSuppliersToXMLDic();
    static Dictionary& conditionsToXMLDic();
    static Dictionary& forestryOfficesToXMLDic();
    static Dictionary& sortimentsToXMLDic();
    static Dictionary& vehiclesServerToXMLDic();
    static Dictionary& recordsServerToXMLDic();
    static Dictionary& commandsServerToXMLDic();
    static Dictionary& stockSalesClientToXMLDic();
    static Dictionary& messagesServerToXMLDic();
    static Dictionary& caddiesServerToXMLDic();
    static Dictionary& toursServerToXMLDic();
    static Dictionary& transportationNotesToXMLDic();
    static Dictionary& logiOrdersToXMLDic();
};
