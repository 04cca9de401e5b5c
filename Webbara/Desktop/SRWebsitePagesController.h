#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;

// The page list of the website form: a document section dropped on a page (from this process)
// becomes the page's section, other records are ignored; a double click opens the page's section.
// The display group and the table are the form's (outlets). Main thread only.
class SRWebsitePagesController : public NativeSuperController, public FormTableViewDragAndDropHandler {
    OBJECT_CLASS(SRWebsitePagesController)
public:
    void setPageDisplayGroup(OVDisplayGroup* group) { pageDisplayGroup_ = group; }
    void setTableView(Object* table) { tableView_ = as<FormTableView>(table); }
    OVDisplayGroup* pageDisplayGroup() const { return pageDisplayGroup_.get(); }
    FormTableView* tableView() const { return tableView_.get(); }

    void awakeFromSleep() override;
    // Opens the viewer of the selected page's section.
    void pageDoubleClicked();

    unsigned answeredOperations() const override { return FormTableViewHandlerConcludesByType; }
    Ref<Array> acceptedPboardTypesInTableView(FormTableView* tableView) override;
    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) override;

private:
    WeakRef<OVDisplayGroup> pageDisplayGroup_;
    WeakRef<FormTableView> tableView_;
};
