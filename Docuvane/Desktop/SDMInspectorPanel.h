#pragma once

#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <string>

class GSMarkupCarrier;
class OVDisplayGroup;
class OVEditingContext;
class OVObject;
class SDMTextAttachment;

// What an inspector asks the text view showing a carrier before it writes into the carrier or its
// record: the view's answer for the attachment's character (a document the user may not update
// answers NO). A carrier shown by no such view may be written.
class SDMAttachmentChangeApproval {
public:
    virtual ~SDMAttachmentChangeApproval() = default;
    virtual bool shouldChangeTextOfAttachment(SDMTextAttachment& attachment) = 0;
};

// What the three inspectors of document attachments share: their panel, loaded from a form
// description of DocuvaneDesktop's resources with the controller as owner (outlets and actions
// connect to it), and a display group on one entity over the record of the carrier shown.
//
// Ownership: the panel keeps the markup carrier and the display group; the window is weak.
class SDMInspectorPanel {
public:
    SDMInspectorPanel(std::string formName, std::string entityName);
    ~SDMInspectorPanel();

    // Loads the form once; answers whether the panel is there.
    bool load(Object& owner);
    // The group is made (fetching on load) the first time a carrier comes with a context; it then
    // shows the record alone, or nothing.
    void showRecord(OVObject* record, bool hasCarrier, OVEditingContext* context);
    OVDisplayGroup* displayGroup() const { return displayGroup_.get(); }
    GSWindow* mainWin() const { return mainWin_.get(); }
    void showMainWin();
    void close();
    // Whether the view showing the carrier lets its text change.
    static bool mayChange(SDMTextAttachment& carrier, Object* observer);
    // Forwards save: with the sender to the observer, when it answers it.
    static void forwardSave(Object* observer, Object* sender);

private:
    std::string formName_;
    std::string entityName_;
    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<GSWindow> mainWin_;
    Ref<OVDisplayGroup> displayGroup_;
};
