// The file depot's web page on the web host (a free port, 127.0.0.1) over the program's database
// with the contacts module, its stored files in the blob service program: staff search, download
// and upload over HTTP; every page passes the HTML checker, what was stored is read back with
// SQLite and from the blob service.

#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Platform/Core/Values/Data.h"
#include "Tessarine/tests/WebHostTestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

class ContactsFileDepotPage : public WebHostTest {
protected:
    void SetUp() override
    {
        WebHostTest::SetUp();
        if (HasFatalFailure())
            return;
        blobs = SRBlobServiceClient::initWithHost(*text("127.0.0.1"), blobService.port());
        auto connection = logOn("ROOT");
        ASSERT_TRUE(connection);
        auto* context = static_cast<OVApplicationContext*>(connection->editingContext());
        context->loadApplication(text("Tessarine").get());
        auto insert = [&](const char* entity, std::initializer_list<std::pair<const char*, Ref<Object>>> values) {
            auto object = context->createObjectForEntity(context->entityNamed(*text(entity), false).get());
            context->insertObject(*object);
            for (const auto& [key, value] : values)
                object->takeValueForKey(value.get(), text(key).get());
            return object;
        };
        auto letters = insert("Contacts_FileCategory", {{"denotation", text("Letters")}});
        auto bills = insert("Contacts_FileCategory", {{"denotation", text("Bills")}});
        for (auto [name, extension, category] : {std::tuple {"offer", "pdf", letters}, {"bill", "txt", bills}, {"twin", "txt", letters},
                 {"twin", "txt", bills}, {"note", "txt", bills}}) {
            auto file = insert("Contacts_File", {{"name", text(name)}, {"extension", text(extension)}, {"category", category}});
            files.emplace_back(name, file);
        }
        context->saveChanges();
        for (auto& [name, file] : files) {
            keys[name] = textOfValue(file->primaryKey().get());
            madeKeys += (madeKeys.empty() ? "" : ",") + keys[name];
        }
        ASSERT_TRUE(blobs->writeContents(*Data::withString("%PDF-1.4 offer"), *text(("F_" + keys["offer"] + ".pdf").c_str())));
    }

    std::vector<LogOnResourcePaths> resourcePaths() const override { return programResourcePaths(); }
    std::string hostSettings() const override { return blobServiceSettings() + " maximumUploadSize = 8388608;"; }
    std::string blobServiceSettings() const
    {
        return "userDefaults = { BlobService_IPADDRESS = \"127.0.0.1\"; BlobService_PORT = " + std::to_string(blobService.port())
            + "; BlobService_ROOT = \"\"; };";
    }

    // Logs on as the user and shows the page; its address.
    std::string openPage(const char* user, const char* password)
    {
        auto [logOnCookie, welcome] = logOnAs(user, password);
        EXPECT_FALSE(logOnCookie.empty()) << welcome;
        cookie = logOnCookie;
        address = prefix + cookie.substr(13, 35) + "/FileDepot";
        show(address);
        return address;
    }
    void show(const std::string& page)
    {
        auto answer = get(page, cookie);
        EXPECT_TRUE(answer && answer->status == 200);
        shown = answer ? answer->body : std::string();
    }
    // Posts the page's form with the fields and, when named, a file.
    httplib::Result postPage(const WebHostFields& fields, const std::string& fileName = {}, const std::string& contents = {}, const std::string& to = {})
    {
        httplib::MultipartFormDataItems items {{"sendingFormName", "File Depot", "", ""},
            {"sendingPageNumber", hiddenField(shown, "sendingPageNumber"), "", ""}, {"csrfToken", hiddenField(shown, "csrfToken"), "", ""}};
        for (const auto& [name, value] : fields)
            items.push_back({name, value, "", ""});
        if (!fileName.empty() || !contents.empty())
            items.push_back({"id_8", contents, fileName, "application/octet-stream"});
        auto result = client->Post((to.empty() ? address : to).c_str(), {{"Cookie", cookie}}, items);
        keep(result);
        return result;
    }
    // The text of the page's message, or the file names the page lists.
    std::string upload(const std::string& fileName, const std::string& contents)
    {
        auto answer = postPage({{"id_9", "Upload"}}, fileName, contents);
        return answer ? browserText(answer->body) : "(no answer)";
    }
    std::string storedContents(const std::string& key)
    {
        Ref<Data> contents = blobs->getContentsWithFileId(*Number::numberWithLongLong(std::stoll(key)), *text("ROOT"));
        return contents ? std::string(contents->view()) : "(none)";
    }

