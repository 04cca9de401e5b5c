#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <functional>
#include <optional>
#include <string_view>

class Object;
class SRArchiver;
class SRUnarchiver;

// How the platform's classes travel in archives without implementing SRArchivingProtocol: their
// archive names and the content they write and read.
namespace platform_archiving {

// "NSString", "NSData" and "NSNumber" (decimal numbers included) for the kinds whose bytes go to
// the data stream; "NSNull", "NSArray", "NSDictionary", "NSCalendarDate", "NSTimeZone",
// "NSNotification", "NSException" and "NSValue" for the classes with content; nullptr for other
// objects.
const char* archiveClassName(const Object& object);

// Writes the content of an object of a class with content.
void encodeContent(const Object& object, SRArchiver& archiver);

// Reads an object of the class with content of that name (after aliases); nullopt when the name is
// none of them. `remember` registers the object under its identifier: arrays and dictionaries do
// so before reading their elements, so that elements may refer back to them.
std::optional<Ref<Object>> decodeContent(std::string_view archiveClassName, SRUnarchiver& unarchiver,
    const std::function<void(const Ref<Object>&)>& remember);

} // namespace platform_archiving
