/*
 * Checks how stored code snippets turn into C++ source: first the single text passes, on tables of
 * input and expected output, then the sections and whole files that the generator builds from a
 * GeneratorFixture. For the comparison with checked-in files, the date and user in a file's head
 * are replaced by fixed text. The list of modules to generate for is static state that the fixture
 * sets as well, so a test that sets it by hand has to clear it at its end.
 */
#include "Entavo/CodeGeneration/TXCodeText.h"
#include "Entavo/CodeGeneration/TXCustomLogicGenerator.h"

#include "Entavo/tests/CustomLogicGeneratorSupport.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Values/Date.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Null shows as "(nil)", so a missing result cannot pass for an empty text.
std::string generatedText(const Ref<String>& text) { return text ? text->utf8() : "(nil)"; }

struct TextCase {
    const char* input;
    const char* expected;
};

} // namespace

TEST(CustomLogicCodeText, ModuleSegmentsKeepOnlyTheModulesCodeIsGeneratedFor)
{
    TXApplication::setGenerateCodeForModuleNames(Array::withObjects({text("CRM")}).get());
    // With CRM as the one listed module, the markers themselves always go from complete segments,
    // while the text between them stays for CRM and goes for Shop. In the third case x is dropped,
    // 1 stands outside any segment and 2 belongs to CRM, which gives "12". An end marker that
    // names another module does not close a segment.
    const TextCase cases[] = {
        {"a/* *** (module_start:CRM) *** */b/* *** (module_end:CRM) *** */c", "abc"},
        {"a/* *** (module_start:Shop) *** */b/* *** (module_end:Shop) *** */c", "ac"},
        {"/* *** (module_start:Shop) *** */x/* *** (module_end:Shop) *** */1/* *** (module_start:CRM) *** */2/* *** (module_end:CRM) *** */",
            "12"},
        // Incomplete segments leave the rest as it stands.
        {"a/* *** (module_start:CRM b", "a/* *** (module_start:CRM b"},
        {"a/* *** (module_start:CRM) *** */b/* *** (module_end:Shop) *** */", "a/* *** (module_start:CRM) *** */b/* *** (module_end:Shop) *** */"},
        {"plain", "plain"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(generatedText(stringAfterExcludingSegmentsForHigherModules(*text(c.input))), c.expected) << c.input;
    // The setting is static; kept, it would filter the code of later tests.
    TXApplication::setGenerateCodeForModuleNames(nullptr);
}

TEST(CustomLogicCodeText, SelfBecomesTheObjectArgument)
{
    // The word is recognised by what surrounds it, so "myself" stays even behind a bracket. Not
    // every form is covered: further down, first(self) and if (self) are expected to come out
    // unchanged.
    const TextCase cases[] = {
        {"[self setFlag:YES]", "[object setFlag:YES]"},
        {"[x take:self]", "[x take:object]"},
        {"[x take:self with:y]", "[x take:object with:y]"},
        {"id me = self;", "id me = object;"},
        {"myself = [myself copy]", "myself = [myself copy]"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(generatedText(stringAfterReplacingSelfWithObject(*text(c.input))), c.expected) << c.input;
}

TEST(CustomLogicCodeText, MessageMacrosCallTheErrorManager)
{
    // The number is joined to the module name, 12 in CRM giving "CRM_12", and the project name
    // follows as second argument. SRLogMessage carries no number and passes its argument through.
    // In the last case the unclosed SRMessage stays as it is although the SRLogCode before it is
    // replaced.
    const TextCase cases[] = {
        {"x = SRMessage(12);", "x = SRErrorManager::messageForErrorIdent(*\"CRM_12\"_s, *\"P\"_s);"},
        {"SRLogCode(7); SRLogCode(8);",
            "SRErrorManager::errorIdent(*\"CRM_7\"_s, *\"P\"_s); SRErrorManager::errorIdent(*\"CRM_8\"_s, *\"P\"_s);"},
        {"SRLogMessage(*text);", "SRErrorManager::inputMessage(*text);"},
        // Without ")" the pass ends; the passes after it still run.
        {"SRLogCode(3) SRMessage(4", "SRErrorManager::errorIdent(*\"CRM_3\"_s, *\"P\"_s) SRMessage(4"},
    };
    for (const TextCase& c : cases) {
        // The replacement works in place, so each case needs a mutable copy of its own.
        auto line = MutableString::withString(*text(c.input));
        replaceMessageMacrosForModule(*line, *text("CRM"), *text("P"));
        EXPECT_EQ(line->utf8(), c.expected) << c.input;
    }
}

TEST(CustomLogicCodeText, ReplacementsLeaveTranslationKeys)
{
    struct Case {
        const char* input;
        const char* target;
        const char* expected;
    };
    // A target is left alone behind "translationForKey:@", which is 19 characters long, or as
    // "#Invoice" in quotes, but both need text in front: at the very start of the line the same
    // forms are replaced. A quoted name without the hash is ordinary text. The last case shows
    // that the search goes on directly behind a replacement.
    const Case cases[] = {
        {"Invoice x; [t translationForKey:@Invoice]", "Invoice", "Bill x; [t translationForKey:@Invoice]"},
        // Exactly 19 characters before it: not enough for a translation key.
        {"translationForKey:@Invoice", "Invoice", "translationForKey:@Bill"},
        {"a \"#Invoice\" #Invoice", "#Invoice", "a \"#Invoice\" Bill"},
        {"\"#Invoice", "#Invoice", "\"Bill"},
        {"\"Invoice\"", "Invoice", "\"Bill\""},
        {"InvoiceInvoice", "Invoice", "BillBill"},
    };
    for (const Case& c : cases) {
        auto line = MutableString::withString(*text(c.input));
        replaceAllNonTranslationOccurancesOfString(*line, *text(c.target), *text("Bill"));
        EXPECT_EQ(line->utf8(), c.expected) << c.input;
    }
}

TEST(CustomLogicCodeText, StoredCodeReadsWithKeyPathsInNames)
{
    // Knows a single marker and returns null for others. A complete marker without a name
    // disappears with its content, which is why "gone" leaves "ab", while an unclosed one loses
    // just its opening tag.
    auto names = [](const String& representation) -> Ref<String> {
        return representation.isEqualToString(text("C1#P1!P2").get()) ? text("customer.name") : nullptr;
    };
    const TextCase cases[] = {
        {"return 1;", "return 1;"},
        {"x(<propkey>C1#P1!P2</propkey>);", "x(customer.name);"},
        {"<propkey>C1#P1!P2</propkey><propkey>C1#P1!P2</propkey>", "customer.namecustomer.name"},
        {"a<propkey>gone</propkey>b", "ab"},
        {"a<propkey>open", "aopen"},
        {"", ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(generatedText(codeTextWithCodeXMLRepresentation(*text(c.input), names)), c.expected) << c.input;
}

TEST(CustomLogicGenerator, CodeSectionsTakeOwnLinesBeforeInheritedOnes)
{
    GeneratorFixture f;
    // Made before any code is set: the generator reads the rows at each call, so the later changes
    // show up without a new one.
    auto generator = f.generatorFor(*f.invoice);
    // With no code in either class the sections have different empty forms: a line break, a return
    // of nullptr and an empty text.
    EXPECT_EQ(generatedText(generator->lineCodeForKey(*text("awakeFromFetch"))), "\n");
    EXPECT_EQ(generatedText(generator->rulesCodeForKey(*text("changePropertyRulesCode"))), "   return nullptr;\n");
    EXPECT_EQ(generatedText(generator->derivedValueContents()), "");

    // The parent's code is set first, yet the sub-class's line is expected first. Every line moves
    // in by six spaces on top of its own indentation, so the second line ends up at eight, and
    // trailing blank lines are cut.
    f.setCode(*f.document, "awakeFromFetch", "second();\n\n");
    f.setCode(*f.invoice, "awakeFromFetch", "first(self);\n  [self setFlag:YES];\n");
    EXPECT_EQ(generatedText(generator->lineCodeForKey(*text("awakeFromFetch"))),
        "      first(self);\n        [object setFlag:YES];\n      second();");
    // The arguments set the indentation to two and leave out the inherited lines, so second() is
    // missing.
    EXPECT_EQ(generatedText(generator->lineCodeForKey(*text("awakeFromFetch"), 2, false)), "  first(self);\n    [object setFlag:YES];");
    f.setCode(*f.invoice, "saveObjectRulesCode", "ruleOne(SRLogCode(4)),\n");
    f.setCode(*f.document, "saveObjectRulesCode", "ruleTwo(),");
    // Macros are expanded inside rules as well: 4 becomes "Codegen_4", with the project name
    // "Fixture" set by the fixture.
    EXPECT_EQ(generatedText(generator->rulesCodeForKey(*text("saveObjectRulesCode"))),
        "   static const Ref<Array> rules = Array::withObjects({\n"
        "      ruleOne(SRErrorManager::errorIdent(*\"Codegen_4\"_s, *\"Fixture\"_s)),\n"
        "      ruleTwo(),\n"
        "   });\n"
        "   return rules;");
}

TEST(CustomLogicGenerator, ADerivedPropertyOfASubclassHidesTheParentsOfItsName)
{
    GeneratorFixture f;
    f.property(*f.document, "total", TXCategory::DerivedProperty, "return parentTotal;");
    f.property(*f.document, "count", TXCategory::DerivedArray, "return parentCount;");
    f.property(*f.invoice, "total", TXCategory::DerivedProperty, "if (self)\n\n  return ownTotal;\n");
    // Hiding goes by name, not by kind: this empty derived property suppresses the parent's
    // derived array and produces no function itself. The code of "plain" is ignored because an
    // attribute is not derived.
    f.property(*f.invoice, "count", TXCategory::DerivedProperty, "");
    f.property(*f.invoice, "plain", TXCategory::Attribute, "return never;");
    auto generator = f.generatorFor(*f.invoice);
    // Four spaces go before each line, the blank one in the middle included, and the trailing line
    // break is cut.
    EXPECT_EQ(generatedText(generator->derivedValueContents()),
        "Ref<Object> Codegen_Invoice_total(Codegen_Invoice&, OVObject& object)\n{\n"
        "    if (self)\n    \n      return ownTotal;\n}\n\n");
    EXPECT_EQ(generatedText(generator->derivedKeyRegistrations()), "\n    c.derivedKey(\"total\", &Codegen_Invoice_total);")
        << "an empty own property hides the parent's too";
}

TEST(CustomLogicGenerator, ClassesWithCode)
{
    GeneratorFixture f;
    auto other = f.insert<TXModule>("TXModule", "Other");
    auto elsewhere = f.insert<TXClass>("TXClass", "Elsewhere");
    f.add(*other, "classes", *elsewhere);
    f.setCode(*f.invoice, "customLogicValueCode", "return nullptr;");
    f.setCode(*elsewhere, "classInterface", "int x;");
    // Null stands for any module: Elsewhere matches although the fixture generates for Codegen
    // alone. Document fails because none of its code keys has been filled.
    auto anyModule = TXCustomLogicGenerator::codeQualifierForModules(nullptr);
    auto inCodegen = TXCustomLogicGenerator::codeQualifierForModule(f.module.get());
    EXPECT_TRUE(anyModule->evaluateWithObject(f.invoice.get()));
    EXPECT_TRUE(anyModule->evaluateWithObject(elsewhere.get()));
    EXPECT_FALSE(anyModule->evaluateWithObject(f.document.get()));
    EXPECT_TRUE(inCodegen->evaluateWithObject(f.invoice.get()));
    EXPECT_FALSE(inCodegen->evaluateWithObject(elsewhere.get()));
}

namespace {

// Has to match the wording in the head of a generated file exactly, otherwise stableSource finds
// nothing to replace.
Ref<String> generationStamp(TXCustomLogicGenerator& generator)
{
    return String::format("on %@ by %@.", Date::date()->descriptionWithCalendarFormat(*text("%d.%m.%Y")).get(),
        generator.userName().get());
}

// The generated file, with the date and user of its head replaced (also when the day changes
// meanwhile), so that it compares with the checked-in one.
Ref<String> stableSource(TXCustomLogicGenerator& generator, bool implementation)
{
    // The stamp taken before is replaced during the generation itself. If midnight passes in
    // between, the head carries the new date, and the stamp taken afterwards catches it in the
    // finished text.
    auto before = generationStamp(generator);
    auto replacements = MutableDictionary::dictionary();
    replacements->setObjectForKey(text("on 01.01.2027 by generator.").get(), *before);
    auto source = implementation ? generator.mfileForApplication(nullptr, replacements.get())
                                 : generator.hfileForApplication(nullptr, replacements.get());
    auto after = generationStamp(generator);
    return source ? source->stringByReplacingOccurrencesOfString(*after, *text("on 01.01.2027 by generator.")) : nullptr;
}

// A file that cannot be opened gives an empty text, so the comparison fails and prints the path.
// Binary mode keeps line ends as they are.
std::string fixtureText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

} // namespace

// The checked-in sources under tests/fixtures/GeneratedLogic are what the generator writes now,
// and they compile into this program (GeneratedLogicTests.cpp uses them). After a deliberate change
// of the generator or its templates, run this test with TESSARINE_WRITE_GENERATED_LOGIC=1 to
// write them anew.
TEST(CustomLogicGenerator, GeneratedSourcesEqualTheCompiledFixtures)
{
    GeneratorFixture f;
    f.writeFixtureCode();
    // The mere presence of the variable counts, whatever its value.
    const bool rewrite = std::getenv("TESSARINE_WRITE_GENERATED_LOGIC") != nullptr;
    for (const auto& txclass : {f.document, f.invoice}) {
        auto generator = f.generatorFor(*txclass);
        for (bool implementation : {false, true}) {
            auto source = stableSource(*generator, implementation);
            ASSERT_TRUE(source);
            const std::string path = std::string(TEST_FIXTURES_DIR) + "/GeneratedLogic/" + generator->entityNameForApplication()->utf8()
                + (implementation ? ".cpp" : ".h");
            // The stream is a temporary, closed at the end of the statement, so the comparison
            // below already reads the new content.
            if (rewrite)
                std::ofstream(path, std::ios::binary) << source->utf8();
            EXPECT_EQ(source->utf8(), fixtureText(path)) << path;
        }
    }
}

TEST(CustomLogicGenerator, FilesNeedTheirTemplatesAndForgetTheApplication)
{
    GeneratorFixture f;
    auto shop = f.insert("TXApplication", "Shop");
    auto join = f.insert("TXJoin", "Bill");
    f.add(*shop, "joins", *join);
    // The link row ties Invoice to the join: the class by the value of its id, the join by
    // reference. With it, the header for Shop names the class Shop_Bill, after application and
    // join.
    auto link = f.insert("TXJoin_classes");
    f.set(*link, "txclassId", f.invoice->value("txclassId"_key).get());
    f.set(*link, "txjoin", join.get());
    auto generator = f.generatorFor(*f.invoice);
    auto header = generatedText(generator->hfileForApplication(shop.get(), nullptr));
    EXPECT_NE(header.find("class Shop_Bill : public OVCustomClassProtocol"), std::string::npos) << header;
    // The application holds for a single generation; if it stayed set, the next call for the plain
    // class would be named after the shop.
    EXPECT_EQ(generatedText(generator->entityNameForApplication()), "Codegen_Invoice") << "only during the generation";
}
