#pragma once

#include "Platform/Core/Runtime/Ref.h"

class String;

// Where a website's files go: every file lies directly in the website's root folder.

// The file name of a page: its name without blanks and ".html"; nil when that is no plain file
// name (empty, or holding "/", "\", "..", a leading "." or a control character).
Ref<String> websitePageFileName(const String& pageName);

// The root folder of a website: an absolute path of at least two characters naming a folder that
// exists; nil otherwise.
Ref<String> websiteRootFolder(const String* rootPath);

// The text written as UTF-8 to the path atomically: readers see the old file or the new one, and a
// link at the path is replaced, never written through.
bool writeWebsiteFile(const String& text, const String& path);
