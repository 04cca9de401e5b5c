/*
 * Collects a framed answer chunk by chunk. The first usable chunk sets expectedLength_ and creates
 * received_; later ones are appended until the length is reached. The state then stays in place
 * for the handler, since answerText needs expectedLength_: call it before finish or
 * finishWithResponse, which clear it.
 */
#include "Baserik/MapServices/PTVNotifyingExchange.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/MapServices/PTVFraming.h"
#include "Baserik/MapServices/ServiceExchange.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>

PTVNotifyingExchange::PTVNotifyingExchange() = default;

PTVNotifyingExchange::~PTVNotifyingExchange() = default;

void PTVNotifyingExchange::start(const String* host, int port, const String* text, Object& owner)
{
    // Clears the previous answer, so that its bytes cannot mix with the new one.
    finish(owner);
    handle_ = openNotifyingConnection(host, port, owner);
    if (handle_ && text)
        sendPTVMessage(*handle_, *utf8DataOf(*text));
}

void PTVNotifyingExchange::readCompleted(Notification* notification, Object& owner,
    const std::function<void(Data* message)>& handleReceivedMessage)
{
    // Holds the owner until return, even if the handler or an observer releases it.
    Ref<Object> keepAlive(&owner);
    auto* chunk = as<Data>(notification && notification->userInfo()
            ? notification->userInfo()->objectForKey(*SRFileHandleNotificationDataItem)
            : nullptr);
    SRLog("!!!!!!readCompleted chunkLength %d", chunk ? static_cast<int>(chunk->length()) : 0);
    if (!chunk || chunk->length() == 0) {
        // Finishing comes before posting: an observer may start a new exchange, which a later
        // finish would close.
        finish(owner);
        NotificationCenter::defaultCenter().postNotificationName(SRRouteRequestServerDidDisconnectNotificationName, &owner);
        return;
    }
    if (received_) {
        received_->appendData(*chunk);
    } else {
        expectedLength_ = messageLengthFromPTVData(*chunk);
        if (expectedLength_ <= 0)
            SRLog("Warning: Invalid data ignored!");
        else
            received_ = MutableData::withData(*chunk->subdataWithRange(Range {4, chunk->length() - 4}));
    }
    if (received_ && received_->length() >= static_cast<size_t>(expectedLength_)) {
        // This reference keeps the bytes alive when the handler calls finish.
        Ref<Data> message = received_;
        handleReceivedMessage(message.get());
        return;
    }
    if (handle_)
        handle_->readInBackgroundAndNotify();
}

Ref<String> PTVNotifyingExchange::answerText(const Data* message) const
{
    if (!message)
        return nullptr;
    // Cuts off bytes received beyond the announced length.
    size_t length = std::min(message->length(), static_cast<size_t>(std::max(expectedLength_, 0)));
    return String::withBytes(message->bytes(), length, StringEncoding::UTF8);
}

void PTVNotifyingExchange::finishWithResponse(Object& owner)
{
    finish(owner);
    NotificationCenter::defaultCenter().postNotificationName(SRRouteRequestResponseAvailableNotificationName, &owner);
}

void PTVNotifyingExchange::finish(Object& owner)
{
    closeNotifyingConnection(handle_, owner);
    received_ = nullptr;
    expectedLength_ = 0;
}
