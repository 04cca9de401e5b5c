/*
 * Turns attributed document text into the body of an HTML page by a chain of passes, each reading
 * the text that the one before it answered. Escaping comes first, so that markup inserted later is
 * not escaped in its turn; passes that look up attributes follow, then two that look only at
 * characters, and the last step leaves nothing but characters below 128. Pictures go to the
 * generator as files, while the text gets elements naming them by the same path.
 */
#include "Docuvane/Documents/SDMHTMLRepresentation.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/TextConversion/ConversionTables.h"
#include "Baserik/TextConversion/ReplacementTable.h"
#include "Docuvane/Documents/SDMCountCenter.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMExportGenerators.h"
#include "Docuvane/Documents/SDMExportText.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMHTMLPasses.h"
#include "Docuvane/Documents/SDMImage.h"
#include "Docuvane/Documents/SDMImageCarrier.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace {

constexpr int PNGFileType = 4;

// The width option is joined straight to the closing quote of `src`, so it must be empty or begin
// with a space.
std::u16string imageElement(const std::u16string& path, const std::u16string& widthOption) { return u"<img src=\"" + path + u"\"" + widthOption + u">"; }

std::u16string pictureTable(const std::u16string& cell) { return u"<table width=\"100%\"><tr><td align=\"center\">" + cell + u"</td></tr></table>"; }

// Registers the picture as a PNG file under the path.
void registerPicture(SDMHTMLGenerator& generator, Image* picture, const std::u16string& path)
{
    Ref<Data> png = picture ? picture->bitmap().representationUsingType(BitmapImageFileType::PNG, nullptr) : nullptr;
    if (!png)
        return;
    Ref<FileWrapper> wrapper = FileWrapper::regularFileWithContents(*png);
    const Ref<String> name = String::withCharacters(path);
    wrapper->setFilename(name.get());
    generator.addFigureFileWrapper(*wrapper, *name, PNGFileType);
}

std::u16string widthOptionOf(Image* picture) { return widthOptionForSize(picture ? picture->size() : Size {})->characters(); }

// What the formulas of one text share. One object must serve the whole pass, since its running
// number is what keeps the file names of the pictures apart.
class HTMLFormulas {
public:
    HTMLFormulas(SDMHTMLGenerator& generator, const AttributedString& text)
        : generator_(generator)
    {
        // Index 0 exists only in a text that has characters. Where no root section is found, the
        // key stays empty and there is no count center, so no formula gets a label.
        if (text.length() == 0)
            return;
        auto* section = as<OVObject>(text.attributeAtIndex(SDMSectionAttributeName(), 0, nullptr));
        if (OVObject* root = SDMSection::rootSectionForSection(section)) {
            rootKey_ = exportText(root->primaryKey().get());
            center_ = SDMSection::countCenterForDocument(*root);
        }
    }

    // "<img ...>" of the next formula picture, registered.
    std::u16string picture(SDMFormulaCarrier& formula)
    {
        // The number goes up with each picture, inline or in a row: with root key 12 the first is
        // "equation12_0.png", the third "equation12_2.png".
        const std::u16string path = u"equation" + rootKey_ + u"_" + exportText(std::to_string(number_++)) + u".png";
        Ref<Image> image = formula.image();
        registerPicture(generator_, image.get(), path);
        return imageElement(path, widthOptionOf(image.get()));
    }
    std::u16string labelCell(SDMFormulaCarrier& formula)
    {
        // A label needs a numbered formula, its formula object and a count center. Otherwise the
        // cell is written empty, which keeps two columns in each row.
        Ref<String> label = formula.isNumbered() && formula.formula() && center_ ? center_->labelForFormula(*formula.formula()) : nullptr;
        return u"<td>" + (label ? u"(" + label->characters() + u")" : std::u16string()) + u"</td>";
    }
    std::u16string row(SDMFormulaCarrier& formula)
    {
        const std::u16string image = picture(formula);
        return u"<tr><td align=\"center\">" + image + u"</td>" + labelCell(formula) + u"</tr>";
    }

private:
    SDMHTMLGenerator& generator_;
    std::u16string rootKey_;
    Ref<SDMCountCenter> center_;
    int number_ = 0;
};

