/*
 * Checks that attributed text survives being written as a serialised RTFD folder and read back,
 * and that hand-made folders are read, or refused with the right reason. Two helpers work on
 * opposite sides of the format: folderOf() builds bytes for the reader under test, and
 * entryNamesOf() takes apart what the writer produced. Both rely on the same layout: the four
 * bytes "rtfd", an entry count, then for each entry a name length, the name, a contents length and
 * the contents. The reader returns the text, or null with the reason in its error argument.
 */
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Text/RTFD.h"
#include "Platform/Graphics/Text/TextAttachment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Appends the word lowest byte first, whatever the byte order of the machine. The cast keeps the
// low 8 bits of each shifted value, so 258 (0x102) becomes the bytes 02 01 00 00.
void appendWord(std::string& bytes, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>(word >> shift));
}

// A serialised folder of the named entries.
std::string folderOf(const std::vector<std::pair<std::string, std::string>>& entries, uint32_t claimedCount)
{
    std::string bytes = "rtfd";
    // The count comes from the caller and not from entries.size(), so that a test can write a
    // folder whose header lies, such as 100000 entries with none following.
    appendWord(bytes, claimedCount);
    for (const auto& [name, contents] : entries) {
        appendWord(bytes, static_cast<uint32_t>(name.size()));
        bytes += name;
        appendWord(bytes, static_cast<uint32_t>(contents.size()));
        bytes += contents;
    }
    return bytes;
}

// The entry names of a serialised folder, read by its documented layout.
std::vector<std::string> entryNamesOf(const Data& rtfd)
{
    // Built with an explicit length because the data holds zero bytes, at which a plain C string
    // would stop.
    const std::string bytes(reinterpret_cast<const char*>(rtfd.bytes()), rtfd.length());
    auto word = [&](size_t at) {
        uint32_t value = 0;
        // Goes from the highest byte down, the reverse of appendWord(). The cast to uint8_t
        // matters where char is signed: a byte such as 0x89 would otherwise be sign-extended and
        // overwrite the upper bits. at() throws when a length leads past the end, so a malformed
        // folder fails the test instead of reading stray memory.
        for (int index = 3; index >= 0; --index)
            value = (value << 8) | static_cast<uint8_t>(bytes.at(at + static_cast<size_t>(index)));
        return value;
    };
    std::vector<std::string> names;
    // The first entry starts after the 4 bytes of "rtfd" and the 4 bytes of the count, which
    // word(4) reads.
    size_t at = 8;
    for (uint32_t entry = 0; entry < word(4); ++entry) {
        const uint32_t nameLength = word(at);
        names.push_back(bytes.substr(at + 4, nameLength));
        at += 4 + nameLength;
        // By now at stands on the contents length, so this skips that word and the contents it
        // measures.
        at += 4 + word(at);
    }
    return names;
}

// Nothing is drawn into the bitmap: the tests need real PNG bytes that decode to a known size, not
// a particular picture.
Ref<Data> pngOfSize(int width, int height)
{
    return BitmapImageRep::imageRepWithPixelsWide(width, height, false)->representationUsingType(BitmapImageFileType::PNG, nullptr);
}

Ref<FileWrapper> fileNamed(const char* name, const Data& contents)
{
    auto file = FileWrapper::regularFileWithContents(contents);
    file->setFilename(String::withUTF8(name).get());
    return file;
}

// Gives null where the character carries no attachment, which the tests use to tell a plain U+FFFC
// from one with a file. The raw pointer owns nothing, so the text must outlive its use.
TextAttachment* attachmentAt(const AttributedString& text, size_t index)
{
    return as<TextAttachment>(text.attributeAtIndex(*String::withUTF8(AttachmentAttributeName), index, nullptr));
}

} // namespace

