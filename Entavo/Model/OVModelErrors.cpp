/*
 * Turns an error code and its arguments into an exception, after obtaining the resources bundle
 * ahead of looking up the message format.
 */
#include "Entavo/Model/OVModelErrors.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Framework/EntavoResources.h"
#include "Platform/Core/Runtime/Exception.h"

void raiseEntavoError(int code, std::initializer_list<FormatArgument> arguments)
{
    entavoResourcesBundle();
    auto format = SRErrorManager::messageForErrorCode(code, entavoProjectKey());
    throw InternalInconsistencyException(String::withFormat(format->utf8(), arguments));
}
