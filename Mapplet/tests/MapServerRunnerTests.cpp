/*
 * Checks the controller against a stub program and, where it is installed, the real map server,
 * then SRMap and the layer reader by themselves. The fixture gives each test its own temporary
 * folder and points the controller to the fixture map file and the stub. render hands a variant
 * word over as the data folder, and the tests expect a different page for each word. The query
 * text is compared with a golden file, in which tokens stand for the folders that depend on the
 * machine.
 */
#include "Baserik/tests/FixtureFiles.h"
#include "Baserik/tests/LogCapture.h"
#include "Mapplet/MapServer/MapFileLayers.h"
#include "Mapplet/MapServer/SRMap.h"
#include "Mapplet/MapServer/UMNController.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>

namespace {

const std::string Fixtures = TEST_FIXTURES_DIR;

Ref<Object> point(double x, double y)
{
    return Dictionary::withEntries({{"x"_s, Number::numberWithDouble(x)}, {"y"_s, Number::numberWithDouble(y)}});
}

// Replaces the folder's path in the query (as it stands there, percent-encoded) by the token.
void replaceFolder(std::string& query, const std::string& folder, const char* token)
{
    // Only the slash is encoded here, so a folder whose path holds other characters that the query
    // escapes is not found, and the assertion below reports it.
    std::string encoded;
    for (char character : folder)
        encoded += character == '/' ? std::string("%2F") : std::string(1, character);
    size_t at = query.find(encoded);
    // A failed ASSERT leaves only this helper, not the test, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(at, std::string::npos) << query;
    query.replace(at, encoded.size(), token);
}

bool exists(const Ref<String>& path) { return path && std::filesystem::exists(path->utf8()); }

class MapServerRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory()->utf8();
        controller->setTmpPath(String::withUTF8(folder).get());
        controller->setMapFile(String::withUTF8(Fixtures + "/world.map").get());
        controller->setBinary(String::withUTF8(Fixtures + "/mapserv-stub.sh").get());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Extent and size are the same on each call, so a test can tell an extent read from the page
    // from the requested one.
    Ref<SRMap> render(const char* variant)
    {
        controller->setDataDir(String::withUTF8(variant).get());
        return controller->mapWithLowerLeft({8, 49}, {9, 50}, 400, 300);
    }

    std::string folder;
    // GoogleTest builds a new fixture object for each test, so no features or paths carry over
    // from one test to the next.
    Ref<UMNController> controller = make<UMNController>();
    LogCapture log;
};

// Regenerate deliberately: TESSARINE_REGENERATE_GOLDEN=1 bin/MappletTests --gtest_filter='MapServerRunner.QueryString*'
TEST_F(MapServerRunner, QueryStringMatchesGoldenTextWithEveryValueEncoded)
{
    // Fixed paths take the place of the temporary folder, whose name would otherwise end up in the
    // golden text.
    controller->setTmpPath("/srv/maps/tmp"_s.get());
    controller->setDataDir("/srv/maps/shapes"_s.get());
    controller->setMapFile(String::withUTF8(Fixtures + "/world.map").get());
    // Without a program, mapWithLowerLeft below only stores the extent and size and returns nil,
    // which is all this test needs from it.
    controller->setBinary(nullptr);
    // The label holds a letter outside ASCII, spaces, "&", a comma and "=". Left as they are, the
    // "&" and "=" would split the query in the wrong places.
    controller->addFeatureToLayer("cities"_s.get(), "Müller & Söhne, Mainz=1"_s.get(), 8.25f, 50.0f);
    // The next three calls cover a nil label, a feature without points and a nil layer, which must
    // leave no trace in the query.
    controller->addFeatureToLayer("routes"_s.get(), nullptr, *Array::withObjects({point(1, 2), point(3, 4)}));
    controller->addFeatureToLayer("routes"_s.get(), "no points"_s.get(), *Array::array());
    controller->addFeatureToLayer(nullptr, "no layer"_s.get(), 0, 0);
    // Odd sizes show the halves rounded down, 200 and 150, and 8.1234567 shows the rounding to six
    // decimals.
    controller->mapWithLowerLeft({8.1234567, -49.5}, {9, 50.25}, 401, 301);

    std::string query = controller->queryString(nullptr)->utf8();
    // The template and the map file lie in the build and source trees; the golden text names the
    // folders by tokens.
    ASSERT_NO_FATAL_FAILURE(replaceFolder(query, controller->htmlTemplate()->stringByDeletingLastPathComponent()->utf8(), "<RESOURCES>"));
    ASSERT_NO_FATAL_FAILURE(replaceFolder(query, Fixtures, "<FIXTURES>"));

    const std::string golden = Fixtures + "/query.golden.txt";
    // With the variable set, the comparison below reads the file just written and so passes for
    // any query. The change to the golden file itself has to be looked at before it is kept.
    if (std::getenv("TESSARINE_REGENERATE_GOLDEN"))
        std::ofstream(golden, std::ios::binary) << query;
    EXPECT_EQ(query, readFileContents(golden));
}

