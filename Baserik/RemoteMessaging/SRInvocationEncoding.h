#pragma once

#include "Baserik/RemoteMessaging/SRProtocol.h"

#include <vector>

class Array;
class SRPort;
class SRRemoteLink;

// The encoding of a call's arguments and result for an invoke message. Elements are strings and
// data: nil is the string "<nil>", a proxy of the connection the string of its decimal identifier,
// an archivable object or a scalar the data of its archive.

// Client: the arguments in order. Raises SRGeneralException for an object that is neither
// archivable nor a proxy over the same link.
Ref<Array> encodedArguments(const SRMethodSignature& signature, const std::vector<Ref<Object>>& arguments, const SRRemoteLink& link);
// Client: the result from the answer's element (nil when there is none). An identifier becomes a
// remote proxy over the link under the signature's result protocol; scalars come back as numbers.
Ref<Object> decodedReturnValue(const SRMethodSignature& signature, Object* element, const SRRemoteLink& link);

// Port: the arguments of an invoke. An identifier names an object the port handed out before;
// raises SRGeneralException for one it does not know, for a count that differs from the signature
// and for elements of the wrong class, SRArchiveException for damaged archives.
std::vector<Ref<Object>> decodedArguments(const SRMethodSignature& signature, const Array& encoded, SRPort& port);
// Port: the result's element; an object that cannot be archived is handed out through the port
// under the signature's result protocol and crosses as its identifier.
Ref<Object> encodedReturnValue(const SRMethodSignature& signature, Object* result, SRPort& port);
