// A class model synchronised with a database of the throwaway cluster through the FrontBase
// channel, as the meta controller does it, against the catalogue the client library answers.

#include "OVFrontBaseBundle/tests/FrontBaseServerTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Entavo/tests/InMemoryEditingContext.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Objekto/Converter/OVDatabaseChannelObjektoExtension.h"
#include "Objekto/Framework/ObjektoResources.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Data.h"

#include <filesystem>
#include "Platform/Core/Runtime/ScopeGuard.h"

namespace {

// The class model of the converter's tests: every category kind, roles, many-to-many relations
// and references to other classes and to the users.
Ref<OBModel> companyClassModel()
{
    auto root = std::filesystem::path(TEST_FIXTURES_DIR).parent_path().parent_path().parent_path();
    auto data = Data::withContentsOfFile(*String::withUTF8((root / "Objekto/tests/fixtures/Company.obmodel").string()));
    auto classes = data ? as<Array>(PropertyList::propertyListFromData(*data)) : nullptr;
    return classes ? OBModel::modelWithPropertyList(*classes) : nullptr;
}

// The foreign keys of the table as the server's catalogue lists them, read apart from the channel.
size_t foreignKeysOfTable(const std::string& database, const char* table)
{
    auto connection = connectionTo(database);
    if (!connection || connection->createSession(nullptr, *utf8Text("ROOT"), *String::string(), nullptr)->errorsFound())
        return 0;
    auto record = run(*connection, std::string("EXTRACT TABLE \"") + table + "\"");
    auto description = record->message() ? as<Dictionary>(PropertyList::propertyListFromString(*record->message())) : nullptr;
    auto* keys = description ? as<Array>(description->objectForKey("FOREIGN KEY")) : nullptr;
    return keys ? keys->count() : 0;
}

TEST(FrontBaseClassModel, ASecondSynchronisationOfAnUnchangedClassModelHasNothingToDo)
{
    ASSERT_POSTGRES_CLUSTER();
    loadFrontBaseAdaptor();
    std::string database;
    auto channel = rootChannelOnFreshDatabase("classmodel", &database);
    ASSERT_TRUE(channel) << SRErrorManager::errorMessage()->utf8();
    auto model = companyClassModel();
    ASSERT_TRUE(model);
    // The meta tables come first, in the schema META, as the meta controller secures them.
    objektoResourcesBundle();
    auto metaModel = OVModel::modelWithModelName(*"Meta"_s);
    ASSERT_TRUE(metaModel);
    for (const auto& entity : metaModel->entities())
        entity->setIsMetaEntity(true);
    channel->customizeModel(*metaModel);
    auto metaContext = make<InMemoryEditingContext>(metaModel.get());
    EXPECT_TRUE(channel->secureExistenceOfMetaTablesWithEditingContext(*metaContext));
    metaContext->shutdown();
    auto context = make<InMemoryEditingContext>(OBModelConverter::fbmodelForOBModel(*model).get());
    auto shutdown = ScopeGuard([&] { context->shutdown(); });
    ScopedUserDefault asked {"SuppressSQLAffirmation", "NO"_s.get()};
    ScratchFolder folder;
    ScopedHome home(*folder.path);
    std::vector<std::string> questions;
    OVDatabaseChannel::setSchemaConfirmation([&](const String&, const String& question, const String&) {
        questions.push_back(question.utf8());
        return true;
    });
    auto forget = ScopeGuard([] { OVDatabaseChannel::setSchemaConfirmation(nullptr); });
    auto synchronize = [&] {
        return synchronizeSchemaForModel(*channel, *model, context.get(), false);
    };

    ASSERT_TRUE(synchronize());
    EXPECT_EQ(questions.size(), 2u) << "the tables, then the keys of the tables made just now";
    EXPECT_TRUE(channel->commit());
    EXPECT_GE(foreignKeysOfTable(database, "PERSON"), 2u) << "customer and creator";

    questions.clear();
    LogCapture log;
    OVDatabaseChannel::setVersatile(true);
    ASSERT_TRUE(synchronize());
    OVDatabaseChannel::setVersatile(false);
    EXPECT_TRUE(questions.empty()) << questions.front();
    for (const auto& line : log.lines)
        EXPECT_FALSE(line.starts_with("ALTER") || line.starts_with("CREATE") || line.starts_with("DROP") || line.find("Errors found") != std::string::npos)
            << line;
}

} // namespace
