#pragma once

// What the bound-control tests share: articles, customers, persons, contact links and addresses
// in a database context on a temporary SQLite file, display groups over them, an article logic
// that refuses changes of chosen keys, shown offscreen windows, and an association that records
// its refreshes.

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// The custom logic of "Test_Article": refuses changes of the keys it is told.
class BoundArticleLogic : public OVCustomClassProtocol {
    OBJECT_CLASS(BoundArticleLogic)
public:
    bool shouldChangeProperty(const String& key, OVObject&) override
    {
        if (raisingKeys.contains(key.utf8()))
            throw InternalInconsistencyException("the article logic raises for " + key.utf8());
        return true;
    }
    bool shouldChangePropertyToValue(const String& key, Object*, OVObject&) override { return !refusedKeys.contains(key.utf8()); }
    Ref<Object> valueForKey(const String& key, OVObject&) override
    {
        auto found = derivedValues.find(key.utf8());
        return found == derivedValues.end() ? nullptr : found->second;
    }
    std::set<std::string> refusedKeys;
    std::set<std::string> raisingKeys;
    std::map<std::string, Ref<Object>> derivedValues;
};

inline DEFINE_CLASS(BoundArticleLogic, OVCustomClassProtocol);

// An association of the aspect "value" that records each refresh with the mask of its group.
class RefreshRecorder : public FBAssociation {
    OBJECT_CLASS(RefreshRecorder)
public:
    using FBAssociation::FBAssociation;
    const Array& aspects() const override
    {
        static const Ref<Array> list = aspectList({"value"});
        return *list;
    }
    void subjectChanged() override { masks.push_back(notificationMaskForObject(displayGroupForAspect("value"_key))); }
    std::vector<uint32_t> masks;
};

inline DEFINE_CLASS(RefreshRecorder, FBAssociation);

// The shop's articles and lines, plus customers of articles ("customer" over "customerId"),
// persons, contact links to persons ("person", titled "title") and addresses of persons.
inline Ref<OVModel> boundModel()
{
    auto model = shopModel();
    auto article = model->entityNamed(*text("Test_Article"));
    auto customer = tableEntity(*model, "Test_Customer", "TEST_CUSTOMER");
    typedAttribute(*customer, "name", "String");
    typedAttribute(*article, "customerId", "Integer")->setIsForeignKey(true);
    typedAttribute(*article, "flags", "Integer");
    typedAttribute(*article, "remark", "String");
    typedAttribute(*article, "photo", "Data");
    addJoinRelationship(*article, "customer", *customer, "customerId", "id", false);
    auto person = tableEntity(*model, "Test_Person", "TEST_PERSON");
    typedAttribute(*person, "name", "String");
    auto link = tableEntity(*model, "Test_ContactLink", "TEST_CONTACTLINK");
    typedAttribute(*link, "title", "String");
    typedAttribute(*link, "personId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*link, "person", *person, "personId", "id", false);
    auto address = tableEntity(*model, "Test_Address", "TEST_ADDRESS");
    typedAttribute(*address, "street", "String");
    typedAttribute(*address, "personId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*address, "person", *person, "personId", "id", false);
    return model;
}

// Clicks a view of a window shown by BoundControlTest::showInWindow (content 400 by 300 points, the
// view's frame in the content view's coordinates), 8 points from its left edge and halfway up,
// where a check box has its mark.
inline void clickView(Window& window, const View& view, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    Rect frame = view.frame();
    double x = frame.origin.x + 8;
    double y = 300 - frame.origin.y - frame.size.height / 2;
    postMousePress(window, x, y, Qt::LeftButton, modifiers);
    postMouseRelease(window, x, y, Qt::LeftButton, modifiers);
    deliverPostedInput();
}

class BoundControlTest : public DatabaseContextTest {
protected:
    void SetUp() override
    {
        DatabaseContextTest::SetUp();
        logic = make<BoundArticleLogic>();
        article->setCustomInstance(logic.get());
    }

    void TearDown() override
    {
        for (const auto& association : associations)
            association->breakConnection();
        associations.clear();
        for (const auto& window : windows)
            window->close();
        endOfEvent();
        DatabaseContextTest::TearDown();
    }

    Ref<OVModel> makeModel() override { return boundModel(); }

    // The group of all objects of the entity in the context (nil: the test's database context),
    // sorted by the key, fetched, nothing selected.
    Ref<OVDisplayGroup> fetchedGroup(const char* entityName, const char* sortKey, OVEditingContext* groupContext = nullptr)
    {
        auto group = OVDisplayGroup::createDisplayGroupForEntityNamed(*text(entityName), groupContext ? groupContext : context.get());
        group->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*text(sortKey), true)}).get());
        group->setAutoSelect(false);
        group->fetch();
        group->clearSelection();
        endOfEvent();
        return group;
    }

    // A shown window holding the view.
    Window& showInWindow(View& view)
    {
        auto window = makeShownWindow(makeRect(100, 100, 400, 300));
        window->contentView()->addSubview(view);
        windows.push_back(window);
        return *window;
    }

    // Established, and broken again when the test ends.
    template <class Association>
    Ref<Association> connect(Ref<Association> association)
    {
        association->establishConnection();
        associations.push_back(association);
        return association;
    }

    Ref<BoundArticleLogic> logic;
    std::vector<Ref<FBAssociation>> associations;
    std::vector<Ref<Window>> windows;
};
