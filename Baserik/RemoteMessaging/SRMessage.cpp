/*
 * Builds and reads the messages that both ends exchange, and converts identifiers to and from
 * bytes. Writer and reader must keep the same field order: command, kind, object. An exception
 * travels like a parameter, wrapped in an ExceptionObject, and is raised again while the receiver
 * reads the message.
 */
#include "Baserik/RemoteMessaging/SRMessage.h"

#include "Baserik/Archiving/ExceptionObject.h"
#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRBoundedDescription.h"

#include <algorithm>

namespace {

// Unreadable messages are logged in hexadecimal up to this many bytes, so that a peer cannot fill
// the log with one large frame.
constexpr size_t LoggedMessageBytes = 1024;

Ref<Data> message(int command, char kind, const Object* parameter)
{
    SRArchiver archiver;
    archiver.encodeInt(command);
    archiver.encodeChar(kind);
    archiver.encodeObject(parameter);
    return archiver.serializedRepresentation();
}

void logUnreadable(const Data& data)
{
    SRLog("We could not unarchive data of length %d! Raising CANNOTUNARCHIVEEXCEPTION ...", static_cast<int>(data.length()));
    // The minimum keeps the range inside the data: of 5000 bytes the first 1024 are logged,
    // followed by " ...", while 200 bytes are logged whole.
    auto logged = data.subdataWithRange(Range {0, std::min(data.length(), LoggedMessageBytes)});
    SRLog("data %@%s", hexRepresentation(*logged), logged->length() < data.length() ? " ..." : "");
}

} // namespace

Ref<Data> messageWithCommand(int command, const Object* parameter)
{
    return message(command, 'p', parameter);
}

Ref<Data> messageWithCommand(int command, const Exception& exception)
{
    return message(command, 'e', ExceptionObject::withException(exception).get());
}

bool extractCommand(const Data& data, int& command, Ref<Object>& parameter)
{
    auto unarchiver = SRUnarchiver::unarchiverWithSerializedRepresentation(data);
    if (!unarchiver) {
        logUnreadable(data);
        // SRPort::dataReceived relies on this exception type to tell bytes that may still be
        // incomplete from other failures.
        throw CANNOTUNARCHIVEEXCEPTION("CANNOTUNARCHIVEEXCEPTION");
    }
    // Held in a local until the parameter is decoded, so the caller's variables stay untouched
    // when decoding raises or the kind is unknown.
    int readCommand = unarchiver->decodeInt();
    char kind = unarchiver->decodeChar();
    if (kind == 'e') {
        auto carried = unarchiver->decodeObject();
        if (auto exception = as<ExceptionObject>(carried))
            exception->raise();
        throw SRGeneralException(String::format("An exception message carries %@ instead of an exception", boundedDescriptionOf(carried.get())));
    }
    if (kind != 'p')
        return false;
    parameter = unarchiver->decodeObject();
    command = readCommand;
    return true;
}

Ref<Data> archivedObject(const Object* object) { return SRSerializer::serializedObject(object); }

Ref<Object> unarchivedObject(const Data& self) { return SRDeserializer::deserializedObjectFromData(self); }

Ref<Data> encodeProxy(uint64_t identifier)
{
    // Shifting makes the order independent of the host: 258 (0x0102) becomes 02 01 00 00 00 00 00
    // 00.
    uint8_t bytes[8];
    for (size_t index = 0; index < sizeof bytes; ++index)
        bytes[index] = static_cast<uint8_t>(identifier >> (8 * index));
    return Data::withBytes(bytes, sizeof bytes);
}

std::optional<uint64_t> decodeProxy(const Data& self)
{
    if (self.length() != 8)
        return std::nullopt;
    uint64_t identifier = 0;
    for (size_t index = 0; index < 8; ++index)
        identifier |= uint64_t(self.bytes()[index]) << (8 * index);
    return identifier;
}
