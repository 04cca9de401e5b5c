/*
 * Writes errors to the log; a given text also goes to the error manager as a message.
 */
#include "Baserik/RemoteMessaging/SRErrorLogging.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"

#include <cerrno>

void logLastError()
{
    SRLog("ERROR %i", errno);
}

void logerror(const char* text)
{
    SRLog("%s", text);
    SRErrorManager::addMessage(*String::withUTF8(text));
}
