/*
 * Finds font faces by system name or installed family and answers questions about their glyphs,
 * widths, boxes and outlines. A face is loaded once per process and shared; the fonts made from it
 * are kept per thread by name or face and size. Measurements come from a prototype sized at one
 * pixel per font unit and are multiplied by the font's scale, while drawing uses a second raw font
 * at the real size. Symbol faces number their glyphs by their own list, so such a number goes
 * through realGlyph before it reaches Qt.
 */
#include "Platform/Graphics/Fonts/Font.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/FontCatalog.h"
#include "Platform/Graphics/Fonts/FontInstance.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Graphics/Private/QtGraphics.h"

#include <QFontDatabase>
#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

DEFINE_CLASS(Font, Object,
    c.keyAccessor("fontName", &Font::fontName);
    c.keyAccessor("pointSize", &Font::pointSize););

namespace {

// Used when a caller passes a size of zero or less. Faces are also loaded at the first of these
// sizes, but makeFace then replaces it with the units per em.
constexpr double DefaultFontSize = 12;
constexpr double SystemFontSize = 13;
constexpr double SmallSystemFontSize = 11;
constexpr double LabelFontSize = 10;

// Font tables store the high byte first. The casts to uint8_t keep a byte above 127 from turning
// negative: 0x01 0x02 gives 258. The caller checks that offset + 1 lies within the table.
uint16_t bigEndian16(const QByteArray& table, int offset)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(table[offset]) << 8) | static_cast<uint8_t>(table[offset + 1]));
}

int16_t signedBigEndian16(const QByteArray& table, int offset) { return static_cast<int16_t>(bigEndian16(table, offset)); }

// The font-wide glyph box from the "head" table, in font units.
QRectF fontBoxInUnits(const QRawFont& font)
{
    const QByteArray head = font.fontTable("head");
    // The four box values are 16 bits each and fill bytes 36 to 43, so a shorter table has no box.
    // Their y axis points up, as the layer's does, and needs no turning.
    if (head.size() < 44)
        return {};
    const double xMin = signedBigEndian16(head, 36), yMin = signedBigEndian16(head, 38);
    const double xMax = signedBigEndian16(head, 40), yMax = signedBigEndian16(head, 42);
    return QRectF(xMin, yMin, xMax - xMin, yMax - yMin);
}

size_t glyphCountOf(const QRawFont& font)
{
    const QByteArray maxp = font.fontTable("maxp");
    return maxp.size() >= 6 ? bigEndian16(maxp, 4) : 0;
}

// Advance widths in font units from the "hhea" and "hmtx" tables: Qt loads each glyph for them at
// the design size, where it caches nothing.
std::vector<uint16_t> advanceWidthsOf(const QRawFont& font, size_t glyphCount)
{
    const QByteArray hhea = font.fontTable("hhea");
    const QByteArray hmtx = font.fontTable("hmtx");
    if (hhea.size() < 36 || glyphCount == 0)
        return {};
    const size_t metricCount = bigEndian16(hhea, 34);
    // A metric is 4 bytes, the advance width and the side bearing. An empty result is not an
    // error: getAdvancements then asks Qt.
    if (metricCount == 0 || static_cast<size_t>(hmtx.size()) < 4 * metricCount)
        return {};
    std::vector<uint16_t> widths(glyphCount);
    // Glyphs beyond the last metric share its width, as in fonts of fixed width: with 3 metrics,
    // glyph 10 reads entry 2 at byte 8.
    for (size_t glyph = 0; glyph < glyphCount; ++glyph)
        widths[glyph] = bigEndian16(hmtx, static_cast<int>(4 * std::min(glyph, metricCount - 1)));
    return widths;
}

