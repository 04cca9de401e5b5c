/*
 * Keeps the books of one HTML export: the sub-page names already claimed, and the characters
 * dropped while nested pages are open.
 */
#include "Docuvane/Documents/SDMExportGenerators.h"

#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <utility>

bool SDMHTMLGenerator::beginSubPage(const String& fileName) { return subPages_.insert(fileName.characters()).second; }

void SDMHTMLGenerator::addDroppedCharacter(char16_t character)
{
    if (std::find(droppedCharacters_.begin(), droppedCharacters_.end(), character) == droppedCharacters_.end())
        droppedCharacters_.push_back(character);
}

std::vector<char16_t> SDMHTMLGenerator::endPage()
{
    // With two pages open, the first call returns nothing and the second hands over.
    if (openPages_ > 0 && --openPages_ > 0)
        return {};
    return std::exchange(droppedCharacters_, {});
}