    // The download of the file the page lists under the key, selected by the page's address.
    httplib::Result download(const std::string& key)
    {
        show(address + "&select_" + key);
        return postPage({{"id_7", "Download"}});
    }
    // How many stored files there are.
    size_t fileCount() { return std::stoul(rowsInFile(*file, ("SELECT COUNT(*) FROM " + fileTable()).c_str())[0][0]); }

    // The stored files' table.
    std::string fileTable() { return "C" + rowsInFile(*file, "SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'File'")[0][0]; }

    ServiceProcess blobService {BLOB_SERVICE_PROGRAM};
    Ref<SRBlobServiceClient> blobs;
    std::vector<std::pair<std::string, Ref<OVObject>>> files;
    // The files' keys by name (the last of a name), and all of them joined by ",".
    std::map<std::string, std::string> keys;
    std::string madeKeys;
    std::string cookie;
    std::string address;
    // The page last shown, whose form the posts send.
    std::string shown;
};

TEST_F(ContactsFileDepotPage, StaffSearchAndDownloadTheStoredFiles)
{
    openPage("ROOT", "");
    auto listed = [](const std::string& page) {
        std::vector<std::string> names;
        for (const char* name : {"offer.pdf", "bill.txt", "twin.txt", "note.txt"})
            if (page.find(std::string(">") + name + "<") != std::string::npos)
                names.push_back(name);
        return names;
    };
    const std::vector<std::string> all {"offer.pdf", "bill.txt", "twin.txt", "note.txt"};
    EXPECT_EQ(listed(shown), all);
    auto search = [&](const char* text) {
        auto found = postPage({{"id_4", text}, {"id_5", "Search"}});
        return listed(found ? found->body : std::string());
    };
    EXPECT_EQ(search("FER.P"), (std::vector<std::string> {"offer.pdf"})) << "anywhere in the file name, in any letter case";
    EXPECT_EQ(search(""), (std::vector<std::string> {"offer.pdf"})) << "an empty search without category leaves the list as it was";
    auto offer = download(keys["offer"]);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->body, "%PDF-1.4 offer");
    EXPECT_EQ(offer->get_header_value("Content-Type"), "application/pdf");
    EXPECT_NE(offer->get_header_value("Content-Disposition").find("filename=\"F_" + keys["offer"] + ".pdf\""), std::string::npos)
        << "named by its external name, not offer.pdf: " << offer->get_header_value("Content-Disposition");

    EXPECT_EQ(search("t"), (std::vector<std::string> {"bill.txt", "twin.txt", "note.txt"}));

    auto missing = download(keys["bill"]);
    ASSERT_TRUE(missing);
    EXPECT_NE(browserText(missing->body).find("The contents of bill.txt could not be read from the file service."), std::string::npos)
        << missing->body;
}