// Custom glyph names of a version 2 "post" table (those beyond the 258 standard Macintosh names).
std::map<std::string, quint32, std::less<>> customGlyphNames(const QRawFont& font)
{
    std::map<std::string, quint32, std::less<>> names;
    const QByteArray post = font.fontTable("post");
    // The version is two 16-bit halves, 2 and 0; other versions have no names of this layout. The
    // 34 bytes are the header and the glyph count behind it.
    if (post.size() < 34 || bigEndian16(post, 0) != 2 || bigEndian16(post, 2) != 0)
        return names;
    const int glyphCount = bigEndian16(post, 32);
    const int indexStart = 34;
    // One 16-bit name index per glyph comes first, and the strings follow directly after.
    int stringOffset = indexStart + 2 * glyphCount;
    if (stringOffset > post.size())
        return names;
    std::vector<std::string> strings;
    while (stringOffset < post.size()) {
        // Each string is preceded by its length in one byte. A string that would run past the
        // table ends the reading, and the names before it stay usable.
        const int length = static_cast<uint8_t>(post[stringOffset]);
        if (stringOffset + 1 + length > post.size())
            break;
        strings.emplace_back(post.constData() + stringOffset + 1, static_cast<size_t>(length));
        stringOffset += 1 + length;
    }
    for (int glyph = 0; glyph < glyphCount; ++glyph) {
        const int nameIndex = bigEndian16(post, indexStart + 2 * glyph);
        // Index 260 means the third custom string, 260 - 258 = 2. When two glyphs carry the same
        // name, emplace keeps the lower glyph.
        if (nameIndex >= 258 && static_cast<size_t>(nameIndex - 258) < strings.size())
            names.emplace(strings[static_cast<size_t>(nameIndex - 258)], static_cast<quint32>(glyph));
    }
    return names;
}

// The character a glyph name stands for by the naming rules for Unicode: a single character,
// "uniXXXX" or "uXXXX" to "uXXXXXX"; 0 for other names.
char32_t characterOfGlyphName(const std::u16string& name)
{
    if (name.size() == 1)
        return name[0];
    auto hexadecimal = [&](size_t start) -> char32_t {
        char32_t value = 0;
        for (size_t index = start; index < name.size(); ++index) {
            const char16_t digit = name[index];
            // Only capital hexadecimal digits count, so a name such as "umlaut" gives 0 instead of
            // a wrong character.
            const int nibble = digit >= u'0' && digit <= u'9' ? digit - u'0' : digit >= u'A' && digit <= u'F' ? digit - u'A' + 10 : -1;
            if (nibble < 0)
                return 0;
            value = value * 16 + static_cast<char32_t>(nibble);
        }
        return value <= 0x10FFFF ? value : 0;
    };
    // Checked before the shorter form, since "uni20AC" also begins with u and has 7 characters;
    // read that way, its "n" would make it 0. Here it gives 0x20AC, and "u1F600" below gives
    // 0x1F600.
    if (name.size() == 7 && name.starts_with(u"uni"))
        return hexadecimal(3);
    if (name.size() >= 5 && name.size() <= 7 && name[0] == u'u')
        return hexadecimal(1);
    return 0;
}

QString qtString(char32_t character) { return QString::fromUcs4(&character, 1); }

quint32 rawGlyphOfCharacter(const QRawFont& font, char32_t character)
{
    const QString text = qtString(character);
    // A character above 0xFFFF takes two UTF-16 units, so Qt needs room for two; the glyph is in
    // the first place either way.
    quint32 glyphs[2] = {};
    int count = 2;
    if (!font.glyphIndexesForChars(text.constData(), static_cast<int>(text.size()), glyphs, &count) || count < 1)
        return 0;
    return glyphs[0];
}

// The same face as the font database knows it: only a face with a font file behind it is embedded
// in PDF output as a font (with its text); a face loaded from data becomes outlines there.
QRawFont drawingPrototypeOf(const Font::Face& face)
{
    QFont font(face.prototype.familyName());
    font.setStyleName(face.prototype.styleName());
    font.setHintingPreference(QFont::PreferNoHinting);
    QRawFont known = QRawFont::fromFont(font);
    // Asked for a family and style, Qt may return a substitute. The names, the glyph count and the
    // whole "head" table must agree, or the glyph numbers of one face could be drawn with another.
    const bool same = known.isValid() && known.familyName() == face.prototype.familyName() && known.styleName() == face.prototype.styleName()
        && glyphCountOf(known) == face.glyphCount && known.fontTable("head") == face.prototype.fontTable("head");
    return same ? known : face.prototype;
}

