/*
 * Turns raw server rows into attribute values, and values into what a statement can carry. Both
 * row readers call fetch until it returns null and pass each batch through buildRowsFrom; one
 * answers arrays, the other fills row dictionaries. readValue and writeValue choose their branch
 * by the internal type of the attribute's external type. The virtual functions at the end return
 * null, so on this class alone the loops end at once; a subclass with a connection overrides them.
 */
#include "OVFrontBaseBundle/Channel/OVFrontBaseChannelBase.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Entavo/Adaptors/OVRowDictionaries.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseClientObjects.h"
#include "OVFrontBaseBundle/Types/FrontBaseTypes.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"

namespace {

// An attribute without an external type is Unknown. That matches none of the type branches in
// readValue and writeValue, so its value gets no large object, time or numeric treatment.
int32_t internalTypeOfAttribute(const OVAttribute& attribute)
{
    return attribute.externalType() ? FrontBaseTypes::internalTypeFor(*attribute.externalType()) : FBInternalType::Unknown;
}

// Undoes the three escapes of stored texts: "it#39;s" becomes "it's". All of them begin with "#",
// so a text without that character is answered as the same object, with no copy made.
Ref<String> unescapedStoredText(const String& text)
{
    static const Ref<String> sharpS = String::withCharacter(u'\u00DF');
    if (text.characters().find(u'#') == std::u16string::npos)
        return Ref<String>(const_cast<String*>(&text));
    return text.stringByReplacingOccurrencesOfString(*"#39;"_s, *"'"_s)
        ->stringByReplacingOccurrencesOfString(*"#34;"_s, *"\""_s)
        ->stringByReplacingOccurrencesOfString(*"#DF;"_s, *sharpS);
}

} // namespace

Ref<Array> OVFrontBaseChannelBase::fetchRowsWithSQLExpression(OVSQLExpression& expression)
{
    const auto& records = expression.entityAttributesArray();
    // The last record describes the columns wanted. Without any record there is nothing to convert
    // by, and the rows are answered raw.
    const OVSelectListRecord* record = records.empty() ? nullptr : &records.back();
    bool convert = record != nullptr;
    auto answer = MutableArray::array();
    for (auto batch = fetch(FetchBatchSize); batch; batch = fetch(FetchBatchSize)) {
        auto rows = buildRowsFrom(batch.get());
        // A batch for which no rows can be built counts as empty; the loop still asks for the next
        // one.
        for (const auto& element : rows ? rows->elements() : Array::Elements {}) {
            Ref<Array> row(as<Array>(element.get()));
            if (!row)
                continue;
            if (convert) {
                // With location 2 and length 3 a row of five values keeps those at 2, 3 and 4. A
                // shorter row is left uncut and meets the length checks below.
                if (row->count() >= record->location + record->length)
                    row = row->subarrayWithRange(Range {record->location, record->length});
                // One value where several attributes were expected is added raw. `convert` lies
                // outside the batch loop, so the later rows of all batches stay raw as well.
                if (row->count() == 1 && record->attributes.size() != 1) {
                    convert = false;
                } else if (row->count() != record->attributes.size()) {
                    SRLog("Something is utterly wrong here: row count %d attributes count %d", static_cast<int>(row->count()),
                        static_cast<int>(record->attributes.size()));
                    for (const auto& attribute : record->attributes)
                        SRLog("attribute %@", attribute->name());
                    SRLog("range %d %d row %@", static_cast<int>(record->location), static_cast<int>(record->length), row);
                    throw InternalInconsistencyException("fetched rows do not match the select list of " + descriptionOf(&expression)->utf8());
                } else {
                    row = convertRowToInternal(*row, record->attributes);
                }
            }
            answer->addObject(row.get());
        }
    }
    return answer;
}

void OVFrontBaseChannelBase::readRowDictionaries(OVSQLExpression&, OVRowDictionaries& dictionaries)
{
    // Lengths are not checked as in fetchRowsWithSQLExpression: columns past the end of a row are
    // just not set. With firstColumn 2 and a row of four values, only columns 0 and 1 get a value.
    for (auto batch = fetch(FetchBatchSize); batch; batch = fetch(FetchBatchSize)) {
        auto rows = buildRowsFrom(batch.get());
        for (const auto& element : rows ? rows->elements() : Array::Elements {}) {
            const auto& values = as<Array>(element.get())->elements();
            for (size_t column = 0; column < dictionaries.columnCount() && dictionaries.firstColumn() + column < values.size(); ++column)
                dictionaries.setValue(column, readValue(values[dictionaries.firstColumn() + column].get(), dictionaries.attributeOfColumn(column), false));
            dictionaries.addRow();
        }
    }
}

