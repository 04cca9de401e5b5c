/*
 * Checks pasteboards as stores of typed data kept apart by name, as go-betweens that ask an owner
 * for data when it is read, and, for the general one, as the desktop clipboard. Types have to be
 * declared before data is written; a new declaration raises the change count, drops the former
 * contents and tells the former owner. The clipboard tests play the other program by putting text
 * or a QMimeData on Qt's clipboard and then reading through the pasteboard. Pasteboards looked up
 * by name are shared, so a test that reuses one starts from a fresh declaration.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Provides "<type> data" for each type asked and counts the questions per type.
class LazyOwner : public Object, public PasteboardOwner {
    OBJECT_CLASS(LazyOwner)
public:
    std::map<std::string, int> questions;
    int changedOwner = 0;

    // Answers by writing into the same pasteboard while the read is still in progress; the read
    // then returns what was stored. A type not asked before starts at 0 in the map, so its first
    // question counts as 1.
    void pasteboardProvideDataForType(Pasteboard* pasteboard, String* type) override
    {
        ++questions[type->utf8()];
        pasteboard->setString(*String::withUTF8(type->utf8() + " data"), *type);
    }
    void pasteboardChangedOwner(Pasteboard*) override { ++changedOwner; }
};

// Keeps the order of the names, which matters where the list states a preference, as for
// availableTypeFromArray.
Ref<Array> typeList(std::initializer_list<const char*> names)
{
    Array::Elements types;
    for (const char* name : names)
        types.push_back(String::withUTF8(name));
    return Array::withElements(std::move(types));
}

} // namespace

// Adoption of the protocol is stated to the runtime here, separately from the C++ base class.
DEFINE_CLASS(LazyOwner, Object, c.adopts<PasteboardOwner>(););

TEST(Pasteboards, StringRTFFileNamesAndPropertyListsComeBackFromGeneralAndNamedPasteboards)
{
    const std::string rtf = "{\\rtf1\\ansi {\\fonttbl\\f0 Helvetica;}\\f0\\fs24 bold \\b x}";
    auto paths = Array::withObjects({"/tmp/one file.txt"_s, "/tmp/zwei.pdf"_s});
    auto plist = Dictionary::withEntries({{"key"_s, Ref<Object>(Array::withObjects({"a"_s, "b c"_s}))}});
    for (const char* name : {PasteboardName::General, "PasteBoardA", "PasteBoardB"}) {
        SCOPED_TRACE(name);
        Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(name));
        EXPECT_EQ(pasteboard.get(), Pasteboard::pasteboardWithName(*String::withUTF8(name)).get()) << "one pasteboard per name";
        long before = pasteboard->changeCount();
        // Without an owner the data has to be written at once, as the lines below do. The value
        // returned is the new change count, one above the previous one.
        long count = pasteboard->declareTypes(*typeList({PasteboardType::String, PasteboardType::RTF, PasteboardType::Filenames, "SDMXMLPboardType"}), nullptr);
        EXPECT_EQ(count, before + 1);
        EXPECT_TRUE(pasteboard->setString(*String::withUTF8(std::string("Grüße aus ") + name), *String::withUTF8(PasteboardType::String)));
        EXPECT_TRUE(pasteboard->setData(Data::withString(rtf).get(), *String::withUTF8(PasteboardType::RTF)));
        EXPECT_TRUE(pasteboard->setPropertyList(paths.get(), *String::withUTF8(PasteboardType::Filenames)));
        EXPECT_TRUE(pasteboard->setPropertyList(plist.get(), *"SDMXMLPboardType"_s));
        // A refused write returns false, and the type must still read as null in the second loop.
        EXPECT_FALSE(pasteboard->setString(*"x"_s, *"UndeclaredType"_s)) << "only declared types take data";
    }
    // Each pasteboard kept its own contents.
    for (const char* name : {PasteboardName::General, "PasteBoardA", "PasteBoardB"}) {
        SCOPED_TRACE(name);
        // Reading waits until all three pasteboards are filled, so contents shared by mistake
        // would show the name written last.
        Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(name));
        EXPECT_EQ(pasteboard->stringForType(*String::withUTF8(PasteboardType::String))->utf8(), std::string("Grüße aus ") + name);
        EXPECT_EQ(pasteboard->dataForType(*String::withUTF8(PasteboardType::RTF))->view(), rtf);
        EXPECT_TRUE(pasteboard->propertyListForType(*String::withUTF8(PasteboardType::Filenames))->isEqual(paths.get()));
        EXPECT_TRUE(pasteboard->propertyListForType(*"SDMXMLPboardType"_s)->isEqual(plist.get()));
        EXPECT_EQ(pasteboard->stringForType(*"UndeclaredType"_s), nullptr);
        // The order asked for decides, not the order declared: "Other" is not there, and RTF comes
        // before String in this list although String was declared first.
        EXPECT_EQ(pasteboard->availableTypeFromArray(*typeList({"Other", PasteboardType::RTF, PasteboardType::String}))->utf8(), PasteboardType::RTF);
    }
    EXPECT_EQ(&Pasteboard::generalPasteboard(), Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::General)).get());
}

TEST(Pasteboards, OwnersAreAskedOncePerTypeAndOnlyWhenRead)
{
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*"PasteBoardC"_s);
    auto owner = make<LazyOwner>();
    pasteboard->declareTypes(*typeList({PasteboardType::String, "OVObjectIDPboardType", "NeverRead"}), owner.get());
    EXPECT_TRUE(owner->questions.empty()) << "declaring asks nothing";

    // The first round asks the owner, the second is answered from what the owner stored, so the
    // counts stay at 1.
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(pasteboard->stringForType(*"OVObjectIDPboardType"_s)->utf8(), "OVObjectIDPboardType data");
        EXPECT_EQ(pasteboard->stringForType(*String::withUTF8(PasteboardType::String))->utf8(), "NSStringPboardType data");
    }
    // "NeverRead" is absent from the map: a type that was declared but not read is not asked for.
    EXPECT_EQ(owner->questions, (std::map<std::string, int> {{"NSStringPboardType", 1}, {"OVObjectIDPboardType", 1}}));

    // A new declaration by someone else tells the owner its data is gone.
    pasteboard->declareTypes(*typeList({PasteboardType::String}), nullptr);
    EXPECT_EQ(owner->changedOwner, 1);
    // The type is declared again, but there is neither data nor an owner to ask, so the old text
    // must not come back.
    EXPECT_EQ(pasteboard->stringForType(*String::withUTF8(PasteboardType::String)), nullptr);
}

TEST(Pasteboards, DataThatIsNoPropertyListReadsAsNil)
{
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*"PasteBoardTest"_s);
    pasteboard->declareTypes(*typeList({"Broken", "Deep", "Huge"}), nullptr);
    // The inner list is still open when the closing brace arrives.
    pasteboard->setString(*"{ key = (a, b; }"_s, *"Broken"_s);
    // The parentheses balance, so it is the depth of 100000 levels that has to be turned down,
    // without following them all the way.
    pasteboard->setString(*String::withUTF8(std::string(100000, '(') + std::string(100000, ')')), *"Deep"_s);
    // One byte more than the largest size accepted.
    pasteboard->setData(Data::withString(std::string(Pasteboard::MaximumPropertyListBytes + 1, ' ')).get(), *"Huge"_s);
    for (const char* type : {"Broken", "Deep", "Huge"})
        EXPECT_EQ(pasteboard->propertyListForType(*String::withUTF8(type)), nullptr) << type;
}

// The pasteboard's colour type: a colour written here reads back; the desktop's texts with and
// without alpha read as device colours; anything else is no colour.
TEST(Pasteboards, AColourReadsBackFromItsPropertyListAndTheDesktopsText)
{
    // Writes raw bytes under the colour type, past setColor, and reads them as a colour. Each call
    // makes a new pasteboard, so no case sees the bytes of another; a null colour becomes "(none)"
    // to keep the table in plain text.
    auto holding = [](const std::string& bytes) {
        auto pasteboard = make<Pasteboard>(std::string("PasteboardColours"));
        pasteboard->declareTypes(*Array::withObjects({String::withUTF8(PasteboardType::Color)}), nullptr);
        pasteboard->setData(Data::withBytes(bytes.data(), bytes.size()).get(), *String::withUTF8(PasteboardType::Color));
        Ref<Color> color = pasteboard->colorForColorType();
        return color ? color->description()->utf8() : std::string("(none)");
    };
    // Six digits are red, green and blue; eight put alpha first, so #800000ff is blue with alpha
    // 0x80 / 255 = 0.501961. Four digits, a sign, a letter past f or a missing # give no colour.
    // As a property list, an RGB colour with only three numbers is refused, while white with its
    // alpha is taken.
    const std::vector<std::pair<std::string, std::string>> cases {
        {"#ff0000", "NSDeviceRGBColorSpace 1 0 0 1"},
        {"#800000ff", "NSDeviceRGBColorSpace 0 0 1 0.501961"},
        {"#FF8000", "NSDeviceRGBColorSpace 1 0.501961 0 1"},
        {"#ff00", "(none)"},
        {"#ff00zz", "(none)"},
        {"#-f0000", "(none)"},
        {"ff0000", "(none)"},
        {"(NSDeviceRGBColorSpace, 1, 0, 0)", "(none)"},
        {"(NSCalibratedWhiteColorSpace, 0.5, 1)", "NSCalibratedWhiteColorSpace 0.5 1"},
        {"", "(none)"},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(holding(bytes), expected) << bytes;

    // This is a new object rather than one looked up by name, so it starts without types although
    // the name was used above.
    auto pasteboard = make<Pasteboard>(std::string("PasteboardColours"));
    EXPECT_EQ(pasteboard->colorForColorType(), nullptr) << "no colour type declared";
    pasteboard->declareTypes(*Array::withObjects({String::withUTF8(PasteboardType::Color)}), nullptr);
    // The four inks differ, so a mix-up in their order would show. A failure stops the test here,
    // because the next line uses the colour that was read.
    ASSERT_TRUE(pasteboard->setColor(*Color::colorWithDeviceCyan(0.1, 0.2, 0.3, 0.4, 1)));
    EXPECT_TRUE(pasteboard->colorForColorType()->isEqual(Color::colorWithDeviceCyan(0.1, 0.2, 0.3, 0.4, 1).get()));
}

TEST(Pasteboards, TheGeneralPasteboardIsTheDesktopClipboard)
{
    Pasteboard& general = Pasteboard::generalPasteboard();
    // Made for the class, not for one pasteboard, and before the declaration that offers the type
    // to the clipboard.
    Pasteboard::shareTypeThroughClipboard(*"SharedType"_s);
    auto owner = make<LazyOwner>();
    general.declareTypes(*typeList({PasteboardType::String, "OwnType", "SharedType"}), owner.get());
    EXPECT_TRUE(owner->questions.empty()) << "offering the types reads nothing";
    // Reading the text through Qt is what makes the owner supply it, the one question counted
    // below.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "NSStringPboardType data");
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    // Asking whether a format is offered must not fetch it, so neither OwnType nor SharedType
    // appears in the owner's count.
    EXPECT_FALSE(offered->hasFormat("application/x-tessarine-pasteboard;type=OwnType")) << "private types stay in the process";
    EXPECT_TRUE(offered->hasFormat("application/x-tessarine-pasteboard;type=SharedType"));
    EXPECT_EQ(owner->questions, (std::map<std::string, int> {{"NSStringPboardType", 1}}));
    EXPECT_EQ(general.stringForType(*"OwnType"_s)->utf8(), "OwnType data") << "this process still reads them";

    long before = general.changeCount();
    QGuiApplication::clipboard()->setText("from another program");
    // The pasteboard notices the foreign text when it is read. It counts as one change and
    // replaces all that was declared before, so OwnType reads as null.
    EXPECT_EQ(general.stringForType(*String::withUTF8(PasteboardType::String))->utf8(), "from another program");
    EXPECT_EQ(general.changeCount(), before + 1);
    EXPECT_EQ(general.stringForType(*"OwnType"_s), nullptr);
    EXPECT_EQ(general.changeCount(), before + 1) << "taken in once";

    // Of what another program puts there, text and the shared types come in; other private types,
    // which might hold archives, do not.
    auto foreign = new QMimeData;
    foreign->setText("name");
    foreign->setData("application/x-tessarine-pasteboard;type=OwnType", "archive");
    foreign->setData("application/x-tessarine-pasteboard;type=SharedType", "(1_2)");
    // The clipboard takes ownership of the QMimeData, so it is created with new and not deleted
    // here.
    QGuiApplication::clipboard()->setMimeData(foreign);
    std::vector<std::string> types;
    Ref<Array> taken = general.types();
    for (const Ref<Object>& type : *taken)
        types.push_back(as<String>(type.get())->utf8());
    // OwnType is left out even though this process declared a type of that name itself; only the
    // shared registration lets a private type in.
    EXPECT_EQ(types, (std::vector<std::string> {PasteboardType::String, "SharedType"}));
    EXPECT_EQ(general.stringForType(*"SharedType"_s)->utf8(), "(1_2)");
}

TEST(Pasteboards, PDFDataTravelsThroughTheDesktopClipboardBothWays)
{
    Pasteboard& general = Pasteboard::generalPasteboard();
    const Ref<String> pdfType = String::withUTF8(PasteboardType::PDF);
    const std::string ours = "%PDF-1.4 ours";
    general.declareTypes(*typeList({PasteboardType::PDF}), nullptr);
    general.setData(Data::withBytes(ours.data(), ours.size()).get(), *pdfType);
    // PDF data goes out under its standard MIME type with the bytes unchanged, so other programs
    // can read it.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("application/pdf").toStdString(), ours);

    auto foreign = new QMimeData;
    foreign->setData("application/pdf", "%PDF-1.7 theirs");
    QGuiApplication::clipboard()->setMimeData(foreign);
    Ref<Data> taken = general.dataForType(*pdfType);
    ASSERT_TRUE(taken);
    // Built from pointer and length, since the bytes need not end in a zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(taken->bytes()), taken->length()), "%PDF-1.7 theirs");
}
