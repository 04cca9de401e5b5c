/*
 * Makes a service request's text and bytes, and opens and closes connections that report by
 * notification. Opening and closing belong together: closing needs the same observer and handle to
 * find the registration again.
 */
#include "Baserik/MapServices/ServiceExchange.h"

#include "Baserik/Sockets/SRFileHandle.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/StringEncoding.h"

Ref<String> serviceRequestText(Object& request, const String* prepared, const String& templateName)
{
    // The prepared string itself is returned, not a copy, so callers must not change it.
    if (prepared)
        return Ref<String>(const_cast<String*>(prepared));
    return filledTemplateResource(templateName, *"Baserik"_s, &request, XMLDocumentFormat);
}

Ref<Data> utf8DataOf(const String& text) { return Data::withString(encodeUTF8Replacing(text.characters())); }

Ref<SRFileHandle> openNotifyingConnection(const String* host, int port, Object& observer)
{
    Ref<SRFileHandle> handle = SRFileHandle::initAsClientAtAddress(host, port);
    if (!handle)
        return nullptr;
    static const Selector readCompleted("readCompleted:");
    // Registered before reading starts, so the first completion is not missed.
    NotificationCenter::defaultCenter().addObserver(&observer, readCompleted, &SRFileHandleReadCompletionNotification, handle.get());
    handle->readInBackgroundAndNotify();
    return handle;
}

void closeNotifyingConnection(Ref<SRFileHandle>& handle, Object& observer)
{
    if (!handle)
        return;
    // Needs the handle, so it precedes letting go.
    NotificationCenter::defaultCenter().removeObserver(&observer, &SRFileHandleReadCompletionNotification, handle.get());
    handle->closeFile();
    handle = nullptr;
}
