/*
 * Works out which LaTeX template or export resource belongs to an object and passes the work to
 * PrintManager. The category binds selectors to thin wrappers, while the three hook functions go
 * the other way and perform selectors, so that a class's own method is reached. The
 * printWithSuffix overloads all end in the longest one, which joins the hook answers into a
 * template name, climbing the meta classes as needed, and then starts the print. The export builds
 * its name directly, without any climb.
 */
#include "Appterra/Printing/PrintableObjectExtension.h"

#include "Appterra/Printing/PrintManager.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/FormContexts/OVObjectProxy.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

namespace {

// Registered on Object so that performing a hook selector finds a method on objects whose class
// defines none; the null answer leaves that part out of the template name or adds no files.
Ref<String> noPrintResourceText(Object&) { return nullptr; }
Ref<Dictionary> noPrintResourceWrappers(Object&) { return nullptr; }

bool isNonEmpty(const String* text) { return text && text->length() > 0; }

// The meta class row of an enterprise object of exactly the object class or its stand-in in a
// form context; subclasses (meta rows among them) print by their class name.
Object* printMetaClassRow(Object& object)
{
    if (!object.isMemberOf(OVObject::staticClass()) && !object.isMemberOf(OVObjectProxy::staticClass()))
        return nullptr;
    TXClassDescription* metaClass = static_cast<OVObject&>(object).txclass();
    return metaClass ? &metaClass->row() : nullptr;
}

// A class row Order in a module Sales gives Sales_Order, and without a module name just Order.
// With neither name the base is the empty string.
Ref<String> printBaseName(Object& object, Object* metaClassRow)
{
    if (!metaClassRow)
        return String::withUTF8(object.className());
    auto className = as<String>(metaClassRow->valueForKey("name"_key));
    auto moduleName = as<String>(metaClassRow->valueForKeyPath(*"backTo_TXModule_classes.name"_s));
    if (isNonEmpty(moduleName.get()))
        return String::format("%@_%@", moduleName, className);
    return className ? className : ""_s;
}

// Null and empty parts are skipped together with their underscore: the base Sales_Order with no
// identifier, the kind German and the suffix Short gives Sales_Order_German_Short.
Ref<String> printNameWithParts(const String& base, std::initializer_list<const String*> parts)
{
    auto name = MutableString::withString(base);
    for (const String* part : parts) {
        if (isNonEmpty(part))
            name->appendFormat("_%@", part);
    }
    return name;
}

bool hasPrintTemplate(const String& name)
{
    static const auto texType = "tex"_s;
    return pathForResource(name, texType.get()) || pathForResource(*name.stringByAppendingString(*"-"_s), texType.get());
}

// The printWithSuffix overloads share one name, so each selector is bound to a wrapper of its own
// whose parameters after self match the selector's colons.
Ref<String> printWithAllArguments(Object& self, String* suffix, String* moduleName, String* filename, bool toc, Dictionary* resourceDic)
{
    return printWithSuffix(self, suffix, moduleName, filename, toc, resourceDic);
}
Ref<String> printWithSuffixOnly(Object& self, String* suffix) { return printWithSuffix(self, suffix); }
Ref<String> printWithSuffixAndTOC(Object& self, String* suffix, bool toc) { return printWithSuffix(self, suffix, toc); }
Ref<String> printWithSuffixModuleAndFile(Object& self, String* suffix, String* moduleName, String* filename)
{
    return printWithSuffix(self, suffix, moduleName, filename);
}
Ref<String> printWithSuffixModuleFileAndTOC(Object& self, String* suffix, String* moduleName, String* filename, bool toc)
{
    return printWithSuffix(self, suffix, moduleName, filename, toc);
}
Ref<String> exportWithSuffixByName(Object& self, String* suffix, String& extension) { return exportWithSuffix(self, suffix, extension); }

} // namespace

DEFINE_CATEGORY(Object, PrintableObjectExtension,
    c.method("printWithSuffix:", &printWithSuffixOnly);
    c.method("printWithSuffix:toc:", &printWithSuffixAndTOC);
    c.method("printWithSuffix:moduleName:filename:", &printWithSuffixModuleAndFile);
    c.method("printWithSuffix:moduleName:filename:toc:", &printWithSuffixModuleFileAndTOC);
    c.method("printWithSuffix:moduleName:filename:toc:resourceDic:", &printWithAllArguments);
    c.method("exportWithSuffix:extension:", &exportWithSuffixByName);
    c.method("printResourceIdentifier", &noPrintResourceText);
    c.method("printResourceKind", &noPrintResourceText);
    c.method("printResourceKindWrapperDic", &noPrintResourceWrappers););