// A symbol font holds only the glyphs of its symbol indexes, so its box encloses those, not every
// glyph of the face that lends them.
QRectF symbolBoxInUnits(const Font::Face& face)
{
    QRectF box;
    for (quint32 glyph : face.realOfSymbol) {
        if (glyph == 0)
            continue;
        const QRectF drawn = face.prototype.boundingRect(glyph);
        // Qt's y axis points down, so the lower edge turned over is -bottom: a box from y -700
        // with height 900 has its bottom at 200 and becomes y -200, still 900 high.
        box = box.united(QRectF(drawn.x(), -drawn.bottom(), drawn.width(), drawn.height()));
    }
    return box;
}

// Fills a face in an order its steps depend on: the prototype gets its size before it is measured,
// the glyph count is known before the drawing prototype is compared with it, and the symbol list
// is complete before its box is computed.
std::shared_ptr<Font::Face> makeFace(QRawFont prototype, bool symbolGlyphs)
{
    auto face = std::make_shared<Font::Face>();
    face->prototype = std::move(prototype);
    // Metrics at a size of one pixel per font unit keep the design's own numbers: Qt rounds them
    // to 1/64 of a pixel, some to whole pixels.
    face->prototype.setPixelSize(face->prototype.unitsPerEm());
    face->unitBox = fontBoxInUnits(face->prototype);
    face->glyphCount = glyphCountOf(face->prototype);
    face->drawingPrototype = drawingPrototypeOf(*face);
    face->advanceWidths = advanceWidthsOf(face->prototype, face->glyphCount);
    if (symbolGlyphs) {
        const std::span<const char32_t> characters = symbolGlyphCharacters();
        // A symbol glyph's number is its place in the character list. Places without a character
        // keep the real glyph 0, and a character listed twice leads to its first place.
        face->realOfSymbol.assign(characters.size(), 0);
        for (size_t glyph = 0; glyph < characters.size(); ++glyph) {
            if (characters[glyph] == 0)
                continue;
            face->realOfSymbol[glyph] = rawGlyphOfCharacter(face->prototype, characters[glyph]);
            face->symbolOfCharacter.emplace(characters[glyph], static_cast<Glyph>(glyph));
        }
        face->unitBox = symbolBoxInUnits(*face);
    }
    return face;
}

// Faces are loaded once per process and never unloaded: Qt's font machinery is gone when static
// objects are destroyed at exit.
std::shared_ptr<const Font::Face> faceOfFile(const FontFaceSpec& spec)
{
    static std::mutex mutex;
    static auto& faces = *new std::map<std::string, std::shared_ptr<const Font::Face>, std::less<>>;
    const std::string path = installedFontPath(spec);
    if (path.empty())
        return nullptr;
    // The same file can serve as a text face and as a symbol face, which number their glyphs
    // differently, so the two need separate keys.
    const std::string key = path + (spec.symbolGlyphs ? "#symbol" : "");
    // Held while the face is loaded, so that two threads asking for the same file get one face.
    std::lock_guard lock(mutex);
    if (auto found = faces.find(key); found != faces.end())
        return found->second;
    QRawFont prototype(QString::fromStdString(path), DefaultFontSize, QFont::PreferNoHinting);
    if (!prototype.isValid())
        return nullptr;
    std::shared_ptr<const Font::Face> face = makeFace(std::move(prototype), spec.symbolGlyphs);
    faces.emplace(key, face);
    return face;
}

