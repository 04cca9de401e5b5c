/*
 * Wraps an exception as an object and answers its name, reason and full text as platform strings.
 */
#include "Baserik/Archiving/ExceptionObject.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(ExceptionObject, Object);

Ref<ExceptionObject> ExceptionObject::withException(const Exception& exception)
{
    return make<ExceptionObject>(exception);
}

Ref<String> ExceptionObject::name() const { return String::withUTF8(exception_.name()); }

// Refers to the exception's own string; the cast only removes const for the reference.
Ref<String> ExceptionObject::reason() const { return Ref<String>(const_cast<String*>(&exception_.reason())); }

Ref<String> ExceptionObject::description() const { return String::withUTF8(exception_.what()); }
