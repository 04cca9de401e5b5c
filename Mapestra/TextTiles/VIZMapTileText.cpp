// Reading a text tile into a map tile.

#include "Mapestra/Tiles/VIZMapTile.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Mapestra/TextTiles/VIZImportExportExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

const String& VIZMapTile::fieldSep()
{
    static const Ref<String> separator = "#{t}#"_s;
    return *separator;
}

const String& VIZMapTile::lineSep()
{
    // The line feed belongs to the separator, so "#{n}#" without one does not end a line, and a
    // line feed alone stays inside a value.
    static const Ref<String> separator = "#{n}#\n"_s;
    return *separator;
}

const String& VIZMapTile::nilMarker()
{
    static const Ref<String> marker = "<nil>"_s;
    return *marker;
}

namespace {

// The header test also runs while data is read, so the next header closes a block; the count in it
// is not used here.
enum class TextTileState { BeforeHeader, ExpectingNames, ReadingData };

// What the current header decides for the rows below it. The list is borrowed from the tile, and a
// null class drops the rows.
struct TextTileBlock {
    const Class* objectClass = nullptr;
    Ref<OVEntity> entity;
    MutableArray* list = nullptr;
    bool skipped = false;
};

} // namespace

bool VIZMapTile::setFileContents(const String& contents, const Array* whiteList)
{
    auto state = TextTileState::BeforeHeader;
    TextTileBlock block;
    Ref<Array> names;
    auto lines = contents.componentsSeparatedByString(lineSep());
    for (const auto& element : lines->elements()) {
        auto* line = as<String>(element.get());
        Ref<String> entityName, listName;
        // The line after a header is taken as names whatever it looks like, so it is not tested as
        // a header.
        if (state != TextTileState::ExpectingNames && readTextTileHeader(*line, entityName, listName)) {
            block = {};
            block.objectClass = Class::named(entityName->utf8());
            block.entity = model() ? model()->entityNamed(*entityName) : nullptr;
            if (listName->isEqualToASCII("namedNodes"))
                block.list = &namedNodes();
            else if (listName->isEqualToASCII("highways"))
                block.list = &highways();
            else if (listName->isEqualToASCII("ways"))
                block.list = &ways();
            else
                SRLog("Warning: %@ is not suported!", listName);
            // The white list is matched against the list name, not the entity name. A skipped
            // block still has its names line consumed, which keeps the states in step.
            block.skipped = whiteList && !whiteList->containsObject(listName.get());
            state = TextTileState::ExpectingNames;
            continue;
        }
        if (state == TextTileState::ExpectingNames) {
            names = line->componentsSeparatedByString(fieldSep());
            state = TextTileState::ReadingData;
            continue;
        }
        // The rest after the last line separator is empty: no object, also in a block of one name.
        if (state != TextTileState::ReadingData || block.skipped || !names || line->length() == 0)
            continue;
        auto words = line->componentsSeparatedByString(fieldSep());
        // Values belong to names by position, so a row of three words under four names is dropped
        // whole rather than stored shifted.
        if (words->count() != names->count() || !block.objectClass)
            continue;
        auto object = block.objectClass->createInstance();
        if (!object)
            continue;
        // The entity is set before the values are imported; it is null when there is no model or
        // the model lacks the name.
        if (auto* enterpriseObject = as<OVObject>(object.get()))
            enterpriseObject->initWithEntity(block.entity.get());
        if (block.list)
            block.list->addObject(object.get());
        // This also runs for a block with an unsupported list name: its objects are filled but
        // join none of the three lists.
        importFromWords(*object, *words, *names, this);
    }
    // Dropped rows and unknown classes do not change the answer.
    return true;
}