// Attachments travel as their files, named after them: read back, each attachment character holds
// its file again, and a picture's default cell shows it at its size. An attachment without a file
// stays a plain character.
TEST(RTFD, AttachmentsTravelAsTheirFilesAndComeBackShowingThePicture)
{
    // The attachment characters stand at indices 1, 3 and 5, which the ranges below and the checks
    // after reading refer to.
    const std::u16string characters = u"a\uFFFCb\uFFFCc\uFFFC";
    auto text = make<MutableAttributedString>(*String::withCharacters(characters), nullptr);
    const Ref<String> attachmentKey = String::withUTF8(AttachmentAttributeName);
    Ref<Data> picture = pngOfSize(12, 8);
    Ref<Data> other = Data::withString("not a picture");
    text->addAttribute(*attachmentKey, make<TextAttachment>(fileNamed("photo one.png", *picture)).get(), Range {1, 1});
    // Has the same file name as the first attachment but other contents, so the writer must give
    // it a name of its own or one file would replace the other.
    text->addAttribute(*attachmentKey, make<TextAttachment>(fileNamed("photo one.png", *other)).get(), Range {3, 1});
    text->addAttribute(*attachmentKey, make<TextAttachment>().get(), Range {5, 1});
    text->addAttribute(*String::withUTF8(FontAttributeName), Font::fontWithName(*"Helvetica-Bold"_s, 14).get(), Range {0, 6});

    Ref<Data> rtfd = rtfdFromAttributedString(*text);
    // The space becomes an underscore and the second file gets the prefix "2_". The entries are
    // expected in byte order of their names: '2', then 'T', then 'p'.
    EXPECT_EQ(entryNamesOf(*rtfd), (std::vector<std::string> {"2_photo_one.png", "TXT.rtf", "photo_one.png"}));
    Ref<String> error;
    Ref<AttributedString> back = attributedStringFromRTFD(*rtfd, &error);
    ASSERT_NE(back, nullptr) << (error ? error->utf8() : "");
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(back->string()->characters(), characters);
    struct Case {
        size_t index;
        const char* name;
        Data* contents;
    };
    for (const Case& each : {Case {1, "photo_one.png", picture.get()}, Case {3, "2_photo_one.png", other.get()}}) {
        SCOPED_TRACE(each.name);
        TextAttachment* attachment = attachmentAt(*back, each.index);
        ASSERT_NE(attachment, nullptr);
        Ref<FileWrapper> file = attachment->fileWrapper();
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->filename()->utf8(), each.name);
        EXPECT_TRUE(file->regularFileContents()->isEqual(each.contents));
    }
    EXPECT_EQ(attachmentAt(*back, 1)->attachmentCell()->cellSize(), (Size {12, 8})) << "the picture shows at its size";
    EXPECT_EQ(attachmentAt(*back, 5), nullptr) << "no file, nothing to carry";
    // The font was set across the attachment characters too. Index 2 lies between two of them, so
    // this shows that the attachment groups do not disturb the formatting around them.
    EXPECT_EQ(as<Font>(back->attributeAtIndex(*String::withUTF8(FontAttributeName), 2, nullptr))->pointSize(), 14);
}

