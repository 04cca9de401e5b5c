#include "Tessarine/Controller/ControllerMessages.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Values/String.h"

Ref<String> applicationMessage(int code) { return SRErrorManager::messageForErrorCode(code, *""_s); }

void reportApplicationMessage(int code, const String* first, const String* second)
{
    SRErrorManager::inputMessage(*String::format(applicationMessage(code)->utf8(), first, second));
}
