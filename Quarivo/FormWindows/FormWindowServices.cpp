/*
 * Keeps one pointer to the installed services for the whole process and answers with a default
 * object while it is nil. The default answers that return a Ref are defined here, where Array,
 * Dictionary and Image are included in full.
 */
#include "Quarivo/FormWindows/FormWindowServices.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Graphics/Images/Image.h"

namespace {

FormApplicationServices*& installedFormServices()
{
    static FormApplicationServices* installed = nullptr;
    return installed;
}

} // namespace

FormApplicationServices& formApplicationServices()
{
    assertMainThread();
    static FormApplicationServices defaults;
    FormApplicationServices* installed = installedFormServices();
    // Installing nil therefore brings the defaults back. The pointer is read on each call, so a
    // new adopter takes effect at once.
    return installed ? *installed : defaults;
}

void setFormApplicationServices(FormApplicationServices* services)
{
    assertMainThread();
    installedFormServices() = services;
}

Ref<Array> FormApplicationServices::formIntermediates() { return nullptr; }

Ref<Object> FormApplicationServices::fileItemWithObjectID(OVObjectID&) { return nullptr; }

Ref<Image> FormApplicationServices::enterpriseObjectImage() { return nullptr; }

Ref<Dictionary> FBSessionControllerProtocol::connectionDictionary() { return nullptr; }
