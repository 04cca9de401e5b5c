// The program, offscreen, on its own database file with 10,000 documents and 1,000 books:
// - the "Document Manager" list fetched with every restriction at once (title text, from and to
//   dates, the selected owner, only mine, two categories all of which a record has; goal: at most
//   100 ms), beside the anchor of the same SELECT statements, which the adaptor builds for the
//   restriction, run alone through the sqlite3 API;
// - an entry dropped at the top of a chapter of 1,000 entries in the book window, which renumbers
//   the chapter and shows it anew (the first drop, which also expands the chapter, apart); the
//   chapter renumbered alone (goal: at most 20 ms), beside the anchor of the same numbers sorted
//   and given out in a plain vector;
// - an embedded database of 50 MB written into its cache file and, after its editing program
//   changed a row, read back into its record and saved (goal: at most 1 s), beside the anchor of
//   copying the cache file.

#include "Docuvane/Desktop/SDMBookController.h"
#include "Docuvane/Desktop/SDMDocumentsController.h"
#include "Docuvane/Desktop/SDMImbeddedDatabaseManager.h"
#include "Docuvane/Documents/SDMBook.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Tessarine/tests/ControllerTestSupport.h"
#include "Tessarine/tests/TitlePanelAnswers.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int documentCount = 10000;
constexpr int bookCount = 1000;
constexpr int categoryCount = 8;
constexpr int chapterEntryCount = 1000;
constexpr size_t embeddedDatabaseBytes = 50u << 20;

const bool documentsBenchOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

class DocumentsProgram : public ControllerTest {
public:
    DocumentsProgram()
    {
        benchmark::DoNotOptimize(documentsBenchOffscreen);
        Application::sharedApplication();
        SetUp();
        launch();
        if (!controller->databaseConnection() || !addDatabaseUsers(*databaseFile(), {{"ANNA", "a"}}))
            throw std::runtime_error("no log-on to the program's file");
        collectMessages();
        context = controller->editingContext();
        anna = context->userForUserName(*text("ANNA"));
        fillDocuments();
        fillChapter();
        fillEmbeddedDatabase();
        context->saveChanges();
        if (context->hasChanges())
            throw std::runtime_error("the records were not saved");
        log.lines.clear();
    }
    void TestBody() override {}
    using ControllerTest::controller;
    using ControllerTest::databaseFile;
    using ControllerTest::folder;
    using ControllerTest::log;
    using ControllerTest::messages;

    Ref<OVObject> record(const char* entity)
    {
        auto row = context->createObjectForEntity(context->entityNamed(*text(entity), true).get());
        if (!row || !context->insertObject(*row))
            throw std::runtime_error(std::string("no new ") + entity);
        return row;
    }

    // Titles of a few words, creation days over six years, every fifth record ANNA's, each in
    // up to three of the categories.
    void fillDocuments()
    {
        for (int index = 0; index < categoryCount; ++index) {
            categories.push_back(record("SDM_DocumentCategory"));
            categories.back()->takeValueForKey(text(("Category " + std::to_string(index)).c_str()).get(), *text("name"));
        }
        const char* const topics[] = {"Growth report", "Field notes", "Meeting minutes", "Survey results", "Draft letter", "Lab journal"};
        for (int index = 0; index < documentCount + bookCount; ++index) {
            const bool isBook = index >= documentCount;
            auto row = record(isBook ? "SDM_Book" : "SDM_Document");
            row->takeValueForKey(text((std::string(topics[index % 6]) + " " + std::to_string(index)).c_str()).get(), *text("title"));
            const int group = index / 6;
            row->takeValueForKey(Date::dateWithYear(2020 + group % 6, 1 + group % 12, 1 + group % 28, 12, 0, 0, nullptr).get(), *text("creation"));
            if (index % 5 == 4)
                row->takeValueForKey(anna->primaryKey().get(), *text("ownerId"));
            for (int category = 0; category < group % 4; ++category)
                row->addObjectToBothSidesOfRelationshipWithKey(categories[static_cast<size_t>((group / 4 + category) % categoryCount)].get(), *text("categories"));
            if (!isBook && index < chapterEntryCount)
                chapterDocuments.push_back(row);
        }
    }