// Performing the selector, instead of calling a function directly, is what lets a class replace
// the default answer. The other two hooks work the same way.
Ref<String> printResourceIdentifier(Object& self)
{
    static const Selector selector("printResourceIdentifier");
    return as<String>(self.perform(selector));
}

Ref<String> printResourceKind(Object& self)
{
    static const Selector selector("printResourceKind");
    return as<String>(self.perform(selector));
}

Ref<Dictionary> printResourceKindWrapperDic(Object& self)
{
    static const Selector selector("printResourceKindWrapperDic");
    return as<Dictionary>(self.perform(selector));
}

namespace {

// The parts stay the same during the climb while class and module are read anew from each row. For
// Order below Document with the kind German, Sales_Order_German is tried first, then
// Base_Document_German if the parent belongs to a module Base. When no ancestor has a template,
// the name of the topmost one is returned, so a result does not prove that a template exists.
Ref<String> printTemplateNameWithParts(Object& self, const String* suffix, const String* identifier, const String* kind,
    bool logsClimb = true)
{
    Ref<Object> metaClassRow(printMetaClassRow(self));
    while (true) {
        auto name = printNameWithParts(*printBaseName(self, metaClassRow.get()), {identifier, kind, suffix});
        // Objects without a meta class row leave in the first round, with their class name and no
        // look for a template, as they have nothing to climb.
        if (!metaClassRow || hasPrintTemplate(*name))
            return name;
        if (logsClimb)
            SRLog("Found no tex template for name %@! We try the super class ...", name);
        auto parent = metaClassRow->valueForKey("backTo_TXClass_subClasses"_key);
        if (!parent)
            return name;
        metaClassRow = parent;
    }
}

} // namespace

Ref<String> printTemplateName(Object& self, const String* suffix)
{
    return printTemplateNameWithParts(self, suffix, printResourceIdentifier(self).get(), printResourceKind(self).get());
}

// The name is looked up once more because the climb also ends with a name when it found nothing.
// Passing false keeps the climb out of the log.
bool hasPrintTemplateForObject(Object& self, const String* suffix)
{
    return hasPrintTemplate(*printTemplateNameWithParts(self, suffix, printResourceIdentifier(self).get(), printResourceKind(self).get(), false));
}

Ref<String> printWithSuffix(Object& self, const String* suffix) { return printWithSuffix(self, suffix, nullptr, nullptr, false, nullptr); }

Ref<String> printWithSuffix(Object& self, const String* suffix, bool toc) { return printWithSuffix(self, suffix, nullptr, nullptr, toc, nullptr); }

Ref<String> printWithSuffix(Object& self, const String* suffix, const String* moduleName, const String* filename)
{
    return printWithSuffix(self, suffix, moduleName, filename, false, nullptr);
}

Ref<String> printWithSuffix(Object& self, const String* suffix, const String* moduleName, const String* filename, bool toc)
{
    return printWithSuffix(self, suffix, moduleName, filename, toc, nullptr);
}

Ref<String> printWithSuffix(Object& self, const String* suffix, const String*, const String* filename, bool toc, const Dictionary* resourceDic)
{
    // The kind is fetched separately so that its absence can be logged. The template name then
    // simply lacks that part, whereas exportWithSuffix puts German in its place.
    auto kind = printResourceKind(self);
    auto name = printTemplateNameWithParts(self, suffix, printResourceIdentifier(self).get(), kind.get());
    if (!kind)
        SRLog("no printResourceKind; assuming German");
    static const auto tocScript = "generatePDFWithTOC"_s;
    // Without toc the script stays null, which makes typesettingScriptPath take generatePDF.
    auto path = PrintManager::printObject(&self, toc ? tocScript.get() : nullptr, *name, filename, resourceDic);
    if (!path)
        SRLog("%@", SRErrorManager::errorMessage());
    return path;
}

// The name starts with the runtime class name, not with the meta class. A class Contract with the
// identifier Letter, no kind and the suffix Short asks for Contract_Letter_German_Short.
Ref<String> exportWithSuffix(Object& self, const String* suffix, const String& extension)
{
    auto kind = printResourceKind(self);
    if (!kind) {
        SRLog("no printResourceKind; assuming German");
        kind = "German"_s;
    }
    auto name = String::format("%s_%@_%@", self.className(), printResourceIdentifier(self), kind);
    if (isNonEmpty(suffix))
        name = String::format("%@_%@", name, suffix);
    return PrintManager::exportObject(&self, *name, extension);
}