std::shared_ptr<const Font::Face> faceOfInstalledFamily(const QString& family)
{
    static std::mutex mutex;
    static auto& faces = *new std::map<QString, std::shared_ptr<const Font::Face>>;
    std::lock_guard lock(mutex);
    if (auto found = faces.find(family); found != faces.end())
        return found->second;
    // Qt would answer an unknown family with some other font. Both this check and the one on the
    // finished raw font make sure that null is returned instead.
    if (!QFontDatabase::families().contains(family))
        return nullptr;
    QFont font(family);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(static_cast<int>(DefaultFontSize));
    QRawFont prototype = QRawFont::fromFont(font);
    if (!prototype.isValid() || prototype.familyName() != family)
        return nullptr;
    std::shared_ptr<const Font::Face> face = makeFace(std::move(prototype), false);
    faces.emplace(family, face);
    return face;
}

std::shared_ptr<const Font::Face> requiredFace(const FontFaceSpec& spec)
{
    std::shared_ptr<const Font::Face> face = faceOfFile(spec);
    if (!face)
        throw GenericException("the interface font " + std::string(spec.fileName) + " is not installed (Debian package " + std::string(spec.package) + ")");
    return face;
}

// Fonts are shared per thread: the glyph caches behind a font are not made for concurrent use.
// Names without a face are remembered too, so that fallback chains ask the font database once.
Ref<Font> sharedFont(const std::string& key, double size, const std::function<Ref<Font>()>& makeFont)
{
    thread_local std::map<std::pair<std::string, double>, Ref<Font>> fonts;
    const auto [entry, isNew] = fonts.try_emplace({key, size});
    if (isNew)
        entry->second = makeFont();
    return entry->second;
}

// Kept per thread as sharedFont keeps named fonts, by face and size: every new cell asks for one.
Ref<Font> interfaceFont(const FontFaceSpec& spec, double size, double defaultSize)
{
    // The default is put in before the lookup, so that size 0 and the default size itself find the
    // same font.
    const double pointSize = size > 0 ? size : defaultSize;
    // The key is the spec's address, not its content, so callers must pass the same lasting object
    // each time.
    thread_local std::map<std::pair<const FontFaceSpec*, double>, Ref<Font>> fonts;
    Ref<Font>& font = fonts[{&spec, pointSize}];
    // If the face is missing, requiredFace throws and the entry stays null, so the next call tries
    // again.
    if (!font) {
        ensureGraphicsApplication();
        std::shared_ptr<const Font::Face> face = requiredFace(spec);
        const std::string fileName(spec.fileName);
        // The font's name is the file name up to its last dot.
        font = make<Font>(face, String::withUTF8(fileName.substr(0, fileName.rfind('.'))), pointSize);
    }
    return font;
}

} // namespace

// For a symbol face the result is a number in its own list, and characters outside that list give
// 0 even if the underlying face could draw them.
Glyph Font::Face::glyphOfCharacter(char32_t character) const
{
    if (!symbolGlyphs())
        return rawGlyphOfCharacter(prototype, character);
    auto found = symbolOfCharacter.find(character);
    return found == symbolOfCharacter.end() ? 0 : found->second;
}

// Qt maps characters to glyphs but not back, so the first call asks for the glyph of every
// character from 0x20 to 0xFFFF, surrogates left out, and marks the glyphs that occur. A glyph
// reached only from a character above 0xFFFF therefore counts as not encoded. call_once is needed
// because threads share the face.
bool Font::Face::isEncoded(Glyph glyph) const
{
    std::call_once(encodingLoaded, [this] {
        encodedGlyphs.assign(glyphCount, false);
        QString characters;
        for (char32_t character = 0x20; character < 0x10000; ++character) {
            if (character < 0xD800 || character >= 0xE000)
                characters.append(QChar(static_cast<char16_t>(character)));
        }
        std::vector<quint32> glyphs(static_cast<size_t>(characters.size()));
        int count = static_cast<int>(glyphs.size());
        prototype.glyphIndexesForChars(characters.constData(), static_cast<int>(characters.size()), glyphs.data(), &count);
        for (int index = 0; index < count; ++index) {
            if (glyphs[static_cast<size_t>(index)] < encodedGlyphs.size())
                encodedGlyphs[glyphs[static_cast<size_t>(index)]] = true;
        }
        // Glyph 0 is what characters without a glyph map to, so the loop has marked it; it is
        // cleared afterwards.
        if (!encodedGlyphs.empty())
            encodedGlyphs[0] = false;
    });
    return glyph < encodedGlyphs.size() && encodedGlyphs[glyph];
}

