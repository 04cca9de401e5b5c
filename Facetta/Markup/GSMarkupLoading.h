#pragma once

// Loading markup text into live objects: the tag objects of every objects section, their platform
// objects, the connectors of every connectors section, all held by one carrier.

#include "Platform/Core/Runtime/Ref.h"

#include <vector>

class Dictionary;
class GSMarkupCarrier;
class GSMarkupConnector;
class GSMarkupDocument;
class GSMarkupTagObject;
class Object;
class String;

// The top-level tag objects of every "objects" section, in document order; every tag of any
// depth is registered with the carrier on the way.
std::vector<Ref<GSMarkupTagObject>> decodeObjectsWithMarkupCarrier(const GSMarkupDocument& document, GSMarkupCarrier& carrier);
// The connectors of every "connectors" section, in document order.
std::vector<Ref<GSMarkupConnector>> decodeConnectorsWithMarkupCarrier(const GSMarkupDocument& document, GSMarkupCarrier& carrier);

// Loads the text for the owner: a carrier with a copy of the table, the owner and, when there is
// one, the anchor object under "0" and the owner's editing context under "editingContext". Without
// an anchor the owner's editing context may read from the read-only replica. All objects sections
// are read before any connectors section; then every platform object is woken. A document the
// loader cannot read (a tag no table holds, an operation of a tag that raises) answers nil,
// logged, and leaves nothing of the load alive.
Ref<GSMarkupCarrier> loadGSMarkupFromStringTableAnchorObject(const String& text, Object* owner, const Dictionary* table,
    Object* anchorObject);
// The same without anchor object.
Ref<GSMarkupCarrier> loadGSMarkupFromStringTable(const String& text, Object* owner, const Dictionary* table);
