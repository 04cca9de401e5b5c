#pragma once

// The document entities (sections, their text objects and links, and stored files they refer
// to) joined to the formula engine's fixture model, with the test carriers: shared by the tests,
// the fuzz targets and the benchmarks (no test framework here).

#include "Docuvane/tests/DocumentCarrierSupport.h"
#include "Docuvane/tests/FormulaTableSupport.h"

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
