/*
 * Sets up meta class rows with small code snippets from which the generator tests produce C++
 * source. The constructor puts the module and project names into static settings of TXApplication
 * and inserts one module with a class and its sub-class; the destructor clears the settings again.
 * A test then adds single snippets through setCode and property, or the full set through
 * writeFixtureCode, and takes a generator from generatorFor.
 */
#pragma once

// Meta classes with code in every code key, for the custom-logic generator: the module "Codegen"
// with the class Document and its sub-class Invoice. Their generated sources are checked in under
// tests/fixtures/GeneratedLogic and compiled into the tests.

#include "Entavo/CodeGeneration/TXCustomLogicGenerator.h"
#include "Entavo/MetaObjects/TXApplication.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/tests/MetaObjectTestSupport.h"

struct GeneratorFixture : MetaFixture {
    GeneratorFixture()
    {
        context->setCurrentUserName(text("ROOT").get());
        // The categories have to exist before property looks one up by its kind in this context.
        TXCategory::createCategoriesInEditingContext(*context);
        // Code segments marked for a module outside this list are left out of the generated text,
        // as the "Other" segment in Invoice's didChangePropertyCode shows.
        TXApplication::setGenerateCodeForModuleNames(Array::withObjects({text("Codegen")}).get());
        TXApplication::setProjectName(text("Fixture").get());
        module = insert<TXModule>("TXModule", "Codegen");
        document = insert<TXClass>("TXClass", "Document");
        invoice = insert<TXClass>("TXClass", "Invoice");
        for (const auto& txclass : {document, invoice})
            add(*module, "classes", *txclass);
        // Makes Invoice inherit: its generated sections take Document's lines after its own, and
        // its derived properties hide Document's of the same name.
        add(*document, "subClasses", *invoice);
    }
    // The settings are static and outlive the fixture; left in place they would reach the tests
    // that run afterwards.
    ~GeneratorFixture()
    {
        TXApplication::setGenerateCodeForModuleNames(nullptr);
        TXApplication::setProjectName(nullptr);
    }

    static void setCode(OVObject& row, const char* key, const char* code) { set(row, key, text(code).get()); }

    // Without code the row's "code" key is not touched, which is a different state from an empty
    // text passed as code.
    Ref<TXProperty> property(TXClass& owner, const char* name, int kind, const char* code = nullptr)
    {
        auto row = insert<TXProperty>("TXProperty", name);
        set(*row, "category", TXCategory::categoryForKind(kind, *context).get());
        add(owner, "properties", *row);
        if (code)
            setCode(*row, "code", code);
        return row;
    }

    // Code in every key; property references as markers "<propkey>Class#property</propkey>",
    // read back by `markerNames`.
    void writeFixtureCode()
    {
        setCode(*document, "implementationHeader", "#include \"Platform/Core/Values/Number.h\"\n");
        setCode(*document, "awakeFromInsertion", "object.takeValueForKey(Number::numberWithInt(1).get(), &\"status\"_key);");
        setCode(*document, "saveObjectRulesCode",
            "OVSaveObjectRule::ruleWithIsNotSet(Array::withObjects({\"number\"_s}).get(), nullptr, false),");
        property(*document, "number", TXCategory::Attribute);
        property(*document, "total", TXCategory::DerivedProperty, "return Number::numberWithInt(0);");
        // The marker is read back as "number", so the generated line asks for that key. The two
        // line breaks at the end exercise the trimming of trailing blank lines.
        property(*document, "label", TXCategory::DerivedProperty,
            "return String::format(\"document %@\", object.valueForKey(\"<propkey>Document#number</propkey>\"_key).get());\n\n");

        setCode(*invoice, "interfaceHeader", "#include \"Platform/Core/Collections/Array.h\"");
        setCode(*invoice, "implementationHeader", "#include \"Platform/Core/Values/Null.h\"");
        // A "self" behind "= " becomes "object" in the generated text, here "OVObject& invoice =
        // object;".
        setCode(*invoice, "awakeFromInsertion", "OVObject& invoice = self;\ninvoice.setSuppressDeletion(false);");
        setCode(*invoice, "shouldChangePropertyCode",
            "if (key.isEqualToString(&\"number\"_key) && nilForNull(object.valueForKey(\"locked\"_key))) {\n"
            "    SRErrorManager::inputMessage(*SRMessage(12));\n"
            "    return false;\n"
            "}");
        // Two segments side by side: the lines for Codegen are kept, the call to
        // markObjectAsUpdated belongs to Other and is dropped.
        setCode(*invoice, "didChangePropertyCode",
            "/* *** (module_start:Codegen) *** */if (key.isEqualToString(&\"amount\"_key))\n"
            "    object.invalidateDerivedPropertyNamed(*\"total\"_s);/* *** (module_end:Codegen) *** */\n"
            "/* *** (module_start:Other) *** */object.markObjectAsUpdated();/* *** (module_end:Other) *** */\n");
        setCode(*invoice, "deleteObjectRulesCode",
            "OVDeleteObjectRule::ruleWithIsNotSet(nullptr, Array::withObjects({\"paid\"_s}).get(), false),");
        setCode(*invoice, "validateForSaveCode",
            "if (!nilForNull(object.valueForKey(\"<propkey>Invoice#amount</propkey>\"_key)))\n"
            "    return std::make_shared<InternalInconsistencyException>(\"An invoice needs an amount.\");");
        // Together with SRMessage in shouldChangePropertyCode, these two macros cover the message
        // forms that are rewritten into calls of SRErrorManager.
        setCode(*invoice, "objectWillBeDeletedCode",
            "auto note = object.stringRepresentation();\nSRLogCode(40);\nSRLogMessage(*note);");
        setCode(*invoice, "customLogicValueCode", "if (key.isEqualToString(&\"note\"_key))\n   return object.valueForKey(\"remark\"_key);");
        setCode(*invoice, "classInterface", "    static int revision() { return 1; }");
        setCode(*invoice, "classImplementation", "\n// Written by hand in the meta class.");
        property(*invoice, "amount", TXCategory::Attribute);
        // Document has a derived "total" too; this one takes its place in the code generated for
        // Invoice.
        property(*invoice, "total", TXCategory::DerivedProperty,
            "auto amount = as<Number>(object.valueForKey(\"<propkey>Invoice#amount</propkey>\"_key));\n"
            "return Number::numberWithInt(amount ? 2 * amount->intValue() : 0);");
        property(*invoice, "positions", TXCategory::DerivedArray, "return Array::array();");
        // Code that consists of a line break alone, as opposed to no code at all.
        property(*invoice, "summary", TXCategory::DerivedProperty, "\n");
    }

    // The markers' key paths: the text after "#".
    static Ref<String> markerNames(const String& representation)
    {
        // For "Invoice#amount" the hash is at 7 and the text from 8 on is "amount". Without a hash
        // the range has length 0 and the result is null, which makes the marker vanish from the
        // code.
        auto hash = representation.rangeOfString(*text("#"));
        return hash.length ? representation.substringFromIndex(hash.location + 1) : nullptr;
    }

    // Makes a new generator at each call and gives it the marker resolver before any text is
    // produced.
    Ref<TXCustomLogicGenerator> generatorFor(TXClass& txclass)
    {
        auto generator = make<TXCustomLogicGenerator>(txclass);
        generator->setIDRepresentationNames(&GeneratorFixture::markerNames);
        return generator;
    }

    Ref<TXModule> module;
    Ref<TXClass> document, invoice;
};
