#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

#include <functional>

class Notification;
class OVDisplayGroup;
class OVObject;

// The owner of the website form: chooses the selected website's root folder and writes the site
// into it as static pages (one file per page: a document section through the HTML export, or the
// page's stored HTML, inside the website's template with its menu), then the three template
// files "template_dynamic.html", "template_static.html" and "template.html" that keep their
// request-time placeholders for the web front end.
//
// Safety: the root folder must be an absolute folder that exists; a page is written only under a
// plain file name inside it (no "/", "\", "..", leading "." or control character), atomically,
// replacing a link at its name instead of writing through it.
//
// As the placeholder filler's object it answers the template values "titlePrefix", "content",
// "menuHTML", "newsEntries", "tubeEntries" and "baseURL"; any other key nothing. The display
// group and the controls are the form's (outlets). Main thread only.
class SRWebsiteController : public NativeSuperController {
    OBJECT_CLASS(SRWebsiteController)
public:
    ~SRWebsiteController() override;

    void setWebsiteDisplayGroup(OVDisplayGroup* group) { websiteDisplayGroup_ = group; }
    void setPathField(Object* field);
    void setAllSwitch(Object* button);
    OVDisplayGroup* websiteDisplayGroup() const { return websiteDisplayGroup_.get(); }
    TextField* pathField() const { return pathField_.get(); }
    Button* allSwitch() const { return allSwitch_.get(); }

    // Observes the website display group's selection.
    void awakeFromSleep() override;
    // The form window's title becomes the selected website's text while it has a name, else the
    // form's own title.
    void displayGroupDidChangeSelection(Notification& notification);
    // The root folder chosen in an open panel of folders, starting in the home folder.
    void setRootPath();
    // Writes the selected website; a root path that is not an absolute existing folder beeps.
    void generateHTML();

    // The time "now" for the age of sections (seconds since 1970); the clock by default.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

protected:
    Ref<Object> ownValueForKey(const String& key) override;

private:
    OVObject* selectedWebsite() const;
    // One page into the root folder; false when its file could not be written (the loop stops).
    bool writePage(OVObject& website, OVObject& page, const String& root);
    bool isSkippedSection(OVObject& page) const;
    Ref<String> sectionHTML(OVObject& page, const String& root);
    void writeTemplateFiles(OVObject& website, const String& root);
    Ref<String> filledTemplate(OVObject& website, const char* key);
    // The values that hold only while a site is written.
    void forgetGenerationState();

    WeakRef<OVDisplayGroup> websiteDisplayGroup_;
    WeakRef<TextField> pathField_;
    WeakRef<Button> allSwitch_;
    Ref<String> currentHTML_;
    Ref<String> currentTitlePrefix_;
    Ref<String> currentMenuHTML_;
    OVObject* currentWebsite_ = nullptr;
    std::function<double()> clock_;
    // The window's title from the form, and the website's title this controller gave it.
    Ref<String> formTitle_;
    Ref<String> websiteTitle_;
    ObserverToken selectionObservation_;
};
