#pragma once

// Reading the answers of the telematics service: a walk over the elements of a text (the
// foundation library's element scanner, one element after the other; elements with an empty name
// or empty contents are passed over). Nothing is validated and nothing raises: missing parts give
// nil, empty collections or untouched responses.
//
// An answer dictionary holds, under each element's name: the text of an element whose contents
// do not begin with "<"; a key-value dictionary for an element whose name ends in "VALUES" and
// whose contents begin with "<KEY>"; a list of answer dictionaries, one per child, for an element
// whose name ends in "LIST"; a nested answer dictionary otherwise. A dictionary that holds exactly
// one entry and meets a second element of that entry's name becomes a list of the two values,
// and later values are appended to it (later texts are then left out).

#include "Platform/Core/Values/String.h"

class MutableArray;
class MutableDictionary;
class SRNavConceptDeleteOrderResponse;
class SRNavConceptGetCarsResponse;
class SRNavConceptGetEventsResponse;
class SRNavConceptGetMinMaxPosResponse;
class SRNavConceptGetOrdersResponse;
class SRNavConceptGetPosesResponse;
class SRNavConceptGetRoutesOverviewResponse;
class SRNavConceptGetWorkerResponse;
class SRNavConceptItemAddOrderResponse;
class SRNavConceptSendFileResponse;
class SRNavConceptSendMessageResponse;

// The answer dictionary of the text, or the list it turned into.
Ref<Object> scanDictionaryFromString(const String& self);
// One answer dictionary per element.
Ref<MutableArray> scanListFromString(const String& self);
// "KEY" elements set the current key; each "VALUE" element's text (or answer dictionary, when it
// begins with "<") is stored under it.
Ref<MutableDictionary> scanKeyValueDicFromString(const String& self);
// The answer dictionary of the first element of the name, searched depth first; nil when none.
Ref<Object> scanDictionaryFromContentOfTag(const String& self, const String& tag);

// The readers of the operations' answers. Each reads the text between the first "<soap:Body>"
// and "</soap:Body>" when both are there, else the whole text, and fills the response; a nil
// response is left alone.
void scanNavConceptGetCarsResponseFromString(const String& self, SRNavConceptGetCarsResponse* response);
void scanNavConceptGetWorkerResponseFromString(const String& self, SRNavConceptGetWorkerResponse* response);
void scanNavConceptGetPosesResponseFromString(const String& self, SRNavConceptGetPosesResponse* response);
void scanNavConceptGetEventsResponseFromString(const String& self, SRNavConceptGetEventsResponse* response);
// Each entry becomes a map-presentable dictionary: "x" east (WGS84E of EPOS), "y" north
// (WGS84N), "date" the START time ("%Y-%m-%dT%H:%M:%S").
void scanNavConceptGetRoutesOverviewResponseFromString(const String& self, SRNavConceptGetRoutesOverviewResponse* response);
void scanNavConceptGetMinMaxPosResponseFromString(const String& self, SRNavConceptGetMinMaxPosResponse* response);
void scanNavConceptItemAddOrderResponseFromString(const String& self, SRNavConceptItemAddOrderResponse* response);
void scanNavConceptDeleteOrderResponseFromString(const String& self, SRNavConceptDeleteOrderResponse* response);
void scanNavConceptGetOrdersResponseFromString(const String& self, SRNavConceptGetOrdersResponse* response);
void scanNavConceptSendMessageResponseFromString(const String& self, SRNavConceptSendMessageResponse* response);
void scanNavConceptSendFileResponseFromString(const String& self, SRNavConceptSendFileResponse* response);
