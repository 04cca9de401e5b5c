#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Text/RTFD.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void appendWord(std::string& bytes, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>(word >> shift));
}

// A serialised folder of the named entries.
std::string folderOf(const std::vector<std::pair<std::string, std::string>>& entries, uint32_t claimedCount)
{
    std::string bytes = "rtfd";
    appendWord(bytes, claimedCount);
    for (const auto& [name, contents] : entries) {
        appendWord(bytes, static_cast<uint32_t>(name.size()));
        bytes += name;
        appendWord(bytes, static_cast<uint32_t>(contents.size()));
        bytes += contents;
    }
    return bytes;
}

} // namespace

TEST(RTFD, TheTextFolderComesBackWithItsFontsAndSkipsAttachments)
{
    auto text = make<MutableAttributedString>(*String::withUTF8("fett für kursiv"), nullptr);
    text->addAttribute(*String::withUTF8(FontAttributeName), Font::fontWithName(*"Helvetica-Bold"_s, 12).get(), Range {0, 4});
    text->addAttribute(*String::withUTF8(FontAttributeName), Font::fontWithName(*"Helvetica-Oblique"_s, 12).get(), Range {9, 6});
    Ref<Data> rtfd = rtfdFromAttributedString(*text);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(rtfd->bytes()), 4), "rtfd");

    Ref<String> error;
    Ref<AttributedString> back = attributedStringFromRTFD(*rtfd, &error);
    ASSERT_NE(back, nullptr) << (error ? error->utf8() : "");
    EXPECT_TRUE(back->isEqual(text.get())) << back->description()->utf8();

    std::string withAttachment = folderOf({{"TXT.rtf", "{\\rtf1 Bild}"}, {"photo.png", "\x89PNG"}}, 2);
    back = attributedStringFromRTFD(*Data::withString(withAttachment), &error);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->string()->utf8(), "Bild");
}

TEST(RTFD, DataThatIsNoTextFolderReadsAsNothingWithTheReason)
{
    struct Case {
        std::string bytes;
        const char* reason;
    };
    std::string truncated = folderOf({{"TXT.rtf", "{\\rtf1 x}"}}, 1);
    truncated.resize(truncated.size() - 3);
    for (const Case& each : {Case {"{\\rtf1 plain}", "the data does not begin with \"rtfd\""}, Case {truncated, "entry 1 reaches beyond the data"},
             Case {folderOf({{"../TXT.rtf", "{\\rtf1 x}"}}, 1), "entry 1 has no plain file name"},
             Case {folderOf({{"other.rtf", "{\\rtf1 x}"}}, 1), "the folder holds no TXT.rtf"},
             Case {folderOf({}, 100000), "the folder claims 100000 entries, more than 4096"}}) {
        Ref<String> error;
        EXPECT_EQ(attributedStringFromRTFD(*Data::withString(each.bytes), &error), nullptr) << each.reason;
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->utf8(), each.reason);
    }
}
