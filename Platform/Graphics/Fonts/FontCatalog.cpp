#include "Platform/Graphics/Fonts/FontCatalog.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view LiberationPackage = "fonts-liberation2";
constexpr std::string_view DejaVuCorePackage = "fonts-dejavu-core";
constexpr std::string_view DejaVuExtraPackage = "fonts-dejavu-extra";

struct NamedFace {
    std::string_view name;
    FontFaceSpec face;
};

// Helvetica and Courier map to faces with the same advance widths, so that measured texts keep
// their lengths; the others to faces of the same kind.
constexpr NamedFace systemFontNames[] = {
    {"Helvetica", {"LiberationSans-Regular.ttf", LiberationPackage}},
    {"Helvetica-Bold", {"LiberationSans-Bold.ttf", LiberationPackage}},
    {"Helvetica-Oblique", {"LiberationSans-Italic.ttf", LiberationPackage}},
    {"Helvetica-BoldOblique", {"LiberationSans-BoldItalic.ttf", LiberationPackage}},
    {"Courier", {"LiberationMono-Regular.ttf", LiberationPackage}},
    {"Courier New", {"LiberationMono-Regular.ttf", LiberationPackage}},
    {"Monaco", {"DejaVuSansMono.ttf", DejaVuCorePackage}},
    {"Verdana", {"DejaVuSans.ttf", DejaVuCorePackage}},
    {"Tahoma", {"DejaVuSans.ttf", DejaVuCorePackage}},
    {"Georgia-Italic", {"DejaVuSerif-Italic.ttf", DejaVuExtraPackage}},
    {"Georgia-BoldItalic", {"DejaVuSerif-BoldItalic.ttf", DejaVuExtraPackage}},
    {"Symbol", {"DejaVuSerif.ttf", DejaVuCorePackage, true}},
};

constexpr std::string_view fontFolders[] = {"/usr/share/fonts", "/usr/local/share/fonts"};

// Every installed font file by its name; a name may be installed by several packages.
std::map<std::string, std::vector<std::string>, std::less<>> scanFontFolders()
{
    std::map<std::string, std::vector<std::string>, std::less<>> paths;
    for (std::string_view folder : fontFolders) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, error); !error && it != std::filesystem::recursive_directory_iterator();
             it.increment(error)) {
            if (it->is_regular_file(error))
                paths[it->path().filename().string()].push_back(it->path().string());
        }
    }
    for (auto& [name, found] : paths)
        std::sort(found.begin(), found.end());
    return paths;
}

// Of the files of one name, the one in the folder of the package the map names (Debian puts
// "fonts-liberation2" in ".../liberation2"): an older package with files of the same names (as
// "fonts-liberation" beside "fonts-liberation2") is not the face the font database gives for the
// family, and a face other than that one is written into PDF output as outlines without its text.
const std::string& pathOfPackage(const std::vector<std::string>& found, std::string_view package)
{
    constexpr std::string_view packagePrefix = "fonts-";
    if (package.starts_with(packagePrefix))
        package.remove_prefix(packagePrefix.size());
    for (const std::string& path : found) {
        if (std::filesystem::path(path).parent_path().filename() == package)
            return path;
    }
    return found.front();
}

// Symbol-font glyph indexes of the system's formula drawing and the shapes they stand for:
// parentheses, brackets, braces, angle brackets and bars with their top, middle, extension and
// bottom pieces, summation and product signs, integral pieces and the accents.
constexpr std::pair<unsigned, char32_t> symbolGlyphShapes[] = {
    {8, U'('}, {9, U')'}, {30, U'['}, {31, U']'}, {33, U'{'}, {35, U'}'},
    {45, U'\u2211'}, {46, U'\u220F'},                      // summation, product
    {60, U'\u00AF'}, {70, U'\u02D8'},                      // macron, breve
    {71, U'\u2320'}, {72, U'\u2321'}, {147, U'\u23AE'},    // integral top, bottom, extension
    {117, U'\u02D9'}, {142, U'\u02C6'}, {143, U'\u02C7'}, {190, U'\u02DC'}, // dot, circumflex, caron, tilde
    {96, U'\u02CB'}, {97, U'\u02CA'},                    // grave, acute
    {149, U'\u23A1'}, {179, U'\u23A2'}, {150, U'\u23A3'},  // left bracket top, extension, bottom
    {151, U'\u23A4'}, {181, U'\u23A5'}, {152, U'\u23A6'},  // right bracket
    {156, U'\u27E9'}, {157, U'\u27E8'},                    // right and left angle bracket
    {163, U'\u239B'}, {178, U'\u239C'}, {164, U'\u239D'},  // left parenthesis top, extension, bottom
    {165, U'\u239E'}, {180, U'\u239F'}, {166, U'\u23A0'},  // right parenthesis
    {168, U'\u23A7'}, {169, U'\u23A8'}, {170, U'\u23A9'},  // left brace top, middle, bottom
    {171, U'\u23AA'},                                      // brace extension, also the bar
    {172, U'\u23AB'}, {173, U'\u23AC'}, {174, U'\u23AD'},  // right brace top, middle, bottom
};

constexpr size_t SymbolGlyphCount = 191;

constexpr std::array<char32_t, SymbolGlyphCount> makeSymbolGlyphTable()
{
    std::array<char32_t, SymbolGlyphCount> table {};
    for (const auto& [glyph, character] : symbolGlyphShapes)
        table[glyph] = character;
    return table;
}

constexpr std::array<char32_t, SymbolGlyphCount> symbolGlyphTable = makeSymbolGlyphTable();

} // namespace

const FontFaceSpec SystemFontFace {"DejaVuSans.ttf", DejaVuCorePackage};
const FontFaceSpec BoldSystemFontFace {"DejaVuSans-Bold.ttf", DejaVuCorePackage};

const FontFaceSpec* fontFaceForSystemName(std::string_view name)
{
    for (const NamedFace& entry : systemFontNames) {
        if (entry.name == name)
            return &entry.face;
    }
    return nullptr;
}

std::string installedFontPath(const FontFaceSpec& face)
{
    static std::mutex mutex;
    static std::map<std::string, std::vector<std::string>, std::less<>> paths;
    static bool scanned = false;
    std::lock_guard lock(mutex);
    if (!scanned) {
        paths = scanFontFolders();
        scanned = true;
    }
    auto found = paths.find(face.fileName);
    return found == paths.end() ? std::string() : pathOfPackage(found->second, face.package);
}

std::span<const char32_t> symbolGlyphCharacters() { return symbolGlyphTable; }
