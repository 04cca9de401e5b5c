// The field tables of element records: each form read from texts and numbers alike and written
// back, a form that does not fit its member, and keys spelt once along each kind's bases.

#include "Desivo/Components/UIRecordFields.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UIBrowserElement.h"
#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIChoiceElements.h"
#include "Desivo/Elements/UIContainerViewElement.h"
#include "Desivo/Elements/UIInfoElement.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UIMediaElements.h"
#include "Desivo/Elements/UIOutlineViewElement.h"
#include "Desivo/Elements/UISliderElement.h"
#include "Desivo/Elements/UISpaceElement.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Elements/UITableColumn.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Elements/UITextViewElement.h"
#include "Desivo/Elements/UIUploadElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The in-class values are what a member holds before reading, and they differ on purpose from some
// table defaults. bordered, editable and expands start false here while their rows name true, so
// the empty record in the first test shows that reading an absent key stores the row's default and
// does not leave the member alone.
struct FieldSample {
    Ref<String> text;
    Ref<String> className;
    Ref<String> image;
    Ref<Number> limit;
    double width = 0;
    int32_t type = 0;
    int32_t boxType = 0;
    int32_t position = 0;
    uint64_t alignment = 0;
    bool bordered = false;
    bool editable = false;
    bool expands = false;
    bool dragging = false;
    bool branches = false;
};

// The trailing true in a row is the value an absent key reads as; rows without it fall back to
// zero, false or none. One form can serve several member types and spell them differently: Real on
// a Number reference writes a number and leaves the key out when there is none, while Real on a
// double writes a text, even for 0. DecimalText likewise covers a 32-bit and an unsigned 64-bit
// member.
constexpr UIRecordField<FieldSample> sampleFields[] = {
    {"text", &FieldSample::text, UIFieldForm::Text},
    {"instanceOf", &FieldSample::className, UIFieldForm::TextOrNone},
    {"image", &FieldSample::image, UIFieldForm::TextUnlessEmpty},
    {"min", &FieldSample::limit, UIFieldForm::Real},
    {"width", &FieldSample::width, UIFieldForm::Real},
    {"type", &FieldSample::type, UIFieldForm::DecimalText},
    {"boxType", &FieldSample::boxType, UIFieldForm::Number},
    {"imagePosition", &FieldSample::position, UIFieldForm::NumberUnlessDefault},
    {"alignment", &FieldSample::alignment, UIFieldForm::DecimalText},
    {"isBordered", &FieldSample::bordered, UIFieldForm::NumberUnlessDefault, true},
    {"editable", &FieldSample::editable, UIFieldForm::FlagText, true},
    {"hExpand", &FieldSample::expands, UIFieldForm::FlagTextUnlessDefault, true},
    {"draggingEnabled", &FieldSample::dragging, UIFieldForm::ByteFlag},
    {"allowsBranchSelection", &FieldSample::branches, UIFieldForm::ByteFlagWhenSet},
};

// A span owns nothing; it stays valid because sampleFields has static storage.
const std::span<const UIRecordField<FieldSample>> sampleTable(sampleFields);

// "key=value" per entry in key order, a text in quotes and a number after "#".
std::string spelled(const Dictionary& record)
{
    // The sorted map makes the result independent of the dictionary's own order, so the expected
    // texts below must list their keys in byte order, for example "alignment" before
    // "allowsBranchSelection".
    std::map<std::string, std::string> entries;
    auto keys = record.allKeys();
    for (const auto& key : *keys) {
        Object* value = record.objectForKey(*key);
        // Values have to be numbers or texts: whatever is not a number is taken as a text. The "#"
        // or the quotes let a test tell a stored number 3 from the text "3".
        if (auto* number = as<Number>(value))
            entries[as<String>(key.get())->utf8()] = "#" + number->stringValue()->utf8();
        else
            entries[as<String>(key.get())->utf8()] = "'" + as<String>(value)->utf8() + "'";
    }
    std::string text;
    for (const auto& [key, value] : entries)
        text += (text.empty() ? "" : " ") + key + "=" + value;
    return text;
}

// Both helpers return a plain object reference, so that numbers and texts can stand side by side
// in one list of entries.
Ref<Object> numberValue(int value) { return Number::numberWithInt(value); }
Ref<Object> textValue(const char* value) { return String::withUTF8(value); }

