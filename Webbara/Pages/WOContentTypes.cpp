/*
 * Detects the image kind from the data and looks up its content type, with an empty string for
 * none.
 */
#include "Webbara/Pages/WOContentTypes.h"

#include "Baserik/Images/ImageConversion.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Webbara/Pages/WOPage.h"

Ref<String> contentTypeForImageData(const Data& data)
{
    auto kind = imageType(data);
    return WOPage::mimeTypeForExtension(kind ? *kind : *String::string());
}