Ref<Object> OVFrontBaseChannelBase::readValue(Object* value, OVAttribute& attribute, bool convertHandle)
{
    using namespace FBInternalType;
    if (isFBNull(value))
        return nullptr;
    const int32_t type = internalTypeOfAttribute(attribute);
    // `read` is the running result and each step works on what the one before left. A CLOB handle
    // that became a text can thus still be unescaped at the end.
    Ref<Object> read(value);
    // Without convertHandle, or for another type, the handle itself is the answer. readCLOB and
    // readBLOB give null when they cannot read.
    if (convertHandle && isBlobHandle(value)) {
        if (type == CharacterLargeObject)
            read = readCLOB(*value);
        else if (type == BinaryLargeObject)
            read = readBLOB(*value);
    }
    // Only texts are parsed; a value that already has another class passes unchanged.
    if ((type == Time || type == TimeWithTimeZone) && as<String>(read.get()))
        read = Date::dateWithStringCalendarFormat(*as<String>(read.get()), *"%H:%M:%S"_s);
    // The number goes through a double on its way to a decimal, so digits beyond a double's
    // precision are lost.
    if (type == Numeric && as<Number>(read.get()) && !as<DecimalNumber>(read.get())) {
        SRLog("Found incorrect class %@ for %@::%@", String::withUTF8(read->className()), attribute.entity() ? attribute.entity()->name() : nullptr,
            attribute.name());
        read = decimalWithDouble(as<Number>(read.get())->doubleValue());
    }
    // This test looks at the value class, not the external type, so it covers every text column
    // whose attribute is an "NSString".
    if (auto* text = as<String>(read.get()); text && attribute.valueClassName() && attribute.valueClassName()->isEqualToASCII("NSString"))
        read = unescapedStoredText(*text);
    return read;
}

// Large objects go to the server while the row is converted, inside the current transaction.
Ref<Object> OVFrontBaseChannelBase::writeValue(Object* value, OVAttribute& attribute)
{
    const int32_t type = internalTypeOfAttribute(attribute);
    // A text of a character column is cut to the column's width before it is escaped, when its
    // literal is written: escaped here, the cut could split an escape and count it as the text.
    if ((type == FBInternalType::Character || type == FBInternalType::VaryingCharacter) && as<String>(value))
        return Ref<Object>(value);
    // The base conversion comes first because the checks below look at the class of its result,
    // not at that of the original value.
    auto written = OVDatabaseChannel::writeValue(value, attribute);
    if (type == FBInternalType::CharacterLargeObject) {
        // A text the server takes no large object for stays the text: its quoted literal is
        // what the statement then carries, never nothing.
        if (auto* text = as<String>(written.get()))
            if (auto handle = writeCLOB(*text))
                return handle;
    } else if (type == FBInternalType::BinaryLargeObject) {
        if (auto* data = as<Data>(written.get())) {
            if (auto handle = writeBLOB(*data))
                return handle;
            // The data itself is then the answer, and the caller gets no other sign of the refusal
            // than this log line.
            SRLog("Could not write blob on _fbdc! Are we on a read client? %@", attribute.name());
        }
    }
    return written;
}

bool OVFrontBaseChannelBase::isBlobHandle(Object* value) { return isFBBlobHandle(value); }

Ref<Object> OVFrontBaseChannelBase::fetch(int32_t) { return nullptr; }
Ref<Array> OVFrontBaseChannelBase::buildRowsFrom(Object*) { return nullptr; }
// Null from the two write functions makes writeValue keep the text or data as it is.
Ref<Object> OVFrontBaseChannelBase::writeBLOB(const Data&) { return nullptr; }
Ref<Object> OVFrontBaseChannelBase::writeCLOB(const String&) { return nullptr; }
Ref<Object> OVFrontBaseChannelBase::readBLOB(Object&) { return nullptr; }
Ref<Object> OVFrontBaseChannelBase::readCLOB(Object&) { return nullptr; }
