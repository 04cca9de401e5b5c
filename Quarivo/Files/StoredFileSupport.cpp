/*
 * Shared helpers for working with stored files: they read typed values from a file object, build
 * messages, check the model and choose the manager for cached copies.
 */
#include "Quarivo/Files/StoredFileSupport.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Processes/UserAccounts.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <set>
#include <string>

Ref<Number> storedFileIdentifier(OVObject& file) { return Ref<Number>(as<Number>(nilForNull(file.valueForKey(*"txobjectId"_s)).get())); }

Ref<String> storedFileText(OVObject& file, const char* key)
{
    // A missing value, a Null and a value that is no String all come out as nil, so callers need a
    // single check.
    return Ref<String>(as<String>(nilForNull(file.valueForKey(*String::withUTF8(key))).get()));
}

Ref<String> operatingSystemUserName()
{
    UserAccount account;
    // A failed account lookup gives an empty string instead of nil, because callers dereference
    // the result directly.
    return String::withUTF8(lookUpUserAccount("", account) ? account.loginName : std::string());
}

Ref<String> quarivoMessageWith(int code, const String* argument) { return String::format(Quarivo::message(code)->utf8(), argument); }

bool storedFileEntityIsPresent(OVEditingContext& context, const String& entityName)
{
    if (context.model() && context.model()->entityNamed(entityName))
        return true;
    static std::set<std::string> reported;
    // The insertion succeeds once per entity name, which limits the log line; the beep below comes
    // with every failing call.
    if (reported.insert(entityName.utf8()).second)
        SRLog("The model has no entity %@: stored files need the contacts module", &entityName);
    Application::beep();
    return false;
}

SRBlobServiceClient& cachedCopiesManager(SRBlobServiceClient& manager)
{
    SRBlobServiceClient* local = SRBlobServiceClient::localManager();
    return local ? *local : manager;
}
