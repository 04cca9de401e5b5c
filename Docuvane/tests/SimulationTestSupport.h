/*
 * Builds the entities for differential simulations on top of a model that already has text
 * objects, sections and formulas. A simulation belongs to a section, owns sets, and each set owns
 * formula rows that point at a formula. Each link is a foreign key attribute plus a join from one
 * side or from both. An attribute has to be added before the join that names it, so every block
 * declares its keys first.
 */
#pragma once

// Differential simulations in the hand-built document model, as the simulation window keeps them:
// the simulation's texts and picture, its sets and their formula rows.

#include "Docuvane/tests/DocumentTestSupport.h"
#include "Entavo/tests/RelationshipTestSupport.h"

// "SDM_DifferentialSimulation" among the text objects of a section, with its sets
// ("SDM_DifferentialSimulationSet") and their formula rows ("SDM_DifferentialSimulationFormula").
inline void addSimulationEntities(OVModel& model)
{
    // These three entities must already be in the model, because the results are dereferenced
    // without a check. Call this after the text object, section and formula entities have been
    // added.
    auto textObject = model.entityNamed(*text("SDM_TextObject"));
    auto section = model.entityNamed(*text("SDM_Section"));
    auto formula = model.entityNamed(*text("SDM_Formula"));
    auto simulation = familyMember(model, *textObject, "SDM_DifferentialSimulation", "SDM_DIFFERENTIALSIMULATION");
    typedAttribute(*simulation, "backToSectiontextObjectsId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*simulation, "backTo_Section_textObjects", *section, "backToSectiontextObjectsId", "txobjectId", false);
    for (const char* key : {"name", "abzisseLabel", "ordinateLabel", "intervalString", "propString", "coefficientList", "variableList", "caption", "figureOptions"})
        typedAttribute(*simulation, key, "String");
    typedAttribute(*simulation, "autocaption", "Integer");
    typedAttribute(*simulation, "imageData", "Data");

    auto set = tableEntity(model, "SDM_DifferentialSimulationSet", "SDM_DIFFERENTIALSIMULATIONSET", "txobjectId");
    typedAttribute(*set, "name", "String");
    typedAttribute(*set, "duration", "Double");
    typedAttribute(*set, "simulationId", "Integer")->setIsForeignKey(true);
    // Parent and child are joined from both sides over the same pair of keys. The last argument is
    // true on the side that holds many: a simulation's txobjectId matches the simulationId of its
    // sets, and false marks the way back to the one simulation.
    addJoinRelationship(*simulation, "sets", *set, "txobjectId", "simulationId", true);
    addJoinRelationship(*set, "backTo_DifferentialSimulation_sets", *simulation, "simulationId", "txobjectId", false);

    auto row = tableEntity(model, "SDM_DifferentialSimulationFormula", "SDM_DIFFERENTIALSIMULATIONFORMULA", "txobjectId");
    for (const char* key : {"label", "colorString"})
        typedAttribute(*row, key, "String");
    typedAttribute(*row, "draw", "Integer");
    typedAttribute(*row, "startValueVariable", "Integer");
    typedAttribute(*row, "factor", "Double");
    typedAttribute(*row, "setId", "Integer")->setIsForeignKey(true);
    typedAttribute(*row, "formulaId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*set, "differentialsimulationset_formulas", *row, "txobjectId", "setId", true);
    addJoinRelationship(*row, "backTo_DifferentialSimulationSet_differentialsimulationset_formulas", *set, "setId", "txobjectId", false);
    // The row points at its formula through formulaId. No relationship back from the formula is
    // added here.
    addJoinRelationship(*row, "formula", *formula, "formulaId", "txobjectId", false);
}