// Puts pictures in place of formulas: a text formula stays in its line, an equation array becomes
// one table with a row for each member that has LaTeX text, and any other formula gets a table of
// its own. Positions are those of the source text throughout, however long the inserted markup is.
Ref<MutableAttributedString> formulasForHTML(const AttributedString& source, SDMHTMLGenerator& generator)
{
    SDMRunTextRewriter text(source);
    HTMLFormulas formulas(generator, source);
    for (size_t position = 0; position < text.characters().size(); ++position) {
        auto* formula = as<SDMFormulaCarrier>(text.attributeAt(SDMFormulaAttributeName(), position));
        if (!formula)
            continue;
        if (formula->isTextFormula()) {
            text.replace(Range {position, 1}, formulas.picture(*formula));
        } else if (text.attributeAt(SDMEquationArrayAttributeName(), position)) {
            // The table replaces the text from this formula to the end of the array's run, so
            // characters between the members go with it. Those of the run before the first formula
            // were passed already and stay.
            const Range array = text.attributeRun(SDMEquationArrayAttributeName(), position);
            std::u16string table = u"<table width=\"100%\">\n";
            for (size_t index = position; index < array.end(); ++index)
                if (auto* member = as<SDMFormulaCarrier>(text.attributeAt(SDMFormulaAttributeName(), index)); member && member->latexRepresentation()->length() > 0)
                    table += formulas.row(*member) + u"\n";
            text.replace(Range {position, array.end() - position}, table + u"</table>\n");
            // The loop's own step then lands behind the array: for one that covers 10 to 14,
            // position becomes 14 and the next turn looks at 15.
            position = array.end() - 1;
        } else {
            text.replace(Range {position, 1}, u"<table width=\"100%\">" + formulas.row(*formula) + u"</table>");
        }
    }
    return text.result();
}

// Figure options that are an HTML width or height ("width=\"50%\"") follow the picture's source;
// any other text would be markup of its own, so the picture's size stands in for it.
bool isHTMLSizeOption(std::u16string_view options)
{
    // Each turn reads one entry: a name, an optional quote, digits or points, an optional unit and
    // the closing quote. `width="50%" height=20px` passes; `width=12cm`, which carrierWithFile
    // stores for a new picture, fails at the "c", which is neither a unit known here nor a space.
    size_t position = 0;
    bool any = false;
    while (position < options.size()) {
        while (position < options.size() && options[position] == u' ')
            ++position;
        if (position >= options.size())
            break;
        const std::u16string_view rest = options.substr(position);
        const size_t nameLength = rest.rfind(u"width=", 0) == 0 ? 6 : rest.rfind(u"height=", 0) == 0 ? 7 : 0;
        if (nameLength == 0)
            return false;
        position += nameLength;
        const bool quoted = position < options.size() && options[position] == u'"';
        position += quoted ? 1 : 0;
        const size_t digits = position;
        while (position < options.size() && ((options[position] >= u'0' && options[position] <= u'9') || options[position] == u'.'))
            ++position;
        if (position == digits)
            return false;
        if (options.substr(position, 1) == u"%")
            position += 1;
        else if (options.substr(position, 2) == u"px")
            position += 2;
        // At the end of the options substr answers an empty view, so a quote that is never closed
        // fails here without reading too far.
        if (quoted && options.substr(position, 1) != u"\"")
            return false;
        position += quoted ? 1 : 0;
        if (position < options.size() && options[position] != u' ')
            return false;
        any = true;
    }
    return any;
}

