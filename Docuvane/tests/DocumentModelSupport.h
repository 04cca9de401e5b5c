#pragma once

// The document entities (sections, their text objects and links, and stored files they refer
// to) joined to the formula engine's fixture model, and small carriers standing in for the
// formula, image, table and plug-in kinds: shared by the tests, the fuzz targets and the
// benchmarks (no test framework here).

#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMFormulaAttachment.h"
#include "Docuvane/Documents/SDMTextAttachment.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// An entity whose records live in the tables of its sub-entities; its own table stays empty and
// gives the family one sequence of keys.
inline Ref<OVEntity> familyEntity(OVModel& model, const char* name, const char* table)
{
    return tableEntity(model, name, table, "txobjectId");
}

inline Ref<OVEntity> familyMember(OVModel& model, OVEntity& family, const char* name, const char* table)
{
    auto entity = tableEntity(model, name, table, "txobjectId");
    family.addSubEntity(entity.get());
    return entity;
}

// "SDM_Section" (title, body, sortIndex, abstract, presentationInfo; subsections, textObjects, links), the text objects
// "SDM_Formula", "SDM_Image", "SDM_Table", "SDM_TextPlugIn", "SDM_FunctionGraph2D" and
// "SDM_EnterpriseObject" below "SDM_TextObject", "SDM_Link" (string, url, target) and the stored
// files "Contacts_File" below "TXObject" (name, extension, privileges, owner), which links and
// record references point to; bibliography entries "SDM_Bibliography" (author, title, year,
// inputType, fieldString); "SDM_Identifier" (name, identifierClass) and "SDM_IdentifierContext"
// (identifiers) where the model has the formula engine's identifier classes; "SDM_DocumentCategory"
// (name), a section's categories.
inline void addDocumentEntities(OVModel& model)
{
    auto section = tableEntity(model, "SDM_Section", "SDM_SECTION", "txobjectId");
    typedAttribute(*section, "title", "Text");
    typedAttribute(*section, "body", "Text");
    typedAttribute(*section, "sortIndex", "Integer");
    typedAttribute(*section, "abstract", "Text");
    typedAttribute(*section, "presentationInfo", "Data");
    typedAttribute(*section, "backToSectionsubsectionsId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*section, "subsections", *section, "txobjectId", "backToSectionsubsectionsId", true);
    addJoinRelationship(*section, "backTo_Section_subsections", *section, "backToSectionsubsectionsId", "txobjectId", false);

    auto txobject = familyEntity(model, "TXObject", "TXOBJECT");
    auto file = familyMember(model, *txobject, "Contacts_File", "CONTACTS_FILE");
    typedAttribute(*file, "name", "String");
    typedAttribute(*file, "extension", "String");
    typedAttribute(*file, "privileges", "Integer");
    typedAttribute(*file, "ownerId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*file, "owner", *model.entityNamed(*text("_User_")), "ownerId", "id", false);

    auto textObject = familyEntity(model, "SDM_TextObject", "SDM_TEXTOBJECT");
    typedAttribute(*textObject, "backToSectiontextObjectsId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*section, "textObjects", *textObject, "txobjectId", "backToSectiontextObjectsId", true);
    addJoinRelationship(*textObject, "backTo_Section_textObjects", *section, "backToSectiontextObjectsId", "txobjectId", false);
    auto member = [&](const char* name, const char* table) {
        auto entity = familyMember(model, *textObject, name, table);
        typedAttribute(*entity, "backToSectiontextObjectsId", "Integer")->setIsForeignKey(true);
        addJoinRelationship(*entity, "backTo_Section_textObjects", *section, "backToSectiontextObjectsId", "txobjectId", false);
        return entity;
    };
    auto formula = member("SDM_Formula", "SDM_FORMULA");
    typedAttribute(*formula, "mathxml", "Text");
    typedAttribute(*formula, "isNumbered", "Integer");
    auto image = member("SDM_Image", "SDM_IMAGE");
    typedAttribute(*image, "figureOptions", "String");
    typedAttribute(*image, "caption", "Text");
    typedAttribute(*image, "extension", "String");
    typedAttribute(*image, "imageData", "Data");
    typedAttribute(*image, "taken", "DateTime");
    auto graph = member("SDM_FunctionGraph2D", "SDM_FUNCTIONGRAPH2D");
    typedAttribute(*graph, "name", "String");
    addJoinRelationship(*graph, "formulas", *formula, "txobjectId", "backToSectiontextObjectsId", true);
    // A curve of a graph: its formula, colour and label.
    auto curve = tableEntity(model, "SDM_FunctionGraph2DFormula", "SDM_FUNCTIONGRAPH2DFORMULA", "txobjectId");
    typedAttribute(*curve, "label", "String");
    typedAttribute(*curve, "colorString", "String");
    typedAttribute(*curve, "formulaId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*curve, "formula", *formula, "formulaId", "txobjectId", false);
    typedAttribute(*member("SDM_Table", "SDM_TABLE"), "mathxml", "Text");
    auto plugIn = member("SDM_TextPlugIn", "SDM_TEXTPLUGIN");
    typedAttribute(*plugIn, "imageData", "Data");
    auto reference = member("SDM_EnterpriseObject", "SDM_ENTERPRISEOBJECT");
    typedAttribute(*reference, "objectId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*reference, "object", *file, "objectId", "txobjectId", false);

    auto link = tableEntity(model, "SDM_Link", "SDM_LINK", "txobjectId");
    typedAttribute(*link, "string", "Text");
    typedAttribute(*link, "url", "LongString");
    typedAttribute(*link, "backToSectionlinksId", "Integer")->setIsForeignKey(true);
    typedAttribute(*link, "targetId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*section, "links", *link, "txobjectId", "backToSectionlinksId", true);
    addJoinRelationship(*link, "backTo_Section_links", *section, "backToSectionlinksId", "txobjectId", false);
    addJoinRelationship(*link, "target", *file, "targetId", "txobjectId", false);
    addJoinRelationship(*file, "referencedByLinks", *link, "txobjectId", "targetId", true);

    auto bibliography = tableEntity(model, "SDM_Bibliography", "SDM_BIBLIOGRAPHY", "txobjectId");
    typedAttribute(*bibliography, "author", "Text");
    typedAttribute(*bibliography, "title", "Text");
    typedAttribute(*bibliography, "year", "String");
    typedAttribute(*bibliography, "inputType", "Integer");
    typedAttribute(*bibliography, "fieldString", "Text");

    // Identifier declarations, where the model has the formula engine's identifier classes.
    if (auto identifierClass = model.entityNamed(*text("SDM_IdentifierClass"))) {
        auto identifier = tableEntity(model, "SDM_Identifier", "SDM_IDENTIFIER", "txobjectId");
        typedAttribute(*identifier, "name", "String");
        typedAttribute(*identifier, "backToSectionidentifiersId", "Integer")->setIsForeignKey(true);
        typedAttribute(*identifier, "identifierclassId", "Integer")->setIsForeignKey(true);
        addJoinRelationship(*section, "identifiers", *identifier, "txobjectId", "backToSectionidentifiersId", true);
        addJoinRelationship(*identifier, "backTo_Section_identifiers", *section, "backToSectionidentifiersId", "txobjectId", false);
        addJoinRelationship(*identifier, "identifierClass", *identifierClass, "identifierclassId", "id", false);
        // The identifiers the document's formulas declared, kept in a record of their own.
        auto identifierContext = tableEntity(model, "SDM_IdentifierContext", "SDM_IDENTIFIERCONTEXT", "txobjectId");
        typedAttribute(*identifier, "backToIdentifierContextidentifiersId", "Integer")->setIsForeignKey(true);
        addJoinRelationship(*identifierContext, "identifiers", *identifier, "txobjectId", "backToIdentifierContextidentifiersId", true);
        typedAttribute(*section, "identifierContextId", "Integer")->setIsForeignKey(true);
        addJoinRelationship(*section, "identifierContext", *identifierContext, "identifierContextId", "txobjectId", false);
    }

    // Categories of documents.
    auto category = tableEntity(model, "SDM_DocumentCategory", "SDM_DOCUMENTCATEGORY", "txobjectId");
    typedAttribute(*category, "name", "String");
    typedAttribute(*category, "backToSectioncategoriesId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*section, "categories", *category, "txobjectId", "backToSectioncategoriesId", true);
    addJoinRelationship(*category, "backTo_Section_categories", *section, "backToSectioncategoriesId", "txobjectId", false);
}

// The formula and document entities with a user table, for contexts in memory (the benchmarks').
inline Ref<OVModel> documentModelInMemory()
{
    auto model = make<OVModel>();
    addFormulaEntities(*model);
    auto user = tableEntity(*model, "_User_", "_USER_");
    typedAttribute(*user, "username", "String", "USER_NAME");
    addDocumentEntities(*model);
    return model;
}

inline std::string textOf(Object* value) { return value ? textOfValue(nilForNull(value)) : "nil"; }

// A carrier of the tests: the record (or none), the attributes it was made with, the element it
// writes. Formulas are numbered, boxed and captioned by their attributes.
class TestCarrier : public SDMFormulaAttachment {
public:
    TestCarrier(std::string kind, const String* kindAttribute, Ref<OVObject> record, const SDMCarrierRequest& request)
        : kind_(std::move(kind))
        , kindAttribute_(kindAttribute)
        , record_(std::move(record))
        , contents_(request.contents ? Ref<String>(const_cast<String*>(request.contents)) : String::string())
        , attributes_(request.attributes ? MutableDictionary::withDictionary(*request.attributes) : MutableDictionary::dictionary())
    {
    }

    OVObject* textObject() const override { return record ? record.get() : record_.get(); }
    std::string elementName() const override { return kind_; }
    const String* kindAttributeName() const override { return kindAttribute_; }
    Ref<String> elementContents() const override { return contents_; }
    bool isNumbered() const override { return numbered; }
    int multilineSeparation() const override { return flag("multilineSeparation"); }
    void setLabel(String* text) override { label = text ? text->utf8() : "nil"; }
    std::optional<double> minLeftMarginToCompareSymbol() const override { return compareMargin; }
    double minWidth() const override { return width; }
    void setLeftMarginToCompareSymbol(double margin) override { leftMargin = margin; }
    void setBorderWidth(double border) override { borderWidth = border; }
    std::vector<ElementAttribute> elementAttributes() const override
    {
        std::vector<ElementAttribute> attributes;
        if (record_)
            attributes.push_back({"txobjectId", record_->primaryKey()->description(), false});
        if (kind_ == "formula") {
            if (numbered)
                attributes.push_back({"isNumbered", "1"_s, false});
            if (flag("isBoxed"))
                attributes.push_back({"isBoxed", "1"_s, false});
            if (int separation = flag("multilineSeparation"); separation > 0)
                attributes.push_back({"multilineSeparation", String::withUTF8(std::to_string(separation)), false});
            if (auto* caption = as<String>(attributes_->objectForKey("caption")); caption && caption->length() > 0)
                attributes.push_back({"caption", caption, true});
        }
        return attributes;
    }
    std::string attribute(const char* name) const { return textOf(attributes_->objectForKey(name)); }
    int flag(const char* name) const
    {
        auto* value = as<String>(attributes_->objectForKey(name));
        return value ? value->intValue() : 0;
    }

    bool numbered = false;
    // A record given later, as a numbered formula's in the styling tests.
    Ref<OVObject> record;
    std::string label;
    std::optional<double> compareMargin;
    double width = 0;
    double leftMargin = -1;
    double borderWidth = -1;

private:
    std::string kind_;
    const String* kindAttribute_;
    Ref<OVObject> record_;
    Ref<String> contents_;
    Ref<MutableDictionary> attributes_;
};

inline Ref<OVObject> newTextObjectOfSection(OVObject& section, const char* entityName)
{
    OVEditingContext* context = section.editingContext();
    auto record = context->createObjectForEntity(context->entityNamed(*text(entityName), false).get());
    if (!context->insertObject(*record))
        return nullptr;
    section.addObjectToBothSidesOfRelationshipWithKey(record.get(), *text("textObjects"));
    return record;
}

// The test carriers of formulas, images, tables and plug-ins, registered while it lives in place
// of the library's. Images
// refuse without a record; a numbered formula without one makes its record; copies make new
// records.
class RegisteredTestCarriers {
public:
    RegisteredTestCarriers()
    {
        for (const char* kind : {"formula", "image", "table", "plugIn"})
            before_.emplace_back(kind, SDMCarrierRegistry::carrierMaker(kind));
        SDMCarrierRegistry::registerCarrier("formula", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
            Ref<OVObject> record = request.record;
            auto* numberedText = request.attributes ? as<String>(request.attributes->objectForKey("isNumbered")) : nullptr;
            bool numbered = numberedText ? numberedText->intValue() > 0 : record && record->boolForKey(*text("isNumbered"));
            if (request.createCopy) {
                numbered = false;
                record = nullptr;
            }
            if (numbered && !record)
                record = newTextObjectOfSection(*request.section, "SDM_Formula");
            auto carrier = make<TestCarrier>("formula", &SDMFormulaAttributeName(), record, request);
            carrier->numbered = numbered;
            return carrier;
        });
        SDMCarrierRegistry::registerCarrier("image", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
            if (!request.record)
                return nullptr;
            Ref<OVObject> record = request.record;
            if (request.createCopy) {
                record = newTextObjectOfSection(*request.section, "SDM_Image");
                record->takeValueForKey(request.record->valueForKey(*text("caption")).get(), text("caption").get());
            }
            return make<TestCarrier>("image", &SDMImageAttributeName(), record, request);
        });
        SDMCarrierRegistry::registerCarrier("table", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
            return make<TestCarrier>("table", &SDMTableAttributeName(), request.createCopy ? nullptr : Ref<OVObject>(request.record), request);
        });
        SDMCarrierRegistry::registerCarrier("plugIn", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
            Ref<OVObject> record = request.record && !request.createCopy ? Ref<OVObject>(request.record) : newTextObjectOfSection(*request.section, "SDM_TextPlugIn");
            return make<TestCarrier>("plugIn", &SDMPlugInAttributeName(), record, request);
        });
    }
    ~RegisteredTestCarriers()
    {
        for (const auto& [kind, maker] : before_)
            maker ? SDMCarrierRegistry::registerCarrier(kind, maker) : SDMCarrierRegistry::unregisterCarrier(kind);
    }
    RegisteredTestCarriers(const RegisteredTestCarriers&) = delete;
    RegisteredTestCarriers& operator=(const RegisteredTestCarriers&) = delete;

private:
    // The makers the library registered, back when the test's go.
    std::vector<std::pair<std::string, SDMCarrierMaker>> before_;
};
