#pragma once

// The shipped object-store model with an in-memory context over it, and short ways to make and
// link meta rows.

#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/tests/InMemoryEditingContext.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

struct MetaFixture {
    MetaFixture() : model(OVModel::createObjectStoreModel()), context(make<InMemoryEditingContext>(model.get())) {}
    ~MetaFixture() { context->shutdown(); }

    // A new row of the entity with the name (when given).
    template <class T = OVObject>
    Ref<T> insert(const char* entityName, const char* name = nullptr)
    {
        auto row = TXBase::insertRow(*context, entityName);
        EXPECT_TRUE(row) << entityName;
        if (row && name)
            row->takeValueForKey(text(name).get(), &"name"_key);
        return as<T>(row);
    }

    static void set(OVObject& row, const char* key, Object* value) { row.takeValueForKey(value, text(key).get()); }
    // Joins both sides of a to-many relationship: the owner's list and the member's back reference.
    static void add(OVObject& owner, const char* key, OVObject& member)
    {
        EXPECT_TRUE(owner.addObjectToBothSidesOfRelationshipWithKey(&member, *text(key), false, false)) << key;
    }
    static void setInt(OVObject& row, const char* key, int value) { set(row, key, Number::numberWithInt(value).get()); }

    Ref<OVModel> model;
    Ref<InMemoryEditingContext> context;
};

inline std::string textOf(const Object* value)
{
    auto* string = as<String>(const_cast<Object*>(value));
    return string ? string->utf8() : "(nil)";
}