// Uploads: by the download name "F_<key>" (F_0 is an ordinary name), by a name one file has, by a
// name two files have, a new name (a new file of its owner alone), no contents, names carrying
// folders and control characters, and a file over the host's limit.
TEST_F(ContactsFileDepotPage, StaffUploadNewContentsAndNewFiles)
{
    openPage("ROOT", "");
    auto says = [&](const std::string& fileName, const std::string& contents, const std::string& message) {
        const std::string page = upload(fileName, contents);
        EXPECT_NE(page.find(message), std::string::npos) << fileName << ": " << page;
    };
    const std::string offer = "F_" + keys["offer"] + ".pdf";
    says(offer, "%PDF-1.4 new offer", "The contents of " + offer + " were replaced.");
    EXPECT_EQ(storedContents(keys["offer"]), "%PDF-1.4 new offer");
    says("note.txt", "noted", "The contents of note.txt were replaced.");
    EXPECT_EQ(storedContents(keys["note"]), "noted");
    says("twin.txt", "which one?", "More than one stored file is named twin.txt: nothing was changed.");
    EXPECT_EQ(storedContents(keys["twin"]), "(none)");
    EXPECT_EQ(storedContents(keys["bill"]), "(none)");
    says("empty.txt", "", "empty.txt has no contents: nothing was uploaded.");

    says("F_0.pdf", "zero", "F_0.pdf was stored as a new file.");
    says("../../x.sh", "#!/bin/sh", "x.sh was stored as a new file.");
    says("a\tb\x01.pdf", "tab", "ab.pdf was stored as a new file.");
    // A line break in a part's file name breaks the part: nothing arrives, and no header either.
    auto headerUpload = postPage({{"id_9", "Upload"}}, "a\r\nSet-Cookie: x.pdf", "text");
    ASSERT_TRUE(headerUpload);
    EXPECT_NE(browserText(headerUpload->body).find("has no contents: nothing was uploaded."), std::string::npos) << headerUpload->body;
    EXPECT_FALSE(headerUpload->has_header("Set-Cookie"));

    // The new files as stored: their names, their owner's rights alone (511 less 63) and contents.
    const auto stored = rowsInFile(*file,
        ("SELECT T.TXOBJECTID, O.PRIVILEGES FROM TXOBJECT O JOIN " + fileTable() + " T ON T.TXOBJECTID = O.TXOBJECTID WHERE T.TXOBJECTID NOT IN (" + madeKeys
            + ") ORDER BY 1").c_str());
    ASSERT_EQ(stored.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& row : stored) {
        EXPECT_EQ(row[1], "448");
        contents.push_back(storedContents(row[0]));
    }
    EXPECT_EQ(contents, (std::vector<std::string> {"zero", "#!/bin/sh", "tab"}));

    auto tooLarge = postPage({{"id_9", "Upload"}}, "large.bin", std::string(9 * 1024 * 1024, 'x'));
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->status, 413) << "over the configured 8 MiB";
}

// The session's database user decides: a user who may only read a file is refused its new
// contents; a shop customer (a website user) reads a message instead of the files' contents.
TEST_F(ContactsFileDepotPage, RightsAreTheDatabaseUsersAndShopCustomersAreRefused)
{
    {
        auto connection = logOn("ROOT");
        ASSERT_TRUE(connection);
        auto* context = connection->editingContext();
        static_cast<OVApplicationContext*>(context)->loadApplication(text("Tessarine").get());
        auto offer = context->objectWithPrimaryKey(Number::numberWithLongLong(std::stoll(keys["offer"])).get(), *text("Contacts_File"));
        ASSERT_TRUE(offer);
        offer->takeValueForKey(Number::numberWithInt(449).get(), text("privileges").get());
        context->saveChanges();
    }
    ASSERT_TRUE(addDatabaseUsers(*file, {{"ANNA", "anna's secret"}}));
    addWebsiteUsers({{"clara", "open sesame"}});
    startHost(hostSettings() + " userEntityName = Demo_WebUser; designatedPagesForWebsiteUsers = { clara = (FileDepot); };");

    openPage("ANNA", "anna's secret");
    const std::string offer = "F_" + keys["offer"] + ".pdf";
    EXPECT_NE(upload(offer, "mine now").find(offer + " cannot be changed with your rights."), std::string::npos);
    EXPECT_EQ(storedContents(keys["offer"]), "%PDF-1.4 offer");
    EXPECT_NE(upload("annas.txt", "hers").find("annas.txt was stored as a new file."), std::string::npos);
    EXPECT_EQ(rowsInFile(*file, ("SELECT U.USER_NAME FROM TXOBJECT O JOIN META_USERS U ON U.USERID = O.OWNERID JOIN " + fileTable()
                                    + " T ON T.TXOBJECTID = O.TXOBJECTID WHERE T.TXOBJECTID NOT IN (" + madeKeys + ")").c_str()),
        (WebHostRows {{"ANNA"}}))
        << "the new file is hers";

    openPage("clara", "open sesame");
    auto refused = download(keys["offer"]);
    ASSERT_TRUE(refused);
    EXPECT_NE(browserText(refused->body).find("The file depot is open to users of the database only."), std::string::npos) << refused->body;
    EXPECT_EQ(refused->body.find("%PDF"), std::string::npos);
}

