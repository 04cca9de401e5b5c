#pragma once

// What the form windows ask of the application controller, the object browser and the session,
// which live in the layer above. The application installs its adopters at launch; without them
// every question gets the protocol's default answer (nothing), so a form window still works,
// only without those services.

#include "Platform/Core/Runtime/Ref.h"

class Array;
class Dictionary;
class FBWindowController;
class Image;
class OVApplicationContext;
class OVEditingContext;
class OVModel;
class OVObjectID;
class Object;
class String;

// A running editor application of an entity, reached through its connection's root proxy.
class FormEditorApplication {
public:
    virtual ~FormEditorApplication() = default;
    // editObjectWithObjectIDRepresentation: of the root proxy.
    virtual void editObjectWithObjectIDRepresentation(const String& representation) {}
};

// The services a desktop item asks of its provider (the application controller, or a form
// window that passes them on).
class EnterpriseObjectServiceProtocol {
public:
    virtual ~EnterpriseObjectServiceProtocol() = default;
    // The connection to the running editor application of the entity; nil when none runs.
    virtual FormEditorApplication* editorApplicationConnectionForEntityName(const String& entityName) { return nullptr; }
    // YES when the editor application was started; it registers its port later
    // (EditorApplicationDidRegisterPortNotification).
    virtual bool startApplicationForEntityName(const String& entityName) { return false; }
    virtual Object* boxDic() { return nullptr; }
    virtual OVEditingContext* editingContext() const { return nullptr; }
};

// A desktop item of a stored file ("Contacts_File").
class FormDesktopItem {
public:
    virtual ~FormDesktopItem() = default;
    virtual void setServiceProvider(Object* provider) {}
    // Writes the stored file to disk and opens it.
    virtual void doubleClicked() {}
    virtual void shutdown() {}
};

// The application delegate and the object browser, as the form windows see them.
class FormApplicationServices {
public:
    virtual ~FormApplicationServices() = default;

    // The application context of the logged-on user.
    virtual OVApplicationContext* applicationContext() { return nullptr; }
    // The rows that give the current user a form with an access level ("txform", "accesslevel").
    virtual Ref<Array> formIntermediates();
    // The stored reusable boxes by name.
    virtual Object* boxDic() { return nullptr; }

    // openViewerForObjectID:viewerIdent: of the shared object browser.
    virtual FBWindowController* openViewerForObjectID(OVObjectID& objectID, String* viewerIdent) { return nullptr; }
    // _openViewerForObjectID:viewerIdent: of the shared object browser: the desktop's own form
    // manager opens the viewer.
    virtual FBWindowController* openViewerForObjectIDThroughDesktop(OVObjectID& objectID, String* viewerIdent) { return nullptr; }

    // A desktop item (FileItem initWithObjectID:) of a stored file; nil when the object cannot be
    // found. Answered as an object that adopts FormDesktopItem.
    virtual Ref<Object> fileItemWithObjectID(OVObjectID& objectID);
    // The class-wide service provider of desktop items.
    virtual EnterpriseObjectServiceProtocol* serviceProvider() { return nullptr; }
    // The shared image of a desktop object item.
    virtual Ref<Image> enterpriseObjectImage();
};

// The installed services (the defaults when none is installed). The adopter is not owned: it
// lives as long as the application. Main thread only.
FormApplicationServices& formApplicationServices();
void setFormApplicationServices(FormApplicationServices* services);

// The session a form or a business controller works in (the model editor's session controller).
class FBSessionControllerProtocol {
public:
    virtual ~FBSessionControllerProtocol() = default;
    virtual OVModel* fbmodel() { return nullptr; }
    // connectionDictionary of the session's meta controller.
    virtual Ref<Dictionary> connectionDictionary();
    // The open or a new window controller of a form the session lists; nil otherwise.
    virtual FBWindowController* controllerForFormWithIdentifier(const String& identifier) { return nullptr; }
    virtual bool formWithIdentifierIsOpen(const String& identifier) { return false; }
};