TEST_F(MapServerRunner, FeaturesOfALayerTheMapFileLacksAreRefusedByName)
{
    const std::string mapFile = Fixtures + "/world.map";
    controller->addFeatureToLayer("cities"_s.get(), "Mainz"_s.get(), 8.25f, 50.0f);
    controller->addFeatureToLayer("map_web_template"_s.get(), "a query parameter, not a layer"_s.get(), 0, 0);
    const std::string expected = "The map configuration file " + mapFile + " defines no layer map_web_template: its features cannot be drawn";
    // Both ways to the query must refuse the layer: the direct call and the rendering. The
    // rendering gets that far only because SetUp has set an executable program.
    for (const auto& build : std::initializer_list<std::function<void()>> {
             [&] { controller->queryString(nullptr); }, [&] { controller->mapWithLowerLeft({8, 49}, {9, 50}, 100, 100); }}) {
        try {
            build();
            ADD_FAILURE() << "features of an unknown layer went unreported";
        } catch (const InvalidArgumentException& error) {
            EXPECT_EQ(error.reason().utf8(), expected);
        }
    }
    // The stub leaves the query it receives in query.txt, as the rendering test below shows, so a
    // missing file means that it was not started.
    EXPECT_FALSE(std::filesystem::exists(folder + "/query.txt")) << "the program is not run";
    // The count is that of the layers, the keys of the dictionary, not of the features.
    EXPECT_EQ(controller->features()->count(), 2u) << "the features stay for the caller to correct";

    // Taking out the refused layer is enough to make the same controller usable again.
    controller->removeFeaturesOfLayer(*"map_web_template"_s);
    EXPECT_NE(controller->queryString(nullptr)->utf8().find("map_cities_feature=new"), std::string::npos);
}

TEST_F(MapServerRunner, FontSetIsASetting)
{
    // The controller exists already at this point: the setting is read when the query is built,
    // not on construction.
    UserDefaults::standardUserDefaults().setObjectForKey("/usr/share/maps/fonts.list"_s.get(), *"UMNFontSetPath"_s);
    std::string query = controller->queryString(nullptr)->utf8();
    // Removed before the expectation, so that the shared defaults are back in order for other
    // tests whatever the result.
    UserDefaults::standardUserDefaults().removeObjectForKey(*"UMNFontSetPath"_s);
    // %22 is the double quote that queryString puts around the path, %2F the slash.
    EXPECT_NE(query.find("&map_fontset=%22%2Fusr%2Fshare%2Fmaps%2Ffonts.list%22"), std::string::npos) << query;
}

TEST_F(MapServerRunner, RendersAndReadsThePagesPaths)
{
    controller->addFeatureToLayer("cities"_s.get(), "A&B"_s.get(), 8.5f, 49.5f);
    Ref<SRMap> map = render("");
    ASSERT_TRUE(map);
    // A query built after the rendering equals the one the program got, since extent, size and
    // features remain in the controller.
    EXPECT_EQ(readFileContents(folder + "/query.txt"), controller->queryString(nullptr)->utf8());
    EXPECT_EQ(map->name()->utf8(), "testmap");
    EXPECT_EQ(map->map()->utf8(), folder + "/testmap20240305140709.png");
    EXPECT_EQ(map->scalebar()->utf8(), folder + "/testmapsb20240305140709.png");
    // The folder holds no legend file for this image, so the path is nil and not the name of a
    // file that does not exist.
    EXPECT_EQ(map->legend(), nullptr);
    EXPECT_EQ(map->width(), 400u);
    EXPECT_EQ(map->height(), 300u);
    // The request was 8 to 9 by 49 to 50, so these numbers can only come from the page. All of
    // them are exact in binary, which allows comparing for equality.
    EXPECT_EQ(map->lowerLeft(), (Point {8.5, 49.25}));
    EXPECT_EQ(map->upperRight(), (Point {8.75, 49.5}));
    EXPECT_EQ(map->extent(), (Rect {{8.5, 49.25}, {0.25, 0.25}}));

    // The paths are kept apart from the map, because its own members are gone once it is freed.
    Ref<String> image = map->map();
    Ref<String> scalebar = map->scalebar();
    // Giving up the last reference runs the destructor, which deletes both files.
    map = nullptr;
    EXPECT_FALSE(exists(image));
    EXPECT_FALSE(exists(scalebar));
}