    void fillChapter()
    {
        book = record("SDM_Book");
        book->takeValueForKey(text("Collected Papers").get(), *text("title"));
        chapter = record("SDM_Chapter");
        chapter->takeValueForKey(text("All of them").get(), *text("title"));
        book->addObjectToBothSidesOfRelationshipWithKey(chapter.get(), *text("chapters"));
        for (size_t index = 0; index < chapterDocuments.size(); ++index) {
            auto entry = record("SDM_Chapter_sections");
            chapter->addObjectToBothSidesOfRelationshipWithKey(entry.get(), *text("chapter_sections"));
            entry->takeValueForKey(chapterDocuments[index].get(), *text("section"));
            entry->takeValueForKey(Number::numberWithLongLong(static_cast<long long>(index)).get(), *text("sortIndex"));
        }
    }

    // An SQLite file of 50 MB: rows of a table with a text and a blob, as its editing program
    // leaves it.
    void fillEmbeddedDatabase()
    {
        const std::string made = (folder / "made.sqlite")->utf8();
        sqlite3* database = nullptr;
        if (sqlite3_open(made.c_str(), &database) != SQLITE_OK)
            throw std::runtime_error("no SQLite file");
        sqlite3_exec(database, "CREATE TABLE Part (id INTEGER PRIMARY KEY, name TEXT, drawing BLOB); BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(database, "INSERT INTO Part (name, drawing) VALUES (?, randomblob(4000))", -1, &insert, nullptr);
        for (size_t row = 0; row < embeddedDatabaseBytes / 4096; ++row) {
            const std::string name = "Part " + std::to_string(row);
            sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(database, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(database);
        embedded = record("SDM_ImbeddedDatabaseMaster");
        embedded->takeValueForKey(text("Parts").get(), *text("name"));
        embedded->takeValueForKey(Data::withContentsOfFile(*text(made.c_str())).get(), *text("dbcontents"));
        std::filesystem::remove(made);
    }

    OVEditingContext* context = nullptr;
    Ref<OVObject> anna;
    std::vector<Ref<OVObject>> categories;
    std::vector<Ref<OVObject>> chapterDocuments;
    Ref<OVObject> book;
    Ref<OVObject> chapter;
    Ref<OVObject> embedded;
};

DocumentsProgram& documentsProgram()
{
    static DocumentsProgram* shared = new DocumentsProgram();
    return *shared;
}

// The Document Manager restricted by everything: "report" in the title, 2021 to 2024, ROOT
// selected and only mine, the first two categories both.
struct DocumentManager {
    explicit DocumentManager(DocumentsProgram& program)
    {
        program.controller->openDocument(nullptr);
        if (!runUntil([] { return visibleWindowTitled("Document Manager") != nullptr; }))
            throw std::runtime_error("the Document Manager did not open");
        auto* form = as<FBMarkupController>(visibleWindowTitled("Document Manager")->delegate());
        list = form ? as<SDMDocumentsController>(form->filesOwner()) : nullptr;
        if (!list)
            throw std::runtime_error("the Document Manager has no list owner");
        list->seekField()->setStringValue(*text("REPORT"));
        list->fromField()->setStringValue(*text("2021-01-01"));
        list->toField()->setStringValue(*text("2024-12-31"));
        list->radioMatrix()->selectCellWithTag(1);
        list->ownerSelRadio()->selectCellWithTag(0);
        OVDisplayGroup& categories = *list->categoryDisplayGroup();
        Array::Elements chosen;
        for (const auto& shown : categories.displayedObjects())
            for (size_t index : {size_t(0), size_t(1)})
                if (as<OVObject>(shown.get())->objectID()->isEqual(program.categories[index]->objectID()))
                    chosen.push_back(shown);
        categories.selectObjects(*Array::withElements(std::move(chosen)));
        OVObject* root = list->documentDisplayGroup()->dataSource()->editingContext()->currentUser().get();
        list->ownerDisplayGroup()->selectObjectWithObjectID(*root->objectID());
        if (categories.numberOfSelectedObjects() != 2 || list->ownerDisplayGroup()->numberOfSelectedObjects() != 1)
            throw std::runtime_error("the restriction could not be chosen");
    }

    SDMDocumentsController* list = nullptr;
};

DocumentManager& documentManager()
{
    static DocumentManager* shared = new DocumentManager(documentsProgram());
    return *shared;
}

void BM_DocumentManagerFetchWithEveryRestriction(benchmark::State& state)
{
    DocumentManager& manager = documentManager();
    for (auto _ : state)
        manager.list->fetch();
    state.counters["documents"] = static_cast<double>(manager.list->documentDisplayGroup()->numberOfObjects());
    state.counters["books"] = static_cast<double>(manager.list->bookDisplayGroup()->numberOfObjects());
}
BENCHMARK(BM_DocumentManagerFetchWithEveryRestriction)->Unit(benchmark::kMillisecond);

// A bound value as the adaptor stores it: dates as whole seconds, numbers, texts.
void bindStored(sqlite3_stmt* statement, int position, const Object* value)
{
    if (auto* date = as<Date>(const_cast<Object*>(value)))
        sqlite3_bind_int64(statement, position, static_cast<long long>(std::trunc(date->timeIntervalSince1970())));
    else if (auto* number = as<Number>(const_cast<Object*>(value)))
        number->isFloatingPoint() ? sqlite3_bind_double(statement, position, number->doubleValue())
                                  : sqlite3_bind_int64(statement, position, number->longLongValue());
    else if (value)
        sqlite3_bind_text(statement, position, value->description()->utf8().c_str(), -1, SQLITE_TRANSIENT);
}

// The anchor: the statements the adaptor makes of the list's restriction for documents and books,
// prepared, bound and stepped through every column of every row with the sqlite3 API.
void BM_AnchorTheSameSelectsAlone(benchmark::State& state)
{
    DocumentsProgram& program = documentsProgram();
    DocumentManager& manager = documentManager();
    bool valid = true;
    Ref<OVQualifier> restriction = manager.list->restriction(valid);
    auto* databaseContext = as<OVDatabaseEditingContext>(program.context);
    if (!valid || !databaseContext) {
        state.SkipWithError("no restriction or no database context");
        return;
    }
    std::vector<Ref<OVSQLExpression>> selects;
    for (const char* entityName : {"SDM_Document", "SDM_Book"}) {
        Ref<OVEntity> entity = program.context->entityNamed(*text(entityName), true);
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(entity->name().get(), restriction, nullptr);
        selects.push_back(databaseContext->databaseChannel()->selectStatementForFetchSpecification(*specification, *entity));
    }
    sqlite3* database = nullptr;
    sqlite3_open_v2(program.databaseFile()->utf8().c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const Ref<OVSQLExpression>& select : selects) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(database, select->statement()->utf8().c_str(), -1, &statement, nullptr) != SQLITE_OK) {
                state.SkipWithError(sqlite3_errmsg(database));
                break;
            }
            for (size_t index = 0; index < select->boundValueCount(); ++index) {
                const std::string name = "@p" + std::to_string(index);
                if (const int position = sqlite3_bind_parameter_index(statement, name.c_str()))
                    bindStored(statement, position, select->boundValue(index).first);
            }
            size_t bytes = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                ++rows;
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                    bytes += static_cast<size_t>(sqlite3_column_bytes(statement, column));
            }
            benchmark::DoNotOptimize(bytes);
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(database);
    const size_t listed = manager.list->documentDisplayGroup()->numberOfObjects() + manager.list->bookDisplayGroup()->numberOfObjects();
    if (rows != listed)
        state.SkipWithError(("the statements found " + std::to_string(rows) + " rows, the list " + std::to_string(listed)).c_str());
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_AnchorTheSameSelectsAlone)->Unit(benchmark::kMillisecond);

std::string shownWindowTitles()
{
    std::string titles;
    for (const Ref<Window>& shown : Application::sharedApplication().windows())
        if (shown->isVisible())
            titles += "[" + shown->title()->utf8() + "] ";
    return titles;
}

// The book window: the chapter's last entry dropped at its top, as a drag within the outline does.
void BM_BookWindowDropRenumberingTheChapter(benchmark::State& state)
{
    DocumentsProgram& program = documentsProgram();
    // Opened from the Document Manager, found by its title alone.
    SDMDocumentsController& list = *documentManager().list;
    for (TextField* field : {list.seekField(), list.fromField(), list.toField()})
        field->setStringValue(*text(""));
    list.seekField()->setStringValue(*text("Collected Papers"));
    list.categoryDisplayGroup()->clearSelection();
    list.fetch();
    if (!list.bookDisplayGroup()->selectObjectAtIndex(0)) {
        state.SkipWithError("the Document Manager does not list the book");
        return;
    }
    list.openBook();
    SDMBookController* books = nullptr;
    if (runUntil([] { return visibleWindowTitled("Collected Papers") != nullptr; }))
        if (auto* form = as<FBMarkupController>(visibleWindowTitled("Collected Papers")->delegate()))
            books = as<SDMBookController>(form->filesOwner());
    if (!books) {
        std::string said;
        for (size_t index = program.log.lines.size() > 8 ? program.log.lines.size() - 8 : 0; index < program.log.lines.size(); ++index)
            said += program.log.lines[index] + " | ";
        for (const std::string& message : program.messages)
            said += "message: " + message + " | ";
        state.SkipWithError(("the book window did not open; shown: " + shownWindowTitles() + "; logged: " + said).c_str());
        return;
    }
    OVEditingContext* bookContext = books->bookDisplayGroup()->dataSource()->editingContext();
    Ref<OVObject> chapter = bookContext->objectWithPrimaryKey(program.chapter->primaryKey().get(), *text("SDM_Chapter"));
    // The first drop also expands the chapter, reading each entry's document: timed apart.
    const auto firstStart = std::chrono::steady_clock::now();
    books->acceptDroppedRecords({SDMSection::sortedMembers(*chapter, *text("chapter_sections")).back()}, chapter.get(), 0);
    state.counters["first drop ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - firstStart).count();
    for (auto _ : state) {
        state.PauseTiming();
        OVObject* last = SDMSection::sortedMembers(*chapter, *text("chapter_sections")).back();
        state.ResumeTiming();
        books->acceptDroppedRecords({last}, chapter.get(), 0);
    }
    state.counters["entries"] = static_cast<double>(SDMSection::sortedMembers(*chapter, *text("chapter_sections")).size());
    bookContext->refetch();
}
BENCHMARK(BM_BookWindowDropRenumberingTheChapter)->Unit(benchmark::kMillisecond);

// The chapter's entries numbered backwards, so that renumbering changes every one.
void numberBackwards(DocumentsProgram& program)
{
    long long number = chapterEntryCount;
    for (OVObject* entry : SDMSection::sortedMembers(*program.chapter, *text("chapter_sections")))
        entry->takeValueForKey(Number::numberWithLongLong(number--).get(), *text("sortIndex"));
}

void BM_RenumberingAChapterOf1000Entries(benchmark::State& state)
{
    DocumentsProgram& program = documentsProgram();
    for (auto _ : state) {
        state.PauseTiming();
        numberBackwards(program);
        state.ResumeTiming();
        SDMBook::updateSortIndexesForChapterSectionsOfChapter(*program.chapter);
    }
    const std::vector<OVObject*> entries = SDMSection::sortedMembers(*program.chapter, *text("chapter_sections"));
    for (size_t index = 0; index < entries.size(); ++index)
        if (SDMSection::sortIndexOf(*entries[index]) != static_cast<long long>(index)) {
            state.SkipWithError("the entries are not numbered 0, 1, 2, ...");
            break;
        }
    state.counters["entries"] = static_cast<double>(entries.size());
    program.context->refetch();
}
BENCHMARK(BM_RenumberingAChapterOf1000Entries)->Unit(benchmark::kMillisecond);

// The anchor: the same numbers and keys in a plain vector, sorted and numbered anew.
void BM_AnchorRenumberingAPlainVector(benchmark::State& state)
{
    struct Numbered {
        long long sortIndex;
        long long key;
    };
    std::vector<Numbered> entries;
    for (int index = 0; index < chapterEntryCount; ++index)
        entries.push_back({chapterEntryCount - index, 5000 + index});
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t index = 0; index < entries.size(); ++index)
            entries[index].sortIndex = chapterEntryCount - static_cast<long long>(index);
        state.ResumeTiming();
        std::stable_sort(entries.begin(), entries.end(),
            [](const Numbered& a, const Numbered& b) { return a.sortIndex != b.sortIndex ? a.sortIndex < b.sortIndex : a.key < b.key; });
        for (size_t index = 0; index < entries.size(); ++index)
            entries[index].sortIndex = static_cast<long long>(index);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_AnchorRenumberingAPlainVector)->Unit(benchmark::kMicrosecond);


void BM_EmbeddedDatabaseWrittenAndReadBack(benchmark::State& state)
{
    DocumentsProgram& program = documentsProgram();
    SDMImbeddedDatabaseManager& manager = SDMImbeddedDatabaseManager::sharedManager();
    int changes = 0;
    bool ok = true;
    for (auto _ : state) {
        Ref<String> path = manager.writeFileSystemDatabaseForImbeddedDatabase(program.embedded.get());
        state.PauseTiming();
        // The editing program's save.
        sqlite3* database = nullptr;
        ok = ok && path && sqlite3_open(path->utf8().c_str(), &database) == SQLITE_OK
            && sqlite3_exec(database, ("UPDATE Part SET name = 'Changed " + std::to_string(++changes) + "' WHERE id = 1").c_str(), nullptr, nullptr, nullptr)
                == SQLITE_OK;
        sqlite3_close(database);
        state.ResumeTiming();
        ok = ok && manager.readAndSaveFileSystemDatabaseForImbeddedDatabase(program.embedded.get());
    }
    auto* contents = as<Data>(program.embedded->valueForKey(*text("dbcontents")).get());
    if (!ok || program.context->hasChanges() || !contents)
        state.SkipWithError("the database was not written, read back and saved");
    state.counters["bytes"] = contents ? static_cast<double>(contents->length()) : 0;
}
BENCHMARK(BM_EmbeddedDatabaseWrittenAndReadBack)->Unit(benchmark::kMillisecond);

// The anchor: the cache file copied.
void BM_AnchorCopyingTheCacheFile(benchmark::State& state)
{
    DocumentsProgram& program = documentsProgram();
    Ref<String> path = SDMImbeddedDatabaseManager::sharedManager().cachePathWritingWhenMissing(program.embedded.get());
    const std::string copy = (program.folder / "copy.slb")->utf8();
    for (auto _ : state)
        std::filesystem::copy_file(path->utf8(), copy, std::filesystem::copy_options::overwrite_existing);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(copy));
    std::filesystem::remove(copy);
}
BENCHMARK(BM_AnchorCopyingTheCacheFile)->Unit(benchmark::kMillisecond);

} // namespace