TEST(RecordFields, EachFormReadsTextsAndNumbersAndWritesItsOwnSpelling)
{
    struct Case {
        const char* what;
        std::vector<Dictionary::Entry> stored;
        std::string written;
    };
    // In the second case the text "0,5" is read with a decimal comma as 0.5, and "256" for
    // draggingEnabled ends as '0', as the low byte of 256 is 0. Empty instanceOf and image texts
    // are not written back. In the third case isBordered 2 counts as true, equals its default and
    // is left out, whereas -1 for editable and hExpand counts as off and is written as '0'.
    // imagePosition 0 equals its default and vanishes too.
    const Case cases[] = {
        {"an empty record", {}, "alignment='0' boxType=#0 draggingEnabled='0' editable='1' type='0' width='0'"},
        {"texts as the writers store them",
            {{textValue("text"), textValue("Name")}, {textValue("instanceOf"), textValue("")}, {textValue("image"), textValue("")},
                {textValue("min"), textValue("0,5")}, {textValue("width"), textValue("12.5")}, {textValue("type"), textValue("7")},
                {textValue("boxType"), textValue("3")}, {textValue("imagePosition"), textValue("2")}, {textValue("alignment"), textValue("-1")},
                {textValue("isBordered"), textValue("0")}, {textValue("editable"), textValue("0")}, {textValue("hExpand"), textValue("0")},
                {textValue("draggingEnabled"), textValue("256")}, {textValue("allowsBranchSelection"), textValue("1")}},
            "alignment='-1' allowsBranchSelection='1' boxType=#3 draggingEnabled='0' editable='0' hExpand='0' imagePosition=#2 isBordered=#0 "
            "min=#0.5 text='Name' type='7' width='12.5'"},
        {"numbers of an XML property list",
            {{textValue("text"), numberValue(42)}, {textValue("instanceOf"), textValue("GSTextField")}, {textValue("image"), textValue("logo")},
                {textValue("imagePosition"), numberValue(0)}, {textValue("isBordered"), numberValue(2)}, {textValue("editable"), numberValue(-1)},
                {textValue("hExpand"), numberValue(-1)}, {textValue("draggingEnabled"), numberValue(1)}, {textValue("allowsBranchSelection"), numberValue(0)}},
            "alignment='0' boxType=#0 draggingEnabled='1' editable='0' hExpand='0' image='logo' instanceOf='GSTextField' text='42' type='0' width='0'"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // A fresh sample and a fresh record for each case keep values of an earlier case from
        // showing up in a later one.
        FieldSample sample;
        readRecordFields(*Dictionary::withEntries(each.stored), sampleTable, sample);
        auto record = MutableDictionary::dictionary();
        writeRecordFields(sample, sampleTable, *record);
        EXPECT_EQ(spelled(*record), each.written);
    }
    // These two results do not show in the written spelling, so the members are looked at
    // directly: alignment has to hold all 64 bits set, and the class name has to be null and not
    // merely an empty text.
    FieldSample sample;
    readRecordFields(*Dictionary::withEntries({{textValue("alignment"), textValue("-1")}, {textValue("instanceOf"), textValue("")}}),
        sampleTable, sample);
    EXPECT_EQ(sample.alignment, UINT64_MAX) << "a stored -1 keeps every bit";
    EXPECT_FALSE(sample.className) << "an empty class name is none";
}

TEST(RecordFields, AFormThatDoesNotFitItsMemberRaises)
{
    // A bool member paired with the Text form compiles, so the mismatch can only be found when the
    // table is used.
    const UIRecordField<FieldSample> wrong[] = {{"editable", &FieldSample::editable, UIFieldForm::Text}};
    FieldSample sample;
    // The record is empty, so the exception must come from the pairing of form and member and not
    // from a stored value. Reading and writing are checked apart because each has to notice the
    // mismatch by itself.
    auto record = MutableDictionary::dictionary();
    EXPECT_THROW(readRecordFields(*record, std::span<const UIRecordField<FieldSample>>(wrong), sample), InternalInconsistencyException);
    EXPECT_THROW(writeRecordFields(sample, std::span<const UIRecordField<FieldSample>>(wrong), *record), InternalInconsistencyException);
}

// Kind needs a static recordFields() whose entries have a key. Only the table Kind::recordFields()
// answers is listed, so the caller has to add the tables of the bases.
template <class Kind>
std::vector<std::string> keysOf()
{
    std::vector<std::string> keys;
    for (const auto& field : Kind::recordFields())
        keys.emplace_back(field.key);
    return keys;
}

TEST(RecordFields, EachKeyIsSpeltOnceAlongAKindsBases)
{
    // A kind's own records also hold "kind", "rect" and "identifier", which the bases write.
    const std::vector<std::string> written = {"kind", "rect", "identifier"};
    // Each row names the kind's own table and those of bases between it and UIElement, as
    // "container view" and "image" do. UIElement's keys are added in the loop, so naming it in a
    // row would report each of its keys as a duplicate.
    const std::pair<const char*, std::vector<std::vector<std::string>>> kinds[] = {
        {"value", {keysOf<UIValueElement>()}},
        {"container view", {keysOf<UITableViewElement>(), keysOf<UIContainerViewElement>()}},
        {"outline view", {keysOf<UIOutlineViewElement>()}},
        {"browser", {keysOf<UIBrowserElement>()}},
        {"button", {keysOf<UIButtonElement>()}},
        {"pop-up", {keysOf<UIItemListElement>()}},
        {"switch", {keysOf<UIChoiceElement>()}},
        {"text view", {keysOf<UITextViewElement>()}},
        {"image", {keysOf<UIMediaViewElement>(), keysOf<UIImageElement>()}},
        {"info", {keysOf<UIInfoElement>()}},
        {"tab view", {keysOf<UITabViewElement>()}},
        {"upload", {keysOf<UIUploadElement>()}},
        {"box", {keysOf<UIBoxElement>()}},
        {"space", {keysOf<UISpaceElement>()}},
        {"slider", {keysOf<UISliderElement>()}},
        {"table column", {keysOf<UITableColumn>()}},
    };
    for (const auto& [kind, tables] : kinds) {
        SCOPED_TRACE(kind);
        // The set starts anew for each kind, since different kinds may share a key. Seeding it
        // with the keys the bases write makes a table that spells "rect" fail as well.
        std::set<std::string> seen(written.begin(), written.end());
        std::vector<std::string> chain = keysOf<UIElement>();
        for (const auto& table : tables)
            chain.insert(chain.end(), table.begin(), table.end());
        // insert answers false in second when the key is already there. EXPECT_TRUE lets the loop
        // go on, so one run names all duplicates of a kind. A key spelt twice would have two
        // fields competing for one dictionary entry.
        for (const auto& key : chain)
            EXPECT_TRUE(seen.insert(key).second) << key << " is spelt twice";
    }
}

} // namespace
