#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <functional>
#include <optional>
#include <string_view>

class Class;
class Object;
class SRArchiver;
class SRUnarchiver;

// How the platform's classes travel in archives without implementing SRArchivingProtocol: their
// archive names and the content they write and read.
namespace platform_archiving {

// A class of a higher layer that travels without implementing SRArchivingProtocol (a class of the
// graphics layer, which this layer cannot see): the name it is written under, the class it covers
// with its subclasses, and how its content is written and read.
struct OutsideClassCoder {
    const char* archiveClassName;
    const Class* objectClass;
    std::function<void(const Object&, SRArchiver&)> encode;
    std::function<Ref<Object>(SRUnarchiver&)> decode;
};
// Adds the coder; one for a name already registered changes nothing. Registering while other
// threads archive is safe.
void registerOutsideClass(OutsideClassCoder coder);

// "NSString", "NSData" and "NSNumber" (decimal numbers included) for the kinds whose bytes go to
// the data stream; "NSNull", "NSArray", "NSDictionary", "NSCalendarDate", "NSTimeZone",
// "NSNotification", "NSException" and "NSValue" for the classes with content, the registered names
// of outside classes; nullptr for other objects.
const char* archiveClassName(const Object& object);

// Writes the content of an object of a class with content.
void encodeContent(const Object& object, SRArchiver& archiver);

// Reads an object of the class with content of that name (after aliases); nullopt when the name is
// none of them. `remember` registers the object under its identifier: arrays and dictionaries do
// so before reading their elements, so that elements may refer back to them.
std::optional<Ref<Object>> decodeContent(std::string_view archiveClassName, SRUnarchiver& unarchiver,
    const std::function<void(const Ref<Object>&)>& remember);

} // namespace platform_archiving
