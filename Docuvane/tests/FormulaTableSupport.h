#pragma once

// The model of the operator, identifier-class and document-class records (the operators with
// their custom logic, `SDM_Operator`), and the formula tables seeded into an editing context in
// memory: shared by the tests and the benchmarks (no test framework here).

#include "Docuvane/Formulas/Tables/SDMOperator.h"
#include "Docuvane/Formulas/Tables/SDMOperatorManager.h"
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"
#include "Docuvane/Formulas/Tables/SDM_Operator.h"
#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Entavo/tests/RelationshipTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <initializer_list>
#include <utility>

// The records of the formula tables, added to the model: identifier classes, operators (with
// their operand, result and compatible relationships and the derived "screen") and document
// classes.
inline void addFormulaEntities(OVModel& model)
{
    auto identifierClass = tableEntity(model, "SDM_IdentifierClass", "SDM_IDENTIFIERCLASS");
    typedAttribute(*identifierClass, "name", "String");
    typedAttribute(*identifierClass, "geometricKind", "Integer");
    typedAttribute(*identifierClass, "dimension", "ShortString");

    auto operatorEntity = tableEntity(model, "SDM_Operator", "SDM_OPERATOR");
    for (const char* text : {"name", "tag", "unicode"})
        typedAttribute(*operatorEntity, text, "String");
    for (const char* number : {"significance", "arity", "associative", "commutative"})
        typedAttribute(*operatorEntity, number, "Integer");
    for (const char* foreignKey : {"leftoperandclassId", "rightoperandclassId", "resultingclassId", "compatibleoperatorId"})
        typedAttribute(*operatorEntity, foreignKey, "Integer")->setIsForeignKey(true);
    operatorEntity->addAttribute(derivedAttribute("screen").get());
    addJoinRelationship(*operatorEntity, "leftOperandClass", *identifierClass, "leftoperandclassId", "id", false);
    addJoinRelationship(*operatorEntity, "rightOperandClass", *identifierClass, "rightoperandclassId", "id", false);
    addJoinRelationship(*operatorEntity, "resultingClass", *identifierClass, "resultingclassId", "id", false);
    addJoinRelationship(*operatorEntity, "compatibleOperator", *operatorEntity, "compatibleoperatorId", "id", false);
    auto logic = make<SDM_Operator>();
    operatorEntity->setCustomInstance(logic.get());
    logic->setEntity(operatorEntity.get());

    auto documentClass = tableEntity(model, "SDM_DocumentClass", "SDM_DOCUMENTCLASS");
    typedAttribute(*documentClass, "name", "String");
    typedAttribute(*documentClass, "preamble", "Text");
}

// The well-known identifier classes and operators in a flat-file context in memory, handed to the
// shared operator manager while the object lives.
class SeededFormulaTables {
public:
    SeededFormulaTables()
    {
        model = make<OVModel>();
        addFormulaEntities(*model);
        context = make<OVFlatFileEditingContext>();
        initialized = context->initWithModel(model.get(), nullptr);
        SDMRealmManager& realm = SDMRealmManager::sharedManager();
        realm.ensureExistenceOfWellKnownIdentifierClassesWithEditingContext(*context);
        realm.ensureExistenceOfWellKnownOperatorsWithEditingContext(*context);
        SDMOperatorManager::sharedManager().initializeWithEditingContext(context.get());
    }
    ~SeededFormulaTables()
    {
        SDMOperatorManager::sharedManager().initializeWithEditingContext(nullptr);
        context->shutdown();
    }
    SeededFormulaTables(const SeededFormulaTables&) = delete;
    SeededFormulaTables& operator=(const SeededFormulaTables&) = delete;

    // The identifier-class record of that name.
    Ref<OVObject> identifierClassNamed(const char* name) const
    {
        Ref<Array> found = context->objectsForEntityName(*"SDM_IdentifierClass"_s, "name"_s.get(), String::withUTF8(name).get());
        return found->isEmpty() ? nullptr : Ref<OVObject>(as<OVObject>(found->lastObject()));
    }
    // A document's identifier dictionary: the standard classes under their names, and the given
    // identifiers with the classes named beside them.
    Ref<MutableDictionary> identifierDictionary(std::initializer_list<std::pair<const char*, const char*>> identifiers = {}) const
    {
        auto dictionary = MutableDictionary::dictionary();
        for (const char* name : {"StandardScalar", "StandardVector", "Standard2Vector", "Standard3Vector", "Standard4Vector", "Standard2x2Matrix",
                 "Standard3x3Matrix", "Standard4x4Matrix"})
            dictionary->setObjectForKey(identifierClassNamed(name).get(), name);
        for (const auto& [identifier, className] : identifiers)
            dictionary->setObjectForKey(identifierClassNamed(className).get(), identifier);
        return dictionary;
    }

    bool initialized = false;
    Ref<OVModel> model;
    Ref<OVFlatFileEditingContext> context;
};