// The scale turns font units into points: at 12 points and 1000 units per em it is 0.012, and a
// width of 500 becomes 6. It reads face_, so face_ must be declared before scale_ in the class.
Font::Font(std::shared_ptr<const Face> face, Ref<String> name, double pointSize)
    : face_(std::move(face))
    , name_(std::move(name))
    , pointSize_(pointSize)
    , scale_(pointSize / face_->prototype.unitsPerEm())
    , instance_(std::make_unique<Instance>())
{
    instance_->raw = face_->drawingPrototype;
    instance_->raw.setPixelSize(pointSize);
}

Font::~Font() = default;

Ref<Font> Font::fontWithName(const String& name, double size)
{
    const double pointSize = size > 0 ? size : DefaultFontSize;
    const std::string utf8 = name.utf8();
    // A name known to the catalogue is served from its file only; other names are tried as an
    // installed family. The font keeps the name that was asked for, and null means neither way
    // found a face.
    Ref<Font> font = sharedFont(utf8, pointSize, [&]() -> Ref<Font> {
        ensureGraphicsApplication();
        const FontFaceSpec* spec = fontFaceForSystemName(utf8);
        std::shared_ptr<const Face> face = spec ? faceOfFile(*spec) : faceOfInstalledFamily(QString::fromStdString(utf8));
        return face ? make<Font>(face, String::withUTF8(utf8), pointSize) : nullptr;
    });
    return font;
}

Ref<Font> Font::systemFontOfSize(double size) { return interfaceFont(SystemFontFace, size, SystemFontSize); }
Ref<Font> Font::boldSystemFontOfSize(double size) { return interfaceFont(BoldSystemFontFace, size, SystemFontSize); }
Ref<Font> Font::labelFontOfSize(double size) { return interfaceFont(SystemFontFace, size, LabelFontSize); }
Ref<Font> Font::messageFontOfSize(double size) { return interfaceFont(SystemFontFace, size, SystemFontSize); }

Ref<Font> Font::userFontOfSize(double size)
{
    Ref<Font> font = fontWithName(*String::withUTF8("Helvetica"), size);
    // The size is settled here, because the system font would otherwise replace a zero by its own
    // default of 13 instead of 12.
    return font ? font : systemFontOfSize(size > 0 ? size : DefaultFontSize);
}

double Font::systemFontSize() noexcept { return SystemFontSize; }
double Font::smallSystemFontSize() noexcept { return SmallSystemFontSize; }
double Font::labelFontSize() noexcept { return LabelFontSize; }

double Font::ascender() const { return face_->prototype.ascent() * scale_; }
// Negative, as the distance lies below the baseline. That is why defaultLineHeight subtracts it: 9
// - (-3) + 1 gives 13.
double Font::descender() const { return -face_->prototype.descent() * scale_; }
double Font::xHeight() const { return face_->prototype.xHeight() * scale_; }
double Font::capHeight() const { return face_->prototype.capHeight() * scale_; }
double Font::leading() const { return face_->prototype.leading() * scale_; }
double Font::defaultLineHeight() const { return ascender() - descender() + leading(); }

Rect Font::boundingRectForFont() const
{
    const QRectF& box = face_->unitBox;
    return makeRect(box.x() * scale_, box.y() * scale_, box.width() * scale_, box.height() * scale_);
}

size_t Font::numberOfGlyphs() const { return face_->symbolGlyphs() ? face_->realOfSymbol.size() : face_->glyphCount; }

bool Font::glyphIsEncoded(Glyph glyph) const
{
    if (face_->symbolGlyphs())
        return face_->realGlyph(glyph) != 0;
    return face_->isEncoded(glyph);
}

