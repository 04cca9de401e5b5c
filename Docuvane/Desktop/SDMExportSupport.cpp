#include "Docuvane/Desktop/SDMExportSupport.h"

#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Windows/Window.h"

void appendToExportLog(TextView& log, const String& text)
{
    // Only the new text is laid out: a log that grew long is not written anew at each line.
    log.replaceCharactersInRange(Range {log.textStorage().length(), 0}, text);
    log.setSelectedRange(Range {log.textStorage().length(), 0});
    if (Window* window = log.window(); window && window->isKeyWindow())
        window->makeFirstResponder(&log);
}

bool isSectionRecord(const OVObject& record)
{
    const OVEntity* entity = record.entity();
    return entity && entity->isKindOfEntityNamed(*"SDM_Section"_s);
}

bool recordHasAttribute(const OVObject& record, const char* name)
{
    const OVEntity* entity = record.entity();
    return entity && entity->findAttributeNamed(*String::withUTF8(name));
}
