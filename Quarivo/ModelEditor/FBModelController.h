#pragma once

#include "Platform/Gui/Containers/TabView.h"
#include "Quarivo/ModelEditor/ModelEditorController.h"

class GSMarkupCarrier;

// The model editor whose window is the form description "Model" (the Quarivo resources), loaded
// with the editor as owner, which sets its outlets: a tab view with the class-model view as its
// first page and the object-model view as its second, beside the forms list. While its window is
// key the main menu's "PlugIn" item holds the editor's commands. It loads every form, also those
// that cannot be resized, offers delete: as cut:, selects the first entity of a redisplayed entity
// list that has none selected, and redisplays a browser click after a zero delay.
class FBModelController : public ModelEditorController, public TabViewDelegate {
    OBJECT_CLASS(FBModelController)
public:
    FBModelController();
    ~FBModelController() override;

    bool loadAllForms() const override { return true; }
    void toggleView(Object* sender) override;
    void tabViewDidSelectTabViewItem(TabView* tabView, TabViewItem* item) override;
    TabView* tabView() const { return tabView_.get(); }
    void deleteSelection(Object* sender) { cut(sender); }

protected:
    bool buildWindow() override;
    Ref<String> windowTitle() const override;
    void redisplayAfterBrowserClick() override;
    void windowBecameKey() override;
    void entitiesRedisplayed() override;

private:
    void browserClickedAfterDelay() { redisplayBrowserSelection(); }

    Ref<GSMarkupCarrier> markupCarrier_;
    Ref<TabView> tabView_;
};
