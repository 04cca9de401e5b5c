// Stored body text of a 100 KB body with 1,000 formulas and 200 links, read into document text
// (with the styling pass) and written back, in a context in memory (goal: 20 ms each); the anchor
// is one pass that copies the text and finds every "<".

#include "Baserik/Logging/SRLogSink.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Docuvane/tests/DocumentModelSupport.h"
#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Times the reading and writing of one large marked-up text against a plain scan of the same
// characters. One shared world, built at the first benchmark's call, holds the text, the records
// its tags name and the starting attributes. Reading makes a new attributed string from them and
// converts it in place; writing converts copies of one such string back. The platform variable is
// set during static initialization, before any font is asked for, and replaces a value already in
// the environment.
const int bodyBenchOffscreenPlatform = setenv("QT_QPA_PLATFORM", "offscreen", 1);

struct BodyBenchWorld {
    BodyBenchWorld()
    {
        // An empty sink keeps the output of log messages out of the measured times.
        setLogSink([](const String&) {});
        addFormulaEntities(*model);
        auto user = tableEntity(*model, "_User_", "_USER_");
        typedAttribute(*user, "username", "String", "USER_NAME");
        addDocumentEntities(*model);
        // The context takes the model only after all entities are in it, since the records below
        // are created from them.
        context->initWithModel(model.get(), nullptr);
        section = context->createObjectForEntity(model->entityNamed(*text("SDM_Section")).get());
        context->insertObject(*section);
        std::string body;
        int formulas = 0;
        int links = 0;
        const std::string words = "Der Text eines Abschnitts mit Worten, Zahlen 12.5 und Zeichen wie < und > dazwischen. ";
        // Size alone ends the loop; the formula and link numbers are upper limits. Each pass adds
        // the sentence, whose bare < and > open no tag.
        while (body.size() < 100000) {
            body += words;
            if (formulas < 1000) {
                auto formula = newTextObjectOfSection(*section, "SDM_Formula");
                // The record exists before its tag, which carries its key. Formulas 0, 10, 20 and
                // so on are marked as numbered.
                body += "<formula txobjectId=" + textOfValue(formula->primaryKey().get()) + (formulas % 10 == 0 ? " isNumbered=1" : "")
                    + "><apply><eq/><ci>x</ci><cn>" + std::to_string(formulas) + "</cn></apply></formula>";
                ++formulas;
            }
            // Tested after the increment, so a link follows the 5th, 10th and 15th formula, never
            // the first.
            if (formulas % 5 == 0 && links < 200) {
                auto link = context->createObjectForEntity(model->entityNamed(*text("SDM_Link")).get());
                context->insertObject(*link);
                section->addObjectToBothSidesOfRelationshipWithKey(link.get(), *text("links"));
                link->takeValueForKey(text("ein Verweis").get(), text("string").get());
                body += " <link txobjectId=" + textOfValue(link->primaryKey().get()) + " targetId=0>ein Verweis</link> <emphasize>wichtig</emphasize>";
                ++links;
            }
        }
        stored = String::withUTF8(body);
        attributes->setObjectForKey(section.get(), SDMSectionAttributeName());
        attributes->setObjectForKey(Font::userFontOfSize(12).get(), FontAttributeName);
    }

    Ref<MutableAttributedString> read() const
    {
        auto document = make<MutableAttributedString>(*stored, attributes.get());
        powerupPropertiesWithIdentifierDic(*document, nullptr, false);
        return document;
    }

    Ref<OVModel> model = make<OVModel>();
    Ref<OVFlatFileEditingContext> context = make<OVFlatFileEditingContext>();
    Ref<OVObject> section;
    Ref<String> stored;
    Ref<MutableDictionary> attributes = MutableDictionary::dictionary();
    RegisteredTestCarriers carriers;
};

BodyBenchWorld& bodyBenchWorld()
{
    // Allocated once and never deleted, so no destructor of the world runs at exit.
    static BodyBenchWorld* world = new BodyBenchWorld;
    return *world;
}

void BM_ReadStoredBody(benchmark::State& state)
{
    BodyBenchWorld& world = bodyBenchWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(world.read());
    state.counters["characters"] = static_cast<double>(world.stored->length());
}
BENCHMARK(BM_ReadStoredBody)->Unit(benchmark::kMillisecond);

void BM_WriteStoredBody(benchmark::State& state)
{
    BodyBenchWorld& world = bodyBenchWorld();
    // Read once before the loop, so only the copy and the writing are timed.
    auto document = world.read();
    for (auto _ : state) {
        // Each round converts its own copy, so the next one starts again from the document as
        // read.
        auto copy = make<MutableAttributedString>(*document);
        shutdownProperties(*copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_WriteStoredBody)->Unit(benchmark::kMillisecond);

// The anchor: a copy of the text and the position of every "<".
void BM_CopyAndFindEveryOpeningBracket(benchmark::State& state)
{
    BodyBenchWorld& world = bodyBenchWorld();
    for (auto _ : state) {
        std::u16string copy = world.stored->characters();
        size_t found = 0;
        // The search resumes one past each hit: in "a<b<" it stops at 1 and 3, then finds nothing
        // from 4, giving 2.
        for (size_t position = copy.find(u'<'); position != std::u16string::npos; position = copy.find(u'<', position + 1))
            ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_CopyAndFindEveryOpeningBracket)->Unit(benchmark::kMillisecond);

} // namespace

