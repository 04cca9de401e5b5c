#include "Tessarine/Controller/ControllerMessages.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Values/String.h"

Ref<String> applicationMessage(int code) { return SRErrorManager::messageForErrorCode(code, *""_s); }

Ref<String> applicationText(const char* key) { return SRErrorManager::messageForErrorIdent(*String::withUTF8(key), *""_s); }

void reportApplicationMessage(int code, const String* first, const String* second)
{
    SRErrorManager::inputMessage(*String::format(applicationMessage(code)->utf8(), first, second));
}