// What other writers put in a folder: the name followed by sizes and "¬" (Windows-1252 0xAC) for
// the character; a name without an entry or without its character leaves no attachment.
TEST(RTFD, AttachmentsAreReadFromTheNamesTheTextGivesThem)
{
    Ref<Data> picture = pngOfSize(5, 4);
    struct Case {
        const char* what;
        std::string rtf;
        std::u16string text;
        bool attached;
    };
    for (const Case& each : {Case {"with sizes and \xAC", "{\\rtf1 x{{\\NeXTGraphic p.png \\width100 \\height80}\xAC}y}", u"x\uFFFCy", true},
             Case {"as written here", "{\\rtf1 x{{\\NeXTGraphic p.png}\\u-4?}y}", u"x\uFFFCy", true},
             Case {"no such entry", "{\\rtf1 x{{\\NeXTGraphic q.png}\\u-4?}y}", u"x\uFFFCy", false},
             Case {"no attachment character", "{\\rtf1 x{{\\NeXTGraphic p.png}}y}", u"xy", false}}) {
        SCOPED_TRACE(each.what);
        Ref<String> error;
        Ref<AttributedString> back
            = attributedStringFromRTFD(*Data::withString(folderOf({{"TXT.rtf", each.rtf}, {"p.png", std::string(reinterpret_cast<const char*>(picture->bytes()), picture->length())}}, 2)), &error);
        ASSERT_NE(back, nullptr);
        // The message is evaluated only when the check fails, which is when error is not null.
        EXPECT_EQ(error, nullptr) << error->utf8();
        EXPECT_EQ(back->string()->characters(), each.text);
        EXPECT_EQ(attachmentAt(*back, 1) != nullptr, each.attached);
    }

    // A file the text names many times is held once.
    const std::string twice = "{\\rtf1 {{\\NeXTGraphic p.png}\\u-4?}{{\\NeXTGraphic p.png}\\u-4?}}";
    // With nothing between the two groups, the attachment characters sit at indices 0 and 1.
    Ref<AttributedString> back = attributedStringFromRTFD(
        *Data::withString(folderOf({{"TXT.rtf", twice}, {"p.png", std::string(reinterpret_cast<const char*>(picture->bytes()), picture->length())}}, 2)), nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(attachmentAt(*back, 0), nullptr);
    ASSERT_NE(attachmentAt(*back, 1), nullptr);
    EXPECT_EQ(attachmentAt(*back, 0)->fileWrapper()->regularFileContents(), attachmentAt(*back, 1)->fileWrapper()->regularFileContents());
}

// Writes two fonts with unformatted text between them and expects an equal text back, then reads a
// folder with a picture that its text does not mention.
TEST(RTFD, TheTextFolderComesBackWithItsFontsAndSkipsAttachments)
{
    auto text = make<MutableAttributedString>(*String::withUTF8("fett für kursiv"), nullptr);
    text->addAttribute(*String::withUTF8(FontAttributeName), Font::fontWithName(*"Helvetica-Bold"_s, 12).get(), Range {0, 4});
    // Ranges count UTF-16 units, in which "ü" is one although it takes two bytes in UTF-8, so
    // "kursiv" starts at 9.
    text->addAttribute(*String::withUTF8(FontAttributeName), Font::fontWithName(*"Helvetica-Oblique"_s, 12).get(), Range {9, 6});
    Ref<Data> rtfd = rtfdFromAttributedString(*text);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(rtfd->bytes()), 4), "rtfd");

    Ref<String> error;
    Ref<AttributedString> back = attributedStringFromRTFD(*rtfd, &error);
    ASSERT_NE(back, nullptr) << (error ? error->utf8() : "");
    EXPECT_TRUE(back->isEqual(text.get())) << back->description()->utf8();

    // No \NeXTGraphic group names photo.png, so the entry must be passed over without adding a
    // character or causing a failure.
    std::string withAttachment = folderOf({{"TXT.rtf", "{\\rtf1 Bild}"}, {"photo.png", "\x89PNG"}}, 2);
    back = attributedStringFromRTFD(*Data::withString(withAttachment), &error);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->string()->utf8(), "Bild");
}

// Each case breaks one rule of the layout and must give null together with the exact reason.
// Entries are numbered from 1 in these messages.
TEST(RTFD, DataThatIsNoTextFolderReadsAsNothingWithTheReason)
{
    struct Case {
        std::string bytes;
        const char* reason;
    };
    std::string truncated = folderOf({{"TXT.rtf", "{\\rtf1 x}"}}, 1);
    // The entry still claims the 9 bytes of "{\rtf1 x}" but only 6 are left.
    truncated.resize(truncated.size() - 3);
    // The "../" case shows that an entry name containing a path is refused rather than resolved.
    // The last folder is just 8 bytes long, yet the reason expected is the count, so the limit has
    // to be tested before any entry is looked for.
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