Glyph Font::glyphWithName(const String& name) const
{
    // A name that stands for a character is decided by that character alone: if the face lacks it,
    // the result is 0 and the custom names are not searched.
    if (const char32_t character = characterOfGlyphName(name.characters()))
        return glyphsForCharacters(*String::withCharacters(qtString(character).toStdU16String())).front();
    // Names in the face's table lead to real glyph numbers, which would mean something else in a
    // symbol font.
    if (face_->symbolGlyphs())
        return 0;
    std::call_once(face_->namesLoaded, [&] { face_->customNames = customGlyphNames(face_->prototype); });
    auto found = face_->customNames.find(name.utf8());
    return found == face_->customNames.end() ? 0 : found->second;
}

std::vector<Glyph> Font::glyphsForCharacters(const String& string) const
{
    const std::u16string& characters = string.characters();
    std::vector<Glyph> glyphs(characters.size());
    int count = static_cast<int>(glyphs.size());
    if (!face_->symbolGlyphs()) {
        std::vector<quint32> indexes(characters.size());
        // Qt writes the number of glyphs back into count. A surrogate pair is two units but one
        // glyph, so the result can be shorter than the text and is cut to that count.
        face_->prototype.glyphIndexesForChars(reinterpret_cast<const QChar*>(characters.data()), count, indexes.data(), &count);
        glyphs.assign(indexes.begin(), indexes.begin() + count);
        return glyphs;
    }
    glyphs.clear();
    for (size_t index = 0; index < characters.size(); ++index) {
        char32_t character = characters[index];
        // Joins a surrogate pair into one character and steps over its second half; an unpaired
        // half is looked up by itself.
        if (QChar::isHighSurrogate(character) && index + 1 < characters.size() && QChar::isLowSurrogate(characters[index + 1]))
            character = QChar::surrogateToUcs4(static_cast<char16_t>(character), characters[++index]);
        glyphs.push_back(face_->glyphOfCharacter(character));
    }
    return glyphs;
}

Rect Font::boundingRectForGlyph(Glyph glyph) const
{
    const QRectF box = face_->prototype.boundingRect(face_->realGlyph(glyph));
    // Turned over from Qt's downward y axis, unlike the font-wide box, which already points up.
    return makeRect(box.x() * scale_, -box.bottom() * scale_, box.width() * scale_, box.height() * scale_);
}

Size Font::advancementForGlyph(Glyph glyph) const
{
    Size advancement;
    getAdvancements(std::span<Size>(&advancement, 1), std::span<const Glyph>(&glyph, 1));
    return advancement;
}

void Font::getAdvancements(std::span<Size> advancements, std::span<const Glyph> glyphs) const
{
    if (advancements.size() < glyphs.size())
        throw InvalidArgumentException("room for " + std::to_string(advancements.size()) + " advancements of " + std::to_string(glyphs.size()) + " glyphs");
    std::vector<quint32> real(glyphs.size());
    std::transform(glyphs.begin(), glyphs.end(), real.begin(), [&](Glyph glyph) { return face_->realGlyph(glyph); });
    const std::vector<uint16_t>& widths = face_->advanceWidths;
    // The table is used only when it covers each glyph asked for. One glyph beyond it, or an empty
    // table, sends the whole request to Qt, whose y advances are then negated for the upward axis.
    if (std::all_of(real.begin(), real.end(), [&](quint32 glyph) { return glyph < widths.size(); })) {
        for (size_t index = 0; index < real.size(); ++index)
            advancements[index] = makeSize(widths[real[index]] * scale_, 0);
        return;
    }
    std::vector<QPointF> advances(glyphs.size());
    face_->prototype.advancesForGlyphIndexes(real.data(), advances.data(), static_cast<int>(real.size()), QRawFont::UseDesignMetrics);
    for (size_t index = 0; index < glyphs.size(); ++index)
        advancements[index] = makeSize(advances[index].x() * scale_, -advances[index].y() * scale_);
}

