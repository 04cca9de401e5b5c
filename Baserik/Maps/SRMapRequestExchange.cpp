// The exchange of a map request with a map&guide server: one connection per request, the framed
// request text out, the framed answer text and picture back.

#include "Baserik/Internet/HTTPExchange.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/MapServices/PTVFraming.h"
#include "Baserik/MapServices/PTVResponseExtension.h"
#include "Baserik/MapServices/ServiceExchange.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>
#include <string_view>

namespace {

// A corrupted answer is asked for again at most this often per exchange.
constexpr int MaximumMapAnswerResends = 3;

Ref<String> utf8TextOfBytes(const Data& data, size_t length)
{
    return String::withBytes(data.bytes(), std::min(length, data.length()), StringEncoding::UTF8);
}

// A length field inside the answer, read like the first one.
int32_t lengthAt(const Data& data, size_t offset)
{
    // The offset must not lie beyond the end of the data, since the unsigned subtraction would
    // wrap. Both callers first check that four bytes follow the text.
    return messageLengthFromPTVData(*data.subdataWithRange(Range {offset, std::min<size_t>(4, data.length() - offset)}));
}

bool bytesContain(const Data& data, size_t length, std::string_view text, size_t from)
{
    // Cuts the view down to the answer text, so that picture bytes behind it can never match.
    std::string_view bytes = data.view().substr(0, std::min(length, data.length()));
    return bytes.find(text, from) != std::string_view::npos;
}

// A negative length cast straight to size_t would become huge and spoil the sums of offsets, so it
// counts as zero.
size_t lengthOrZero(int32_t length) { return length > 0 ? static_cast<size_t>(length) : 0; }

} // namespace

Ref<String> SRMapRequest::mapAndGuideRequestText()
{
    // A preset text is sent as it stands; no visible rectangle is determined for it.
    if (request_)
        return request_;
    if (!determineVisibleRect())
        return nullptr;
    // The location passed on is the middle of the rectangle's maxY edge: origin (8, 50) with size
    // 2 by 1 gives (9, 51).
    updateRequestVectorForLocation(Point {visibleRect_.midX(), visibleRect_.maxY()});
    return serviceRequestText(*this, nullptr, *templateName());
}

Ref<SRMapResponse> SRMapRequest::executeRequest()
{
    // Done first because the early returns below never reach the assignment at the end, and a
    // former response would otherwise outlive a failed request.
    setMapResponse(nullptr);
    Ref<String> text = mapAndGuideRequestText();
    if (!text)
        return nullptr;
    SRLog("ipaddress %@ port %d", ipaddress_, port_);
    Ref<Data> answer = exchangeOverNewConnection(ipaddress_.get(), port_, *ptvFramedMessage(*utf8DataOf(*text)), HTTPAnswerEnd::EndOfFile);
    Ref<SRMapResponse> response;
    if (answer) {
        if (answer->length() < 4) {
            SRLog("Warning: Invalid data ignored!");
            return nullptr;
        }
        int32_t textLength = messageLengthFromPTVData(*answer);
        // The answer is a four-byte text length, the text, a four-byte picture length and the
        // picture. With a text of 100 bytes, the text needs 104 bytes in all, the picture length
        // sits at 104 and the picture starts at 108.
        if (textLength < 0 || answer->length() < 4 + lengthOrZero(textLength))
            return nullptr;
        size_t length = lengthOrZero(textLength);
        Ref<String> xmlString = String::withBytes(answer->bytes() + 4, length, StringEncoding::UTF8);
        SRLog("%@", xmlString);
        response = make<SRMapResponse>();
        response->setCoordinateFormat(coordinateFormat_);
        if (xmlString)
            scanMapResponseString(*xmlString, response.get());
        if (answer->length() >= 8 + length && response->requestSucceeded()) {
            size_t pictureLength = lengthOrZero(lengthAt(*answer, 4 + length));
            // A picture that was cut off is left out, but the response with its text is still
            // returned.
            if (answer->length() >= 8 + length + pictureLength)
                response->setImageData(answer->subdataWithRange(Range {8 + length, pictureLength}).get());
        }
    }
    // The response is complete before the lock is taken, so the lock covers only the handover of
    // it and its map section.
    std::lock_guard lock(mapResponseLock_);
    mapResponse_ = response;
    visibleMapSection_ = response ? response->visibleMapSection() : Rect {};
    return response;
}

bool SRMapRequest::sendRequest()
{
    // Reset here and not in startNotifyingExchange, because resends go through that method too and
    // would never reach their limit.
    resendCount_ = 0;
    return startNotifyingExchange();
}

bool SRMapRequest::startNotifyingExchange()
{
    // A resend arrives here with the garbled connection and its bytes still in place; both must go
    // before new chunks are collected.
    closeConnection();
    forgetReceivedAnswer();
    Ref<String> text = mapAndGuideRequestText();
    if (!text)
        return false;
    SRLog("request %@", text);
    SRLog("_ipaddress %@ _port %d", ipaddress_, port_);
    handle_ = openNotifyingConnection(ipaddress_.get(), port_, *this);
    if (!handle_)
        return false;
    SRLog("sending map message... %@", text);
    sendPTVMessage(*handle_, *utf8DataOf(*text));
    SRLog("PTV message sent");
    return true;
}

