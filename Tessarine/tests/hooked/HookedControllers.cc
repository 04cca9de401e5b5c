// The plug-in "HookedControllers.bundle" of the tests: the controllers of a business module built
// on the contacts module's links, answering the hooks that give dropped files their rights, folder
// and name. It is loaded at run time after the contacts plug-in, whose classes it derives from.

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "TessarineBundle/ContactsForms/Contacts_ContainerController.h"
#include "TessarineBundle/ContactsForms/Contacts_ObjectLinksController.h"

#include "Tessarine/tests/hooked/HookedControllers.h"

namespace {

// The folder of that name in the context; nil when there is none.
Ref<OVObject> folderNamed(OVEditingContext* context, const char* name)
{
    if (!context)
        return nullptr;
    auto found = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_FileFolder"_s,
        OVKeyValueQualifier::qualifierWithKey(*"name"_s, Selector("isEqualTo:"), String::withUTF8(name)), nullptr));
    return found && found->count() == 1 ? Ref<OVObject>(as<OVObject>(found->objectAtIndex(0))) : nullptr;
}

} // namespace

class Hooked_LinksController : public Contacts_ObjectLinksController {
    OBJECT_CLASS(Hooked_LinksController)
public:
    Ref<Object> defaultPrivileges() override { return Number::numberWithInt(hookedLinksPrivileges); }
    Ref<OVObject> defaultFileFolder() override
    {
        OVDisplayGroup* links = view() ? view()->displayGroup() : nullptr;
        return folderNamed(links && links->dataSource() ? links->dataSource()->editingContext() : nullptr, hookedFolderName);
    }
    Ref<String> filenameForFilenames(const Array& paths) override
    {
        return paths.count() == 1 ? String::withUTF8(hookedFileName) : nullptr;
    }
};

DEFINE_CLASS(Hooked_LinksController, Contacts_ObjectLinksController);

class Hooked_ContainerController : public Contacts_ContainerController {
    OBJECT_CLASS(Hooked_ContainerController)
public:
    Ref<Number> defaultPrivileges() override { return Number::numberWithInt(hookedContainerPrivileges); }
    Ref<OVObject> defaultFileFolder() override
    {
        OVDisplayGroup* links = relationDisplayGroup();
        return folderNamed(links && links->dataSource() ? links->dataSource()->editingContext() : nullptr, hookedFolderName);
    }
};

DEFINE_CLASS(Hooked_ContainerController, Contacts_ContainerController);