namespace {

// The process's peak resident memory in bytes, 0 when it cannot be read.
size_t peakMemoryOf(int processIdentifier)
{
    std::ifstream status("/proc/" + std::to_string(processIdentifier) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stoul(line.substr(6)) * 1024;
    return 0;
}

// Whether a connection to the port holds bytes its listener has not read yet (/proc/net/tcp).
bool unreadRequestAtPort(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const int localPort = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
        const unsigned long receiveQueue = std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
        if (localPort == port && state == "01" && receiveQueue > 0)
            return true;
    }
    return false;
}

} // namespace

// In Chromium headless: the file depot opened from the menu after logging on, the category
// "Letters" listed, offer.pdf selected and downloaded; the screenshot shows the listed rows in dark
// text, every page the browser loaded passes the HTML checker.
TEST_F(ContactsFileDepotPage, InABrowserACategorysFilesAreListedAndOneDownloaded)
{
    const std::filesystem::path downloads = folder.path->utf8() + "/downloads";
    std::filesystem::create_directories(downloads);
    const std::string pages = folder.path->utf8() + "/pages.html";
    int status = 0;
    const std::string output = runBrowserScript(std::filesystem::path(WEB_BROWSER_CHECK).parent_path() / "file-depot-browser-check.py",
        std::string(TEST_BINARY_DIR) + "/web-file-depot-check.png", "Letters offer.pdf " + downloads.string() + " " + pages, status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("listed: offer.pdf|twin.txt\n"), std::string::npos) << "the category's files alone\n" << output;
    EXPECT_NE(output.find("selected: Letters\n"), std::string::npos) << output;
    EXPECT_NE(output.find("file selected: offer.pdf\n"), std::string::npos) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("row 0 dark: yes\nrow 1 dark: yes\ndownload"))) << output;
    const std::string name = "F_" + keys["offer"] + ".pdf";
    EXPECT_NE(output.find("download completed: " + name + "\n"), std::string::npos) << output;
    std::ifstream downloaded(downloads / name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(downloaded), {}), "%PDF-1.4 offer");
    EXPECT_NE(output.find("dialogs: 0"), std::string::npos) << output;
    std::ifstream loaded(pages, std::ios::binary);
    const std::string sources(std::istreambuf_iterator<char>(loaded), {});
    EXPECT_GE(std::count(sources.begin(), sources.end(), '\x1e'), 3) << "the welcome page, the depot, the list and the selection";
    size_t start = 0;
    for (size_t end; (end = sources.find('\x1e', start)) != std::string::npos; start = end + 1)
        bodies.push_back(sources.substr(start, end - start));
    bodies.push_back(sources.substr(start));
}