// Glyphs, positions and width of a text, kept by its characters for drawing and measuring alike.
// The lock is not held while a line is computed, so two threads may compute the same one;
// try_emplace then keeps the first, and both get that.
std::shared_ptr<const Font::Instance::Line> Font::Instance::lineOf(const Font& font, const String& characters) const
{
    constexpr size_t mostLines = 512;
    {
        std::lock_guard guard(linesLock);
        if (auto found = lines.find(characters.characters()); found != lines.end())
            return found->second;
    }
    auto line = std::make_shared<Line>();
    line->glyphs = font.glyphsForCharacters(characters);
    std::vector<Size> advancements(line->glyphs.size());
    font.getAdvancements(advancements, line->glyphs);
    line->realGlyphs.reserve(static_cast<qsizetype>(line->glyphs.size()));
    line->positions.reserve(static_cast<qsizetype>(line->glyphs.size()));
    for (size_t index = 0; index < line->glyphs.size(); ++index) {
        line->realGlyphs.push_back(font.face().realGlyph(line->glyphs[index]));
        // Each glyph starts at the sum of the widths before it: advances of 5 and 7 give positions
        // 0 and 5 and a width of 12.
        line->positions.emplace_back(line->width, 0);
        line->width += advancements[index].width;
    }
    std::lock_guard guard(linesLock);
    // A full cache is emptied as a whole, which bounds its memory. Lines already given out live on
    // through their shared pointers.
    if (lines.size() >= mostLines)
        lines.clear();
    return lines.try_emplace(characters.characters(), std::move(line)).first->second;
}

double Font::widthOfLine(const String& characters) const { return instance_->lineOf(*this, characters)->width; }

// Outlines are cached in font units, so that fonts of different sizes share them. The path is
// returned by value, because a reference into the map would be used after the lock is released.
QPainterPath Font::Face::outlineOfGlyph(quint32 realGlyph) const
{
    std::lock_guard guard(outlinesLock);
    auto found = outlines.find(realGlyph);
    if (found == outlines.end())
        found = outlines.emplace(realGlyph, prototype.pathForGlyph(realGlyph)).first;
    return found->second;
}

void Font::appendOutlineOfGlyph(Glyph glyph, Point origin, BezierPath& path) const
{
    const QPainterPath outline = face_->outlineOfGlyph(face_->realGlyph(glyph));
    // Scales to points and turns y over around the origin: at scale 0.01 and origin (100, 50), the
    // element (500, -700) becomes (105, 57).
    auto at = [&](const QPainterPath::Element& element) { return Point {origin.x + element.x * scale_, origin.y - element.y * scale_}; };
    bool inContour = false;
    for (int index = 0; index < outline.elementCount(); ++index) {
        const QPainterPath::Element& element = outline.elementAt(index);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            // Qt's path has no element for closing, so a contour is closed when the next one
            // starts, and the last one after the loop.
            if (inContour)
                path.closePath();
            path.moveToPoint(at(element));
            inContour = true;
            break;
        case QPainterPath::LineToElement:
            path.lineToPoint(at(element));
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a curve as three elements, two control points and then the end point,
            // while curveToPoint takes the end point first. The index then skips the two elements
            // already used.
            path.curveToPoint(at(outline.elementAt(index + 2)), at(element), at(outline.elementAt(index + 1)));
            index += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (inContour)
        path.closePath();
}

// Name and size decide, not the face. The hash below is built from the same two values, so equal
// fonts have equal hashes; a change to one must be made in the other.
bool Font::isEqual(const Object* other) const
{
    const auto* font = dynamic_cast<const Font*>(other);
    return font && font->pointSize_ == pointSize_ && font->name_->isEqual(name_.get());
}

size_t Font::hash() const { return name_->hash() ^ std::hash<double>()(pointSize_); }

Ref<String> Font::description() const { return String::format("%@ %.2f pt.", name_, pointSize_); }
