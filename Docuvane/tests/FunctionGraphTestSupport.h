/*
 * Extends the in-memory document model with what the graph tests store, and offers a fixture whose
 * database is built on that model. Curve rows, traces and hand-placed points hang on a graph in
 * the same way: an integer graphId refers to the graph's txobjectId, with one relationship in each
 * direction. The fixture lets the base class build its model first, because the graph and curve
 * entities are looked up there and only extended.
 */
#pragma once

// The document database with function graphs as the graph window keeps them: the graph's texts,
// picture and measured abscissas, its curve rows and its traces.

#include "Docuvane/tests/DocumentTestSupport.h"
#include "Entavo/tests/RelationshipTestSupport.h"

// "SDM_FunctionGraph2D" gains its keys; "SDM_FunctionGraph2DFormula" (curve rows),
// "SDM_FunctionGraph2DPointTrace" (traces) and "SDM_FunctionGraph2DKeyValuePair" (hand-placed
// points) belong to it.
inline void addFunctionGraphKeys(OVModel& model)
{
    // The entity must already be in the model, as the result is dereferenced unchecked. The same
    // holds for the curve entity below.
    auto graph = model.entityNamed(*text("SDM_FunctionGraph2D"));
    for (const char* key : {"abzisseLabel", "ordinateLabel", "intervalString", "propString", "coefficientList", "caption", "figureOptions",
             "abscissaKey", "ordinateKey"})
        typedAttribute(*graph, key, "String");
    typedAttribute(*graph, "autocaption", "Integer");
    typedAttribute(*graph, "imageData", "Data");
    typedAttribute(*graph, "absciassaValues", "Data");

    auto curve = model.entityNamed(*text("SDM_FunctionGraph2DFormula"));
    for (const char* key : {"drawFrom", "drawTo"})
        typedAttribute(*curve, key, "String");
    typedAttribute(*curve, "draw", "Integer");
    typedAttribute(*curve, "factor", "Double");
    typedAttribute(*curve, "value", "Double");
    typedAttribute(*curve, "graphId", "Integer")->setIsForeignKey(true);
    // The pair describes one join from both ends: to many rows from the graph, to one graph from
    // the row. The key names swap places in the second call, and both must change together.
    addJoinRelationship(*graph, "functiongraph2d_formulas", *curve, "txobjectId", "graphId", true);
    addJoinRelationship(*curve, "backTo_FunctionGraph2D_functiongraph2d_formulas", *graph, "graphId", "txobjectId", false);

    auto trace = tableEntity(model, "SDM_FunctionGraph2DPointTrace", "SDM_FUNCTIONGRAPH2DPOINTTRACE", "txobjectId");
    for (const char* key : {"ordinateKey", "label", "colorString"})
        typedAttribute(*trace, key, "String");
    // All ordinates of a trace sit in one Data value, matched by index with the abscissas that the
    // graph holds once for all its traces.
    typedAttribute(*trace, "ordinateValues", "Data");
    typedAttribute(*trace, "draw", "Integer");
    typedAttribute(*trace, "factor", "Double");
    typedAttribute(*trace, "graphId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*graph, "pointTraces", *trace, "txobjectId", "graphId", true);
    addJoinRelationship(*trace, "backTo_FunctionGraph2D_pointTraces", *graph, "graphId", "txobjectId", false);

    auto point = tableEntity(model, "SDM_FunctionGraph2DKeyValuePair", "SDM_FUNCTIONGRAPH2DKEYVALUEPAIR", "txobjectId");
    for (const char* key : {"key", "value"})
        typedAttribute(*point, key, "Double");
    typedAttribute(*point, "manual", "Integer");
    typedAttribute(*point, "graphId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*graph, "keyValuePairs", *point, "txobjectId", "graphId", true);
    addJoinRelationship(*point, "backTo_FunctionGraph2D_keyValuePairs", *graph, "graphId", "txobjectId", false);
}

class FunctionGraphDatabaseTest : public DocumentDatabaseTest {
protected:
    // The keys have to be added before the model is returned, so that the base fixture receives it
    // complete.
    Ref<OVModel> makeModel() override
    {
        auto model = DocumentDatabaseTest::makeModel();
        addFunctionGraphKeys(*model);
        return model;
    }
};
