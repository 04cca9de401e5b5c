/*
 * Tells clients about a new ticket by sending a serialized notification as one UDP datagram to a
 * multicast group. The constructor parses the setting and opens the sender; announce builds and
 * sends the datagram, and the destructor closes the sender. A null sender_ means multicast is off
 * or could not be set up, and announce then does nothing. Only a malformed setting raises an
 * exception; trouble with sending is logged.
 */
#include "Services/TicketService/TicketMulticast.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <cstdlib>

namespace {

constexpr size_t LargestTicketDatagram = 16384;

} // namespace

TicketMulticast::TicketMulticast(const std::string& setting)
{
    if (setting == "off")
        return;
    const auto colon = setting.rfind(':');
    char* end = nullptr;
    const long port = colon == std::string::npos ? 0 : std::strtol(setting.c_str() + colon + 1, &end, 10);
    // The split is at the last colon, so "group:5000" gives "group" and 5000. "group:" gets past
    // the end check, as nothing follows the colon, but its port is 0 and is refused.
    if (colon == std::string::npos || colon == 0 || !end || *end || port <= 0 || port > 65535)
        throw Exception("InvalidArgumentException", "--multicast takes \"<group>:<port>\" or \"off\", not \"" + setting + "\"");
    sender_ = SRFileHandle::initAsUDPSender(String::withUTF8(setting.substr(0, colon)).get(), static_cast<int>(port));
    if (!sender_)
        SRLog("No multicast to %s: clients learn of tickets by polling only", setting.c_str());
}

TicketMulticast::~TicketMulticast()
{
    if (sender_)
        sender_->closeFile();
}

void TicketMulticast::announce(const String& ticket, const Array& entityNames)
{
    if (!sender_)
        return;
    auto userInfo = Dictionary::withEntries({{Ref<Object>(const_cast<String*>(&ticket)), Ref<Object>(const_cast<Array*>(&entityNames))}});
    auto notification = make<Notification>(Ref<String>(const_cast<Key*>(&OVObjectsGotModifiedExternallyNotification)), nullptr, userInfo);
    auto datagram = SRSerializer::serializedObject(notification.get());
    // A datagram of exactly 16384 bytes still goes out; 16385 is dropped. A failed serialization
    // is logged as 0 bytes.
    if (!datagram || datagram->length() > LargestTicketDatagram) {
        SRLog("Ticket %@ is not multicast: its notification takes %zu bytes, more than %zu", &ticket,
            datagram ? datagram->length() : size_t(0), LargestTicketDatagram);
        return;
    }
    // An Exception from sending stops here, so the caller's work on the ticket goes on without the
    // announcement.
    try {
        sender_->writeData(*datagram);
    } catch (const Exception& exception) {
        SRLog("Ticket %@ could not be multicast: %s", &ticket, exception.what());
    }
}
