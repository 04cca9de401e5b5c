#pragma once

// Documents written as LaTeX and HTML: a database file with the document entities, the library's
// own carriers of formulas, pictures and plug-ins, and generators that record what they are asked.

#include "Docuvane/Documents/SDMExportGenerators.h"
#include "Docuvane/Documents/SDMImage.h"
#include "Docuvane/Documents/SDMImageCarrier.h"
#include "Docuvane/Documents/SDMLink.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/tests/DocumentModuleTestSupport.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// The makers the library registers when it loads, taken before any test puts its own in place.
inline const std::map<std::string, SDMCarrierMaker> LibraryCarrierMakers = [] {
    std::map<std::string, SDMCarrierMaker> makers;
    for (const char* kind : {"formula", "image", "plugIn", "table"})
        makers[kind] = SDMCarrierRegistry::carrierMaker(kind);
    return makers;
}();

// What the LaTeX export is asked: the figures whose pictures it writes ("figure1", "figure2", ...;
// into the folder as PDF files when one is set), the sections done and the entries cited.
class RecordingLaTeXGenerator : public SDMLaTeXGenerator {
public:
    Ref<String> writePDFRepresentationForImage(OVObject& figure) override
    {
        const std::string name = "figure" + std::to_string(figures.size() + 1);
        figures.push_back(&figure);
        if (!folder.empty()) {
            Ref<Data> pdf = SDMImage::convertImage(figure, "pdf"_s.get());
            if (!pdf || !pdf->writeToFile(*String::withUTF8(folder + "/" + name + ".pdf"), true))
                return nullptr;
        }
        return String::withUTF8(name);
    }
    void registerDoneObjectID(OVObject& section) override { doneSections.push_back(&section); }
    void addBibliographyId(Object& key) override { bibliographyIds.push_back(textOf(&key)); }

    std::string folder;
    std::vector<OVObject*> figures;
    std::vector<OVObject*> doneSections;
    std::vector<std::string> bibliographyIds;
};

// What the HTML export is asked: the picture files by path, its folder and its frame.
class RecordingHTMLGenerator : public SDMHTMLGenerator {
public:
    void addFigureFileWrapper(FileWrapper& wrapper, const String& path, int type) override
    {
        pictures[path.utf8()] = type;
        pictureData[path.utf8()] = wrapper.regularFileContents();
    }
    Ref<String> destinationPath() override { return String::withUTF8(folder); }
    Ref<MutableString> frame() override { return frameText.empty() ? nullptr : MutableString::withUTF8(frameText); }

    std::string folder;
    std::string frameText;
    std::map<std::string, int> pictures;
    std::map<std::string, Ref<Data>> pictureData;
};

// The export's fixture over a database fixture: the library's carriers, the seeded formula
// tables and a document.
template <class DatabaseTest>
class DocumentExportFixture : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        for (const auto& [kind, maker] : LibraryCarrierMakers)
            SDMCarrierRegistry::registerCarrier(kind, maker);
        tables = std::make_unique<SeededFormulaTables>();
        ASSERT_TRUE(tables->initialized);
        identifierDic = tables->identifierDictionary();
        document = this->newDocument();
    }
    void TearDown() override
    {
        tables.reset();
        DatabaseTest::TearDown();
    }

    // A picture record of the section (a PNG of the size), with caption and figure options.
    Ref<OVObject> newPicture(OVObject& section, const char* caption = nullptr, const char* options = nullptr, int width = 40, int height = 30)
    {
        auto png = BitmapImageRep::imageRepWithPixelsWide(width, height, false)->representationUsingType(BitmapImageFileType::PNG, nullptr);
        auto file = FileWrapper::regularFileWithContents(*png);
        file->setFilename(text("picture.png").get());
        auto carrier = SDMImageCarrier::carrierWithFile(section, file);
        Ref<OVObject> record = carrier ? Ref<OVObject>(carrier->imageRecord()) : nullptr;
        if (record) {
            record->takeValueForKey(caption ? text(caption).get() : nullptr, text("caption").get());
            record->takeValueForKey(options ? text(options).get() : nullptr, text("figureOptions").get());
        }
        return record;
    }
    static std::string element(const char* name, OVObject& record)
    {
        return "<" + std::string(name) + " txobjectId=" + DatabaseTest::keyOf(record) + "></" + name + ">";
    }
    // A link record of the section and its element.
    std::string linkElement(OVObject& section, OVObject* target, const char* string, const char* url = nullptr)
    {
        auto link = this->insertRecord("SDM_Link");
        section.addObjectToBothSidesOfRelationshipWithKey(link.get(), *text("links"));
        if (target)
            SDMLink::assignTargetToLink(*target, *link);
        link->takeValueForKey(text(string).get(), text("string").get());
        if (url)
            link->takeValueForKey(text(url).get(), text("url").get());
        return "<link txobjectId=" + DatabaseTest::keyOf(*link) + ">" + string + "</link>";
    }
    // The keys of the section's text objects of the entity, ascending.
    std::vector<std::string> keysOf(OVObject& section, const char* entityName)
    {
        std::vector<long long> keys;
        for (const auto& each : *membersOf(section, "textObjects"))
            if (auto* record = as<OVObject>(each.get()); record && record->isKindOfEntityNamed(*text(entityName)))
                keys.push_back(std::stoll(DatabaseTest::keyOf(*record)));
        std::sort(keys.begin(), keys.end());
        std::vector<std::string> texts;
        for (long long key : keys)
            texts.push_back(std::to_string(key));
        return texts;
    }

    std::unique_ptr<SeededFormulaTables> tables;
    Ref<Dictionary> identifierDic;
    Ref<OVObject> document;
};

// Documents of the module the program imports.
using DocumentExportTest = DocumentExportFixture<DocumentModuleTest>;

// Every "{name}" of the text replaced by its value.
inline std::string filledIn(std::string text, const std::map<std::string, std::string>& values)
{
    for (const auto& [name, value] : values)
        for (size_t found = text.find("{" + name + "}"); found != std::string::npos; found = text.find("{" + name + "}", found + value.size()))
            text.replace(found, name.size() + 2, value);
    return text;
}