// On the host's own limit (64 MiB): 70 MiB are refused by their announced length, read past and
// never held; 32 MiB of bytes nobody chose travel to the blob service and back unchanged.
TEST_F(ContactsFileDepotPage, LargeFilesAreRefusedOverTheLimitAndKeptWholeBelowIt)
{
    startHost(blobServiceSettings());
    openPage("ROOT", "");
    const size_t files = fileCount();
    const size_t before = peakMemoryOf(host->processIdentifier());
    ASSERT_GT(before, 0u);
    auto refused = postPage({{"id_9", "Upload"}}, "huge.bin", std::string(70 * 1024 * 1024, 'x'));
    // The host answers 413; on a loaded machine it may end the connection before the client has
    // sent the whole body, which the client reports as a failed write.
    ASSERT_TRUE(refused || refused.error() == httplib::Error::Write) << httplib::to_string(refused.error());
    if (refused)
        EXPECT_EQ(refused->status, 413);
    EXPECT_LT(peakMemoryOf(host->processIdentifier()) - before, 8u * 1024 * 1024) << "the refused upload was not kept";
    EXPECT_EQ(fileCount(), files);

    std::string contents(32 * 1024 * 1024, '\0');
    std::mt19937_64 random(std::random_device {}());
    for (size_t at = 0; at < contents.size(); at += 8) {
        const uint64_t word = random();
        std::memcpy(contents.data() + at, &word, 8);
    }
    show(address);
    const size_t beforeUpload = peakMemoryOf(host->processIdentifier());
    EXPECT_NE(upload("large.bin", contents).find("large.bin was stored as a new file."), std::string::npos);
    ASSERT_EQ(fileCount(), files + 1);
    const std::string key
        = rowsInFile(*file, ("SELECT MAX(TXOBJECTID) FROM " + fileTable() + " WHERE TXOBJECTID NOT IN (" + madeKeys + ")").c_str())[0][0];
    EXPECT_TRUE(storedContents(key) == contents) << "the blob service holds other bytes";
    show(address);
    postPage({{"id_4", "large"}, {"id_5", "Search"}});
    auto downloaded = download(key);
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->get_header_value("Content-Type"), "application/octet-stream");
    EXPECT_EQ(downloaded->body.size(), contents.size());
    EXPECT_TRUE(downloaded->body == contents) << "the download differs from the upload";
    const size_t afterDownload = peakMemoryOf(host->processIdentifier());
    std::printf("peak memory of the host: %zu MiB before the upload, %zu MiB after the download\n", beforeUpload >> 20, afterDownload >> 20);
#if !defined(__SANITIZE_ADDRESS__) // its quarantine keeps what was freed
    EXPECT_LT(afterDownload - beforeUpload, 8 * contents.size()) << "a few copies of the file at a time, no more";
#endif
}

// The blob service stopped: a download asked while it is gone, and one it was killed in the middle
// of, answer the page's message; uploads change nothing; started again over the same folder, it
// delivers every file's contents as they were.
TEST_F(ContactsFileDepotPage, TheBlobServiceStoppedLosesNothingAndThePageSaysSo)
{
    openPage("ROOT", "");
    const std::string unreadable = "The contents of offer.pdf could not be read from the file service.";
    auto answerText = [](const httplib::Result& answer) { return answer ? browserText(answer->body) : std::string("(no answer)"); };
    const size_t files = fileCount();

    // Killed while the request waits in its connection, unread.
    ASSERT_EQ(::kill(blobService.processIdentifier(), SIGSTOP), 0);
    std::optional<httplib::Result> interrupted;
    std::thread downloading([&] { interrupted.emplace(download(keys["offer"])); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!unreadRequestAtPort(blobService.port()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(unreadRequestAtPort(blobService.port())) << "the download never reached the blob service";
    blobService.kill();
    downloading.join();
    ASSERT_TRUE(interrupted && *interrupted);
    EXPECT_EQ((*interrupted)->status, 200);
    EXPECT_NE(answerText(*interrupted).find(unreadable), std::string::npos) << (*interrupted)->body;

    // Gone altogether.
    blobService.stop();
    EXPECT_NE(answerText(download(keys["offer"])).find(unreadable), std::string::npos);
    const std::string offer = "F_" + keys["offer"] + ".pdf";
    EXPECT_NE(upload(offer, "lost?").find("The contents of " + offer + " could not be written."), std::string::npos);
    EXPECT_NE(upload("new.txt", "lost?").find("The file new.txt could not be written."), std::string::npos);
    EXPECT_EQ(fileCount(), files) << "no file without contents";

    blobService.restart();
    ASSERT_NE(blobService.port(), 0);
    auto again = download(keys["offer"]);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "%PDF-1.4 offer");
}