// The options come from the carrier and not from the escaped text, so they enter the element only
// once isHTMLSizeOption accepts them. Empty options and a "scale=" factor take the picture's own
// capped width without a log line.
std::u16string pictureWidthOption(SDMImageCarrier& carrier, const std::u16string& options)
{
    if (options.empty() || options.rfind(u"scale=", 0) == 0)
        return widthOptionForSize(carrier.imageSize())->characters();
    if (isHTMLSizeOption(options))
        return (options.front() == u' ' ? u"" : u" ") + options;
    SRLog("The figure options %@ are no HTML size: the picture's width is used", String::withCharacters(options).get());
    return widthOptionForSize(carrier.imageSize())->characters();
}

// The target of links to a figure, closed at once as a section's is, so that it holds nothing.
std::u16string figureAnchor(const std::u16string& key) { return u"<a name=\"figure" + key + u"\"></a>"; }

// Puts each image into a centred table, as an anchor followed by an embedded iframe or the
// picture. The record's key names both anchor and file: key 7 gives "figure7" and "figure7.png". A
// carrier without a record has no key and is left as it stands. An accepted iframe registers no
// file.
Ref<MutableAttributedString> imagesForHTML(const AttributedString& source, SDMHTMLGenerator& generator)
{
    SDMRunTextRewriter text(source);
    for (size_t position = 0; position < text.characters().size(); ++position) {
        auto* carrier = as<SDMImageCarrier>(text.attributeAt(SDMImageAttributeName(), position));
        if (!carrier || !carrier->imageRecord())
            continue;
        const std::u16string key = exportRecordText(*carrier->imageRecord(), "txobjectId");
        const std::u16string path = u"figure" + key + u".png";
        const std::u16string anchor = figureAnchor(key);
        Ref<String> options = carrier->figureOptions();
        const std::u16string optionText = exportText(options.get());
        if (optionText.rfind(u"<iframe ", 0) == 0) {
            if (isEmbeddableIframe(*options)) {
                text.replace(Range {position, 1}, pictureTable(anchor + optionText));
                continue;
            }
            SRLog("The figure options of figure %@ are no single web iframe: the picture is shown", String::withCharacters(key).get());
        }
        // A refused iframe has been logged above; pictureWidthOption would come to the same width
        // but log a second line.
        const std::u16string widthOption = optionText.rfind(u"<iframe ", 0) == 0 ? widthOptionForSize(carrier->imageSize())->characters()
                                                                                 : pictureWidthOption(*carrier, optionText);
        text.replace(Range {position, 1}, pictureTable(anchor + imageElement(path, widthOption)));
        if (Ref<FileWrapper> file = carrier->fileWrapper())
            generator.addFigureFileWrapper(*file, *String::withCharacters(path), PNGFileType);
    }
    return text.result();
}

// Function graphs and simulations, by their cached pictures.
Ref<MutableAttributedString> figuresForHTML(const AttributedString& source, const String& kindAttribute, SDMHTMLGenerator& generator)
{
    SDMRunTextRewriter text(source);
    for (size_t position = 0; position < text.characters().size(); ++position) {
        auto* carrier = as<SDMFigureCarrier>(text.attributeAt(kindAttribute, position));
        if (!carrier || !carrier->figure())
            continue;
        const std::u16string key = exportRecordText(*carrier->figure(), "txobjectId");
        const std::u16string path = u"figure" + key + u".png";
        // Unlike an image, which hands the generator its own file, this picture is encoded as PNG
        // here.
        Ref<Image> picture = carrier->image();
        registerPicture(generator, picture.get(), path);
        text.replace(Range {position, 1}, pictureTable(figureAnchor(key) + imageElement(path, widthOptionOf(picture.get()))));
    }
    return text.result();
}