TEST_F(MapServerRunner, PagesWithoutExtentOrWithShortNames)
{
    Ref<SRMap> withoutExtent = render("noextent");
    ASSERT_TRUE(withoutExtent);
    EXPECT_EQ(withoutExtent->lowerLeft(), (Point {8, 49}));
    EXPECT_EQ(withoutExtent->upperRight(), (Point {9, 50}));
    // With the flag off, freeing the map must leave the image in place; TearDown removes it with
    // the folder.
    withoutExtent->setDeleteFilesOnDealloc(false);
    Ref<String> kept = withoutExtent->map();
    withoutExtent = nullptr;
    EXPECT_TRUE(exists(kept));

    Ref<SRMap> shortName = render("short");
    ASSERT_TRUE(shortName);
    // "map" is shorter than the 14 characters of an identifier, so it is the whole name, and the
    // scale bar is "map" + "sb" + ".png".
    EXPECT_EQ(shortName->name()->utf8(), "map");
    EXPECT_EQ(shortName->scalebar()->utf8(), folder + "/mapsb.png");
}

TEST_F(MapServerRunner, MissingProgramOrImageGivesNil)
{
    Ref<SRMap> noImage = render("noimage");
    EXPECT_EQ(noImage, nullptr);
    ASSERT_FALSE(log.lines.empty());
    // rfind with position 0 can match only at the start, so a result of 0 means that the line
    // begins with this text.
    EXPECT_EQ(log.lines.back().rfind("couldn't find path of image in string: ", 0), 0u);
    // The accented letters come out right only when the program's output is decoded as ISO 8859-2.
    EXPECT_NE(log.lines.back().find("Gráše"), std::string::npos) << log.lines.back();

    // Three paths that cannot be run: one that does not exist, a folder, and a plain file without
    // execute permission.
    for (std::string binary : {folder + "/missing", folder, Fixtures + "/world.map"}) {
        controller->setBinary(String::withUTF8(binary).get());
        EXPECT_EQ(render(""), nullptr);
        EXPECT_TRUE(log.contains(binary + " is not an executable file!")) << binary;
    }
}

// The real program, where Debian's cgi-mapserver package is installed. It reads its settings file
// from the environment, which the child inherits. Its current versions take mapfile changes only
// in a newer query syntax, so the map file holds the folders and the template itself.
TEST_F(MapServerRunner, SmokeTestWithTheRealProgram)
{
    const char* program = "/usr/lib/cgi-bin/mapserv";
    if (!FileManager::defaultManager().isExecutableFileAtPath(*String::withUTF8(program)))
        GTEST_SKIP() << program << " is not installed (Debian package cgi-mapserver); only the stub program ran";
    // The pattern is a regular expression that the path of a map file has to match; a single dot
    // matches any path, so the temporary folder is accepted.
    std::ofstream(folder + "/mapserver.conf") << "CONFIG\n  ENV\n    MS_MAP_PATTERN \".\"\n  END\nEND\n";
    // IMAGEPATH is the fixture's folder, the same one the controller has as its temporary folder,
    // so companion files are looked for where the program writes them.
    std::ofstream(folder + "/test.map") << "MAP\n  NAME \"smoke\"\n  SIZE 400 300\n  EXTENT 0 40 20 60\n  IMAGETYPE png\n"
                                           "  WEB\n    IMAGEPATH \"" + folder + "/\"\n    IMAGEURL \"" + folder + "/\"\n"
                                           "    TEMPLATE \"" + controller->htmlTemplate()->utf8() + "\"\n  END\n"
                                           "  SCALEBAR\n    STATUS ON\n  END\n  LAYER\n    NAME \"cities\"\n    TYPE POINT\n"
                                           "    STATUS DEFAULT\n    CLASS\n      STYLE\n        COLOR 255 0 0\n        SIZE 8\n"
                                           "      END\n    END\n  END\nEND\n";
    ::setenv("MAPSERVER_CONFIG_FILE", (folder + "/mapserver.conf").c_str(), 1);
    controller->setBinary(String::withUTF8(program).get());
    controller->setMapFile(String::withUTF8(folder + "/test.map").get());
    controller->setDataDir(String::withUTF8(folder).get());
    controller->addFeatureToLayer("cities"_s.get(), "Mainz & Wiesbaden"_s.get(), 8.25f, 50.0f);
    Ref<SRMap> map = controller->mapWithLowerLeft({8, 49.5}, {8.5, 50.5}, 400, 300);
    ::unsetenv("MAPSERVER_CONFIG_FILE");
    ASSERT_TRUE(map) << (log.lines.empty() ? "" : log.lines.back());
    // A PNG file starts with one byte outside ASCII followed by the letters "PNG", hence the
    // offset of 1.
    EXPECT_EQ(readFileContents(map->map()->utf8()).value_or("").substr(1, 3), "PNG");
    EXPECT_NEAR(map->lowerLeft().y, 49.5, 0.01);
    EXPECT_NEAR(map->upperRight().y, 50.5, 0.01);
    // The request is 0.5 degrees wide and 1 degree high, but the image is 400 by 300. Keeping the
    // height and square pixels takes about 1.33 degrees of width, so the program's extent reaches
    // beyond the request on both sides.
    EXPECT_LT(map->lowerLeft().x, 8);
    EXPECT_GT(map->upperRight().x, 8.5);
}

