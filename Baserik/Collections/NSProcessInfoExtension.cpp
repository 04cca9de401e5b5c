/*
 * Tells tools from applications by the main bundle's path, which canShowPanels combines with a
 * main-thread check, and makes a plain identifier by stripping hyphens, underscores and dots from
 * the process's globally unique string.
 */
#include "Baserik/Collections/NSProcessInfoExtension.h"

#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Threads/Thread.h"

#include <algorithm>

bool isTool() { return !Bundle::mainBundle().bundlePath()->hasSuffix(*".app"_s); }

bool canShowPanels() { return !isTool() && Thread::isMainThread(); }

Ref<String> uniqueString(const ProcessInfo& self)
{
    std::u16string characters = self.globallyUniqueString()->characters();
    std::erase_if(characters, [](char16_t character) { return character == u'-' || character == u'_' || character == u'.'; });
    return String::withCharacters(std::move(characters));
}
