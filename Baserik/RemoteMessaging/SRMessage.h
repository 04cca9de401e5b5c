#pragma once

#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"

#include <cstdint>
#include <optional>

// The messages of remote messaging. Each is one archive holding a command (an int), a kind (a
// char: "p" for a parameter, "e" for an exception) and the parameter object or exception.

// A message that is no archive, or not all of one yet.
DECLARE_EXCEPTION(CANNOTUNARCHIVEEXCEPTION);
// A call that cannot be encoded, or an invoke that names no registered object or is malformed.
DECLARE_EXCEPTION(SRGeneralException);

enum SRMessageCommand : int {
    SRRootProxyCommand = 1,
    SRSignatureRequestCommand = 3,
    SRInvokeCommand = 4,
    SRReleaseCommand = 5,
    SRCompressionOnCommand = 6,
    SRCompressionOffCommand = 7,
    SRUnknownCommandAnswer = 8,
    SRRootProxyAnswer = -1,
    SRInvokeAnswer = -4,
};

// Kind "p"; a nil parameter is written as the missing object.
Ref<Data> messageWithCommand(int command, const Object* parameter);
// Kind "e", carrying name, reason and user info of the exception.
Ref<Data> messageWithCommand(int command, const Exception& exception);

// Reads a message. Kind "p" hands out command and parameter and answers YES; kind "e" raises the
// carried exception (with its name and reason); any other kind answers NO. Raises
// CANNOTUNARCHIVEEXCEPTION for data that is no archive and SRArchiveException for a damaged one.
bool extractCommand(const Data& message, int& command, Ref<Object>& parameter);

// The archive of the object; nil for nil.
Ref<Data> archivedObject(const Object* object);
// The first object of the archive; nil when the data is no archive. Raises SRArchiveException for
// a damaged one.
Ref<Object> unarchivedObject(const Data& self);

// Object identifiers on the wire: 8 bytes, little-endian.
Ref<Data> encodeProxy(uint64_t identifier);
// nullopt unless the data holds exactly 8 bytes.
std::optional<uint64_t> decodeProxy(const Data& self);
