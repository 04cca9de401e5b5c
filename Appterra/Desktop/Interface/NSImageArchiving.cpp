/*
 * Teaches the system archive to store images by registering a name, the class and a pair of
 * functions. The writer encodes one object and the reader decodes exactly one, so the two must
 * change together.
 */
#include "Appterra/Desktop/Interface/NSImageArchiving.h"

#include "Appterra/Desktop/Interface/NSViewExtension.h"
#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRPlatformClassArchiving.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/Image.h"

void registerImageArchiving()
{
    platform_archiving::registerOutsideClass({
        "NSImage",
        &Image::staticClass(),
        [](const Object& image, SRArchiver& archiver) { archiver.encodeObject(PNGRepresentation(static_cast<const Image&>(image))); },
        [](SRUnarchiver& unarchiver) -> Ref<Object> {
            // The Ref keeps the decoded object alive while png points to it; as<Data> turns
            // anything but data into nil.
            Ref<Object> data = unarchiver.decodeObject();
            auto* png = as<Data>(data.get());
            return png ? Image::imageWithData(*png) : nullptr;
        },
    });
}
