/*
 * Works out each reply while the message is being written and queues it in replies_; readMessage
 * hands the queue out oldest first, so several writes may come before the first read.
 */
#include "Platform/FBAccess/FBMessageSocket.h"

#include "Platform/FBAccess/Private/FBServerSession.h"

bool FBMessageSocket::connected() const { return session_.connected(); }

bool FBMessageSocket::writeMessage(const String& message)
{
    if (!connected())
        return false;
    if (!message.isEqualToASCII("U")) {
        replies_.push_back("unknown message"_s);
        return true;
    }
    int64_t version = session_.transactionVersion();
    // A negative version still queues a reply, so a write that returned true has one to read.
    replies_.push_back(version < 0 ? "no transaction version"_s : String::format("tversion=%lld", static_cast<long long>(version)));
    return true;
}

Ref<String> FBMessageSocket::readMessage()
{
    if (replies_.empty())
        return nullptr;
    Ref<String> reply = replies_.front();
    replies_.pop_front();
    return reply;
}
