#include "Tessarine/Controller/ControllerMessages.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Values/String.h"

// By the program's key, so its own table answers before another bundle's message of the number.
Ref<String> applicationMessage(int code) { return SRErrorManager::messageForErrorCode(code, *"Tessarine"_s); }

Ref<String> applicationText(const char* key) { return SRErrorManager::messageForErrorIdent(*String::withUTF8(key), *"Tessarine"_s); }

void reportApplicationMessage(int code, const String* first, const String* second)
{
    SRErrorManager::inputMessage(*String::format(applicationMessage(code)->utf8(), first, second));
}
