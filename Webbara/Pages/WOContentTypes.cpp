#include "Webbara/Pages/WOContentTypes.h"

#include "Baserik/Images/ImageConversion.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

Ref<String> contentTypeForImageData(const Data& data)
{
    auto kind = imageType(data);
    if (!kind)
        return String::withUTF8("application/octet-stream");
    if (kind->isEqualToASCII("pdf"))
        return String::withUTF8("application/pdf");
    if (kind->isEqualToASCII("jpg"))
        return String::withUTF8("image/jpeg");
    return String::format("image/%@", kind);
}
