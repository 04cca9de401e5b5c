#pragma once

// Objects dragged or copied out of bound views travel as the archive of an array of their object
// identities. What a drop or a paste brings is outside input: it is read within a size bound and
// only as the archivable classes this process registers.

#include "Platform/Core/Runtime/Ref.h"

class Array;
class Data;
class Object;
class Pasteboard;

// "OVObjectIDPboardType": the archive of an array of object identities.
extern const char* const OVObjectIDPboardType;

// The archive of the identities of the objects (OVObject), in their order.
Ref<Data> archivedObjectIDsOfObjects(const Array& objects);

// The object a dropped or pasted archive holds; nil (with a log line) for no data, data beyond
// Pasteboard::MaximumPropertyListBytes, no archive or a damaged one. Only registered archivable
// classes and the platform's values are created.
Ref<Object> objectFromDroppedArchive(const Data* data);
// The identities of an "OVObjectIDPboardType" archive; nil unless it holds an array of object
// identities and nothing else.
Ref<Array> objectIDsFromDroppedArchive(const Data* data);
// The same for the pasteboard's "OVObjectIDPboardType" data.
Ref<Array> objectIDsOnPasteboard(Pasteboard& pasteboard);
