#include "Docuvane/Documents/SDMModuleRows.h"

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DatabaseContexts/OVModuleRows.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Platform/Core/Values/String.h"

namespace {

using enum TXCategory::Kind;

// Sections, documents, the text objects standing in their text, and links.
void addSectionRows(OVModuleRows& rows)
{
    // A document's window frame and drawer widths are kept in its top section (presentationInfo).
    auto section = rows.addClass("Section", nullptr,
        {{"title", "Text"}, {"body", "Text"}, {"sortIndex", "Integer"}, {"abstract", "Text"}, {"presentationInfo", "Data"}});
    // What a document's title page names besides its title.
    rows.addClass("Document", section.get(), {{"modified", "DateTime"}, {"authors", "Text"}, {"organization", "String"}, {"thanks", "Text"}});
    // A document shows as its title: on the desktop and in its window's title.
    rows.showAs(*section, "title");
    auto textObject = rows.addClass("TextObject", nullptr);
    rows.addClass("Formula", textObject.get(), {{"mathxml", "Text"}, {"isNumbered", "Integer"}});
    rows.addClass("Image", textObject.get(), {{"imageData", "Data"}, {"extension", "String"}, {"figureOptions", "String"}, {"caption", "Text"}});
    auto figure = rows.addClass("Figure", textObject.get(), {{"imageData", "Data"}, {"figureOptions", "String"}, {"caption", "Text"}});
    rows.addClass("Table", textObject.get(), {{"mathxml", "Text"}});
    rows.addClass("TextPlugIn", textObject.get(), {{"imageData", "Data"}});
    rows.addClass("EnterpriseObject", textObject.get());
    auto graph = rows.addClass("FunctionGraph2D", textObject.get(),
        {{"name", "String"}, {"imageData", "Data"}, {"autocaption", "Integer"}, {"figureOptions", "String"}, {"caption", "Text"}});
    auto simulation = rows.addClass("DifferentialSimulation", textObject.get(),
        {{"name", "String"}, {"imageData", "Data"}, {"autocaption", "Integer"}, {"figureOptions", "String"}, {"caption", "Text"}});
    rows.addDerived(*figure, {{"pdfRepresentation", "Data"}});
    rows.addDerived(*graph, {{"pdfRepresentation", "Data"}});
    rows.addDerived(*simulation, {{"pdfRepresentation", "Data"}});
    auto link = rows.addClass("Link", nullptr, {{"string", "Text"}, {"url", "LongString"}});

    rows.addRelationship(*section, "subsections", AttributesWithBack, "SDM_Section");
    rows.addRelationship(*section, "textObjects", AttributesWithBack, "SDM_TextObject");
    rows.addRelationship(*section, "links", AttributesWithBack, "SDM_Link");
    rows.addRelationship(*section, "identifiers", AttributesWithBack, "SDM_Identifier");
    rows.addRelationship(*section, "identifierContext", Reference, "SDM_IdentifierContext");
    // A link's target is a section, a text object or a bibliography entry, each holding the links
    // that point at it.
    rows.addRelationship(*section, "referencedByLinks", ReferencesWithBack, "SDM_Link");
    rows.addRelationship(*textObject, "referencedByLinks", ReferencesWithBack, "SDM_Link");
    rows.addRelationship(rows.classNamed("EnterpriseObject"), "object", Reference, "TXObject");
    rows.addDerived(*link, {{"target", "Data"}});
}

// Function graphs with their formulas and traces of measured points, and simulations with their
// formula sets.
void addGraphRows(OVModuleRows& rows)
{
    auto graphFormula = rows.addClass("FunctionGraph2DFormula", nullptr, {{"draw", "Integer"}, {"label", "String"}});
    rows.addRelationship(*graphFormula, "formula", Reference, "SDM_Formula");
    rows.addClass("FunctionGraph2DPointTrace", nullptr, {{"name", "String"}, {"draw", "Integer"}});
    // A point placed by hand in the graph window's plot.
    rows.addClass("FunctionGraph2DKeyValuePair", nullptr, {{"key", "Double"}, {"value", "Double"}, {"manual", "Integer"}});
    rows.addRelationship(rows.classNamed("FunctionGraph2D"), "functiongraph2d_formulas", AttributesWithBack, "SDM_FunctionGraph2DFormula");
    rows.addRelationship(rows.classNamed("FunctionGraph2D"), "pointTraces", AttributesWithBack, "SDM_FunctionGraph2DPointTrace");
    rows.addRelationship(rows.classNamed("FunctionGraph2D"), "keyValuePairs", AttributesWithBack, "SDM_FunctionGraph2DKeyValuePair");

    auto set = rows.addClass("DifferentialSimulationSet", nullptr, {{"name", "String"}});
    auto simulationFormula = rows.addClass("DifferentialSimulationFormula", nullptr, {{"factor", "Double"}, {"label", "String"}});
    rows.addRelationship(*simulationFormula, "formula", Reference, "SDM_Formula");
    rows.addRelationship(*simulationFormula, "differentialsimulationset", Reference, "SDM_DifferentialSimulationSet");
    rows.addRelationship(rows.classNamed("DifferentialSimulation"), "sets", AttributesWithBack, "SDM_DifferentialSimulationSet");
    rows.addRelationship(*set, "differentialsimulationset_formulas", AttributesWithBack, "SDM_DifferentialSimulationFormula");
}

// What the graph window keeps in a graph (ranges, switches, coefficients, measured abscissas), its
// curve rows (display factor, colour, limits, a constant's value) and traces (measured ordinates),
// and the experiments graphs belong to. Added after the other rows, so that theirs keep their
// identities.
void addGraphWindowRows(OVModuleRows& rows)
{
    TXClass& graph = rows.classNamed("FunctionGraph2D");
    rows.addAttributes(graph, {{"abzisseLabel", "String"}, {"ordinateLabel", "String"}, {"intervalString", "String"}, {"propString", "Text"},
                                  {"coefficientList", "Text"}, {"abscissaKey", "String"}, {"absciassaValues", "Data"}, {"ordinateKey", "String"}});
    rows.addAttributes(rows.classNamed("FunctionGraph2DFormula"),
        {{"factor", "Double"}, {"colorString", "String"}, {"drawFrom", "String"}, {"drawTo", "String"}, {"value", "Double"}});
    rows.addAttributes(rows.classNamed("FunctionGraph2DPointTrace"),
        {{"ordinateKey", "String"}, {"ordinateValues", "Data"}, {"label", "String"}, {"colorString", "String"}, {"factor", "Double"}});
    auto experiment = rows.addClass("Experiment", nullptr, {{"name", "String"}});
    rows.addRelationship(*experiment, "functionGraphs", AttributesWithBack, "SDM_FunctionGraph2D");
}

// What the simulation window keeps in a simulation (window settings, labels, coefficient and start
// values), its sets (durations) and formula rows (drawn, colour, start-value formula). Added after
// the other rows, so that theirs keep their identities.
void addSimulationWindowRows(OVModuleRows& rows)
{
    rows.addAttributes(rows.classNamed("DifferentialSimulation"), {{"abzisseLabel", "String"}, {"ordinateLabel", "String"}, {"intervalString", "String"},
                                                                      {"propString", "Text"}, {"coefficientList", "Text"}, {"variableList", "Text"}});
    rows.addAttributes(rows.classNamed("DifferentialSimulationSet"), {{"duration", "Double"}});
    rows.addAttributes(rows.classNamed("DifferentialSimulationFormula"), {{"draw", "Integer"}, {"colorString", "String"}, {"startValueVariable", "Integer"}});
}

// What a formula's meaning depends on: identifiers with their classes and contexts, operators,
// and the LaTeX document classes.
void addRealmRows(OVModuleRows& rows)
{
    auto identifierClass = rows.addClass("IdentifierClass", nullptr, {{"name", "String"}, {"geometricKind", "Integer"}, {"dimension", "ShortString"}});
    auto identifier = rows.addClass("Identifier", nullptr, {{"name", "String"}});
    rows.addRelationship(*identifier, "identifierClass", Reference, "SDM_IdentifierClass");
    auto context = rows.addClass("IdentifierContext", nullptr, {{"name", "String"}});
    rows.addRelationship(*context, "identifiers", AttributesWithBack, "SDM_Identifier");
    auto operatorClass = rows.addClass("Operator", nullptr,
        {{"name", "String"}, {"tag", "String"}, {"unicode", "String"}, {"significance", "Integer"}, {"arity", "Integer"}, {"associative", "Integer"},
            {"commutative", "Integer"}});
    for (const char* operand : {"leftOperandClass", "rightOperandClass", "resultingClass"})
        rows.addRelationship(*operatorClass, operand, Reference, "SDM_IdentifierClass");
    rows.addRelationship(*operatorClass, "compatibleOperator", Reference, "SDM_Operator");
    rows.addDerived(*operatorClass, {{"screen", "String"}});
    rows.addClass("DocumentClass", nullptr, {{"name", "String"}, {"preamble", "Text"}});
    // Categories are shared: a document has several, a category belongs to many documents.
    rows.addClass("DocumentCategory", nullptr, {{"name", "String"}});
    rows.addRelationship(rows.classNamed("Section"), "categories", ManyToMany, "SDM_DocumentCategory");
}

// Bibliography entries, books with their chapters and the documents of a chapter, embedded
// databases and the coding projects that edit them.
void addLibraryRows(OVModuleRows& rows)
{
    auto bibliography = rows.addClass("Bibliography", nullptr,
        {{"author", "Text"}, {"year", "String"}, {"title", "Text"}, {"inputType", "Integer"}, {"fieldString", "Text"}});
    rows.addRelationship(*bibliography, "referencedByLinks", ReferencesWithBack, "SDM_Link");
    rows.addDerived(*bibliography, {{"shortDescription", "String"}, {"latexRep", "Text"}, {"longDescription", "Text"}});
    auto book = rows.addClass("Book", nullptr, {{"title", "String"}, {"abstract", "Text"}});
    auto chapter = rows.addClass("Chapter", nullptr, {{"title", "String"}, {"sortIndex", "Integer"}});
    auto entry = rows.addClass("Chapter_sections", nullptr, {{"sortIndex", "Integer"}});
    rows.addRelationship(*book, "chapters", AttributesWithBack, "SDM_Chapter");
    rows.addRelationship(*chapter, "chapter_sections", AttributesWithBack, "SDM_Chapter_sections");
    rows.addRelationship(*entry, "section", Reference, "SDM_Section");

    auto database = rows.addClass("ImbeddedDatabase", nullptr, {{"name", "String"}, {"dbcontents", "Data"}});
    auto project = rows.addClass("CodingProject", nullptr, {{"name", "String"}, {"projectType", "String"}, {"frameworkList", "Text"}});
    rows.addClass("CodingProjectFile", nullptr, {{"filename", "String"}, {"suitcase", "Integer"}, {"data", "Data"}});
    rows.addRelationship(*database, "codingProjects", ReferencesWithBack, "SDM_CodingProject");
    rows.addRelationship(*project, "files", AttributesWithBack, "SDM_CodingProjectFile");
}

// Books are found by the documents list as documents are, by their categories, and show as their
// titles. Added last, so the rows before keep their identities.
void addBookListRows(OVModuleRows& rows)
{
    rows.addRelationship(rows.classNamed("Book"), "categories", ManyToMany, "SDM_DocumentCategory");
    // A book shows as its title: on the desktop and in its window's title; so does an entry of the
    // bibliography.
    rows.showAs(rows.classNamed("Book"), "title");
    rows.showAs(rows.classNamed("Bibliography"), "title");
}

// Masters of embedded databases, whose clones take over their model and forms. Added last, so the
// rows before keep their identities.
void addImbeddedDatabaseMasterRows(OVModuleRows& rows)
{
    auto master = rows.addClass("ImbeddedDatabaseMaster", &rows.classNamed("ImbeddedDatabase"));
    rows.addRelationship(*master, "clones", ReferencesWithBack, "SDM_ImbeddedDatabase");
}

// A picture's stored files: the one a file dropped on the picture became, and a further one copied
// with it. Added last, so the rows before keep their identities.
void addImageFileRows(OVModuleRows& rows)
{
    for (const char* file : {"associatedFile", "representedFile"})
        rows.addRelationship(rows.classNamed("Image"), file, Reference, "TXObject");
}

} // namespace

Ref<TXModule> insertSDMModuleRows(OVDatabaseEditingContext& context, OVObject& application)
{
    auto module = context.createModule(*"SDM"_s);
    module->forceValue("SDM.Module"_s.get(), "identification"_s.get());
    context.addModuleToApplication(*module, application);
    OVModuleRows rows(context, *module, "SDM");
    addSectionRows(rows);
    addGraphRows(rows);
    addRealmRows(rows);
    addLibraryRows(rows);
    addGraphWindowRows(rows);
    addSimulationWindowRows(rows);
    addBookListRows(rows);
    addImbeddedDatabaseMasterRows(rows);
    addImageFileRows(rows);
    rows.forgetTimesOfChange();
    return module;
}
