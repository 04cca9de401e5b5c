// Fuzz target of the requests a web page takes: a request dictionary (a property list) from a
// browser, through the web host, goes through the three phases of a page of articles in an
// editing context in memory, which then saves. Whatever the request holds, the page answers with
// HTML in which no value became markup or a placeholder.

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "FuzzTargetSupport.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Webbara/Pages/WOPage.h"

namespace {

Ref<OVModel> articlesModel()
{
    auto model = make<OVModel>();
    auto article = tableEntity(*model, "Test_Article", "TEST_ARTICLE");
    typedAttribute(*article, "name", "String");
    typedAttribute(*article, "code", "ShortString");
    typedAttribute(*article, "note", "Text");
    typedAttribute(*article, "price", "Money");
    typedAttribute(*article, "stock", "Integer");
    typedAttribute(*article, "weight", "Float");
    return model;
}

void insertArticle(OVEditingContext& context, OVEntity& entity, const char* name, int stock)
{
    auto article = context.createObjectForEntity(&entity);
    context.insertObject(*article);
    article->takeValueForKey(text(name).get(), text("name").get());
    article->takeValueForKey(Number::numberWithInt(stock).get(), text("stock").get());
}

void requireNoValueAsMarkup(const std::string& page)
{
    for (const char* forbidden : {"<script", "#id_", "<CGIPREFIX>", "<SENDINGPAGENUMBER>"})
        if (page.find(forbidden) != std::string::npos) {
            std::fprintf(stderr, "The page holds %s:\n%s\n", forbidden, printableBytes(page).c_str());
            std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    static const bool registered = [] {
        registerResourceBundle(Bundle::bundleWithPath(*String::withUTF8(WEB_REQUEST_FUZZER_BUNDLE)).get(), String::withUTF8("WebRequestFuzzer").get());
        return true;
    }();
    (void)registered;
    static Ref<OVModel> model = articlesModel();
    auto context = make<OVFlatFileEditingContext>();
    if (!context->initWithModel(model.get(), nullptr))
        return 0;
    ScopeGuard shutDown([&] { context->shutdown(); });
    auto* entity = model->entityNamed(*text("Test_Article")).get();
    insertArticle(*context, *entity, "Anvil", 3);
    insertArticle(*context, *entity, "Bolt", 0);
    context->saveChanges();
    auto page = make<WOPage>();
    page->setResourceName(text("FuzzArticles.smib").get());
    if (!page->initWithEditingContext(context.get(), text("<html><body><content/></body></html>").get(), text("sss1/ArticlesPage").get()))
        return 0;
    page->processSessionInfo(nullptr, nullptr);
    readRefusingQuietly([&] {
        auto posted = as<Dictionary>(PropertyList::propertyListFromData(*Data::withBytes(data, size)));
        if (!posted)
            return;
        auto request = MutableDictionary::withDictionary(*posted);
        // The host names the page a post came from; the input says whether it names this one.
        if (request->objectForKey("sendingPage"))
            request->setObjectForKey(page.get(), "sendingPage");
        for (int round = 0; round < 2; ++round) {
            auto response = page->processSessionInfo(request.get(), nullptr);
            auto* body = response ? as<String>(response->objectForKey("value")) : nullptr;
            if (body)
                requireNoValueAsMarkup(body->utf8());
        }
    });
    return 0;
}
