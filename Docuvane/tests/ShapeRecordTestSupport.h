#pragma once

// Primitives with their shape and connector records on a database file: the model names the shape
// class "BezierPath" and the connector class "Connector", as the design module's models do, and a
// context on the file makes and saves the records.

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Tools/SRGrid2DPoint.h"
#include "Docuvane/Shapes/ShapeRecordData.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

// "Test_Primitive" (name, width, height) with the to-many "bezierPaths" of "Test_Shape" (kind,
// data, param1, param2, fill, rotationAngle) and "connectors" of "Test_Connector" (x, y, name),
// each record with the to-one "primitive" back.
inline void addShapeEntities(OVModel& model)
{
    auto primitive = tableEntity(model, "Test_Primitive", "TEST_PRIMITIVE");
    typedAttribute(*primitive, "name", "String");
    typedAttribute(*primitive, "width", "Integer");
    typedAttribute(*primitive, "height", "Integer");
    auto shape = tableEntity(model, "Test_Shape", "TEST_SHAPE");
    shape->setClassName(text("BezierPath").get());
    typedAttribute(*shape, "primitiveId", "Integer")->setIsForeignKey(true);
    typedAttribute(*shape, "kind", "Integer");
    typedAttribute(*shape, "data", "Data");
    typedAttribute(*shape, "param1", "Float");
    typedAttribute(*shape, "param2", "Float");
    typedAttribute(*shape, "fill", "Integer");
    typedAttribute(*shape, "rotationAngle", "Float");
    auto connector = tableEntity(model, "Test_Connector", "TEST_CONNECTOR");
    connector->setClassName(text("Connector").get());
    typedAttribute(*connector, "primitiveId", "Integer")->setIsForeignKey(true);
    typedAttribute(*connector, "x", "Float");
    typedAttribute(*connector, "y", "Float");
    typedAttribute(*connector, "name", "String");
    addJoinRelationship(*primitive, "bezierPaths", *shape, "id", "primitiveId", true);
    addJoinRelationship(*shape, "primitive", *primitive, "primitiveId", "id", false);
    addJoinRelationship(*primitive, "connectors", *connector, "id", "primitiveId", true);
    addJoinRelationship(*connector, "primitive", *primitive, "primitiveId", "id", false);
}

inline Ref<Object> pointValue(double x, double y) { return Value::valueWithPoint(Point {x, y}); }
inline Ref<Object> gridPoint(double x, double y) { return SRGrid2DPoint::gridPointWithPoint(Point {x, y}); }
inline Ref<Object> rectValue(double x, double y, double width, double height) { return Value::valueWithRect(makeRect(x, y, width, height)); }
inline Ref<Object> listOf(std::initializer_list<Ref<Object>> elements) { return Array::withObjects(elements); }

// A shape's geometry as text, by value: "grid 1.5 2" for a grid point, lists in brackets; other
// values by their description.
inline std::string geometryText(const Object* value)
{
    if (auto* grid = as<const SRGrid2DPoint>(value)) {
        char text[64];
        std::snprintf(text, sizeof text, "grid %g %g", grid->x(), grid->y());
        return text;
    }
    if (auto* list = as<const Array>(value)) {
        std::string text = "[";
        for (const auto& element : list->elements())
            text += (text.size() > 1 ? ", " : "") + geometryText(element.get());
        return text + "]";
    }
    return textOfValue(value);
}

// The elements of a path as text, one word per element with its points: "M 0 0 | L 1 0 | C ..."
// (curves: the two control points, then the end point), rounded to thousandths.
inline std::string pathElementsText(const BezierPath& path)
{
    std::string text;
    for (size_t index = 0; index < path.elementCount(); ++index) {
        std::span<const Point> points;
        const BezierPathElement kind = path.elementAtIndex(index, points);
        text += text.empty() ? "" : " | ";
        text += kind == BezierPathElement::MoveTo ? "M" : kind == BezierPathElement::LineTo ? "L" : kind == BezierPathElement::CurveTo ? "C" : "Z";
        for (const Point& point : points) {
            char number[64];
            std::snprintf(number, sizeof number, " %g %g", std::round(point.x * 1000) / 1000 + 0.0, std::round(point.y * 1000) / 1000 + 0.0);
            text += number;
        }
    }
    return text;
}

// A database file with the shape entities and a ROOT context on it.
class ShapeDatabaseTest : public DatabaseContextTest {
protected:
    Ref<OVModel> makeModel() override
    {
        auto model = articleModel();
        addShapeEntities(*model);
        return model;
    }

    Ref<OVObject> insertRecord(const char* entityName)
    {
        auto object = context->createObjectForEntity(model->entityNamed(*text(entityName)).get());
        EXPECT_TRUE(context->insertObject(*object));
        return object;
    }
    Ref<OVObject> newPrimitive(int width = 20, int height = 10)
    {
        auto primitive = insertRecord("Test_Primitive");
        primitive->takeValueForKey(text("Symbol").get(), &"name"_key);
        primitive->takeValueForKey(Number::numberWithInt(width).get(), &"width"_key);
        primitive->takeValueForKey(Number::numberWithInt(height).get(), &"height"_key);
        return primitive;
    }
    // A shape of the kind whose data holds the object (none for nil), added to the primitive.
    Ref<OVObject> newShape(OVObject& primitive, int kind, Ref<Object> data)
    {
        auto shape = insertRecord("Test_Shape");
        shape->takeValueForKey(Number::numberWithInt(kind).get(), &"kind"_key);
        if (data)
            shape->takeValueForKey(SRSerializer::serializedObject(data.get()).get(), &"data"_key);
        primitive.addObjectToBothSidesOfRelationshipWithKey(shape.get(), *text("bezierPaths"));
        return shape;
    }
    Ref<OVObject> newConnector(OVObject& primitive, double x, double y, const char* name = nullptr)
    {
        auto connector = insertRecord("Test_Connector");
        connector->takeValueForKey(Number::numberWithDouble(x).get(), &"x"_key);
        connector->takeValueForKey(Number::numberWithDouble(y).get(), &"y"_key);
        if (name)
            connector->takeValueForKey(text(name).get(), &"name"_key);
        primitive.addObjectToBothSidesOfRelationshipWithKey(connector.get(), *text("connectors"));
        return connector;
    }
    void setNumber(OVObject& record, const char* key, double value) { record.takeValueForKey(Number::numberWithDouble(value).get(), Key::named(key)); }
};
