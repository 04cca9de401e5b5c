#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <array>
#include <span>
#include <string_view>

class String;

// A colour in one colour space with its components and alpha, all from 0 to 1. Colours are
// immutable values; the drawing of the current graphics context takes its fill and stroke colours
// from them.
//
// Device and calibrated spaces draw alike (no colour management): the distinction is kept for the
// system's code, which writes and reads colours by their colour-space name.
class Color : public Object {
    OBJECT_CLASS(Color)
public:
    enum class Space { DeviceRGB, CalibratedRGB, DeviceCMYK, DeviceWhite, CalibratedWhite };

    static Ref<Color> colorWithDeviceRed(double red, double green, double blue, double alpha);
    static Ref<Color> colorWithCalibratedRed(double red, double green, double blue, double alpha);
    static Ref<Color> colorWithDeviceCyan(double cyan, double magenta, double yellow, double black, double alpha);
    static Ref<Color> colorWithDeviceWhite(double white, double alpha);
    static Ref<Color> colorWithCalibratedWhite(double white, double alpha);
    // Components in the order of the space (red, green, blue; cyan, magenta, yellow, black; white)
    // followed by alpha; nil for a space name that is none of the five or a wrong count.
    static Ref<Color> colorWithColorSpaceName(const String& spaceName, std::span<const double> components);
    // A colour stored as text: its components from 0 to 1 joined by "#", either red, green, blue
    // and alpha (device RGB), cyan, magenta, yellow, black and alpha (device CMYK), or white and
    // alpha (calibrated white); nil for any other number of parts. A part that is no number reads
    // as 0.
    static Ref<Color> colorWithString(const String& text);

    // The platform's named colours (calibrated, opaque unless said otherwise).
    static Ref<Color> blackColor();
    static Ref<Color> whiteColor();
    static Ref<Color> grayColor();
    static Ref<Color> lightGrayColor();
    static Ref<Color> darkGrayColor();
    static Ref<Color> redColor();
    static Ref<Color> greenColor();
    static Ref<Color> blueColor();
    static Ref<Color> cyanColor();
    static Ref<Color> magentaColor();
    static Ref<Color> yellowColor();
    static Ref<Color> orangeColor();
    static Ref<Color> brownColor();
    static Ref<Color> purpleColor();
    static Ref<Color> clearColor(); // black with alpha 0

    Space space() const noexcept { return space_; }
    // "NSDeviceRGBColorSpace", "NSCalibratedRGBColorSpace", "NSDeviceCMYKColorSpace",
    // "NSDeviceWhiteColorSpace" or "NSCalibratedWhiteColorSpace".
    Ref<String> colorSpaceName() const;
    // Components of the colour's space, alpha last.
    size_t numberOfComponents() const noexcept;
    std::span<const double> components() const noexcept { return {components_.data(), numberOfComponents()}; }

    // Components of one space family; raise InternalInconsistencyException for a colour of another
    // family (convert it with colorUsingColorSpaceName first).
    double redComponent() const;
    double greenComponent() const;
    double blueComponent() const;
    double cyanComponent() const;
    double magentaComponent() const;
    double yellowComponent() const;
    double blackComponent() const;
    double whiteComponent() const;
    double alphaComponent() const noexcept { return components_[numberOfComponents() - 1]; }

    // The colour in another space (one of the five names); nil for an unknown name.
    Ref<Color> colorUsingColorSpaceName(const String& spaceName) const;
    Ref<Color> colorWithAlphaComponent(double alpha) const;
    // The RGB mix of (1 - fraction) of this colour and fraction of the other, alpha included; the
    // space is this colour's RGB space. Nil when either cannot be converted (never for these spaces).
    Ref<Color> blendedColorWithFraction(double fraction, const Color& color) const;

    // Red, green, blue and alpha as the drawing uses them (CMYK and white converted naively).
    std::array<double, 4> rgba() const noexcept;

    // Sets the fill and stroke colour (set), or one of them, of the current graphics context.
    // Defined by the graphics layer: only code that links it can draw.
    void set() const;
    void setFill() const;
    void setStroke() const;

    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    // "NSDeviceRGBColorSpace 1 0 0 1": the space name and the components.
    Ref<String> description() const override;

    // The colour as a property list: the array of the space name followed by the components as
    // numbers; colorWithPropertyList reads it back (nil for anything else).
    Ref<Object> propertyList() const;
    static Ref<Color> colorWithPropertyList(const Object* propertyList);

    Color(Space space, std::array<double, 5> components) noexcept : space_(space), components_(components) {}

private:
    double componentOfFamily(bool inFamily, size_t index, std::string_view name) const;
    static Ref<Color> withComponents(Space space, std::initializer_list<double> components);

    Space space_;
    std::array<double, 5> components_;
};
