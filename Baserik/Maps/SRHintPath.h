#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class Array;
class Color;
class Dictionary;
class SRMapNode;
class String;

// A coloured polyline of nodes (routes, arrival and departure paths) drawn over a map. Templates
// read it through its operations by name: nodesString, colorString, redColor, widthFactor, ...
//
// Archived as one dictionary with "nodes" and the red, blue and green texts; the colour object
// and everything else stay behind, so a path read from an archive has no colorString.
class SRHintPath : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(SRHintPath)
public:
    SRHintPath();
    // Keeps the array itself (not a copy).
    SRHintPath(Ref<Array> nodes, Color* color);
    ~SRHintPath() override;

    static Ref<SRHintPath> pathWithArray(Ref<Array> nodes, Color* color);

    uint32_t numberOfNodes() const;
    SRMapNode* nodeAtIndex(int32_t index) const;
    const Ref<Array>& nodes() const noexcept { return nodes_; }

    // The nodes' nodeString joined with " ".
    Ref<String> nodesString() const;
    // The nodes' coordinates in minutes joined with "|".
    Ref<String> xInMinutesNodesString() const;
    Ref<String> yInMinutesNodesString() const;

    const Ref<String>& name() const noexcept { return name_; }
    void setName(const String* name);
    bool drawArrows() const { return drawArrows_; }
    void setDrawArrows(bool drawArrows) { drawArrows_ = drawArrows; }
    // Always "1": what templates read (the stored factor is not consulted).
    Ref<String> widthFactor() const;
    float storedWidthFactor() const noexcept { return widthFactor_; }
    // "Path_<n>", n identifying the path while it lives.
    Ref<String> uniqueIdent() const;

    // The component texts (0 to 255); "0", "0" and "160" while none was set.
    Ref<String> redColor() const;
    Ref<String> greenColor() const;
    Ref<String> blueColor() const;
    const Ref<String>& alpha() const noexcept { return alpha_; }
    // "red", "green" or "blue" when that component outweighs the other two together, else nil.
    const Ref<String>& dominantColorName() const noexcept { return dominantColorName_; }
    const Ref<Color>& color() const noexcept { return color_; }
    // Keeps the colour and, unless it is nil, takes the component texts and the dominant name
    // from it.
    void setColor(Color* color);
    // Red, green, blue and alpha texts joined with "_"; nil without a colour object.
    Ref<String> colorString() const;
    // A device RGB colour from "r_g_b_a" (each 0 to 255); nil for anything but four parts.
    static Ref<Color> colorFromColorString(const String* text);

    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;

private:
    Ref<Array> nodes_;
    Ref<String> redColor_;
    Ref<String> greenColor_;
    Ref<String> blueColor_;
    Ref<String> alpha_;
    Ref<String> dominantColorName_;
    Ref<Color> color_;
    float widthFactor_ = 2.0f;
    Ref<String> name_;
    bool drawArrows_ = false;
    uint32_t identity_;
};