// Turns titles into headings. Stored levels count from 0 and HTML's from 1, so level 2 becomes h3,
// and a title without a level becomes h1. The words come from text that earlier passes have
// rewritten, so formula pictures and bold inside a title are kept.
Ref<MutableAttributedString> titlesForHTML(const AttributedString& source)
{
    SDMRunTextRewriter text(source);
    const std::u16string& characters = text.characters();
    for (size_t position = 0; auto title = nextExportTitle(text, position);) {
        auto* level = as<Number>(text.attributeAt(SDMSectionTitleAttributeName(), title->location));
        auto* section = as<OVObject>(text.attributeAt(SDMSectionAttributeName(), title->location));
        std::u16string words = characters.substr(title->location, title->length);
        while (!words.empty() && words.back() == u'\n')
            words.pop_back();
        Range replaced = *title;
        // A line feed right behind the title is taken in, because the heading ends with its own.
        // The test reads the title's last character, so the range must not be empty.
        if (characters[replaced.end() - 1] != u'\n' && replaced.end() < characters.size() && characters[replaced.end()] == u'\n')
            replaced.length += 1;
        const std::u16string heading = exportText(std::to_string((level ? level->intValue() : 0) + 1));
        const std::u16string anchor = u"<a name=\"section" + (section ? exportText(section->primaryKey().get()) : std::u16string()) + u"\"></a>";
        // The line feed in front matters to verticalSpacesForHTML: after text that ends in a line
        // feed it makes a run of two, which becomes a paragraph break. The one behind the heading
        // follows a tag and stays as it is.
        text.replace(replaced,
            (title->location == 0 ? u"" : u"\n") + (u"<h" + heading + u">") + anchor + words + u"</h" + heading + u">\n");
        position = replaced.end();
    }
    return text.result();
}

// Writes each run of bullet items as one list, with the markup that earlier passes put into the
// items. The bullet must still be the character U+2022 here, so this has to run before htmlResult,
// which turns characters above 127 into references.
Ref<MutableAttributedString> listsForHTML(const AttributedString& source)
{
    SDMRunTextRewriter text(source);
    const std::u16string& characters = text.characters();
    for (size_t position = 0; auto list = nextExportList(characters, position, u"\u2022");) {
        std::u16string html = u"<ul>\n";
        for (const std::u16string& item : list->items)
            html += u"<li>" + item + u"</li>\n";
        Range replaced = list->replaced;
        if (replaced.end() < characters.size() && characters[replaced.end()] == u'\n')
            replaced.length += 1;
        text.replace(replaced, html + u"</ul>\n");
        position = replaced.end();
    }
    return text.result();
}

// Runs of line feeds as "<br>" or "<p>", unless they follow markup.
Ref<MutableAttributedString> verticalSpacesForHTML(const AttributedString& source)
{
    SDMRunTextRewriter text(source);
    const std::u16string& characters = text.characters();
    for (size_t position = 0; position < characters.size(); ++position) {
        if (characters[position] != u'\n')
            continue;
        size_t end = position + 1;
        while (end < characters.size() && characters[end] == u'\n')
            ++end;
        // Escaping came before any markup, so a ">" in front is taken as the end of a tag, whose
        // line feeds only lay out the source. One line feed gives a br; two, three or more give a
        // single p.
        if (position == 0 || characters[position - 1] != u'>')
            text.replace(Range {position, end - position}, end - position == 1 ? u"<br>\n" : u"<p>\n");
        // Skips the rest of the run even when it was left unchanged; its second line feed no
        // longer follows a ">" and would be taken for a break.
        position = end - 1;
    }
    return text.result();
}

