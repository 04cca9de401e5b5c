#pragma once

#include "Mapestra/Entities/VIZEntityObject.h"
#include "Mapestra/Entities/VIZTileValues.h"
#include "Mapestra/Routing/VIZExportedObjectProtocol.h"

#include <cstdint>

class Data;

// A node that has a kind: a named place, peak or stop, drawn as a map label. It carries the
// primary key of its Node and copies of its values; in memory it keeps the node kind code (255
// for a name the label kinds lack).
class KindNode : public VIZEntityObject, public VIZExportedObjectProtocol {
    OBJECT_CLASS(KindNode)
public:
    uint8_t kindCode() const noexcept { return kindCode_; }
    void setKindCode(uint8_t kindCode) noexcept { kindCode_ = kindCode; }
    static uint8_t kindCodeForNodeKindName(const String* name);

    // Ascending by kind code.
    ComparisonResult compareForDrawing(KindNode& other) const;
    // u8 kind, f32 x, f32 y, u8 name length, the name cut to 255 bytes; nil unless name, x and y
    // are all set.
    Ref<Data> serializedData();

    void takeValue(Object* value, const String& key, VIZTile* tile) override;
    void awakeFromFetchInEditingContext(OVEditingContext& context) override;
    void didChangeMapProperty(const String& key) override;

protected:
    Ref<Object> ownValueForKey(const String& key) override;

private:
    VIZTileValues tileValues_;
    uint8_t kindCode_ = 255;
};

// A place with a postal code; its mark is the code.
class CityNode : public VIZEntityObject {
    OBJECT_CLASS(CityNode)
public:
    Ref<String> mark() override;
};