void SRMapRequest::readCompleted(Notification* notification)
{
    // Observers of the notifications posted below may drop the last reference, while members are
    // still used afterwards.
    Ref<Object> keepAlive(this);
    auto* chunk = as<Data>(notification && notification->userInfo()
            ? notification->userInfo()->objectForKey(*SRFileHandleNotificationDataItem)
            : nullptr);
    // An empty chunk means the connection has ended. Whatever was collected is handled first, so
    // the response notification precedes the disconnect one.
    if (!chunk || chunk->length() == 0) {
        handleReceivedMessage(message_.get());
        forgetReceivedAnswer();
        closeConnection();
        NotificationCenter::defaultCenter().postNotificationName(SRMapRequestServerDidDisconnectNotificationName, this);
        return;
    }
    if (message_) {
        message_->appendData(*chunk);
        // The search starts at index 1 to pass over the declaration that opens the text. Another
        // one further on shows that the answer is garbled.
        if (bytesContain(*message_, lengthOrZero(messageLength_), "<?xml", 1)) {
            // Counts 0, 1 and 2 lead to a resend. At 3 the fourth garbled answer ends the
            // exchange, and the log reports 4.
            if (resendCount_ >= MaximumMapAnswerResends) {
                SRLog("The map server answered garbled %d times, giving up", resendCount_ + 1);
                forgetReceivedAnswer();
                closeConnection();
                NotificationCenter::defaultCenter().postNotificationName(SRMapRequestServerDidDisconnectNotificationName, this);
                return;
            }
            SRLog("Something went wrong, we resend the request ...");
            ++resendCount_;
            startNotifyingExchange();
            return;
        }
    } else {
        messageLength_ = messageLengthFromPTVData(*chunk);
        // message_ stays null here, so the next chunk is again read as the start of an answer.
        if (messageLength_ <= 0) {
            SRLog("Warning: Invalid data ignored!");
            readOn();
            return;
        }
        // The length field is stripped, so offsets into message_ are four lower than in
        // executeRequest: the text starts at 0 and the picture length follows directly at
        // messageLength_.
        message_ = MutableData::withData(*chunk->subdataWithRange(Range {4, chunk->length() - 4}));
    }
    if (!receivedAnswerIsComplete()) {
        readOn();
        return;
    }
    // Must run before the reset, since it still needs the message and image lengths and the
    // expectImage_ flag.
    handleReceivedMessage(message_.get());
    forgetReceivedAnswer();
}

bool SRMapRequest::receivedAnswerIsComplete()
{
    size_t length = lengthOrZero(messageLength_);
    if (message_->length() < length)
        return false;
    // Only a text with status 0 is followed by a picture; other answers are complete with their
    // text. Once the picture length is known, the text is not searched again.
    if (!gotImageLength_) {
        Ref<String> text = utf8TextOfBytes(*message_, length);
        expectImage_ = text && text->rangeOfString(*"Status=\"0\""_s).found();
    }
    if (!expectImage_)
        return true;
    if (!gotImageLength_) {
        if (message_->length() < length + 4)
            return false;
        imageLength_ = lengthAt(*message_, length);
        gotImageLength_ = true;
    }
    // With a text of 500 bytes and a picture of 2000, the answer is complete at 2504 bytes.
    return message_->length() >= length + 4 + lengthOrZero(imageLength_);
}

void SRMapRequest::handleReceivedMessage(Data* message)
{
    Ref<Object> keepAlive(this);
    SRLog("handleReceivedMessage [message length] %ld _messageLength %d", static_cast<long>(message ? message->length() : 0),
        messageLength_);
    size_t length = lengthOrZero(messageLength_);
    // A missing or cut-off text gives null. The stored response then stays as it was, but the
    // notification below is still posted.
    Ref<String> xmlString = message && length > 0 && message->length() >= length ? utf8TextOfBytes(*message, length) : nullptr;
    if (xmlString) {
        SRLog("xmlString %@", xmlString);
        // The lock ends with this block, before the notification is posted, so observers can read
        // the response without waiting on it.
        std::lock_guard lock(mapResponseLock_);
        auto response = make<SRMapResponse>();
        response->setCoordinateFormat(coordinateFormat_);
        scanMapResponseString(*xmlString, response.get());
        if (response->requestSucceeded()) {
            size_t pictureLength = lengthOrZero(imageLength_);
            bool hasPicture = expectImage_ && message->length() >= length + 4 + pictureLength;
            Ref<Data> picture = hasPicture ? message->subdataWithRange(Range {length + 4, pictureLength}) : nullptr;
            SRLog("imageData %ld", static_cast<long>(picture ? picture->length() : 0));
            response->setImageData(picture.get());
            // Without a picture the former map section is kept, unlike in executeRequest, which
            // takes it from whatever response it made.
            if (picture) {
                visibleMapSection_ = response->visibleMapSection();
                SRLog("Setting _visibleMapSection to %@", textFromRect(visibleMapSection_));
            }
        } else {
            SRLog("requestFailed");
        }
        mapResponse_ = response;
    }
    closeConnection();
    NotificationCenter::defaultCenter().postNotificationName(SRMapRequestResponseAvailableNotificationName, this);
}

bool SRMapRequest::hasRunningRequest() const { return handle_ || message_; }

void SRMapRequest::abortRequest() { closeConnection(); }

void SRMapRequest::readOn()
{
    // The handle is null once the connection is closed, and then there is nothing to read from.
    if (handle_)
        handle_->readInBackgroundAndNotify();
}

void SRMapRequest::closeConnection() { closeNotifyingConnection(handle_, *this); }

void SRMapRequest::forgetReceivedAnswer()
{
    // These five fields describe one answer and must be reset together, or a stale picture length
    // would be applied to the next text. resendCount_ is left alone, as it spans several answers.
    message_ = nullptr;
    messageLength_ = 0;
    imageLength_ = 0;
    gotImageLength_ = false;
    expectImage_ = false;
}
