#include "Docuvane/Documents/SDMExportGenerators.h"

#include "Platform/Core/Values/String.h"

bool SDMHTMLGenerator::beginSubPage(const String& fileName) { return subPages_.insert(fileName.characters()).second; }
