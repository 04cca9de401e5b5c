#pragma once

// The ground of the form store and session tests: a database file "Forms" in a scratch folder,
// brought up by the form store as ROOT with a stored class model of one class "Customer", and
// forms and boxes made in memory.

#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Forms/UIForm.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Quarivo/Sessions/QuarivoController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The connection dictionary of the database file in the folder; with the user ROOT when asked.
inline Ref<Dictionary> formsConnection(const ScratchFolder& folder, bool withUser = false)
{
    return connectionDictionary({{"databaseName", text("Forms").get()}, {"pathToDatabase", (folder / "Forms.sqlite").get()},
        {"userName", withUser ? text("ROOT").get() : nullptr}});
}

// The class model of one class of the name with one text attribute.
inline Ref<OBModel> classModelNamed(const char* className)
{
    auto classes = PropertyList::propertyListFromString(*String::withUTF8(std::string("({name = ") + className +
        "; attributes = ({name = name; category = Attribute; type = String; allowsNull = 1; width = 40; info = \"\";});})"));
    return OBModel::modelWithPropertyList(*as<Array>(classes.get()));
}

// A form of the name and group, marked edited like a new one; with a box (which makes it
// resizable) when asked; with an anchor display group of the entity when one is named.
inline Ref<UIForm> formNamed(const char* name, const char* group, bool resizable = false, const char* anchorEntity = nullptr)
{
    auto form = make<UIForm>();
    form->setName(text(name).get());
    form->setGroup(text(group).get());
    if (resizable)
        form->addControl(make<UIBoxElement>().get());
    if (anchorEntity)
        form->anchorDisplayGroupForEntityNamed(text(anchorEntity).get(), nullptr);
    form->setFormEdited(true);
    return form;
}

inline std::vector<std::string> namesOfForms(const Array& forms)
{
    std::vector<std::string> names;
    for (const auto& form : forms)
        names.push_back(textOfValue(static_cast<UIForm*>(form.get())->name()));
    return names;
}

// The values of the key in each dictionary of the list.
inline std::vector<std::string> valuesOfKey(const Array& dictionaries, const char* key)
{
    std::vector<std::string> values;
    for (const auto& entry : dictionaries)
        values.push_back(textOfValue(as<Dictionary>(entry.get())->objectForKey(key)));
    return values;
}

// A scratch folder with the database file brought up by the form store, its class model stored.
class FormStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        auto bringUp = logOn(true);
        ASSERT_TRUE(bringUp) << textOfValue(SRErrorManager::errorMessage().get());
        ASSERT_TRUE(bringUp->setOBModel(*classModelNamed("Customer"), false)) << textOfValue(SRErrorManager::errorMessage().get());
        store = bringUp;
    }

    // The form store logged on to the file as ROOT; nil when that fails.
    Ref<QuarivoController> logOn(bool naming = false)
    {
        auto controller = make<QuarivoController>();
        return controller->initWithConnectionDic(*formsConnection(folder, naming), text("ROOT").get(), text("").get(), nullptr) ? controller : nullptr;
    }

    ScratchFolder folder;
    ScopedHome home {*folder.path};
    ScopedUserDefault suppressed {"SuppressSQLAffirmation", "YES"_s.get()};
    Ref<QuarivoController> store;
};
