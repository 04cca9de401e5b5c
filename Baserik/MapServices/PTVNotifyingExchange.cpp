#include "Baserik/MapServices/PTVNotifyingExchange.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/MapServices/PTVFraming.h"
#include "Baserik/MapServices/ServiceExchange.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>

PTVNotifyingExchange::PTVNotifyingExchange() = default;

PTVNotifyingExchange::~PTVNotifyingExchange() = default;

void PTVNotifyingExchange::start(const String* host, int port, const String* text, Object& owner)
{
    finish(owner);
    handle_ = openNotifyingConnection(host, port, owner);
    if (handle_ && text)
        sendPTVMessage(*handle_, *utf8DataOf(*text));
}

PTVNotifyingExchange::Outcome PTVNotifyingExchange::takeNotification(Notification* notification, Object& owner)
{
    auto* chunk = as<Data>(notification && notification->userInfo()
            ? notification->userInfo()->objectForKey(*SRFileHandleNotificationDataItem)
            : nullptr);
    if (!chunk || chunk->length() == 0) {
        finish(owner);
        return Outcome::Disconnected;
    }
    if (received_) {
        received_->appendData(*chunk);
    } else {
        expectedLength_ = messageLengthFromPTVData(*chunk);
        if (expectedLength_ <= 0) {
            SRLog("Warning: Invalid data ignored!");
        } else {
            received_ = MutableData::withData(*chunk->subdataWithRange(Range {4, chunk->length() - 4}));
        }
    }
    if (received_ && received_->length() >= static_cast<size_t>(expectedLength_))
        return Outcome::Complete;
    if (handle_)
        handle_->readInBackgroundAndNotify();
    return Outcome::ReadingOn;
}

Ref<String> PTVNotifyingExchange::answerText(const Data* message) const
{
    if (!message)
        return nullptr;
    size_t length = std::min(message->length(), static_cast<size_t>(std::max(expectedLength_, 0)));
    return String::withBytes(message->bytes(), length, StringEncoding::UTF8);
}

void PTVNotifyingExchange::finish(Object& owner)
{
    closeNotifyingConnection(handle_, owner);
    received_ = nullptr;
    expectedLength_ = 0;
}
