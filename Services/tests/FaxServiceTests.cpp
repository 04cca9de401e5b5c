// The fax server's stand-in in this process: what it keeps of a document and what it refuses.

#include "Services/FaxService/FaxService.h"

#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// An empty text gives data of length 0, which is not the same as a null reference. The refusal
// test needs both.
Ref<Data> faxBytes(const std::string& text) { return Data::withBytes(text.data(), text.size()); }

// Counts the entries directly in the folder and throws if the folder doesn't exist.
size_t filesIn(const std::filesystem::path& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST(FaxService, KeepsPDFDocumentsOnlyAndNoneTooLong)
{
    ScratchFolder folder;
    FaxService service(folder.path->utf8());
    const std::filesystem::path outgoing = std::filesystem::path(folder.path->utf8()) / "Outgoing";
    auto userInfo = Dictionary::withEntries({{"number"_s, Ref<Object>("0301234"_s)}, {"versatile"_s, Ref<Object>(Number::numberWithBool(true))}});
    // The returned job name is also the base name of the two files kept: the document as .pdf and
    // its details as .plist.
    Ref<String> job = service.faxDocumentUserInfo(faxBytes("%PDF-1.4"), userInfo);
    ASSERT_TRUE(job);
    EXPECT_TRUE(std::filesystem::exists(outgoing / (job->utf8() + ".pdf")));
    EXPECT_TRUE(std::filesystem::exists(outgoing / (job->utf8() + ".plist")));

    // One byte over the limit. The five characters replaced below keep the length and give it a
    // valid start, so length alone can be the reason for refusal.
    std::string longest(FaxService::LongestDocument + 1, ' ');
    longest.replace(0, 5, "%PDF-");
    // "%PDF" lacks the hyphen of the full mark "%PDF-", so a start that is nearly right is refused
    // like plain text, empty data and no data.
    for (const Ref<Data>& refused : {faxBytes("Dear Sir or Madam"), faxBytes("%PDF"), faxBytes(""), Ref<Data>(), faxBytes(longest)}) {
        SCOPED_TRACE(refused ? refused->length() : 0);
        EXPECT_THROW(service.faxDocument(refused, "pdf"_s, "0301234"_s, ""_s, nullptr, nullptr, nullptr, nullptr, false, false), InvalidArgumentException);
    }
    // The two files are those of the accepted job above.
    EXPECT_EQ(filesIn(outgoing), 2u) << "nothing kept of a refused document";
}

} // namespace
