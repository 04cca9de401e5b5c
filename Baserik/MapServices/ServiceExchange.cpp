#include "Baserik/MapServices/ServiceExchange.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/StringEncoding.h"

Ref<String> serviceRequestText(Object& request, const String* prepared, const String& templateName)
{
    if (prepared)
        return Ref<String>(const_cast<String*>(prepared));
    Ref<String> path = pathForResource(templateName, "template"_s.get(), *"Baserik"_s);
    Ref<String> text = path ? stringWithCONTENTSOfFile(*path) : nullptr;
    if (!text) {
        SRLog("No readable request template %@.template", &templateName);
        return nullptr;
    }
    return stringAfterFillingPlaceHoldersFromObject(*text, &request, XMLDocumentFormat);
}

Ref<Data> utf8DataOf(const String& text) { return Data::withString(encodeUTF8Replacing(text.characters())); }

Ref<Data> exchangeWithService(const String* host, int port, const Data& request)
{
    Ref<SRFileHandle> handle = SRFileHandle::initAsClientAtAddress(host, port);
    if (!handle)
        return nullptr;
    handle->writeData(request);
    Ref<Data> answer = handle->readDataToEndOfFile();
    handle->closeFile();
    return answer ? answer : Data::data();
}

Ref<SRFileHandle> openNotifyingConnection(const String* host, int port, Object& observer)
{
    Ref<SRFileHandle> handle = SRFileHandle::initAsClientAtAddress(host, port);
    if (!handle)
        return nullptr;
    static const Selector readCompleted("readCompleted:");
    NotificationCenter::defaultCenter().addObserver(&observer, readCompleted, SRFileHandleReadCompletionNotification.get(), handle.get());
    handle->readInBackgroundAndNotify();
    return handle;
}

void closeNotifyingConnection(Ref<SRFileHandle>& handle, Object& observer)
{
    if (!handle)
        return;
    NotificationCenter::defaultCenter().removeObserver(&observer, SRFileHandleReadCompletionNotification.get(), handle.get());
    handle->closeFile();
    handle = nullptr;
}