TEST(MapScale, MetresPerPixelAcrossAndUp)
{
    // One degree is 40003200 / 360 = 111120 metres, and over 400 pixels that is 277.8. Across, the
    // cosine of the middle latitude 0.5 makes it slightly less.
    auto square = SRMap::initWithName(nullptr, nullptr, nullptr, nullptr, 400, 400, {0, 0}, {1, 1});
    EXPECT_FLOAT_EQ(square->scaleY(), 40003200.0f / 360 / 400);
    EXPECT_NEAR(square->scaleY(), 277.8, 0.05);
    EXPECT_NEAR(square->scaleX(), square->scaleY() * std::cos(0.5 / 360 * 2 * std::numbers::pi), 0.001);
    auto north = SRMap::initWithName(nullptr, nullptr, nullptr, nullptr, 200, 100, {8, 59}, {10, 61});
    // The factor 0.5 is the cosine of 60 degrees, the middle between 59 and 61.
    EXPECT_NEAR(north->scaleX(), 2.0 / 360 * 40003200 / 200 * 0.5, 0.01);
}

TEST(MapFiles, DeletingReportsWhatCouldNotBeRemoved)
{
    std::string folder = FileManager::defaultManager().createPrivateTemporaryDirectory()->utf8();
    std::ofstream(folder + "/map.png") << "PNG";
    std::ofstream(folder + "/legend.png") << "PNG";
    // The scale bar lies in a folder that was never created, so removing it must fail while the
    // image and the legend can go.
    auto map = SRMap::initWithName("map"_s.get(), String::withUTF8(folder + "/map.png").get(), String::withUTF8(folder + "/gone/sb.png").get(),
        String::withUTF8(folder + "/legend.png").get(), 10, 10, {}, {});
    EXPECT_FALSE(map->deleteFiles());
    EXPECT_EQ(map->map(), nullptr);
    EXPECT_EQ(map->legend(), nullptr);
    // The path that could not be removed stays set, so the caller can see which file is left; the
    // destructor will try it once more.
    ASSERT_TRUE(map->scalebar());
    EXPECT_EQ(map->scalebar()->utf8(), folder + "/gone/sb.png");
    EXPECT_FALSE(std::filesystem::exists(folder + "/map.png"));
    std::filesystem::remove_all(folder);
}

TEST(MapFiles, LayerNamesAreThoseOfTheLayerBlocks)
{
    EXPECT_EQ(layerNamesOfMapFile(*String::withUTF8(Fixtures + "/world.map")), (std::set<std::string> {"cities", "routes"}));
    LogCapture log;
    // A file that cannot be read gives an empty set and no exception, so queryString would then
    // refuse every layer with features.
    EXPECT_TRUE(layerNamesOfMapFile(*"/nonexistent.map"_s).empty());
}

} // namespace
