/*
 * Decides the name and the folder of a website's files and writes them, answering nil for a name
 * or folder it refuses.
 */
#include "Webbara/Desktop/SRWebsiteFiles.h"

#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

Ref<String> websitePageFileName(const String& pageName)
{
    std::u16string name;
    for (char16_t c : pageName.characters())
        if (c != u' ')
            name += c;
    // The tests run on the name without blanks: "About Us" gives "AboutUs.html", while ". ." has
    // become ".." and is refused.
    const bool control = std::any_of(name.begin(), name.end(), [](char16_t c) { return c < u' ' || c == 0x7f; });
    if (name.empty() || control || name.find_first_of(u"/\\") != std::u16string::npos || name.find(u"..") != std::u16string::npos
        || name.front() == u'.')
        return nullptr;
    return String::withCharacters(name + u".html");
}

Ref<String> websiteRootFolder(const String* rootPath)
{
    bool folder = false;
    // The order matters: folder is read only after fileExistsAtPath has set it. The length test
    // excludes "/" itself.
    if (!rootPath || rootPath->length() < 2 || !rootPath->hasPrefix(*String::withUTF8("/"))
        || !FileManager::defaultManager().fileExistsAtPath(*rootPath, &folder) || !folder)
        return nullptr;
    return String::withCharacters(rootPath->characters());
}

bool writeWebsiteFile(const String& text, const String& path) { return text.writeToFile(path, true, StringEncoding::UTF8); }
