/*
 * Turns resources, strings and form descriptions into loaded markup. Markup text goes straight to
 * the markup loader, while a form description is a property list that UIForm first renders to
 * markup. Loaders that take no table build one naming the application object. A missing resource
 * or entry travels on as nil through the later steps, so callers test just the carrier.
 */
#include "Facetta/Desktop/GSMarkupBundleLoading.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Desivo/Forms/UIForm.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Application/Application.h"

namespace {

// Nil without an application object: loadGSMarkupNamed treats that as an error, while the string
// loaders go on without a table.
Ref<Dictionary> tableNamingApplicationOwner()
{
    Application* application = Application::existingApplication();
    if (!application)
        return nullptr;
    auto table = MutableDictionary::dictionary();
    table->setObjectForKey(application, "NSOwner");
    return table;
}

Ref<String> resourceText(const String& name, const char* type)
{
    Ref<String> path = pathForResource(name, String::withUTF8(type).get());
    return path ? String::withContentsOfFile(*path, StringEncoding::UTF8) : nullptr;
}

Ref<Dictionary> resourcePropertyList(const String& name, const char* type)
{
    Ref<String> path = pathForResource(name, String::withUTF8(type).get());
    Ref<Data> data = path ? Data::withContentsOfFile(*path) : nullptr;
    if (!data)
        return nullptr;
    try {
        // A list whose root is no dictionary answers nil without a log line; only an exception is
        // logged.
        return as<Dictionary>(PropertyList::propertyListFromData(*data));
    } catch (const Exception& exception) {
        SRLog("%@ could not be read: %@", path.get(), &exception.reason());
        return nullptr;
    }
}

Ref<GSMarkupCarrier> loadFormDescription(const Dictionary* description, Object* owner)
{
    if (!description)
        return nullptr;
    Ref<String> markup;
    try {
        markup = UIForm::formWithPropertyList(*description)->markup();
    } catch (const Exception& exception) {
        SRLog("The form description could not be read: %@", &exception.reason());
        return nullptr;
    }
    // Loading stays outside the try block, so an exception thrown by it reaches the caller and is
    // not logged as a broken description.
    return markup ? loadGSMarkupFromString(*markup, owner) : nullptr;
}

} // namespace

Ref<GSMarkupCarrier> loadGSMarkupNamed(const String& name, Object* owner)
{
    Ref<Dictionary> table = tableNamingApplicationOwner();
    if (!table) {
        SRLog("Create a shared NSApp instance first!");
        return nullptr;
    }
    return loadGSMarkupNamedTable(name, owner, table.get());
}

Ref<GSMarkupCarrier> loadGSMarkupNamedTable(const String& name, Object* owner, const Dictionary* table)
{
    Ref<String> text = resourceText(name, "gsmarkup");
    return text ? loadGSMarkupFromStringTable(*text, owner, table) : nullptr;
}

Ref<GSMarkupCarrier> loadGSMarkupFromString(const String& text, Object* owner)
{
    // The temporary table lives until the call returns, which is long enough for the borrowed
    // pointer.
    return loadGSMarkupFromStringTable(text, owner, tableNamingApplicationOwner().get());
}

Ref<GSMarkupCarrier> loadGSMarkupFromStringAnchorObject(const String& text, Object* owner, Object* anchorObject)
{
    return loadGSMarkupFromStringTableAnchorObject(text, owner, tableNamingApplicationOwner().get(), anchorObject);
}

Ref<GSMarkupCarrier> loadSmibNamed(const String& name, Object* owner)
{
    return loadFormDescription(resourcePropertyList(name, "smib").get(), owner);
}

Ref<GSMarkupCarrier> loadFormWithIdentifier(const String& identifier, const String& file, Object* owner)
{
    // The form found below is borrowed from this model, so the reference has to last until the
    // load is done.
    Ref<Dictionary> model = resourcePropertyList(file, "orvanta");
    auto* forms = model ? as<Dictionary>(model->objectForKey("formDic")) : nullptr;
    // An unknown identifier gives a nil description, which loadFormDescription answers with nil.
    return loadFormDescription(forms ? as<Dictionary>(forms->objectForKey(identifier)) : nullptr, owner);
}
