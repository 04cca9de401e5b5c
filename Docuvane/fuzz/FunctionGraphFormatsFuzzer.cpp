// Fuzz target of the readers of a function graph record's stored texts and number arrays, which
// come from records other users write, and of the page size of its stored picture. The input is
// read as each: nothing may raise, and what is read, written, read back and written again must be
// the same text (for interval strings from the second writing on).

#include "FuzzTargetSupport.h"

#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"
#include "Docuvane/FunctionGraphs/SDMPDFPicture.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

namespace {

std::string intervalWrittenAgain(const String& text)
{
    SDMGraphInterval settings;
    readIntervalString(text, settings);
    return intervalStringWithSettings(settings)->utf8();
}

std::string propertiesWrittenAgain(const String& text) { return propStringWithProperties(readPropString(text))->utf8(); }

std::string coefficientsWrittenAgain(const String& text)
{
    auto rows = MutableArray::array();
    readCoefficientList(text, *rows);
    return coefficientListForRows(*rows)->utf8();
}

std::string numbersWrittenAgain(const Data& data) { return std::string(dataForNumberArray(*numberArrayFromData(&data))->view()); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    try {
        auto bytes = Data::withBytes(data, size);
        SDMPDFPicture::pageSizeOfData(*bytes);
        const std::string numbers = numbersWrittenAgain(*bytes);
        requireStableRoundTrip("A number array", numbers, numbersWrittenAgain(*Data::withString(numbers)));
        auto text = String::withUTF8(std::string(fuzzInputText(data, size)));
        if (!text)
            return 0;
        // An empty abscissa field is written "(null)" and reads as 0 (the window fills it in when it
        // draws), so the writings are the same from the second on.
        const std::string interval = intervalWrittenAgain(*String::withUTF8(intervalWrittenAgain(*text)));
        requireStableRoundTrip("An interval string", interval, intervalWrittenAgain(*String::withUTF8(interval)));
        const std::string properties = propertiesWrittenAgain(*text);
        requireStableRoundTrip("A property string", properties, propertiesWrittenAgain(*String::withUTF8(properties)));
        const std::string coefficients = coefficientsWrittenAgain(*text);
        requireStableRoundTrip("A coefficient list", coefficients, coefficientsWrittenAgain(*String::withUTF8(coefficients)));
    } catch (const Exception& exception) {
        fuzzFault("A graph reader raised: " + exception.reason().utf8());
    }
    return 0;
}