// The page text: control characters other than line breaks left out (the generator reports them),
// then the entity table, then every other character above 127 as a numeric reference.
Ref<String> htmlResult(const String& text, SDMHTMLGenerator& generator)
{
    std::u16string kept;
    for (char16_t c : text.characters()) {
        // Tabs are left out and reported too, being below 32 and no line break.
        if (c < 32 && c != u'\n' && c != u'\r')
            generator.addDroppedCharacter(c);
        else
            kept += c;
    }
    // Names must go in before the numbers: the loop below leaves no character above 127 for the
    // table to find.
    const std::u16string named = unicodeToHTML().apply(kept);
    std::u16string result;
    result.reserve(named.size());
    for (size_t index = 0; index < named.size(); ++index) {
        char32_t c = named[index];
        if (c < 128) {
            result += static_cast<char16_t>(c);
            continue;
        }
        // A surrogate pair makes one reference, and the index steps over its second half: D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as 128512.
        if (c >= 0xD800 && c < 0xDC00 && index + 1 < named.size() && named[index + 1] >= 0xDC00 && named[index + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (named[++index] - 0xDC00);
        result += u"&#" + exportText(std::to_string(static_cast<unsigned long>(c))) + u";";
    }
    return String::withCharacters(std::move(result));
}

// One warning for the characters left out of an export's pages, once its outermost page is done.
class HTMLPageOfExport {
public:
    explicit HTMLPageOfExport(SDMHTMLGenerator& generator)
        : generator_(generator)
    {
        generator_.beginPage();
    }
    ~HTMLPageOfExport()
    {
        const std::vector<char16_t> dropped = generator_.endPage();
        if (dropped.empty())
            return;
        std::u16string list;
        for (char16_t c : dropped)
            list += (list.empty() ? u"" : u", ") + (u"'" + std::u16string(1, c) + u"'<" + exportText(std::to_string(static_cast<int>(c))) + u">");
        SRErrorManager::addMessage(*String::format("Some unkown characters (%@) were encountered and ignored. Please report this problem to the maker of the program.",
            String::withCharacters(list).get()));
    }
    HTMLPageOfExport(const HTMLPageOfExport&) = delete;
    HTMLPageOfExport& operator=(const HTMLPageOfExport&) = delete;

private:
    SDMHTMLGenerator& generator_;
};

} // namespace

Ref<String> extensionForFileType(int type)
{
    static const std::map<int, const char*> extensions {{0, "tiff"}, {1, "bmp"}, {2, "gif"}, {3, "jpg"}, {4, "png"}, {5, "jpg"}};
    auto found = extensions.find(type);
    return found == extensions.end() ? nullptr : String::withUTF8(found->second);
}

Ref<String> widthOptionForSize(Size size)
{
    // Under the default cap of 480 a picture 600 wide gets 480.000000 and one 300 wide gets
    // 300.000000. No height is written, so the browser keeps the proportions.
    const double width = std::min<double>(size.width, SDMImage::maxHTMLImageSize());
    char number[64];
    const auto written = std::to_chars(number, number + sizeof number, width, std::chars_format::fixed, 6);
    return String::withUTF8(" width=\"" + std::string(number, written.ptr) + "\"");
}

Ref<String> htmlRepresentationWithHTMLGenerator(const AttributedString& self, SDMHTMLGenerator& generator, Dictionary* identifierDic)
{
    // Must live until the function returns: htmlResult reports the characters left out while the
    // return value is made, and the guard collects them after that. It also pairs beginPage with
    // endPage when a pass throws.
    const HTMLPageOfExport page(generator);
    Ref<MutableAttributedString> text = escapedExportRuns(self, htmlSpecialCharacters(), nullptr);
    text = formulasForHTML(*text, generator);
    text = imagesForHTML(*text, generator);
    for (const String* kind : {&SDMFunctionGraph2DAttributeName(), &SDMDifferentialSimulationAttributeName()})
        text = figuresForHTML(*text, *kind, generator);
    text = wrapExportRuns(*text, SDMPropertyAttributeName(), [](Object* properties) { return exportHasProperty(properties, "emphasize"); }, u"<b>",
        u"</b>");
    text = titlesForHTML(*text);
    text = linksForHTML(*text, generator, identifierDic);
    // Lists go before vertical spaces, which would otherwise turn the line feeds between bullet
    // lines into breaks before the list was found.
    text = listsForHTML(*text);
    text = verticalSpacesForHTML(*text);
    return htmlResult(*text->string(), generator);
}
