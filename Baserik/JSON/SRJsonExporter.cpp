/*
 * Turns a tree of values into JSON text by walking it once and appending to a single UTF-16
 * buffer. The public functions and the methods registered by name lead to writtenWithExporter,
 * which sets up a JsonWriting for that one call; its appendValue picks the form by class and calls
 * itself for the elements of collections. Objects of other classes are asked for their own text by
 * selector, with the exporter handed along where they accept it, so they share its list. A value
 * without JSON text raises, and the text begun so far is dropped.
 */
#include "Baserik/JSON/SRJsonExporter.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

DEFINE_CLASS(SRJsonExporter, Object);

namespace {

// JsonWriting does not look at this flag, so setting it changes nothing in how collections and
// plain values are written.
bool ignoringAlreadyExported = false;

const Selector& jasonStringSelector()
{
    static const Selector selector("jasonString");
    return selector;
}

const Selector& jasonStringWithExporterSelector()
{
    static const Selector selector("jasonStringWithJsonExporter:");
    return selector;
}

// Works on UTF-16 code units. Both halves of a surrogate pair lie above 0x20 and pass through
// unchanged, as do the slash and all other non-ASCII characters.
void appendQuotedJSON(std::u16string& out, std::u16string_view text)
{
    constexpr char16_t hexDigits[] = u"0123456789abcdef";
    out += u'"';
    for (char16_t character : text) {
        switch (character) {
        case u'"':
            out += u"\\\"";
            break;
        case u'\\':
            out += u"\\\\";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        default:
            if (character < 0x20)
                out += {u'\\', u'u', u'0', u'0', hexDigits[character >> 4], hexDigits[character & 15]};
            else
                out += character;
        }
    }
    out += u'"';
}

// Writes plain values and collections into one buffer; other objects write themselves by name.
class JsonWriting {
public:
    explicit JsonWriting(SRJsonExporter& exporter) : exporter_(exporter) {}

    // Collections are tested first although they answer the exporter selector too. Going through
    // the selector would start a new JsonWriting with an empty open_ for each nested collection,
    // and a collection containing itself would no longer be noticed.
    void appendValue(const Object* value)
    {
        if (auto* array = as<const Array>(value))
            return appendArray(*array);
        if (auto* dictionary = as<const Dictionary>(value))
            return appendDictionary(*dictionary);
        // Of the two selectors the one taking the exporter wins when an object answers both. Plain
        // values are kept out, so their form is decided in appendPlainValue even if their class
        // registers this selector; nil passes on to there as well.
        if (value && !isPlainValue(*value) && value->respondsToSelector(jasonStringWithExporterSelector())) {
            Ref<Object> text = const_cast<Object*>(value)->perform(jasonStringWithExporterSelector(), {Ref<Object>(&exporter_)});
            return appendWritten(text.get(), *value);
        }
        appendPlainValue(value);
    }

    std::u16string& text() { return text_; }

private:
    static bool isPlainValue(const Object& value)
    {
        return as<const String>(&value) || as<const Number>(&value) || as<const Date>(&value) || as<const Data>(&value)
            || Null::isNull(&value);
    }

    // A collection that contains itself has no text: its writing would not end.
    void open(const Object& collection)
    {
        // Compares addresses, not contents, and looks only at the collections still being written.
        // The same array placed twice side by side is therefore written twice, since its first
        // writing has left open_ before the second begins.
        if (std::find(open_.begin(), open_.end(), &collection) != open_.end())
            throw InvalidArgumentException(String::format("a %s that contains itself has no JSON text", collection.className()));
        open_.push_back(&collection);
    }

    void appendArray(const Array& array)
    {
        // Every nested collection ends with its own line feed, so a comma after it starts a new
        // line: an array holding [1] and 2 becomes "[\n[\n1\n]\n,\n2\n]\n". An empty array gives
        // "[\n\n]\n".
        open(array);
        text_ += u"[\n";
        bool first = true;
        for (const Ref<Object>& element : array) {
            if (!first)
                text_ += u",\n";
            first = false;
            appendValue(element.get());
        }
        text_ += u"\n]\n";
        // Must match the push in open(), or a later use of the same array would look like a cycle.
        // After an exception the entry stays, but the JsonWriting is local to writtenWithExporter
        // and goes with it.
        open_.pop_back();
    }

    void appendDictionary(const Dictionary& dictionary)
    {
        open(dictionary);
        text_ += u"{\n";
        bool first = true;
        for (const auto& [key, value] : dictionary) {
            if (!first)
                text_ += u",\n";
            first = false;
            auto* keyText = as<const String>(key.get());
            // JSON allows only texts as keys, so any other key is written as its quoted
            // description: the number 5 becomes "5".
            appendQuotedJSON(text_, keyText ? keyText->characters() : descriptionOf(key.get())->characters());
            text_ += u": ";
            appendValue(value.get());
        }
        text_ += u"\n}\n";
        open_.pop_back();
    }

    // A floating zero with its sign keeps a point, which readers take for a floating number;
    // infinities and NaN have no JSON text.
    void appendNumber(const Number& number)
    {
        const Ref<String> text = number.description();
        const bool floating = number.isFloatingPoint();
        // Tested before anything of the number is appended. Integers skip the test because they
        // are always finite.
        if (floating && !std::isfinite(number.doubleValue()))
            throw InvalidArgumentException(String::format("the number %@ has no JSON text", text.get()));
        text_ += text->characters();
        // Without the point, the reader declared in NSStringJasonExtension.h would take "-0" for a
        // 64-bit integer, which has no negative zero. With it, "-0.0" is read as a double and
        // keeps the sign.
        if (floating && text->characters() == u"-0")
            text_ += u".0";
    }

    void appendPlainValue(const Object* value)
    {
        // Has to come first: the last two branches call methods on the value and rely on it not
        // being nil.
        if (!value || Null::isNull(value)) {
            text_ += u"null";
        } else if (auto* text = as<const String>(value)) {
            appendQuotedJSON(text_, text->characters());
        } else if (auto* number = as<const Number>(value)) {
            appendNumber(*number);
        } else if (auto* date = as<const Date>(value)) {
            appendQuotedJSON(text_, date->description()->characters());
        } else if (auto* data = as<const Data>(value)) {
            // The 0 asks for Base64 on one line; line breaks would end up as "\n" escapes inside
            // the quoted text.
            appendQuotedJSON(text_, base64EncodingWithLineLength(*data, 0)->characters());
        } else if (value->respondsToSelector(jasonStringSelector())) {
            // Objects answering only this selector get no exporter, so they cannot look up or add
            // to its reg().
            appendWritten(const_cast<Object*>(value)->perform(jasonStringSelector()).get(), *value);
        } else {
            throw InvalidArgumentException(String::format("objects of class %s have no JSON text", value->className()));
        }
    }

    // Inserts the text as it is, neither quoted nor checked, so an object's selector must return
    // complete JSON. A nil result raises just like one of another class.
    void appendWritten(const Object* written, const Object& value)
    {
        auto* text = as<const String>(written);
        if (!text)
            throw InvalidArgumentException(String::format("the JSON text of a %s is no text", value.className()));
        text_ += text->characters();
    }

    // Held by reference: the exporter has to outlive the writing, which it does as both end within
    // one call of writtenWithExporter.
    SRJsonExporter& exporter_;
    std::u16string text_;
    // The collections being written, outermost first.
    std::vector<const Object*> open_;
};

Ref<String> writtenWithExporter(const Object* value, SRJsonExporter& exporter)
{
    JsonWriting writing(exporter);
    writing.appendValue(value);
    // Moves the buffer out instead of copying it, so the writing must not be used afterwards.
    return String::withCharacters(std::move(writing.text()));
}

Ref<String> jasonStringOfReceiver(Object& value) { return jasonString(&value); }

Ref<String> collectionJasonStringWithExporter(Object& collection, SRJsonExporter* exporter)
{
    // A call by name may pass nil for the exporter; the collection then gets a new one of its own.
    if (!exporter)
        return jasonString(&collection);
    return writtenWithExporter(&collection, *exporter);
}

} // namespace

SRJsonExporter::SRJsonExporter() : reg_(make<MutableArray>()) {}

void SRJsonExporter::setIgnoreAlreadyExported(bool ignore) { ignoringAlreadyExported = ignore; }

bool SRJsonExporter::ignoreAlreadyExported() { return ignoringAlreadyExported; }

Ref<String> jasonString(const Object* value)
{
    // A new exporter for each call, so its reg() starts empty and nothing written in one export
    // affects the next.
    auto exporter = make<SRJsonExporter>();
    return writtenWithExporter(value, *exporter);
}

Ref<String> jasonStringWithJsonExporter(const Object& value, SRJsonExporter& exporter)
{
    return writtenWithExporter(&value, exporter);
}

Ref<String> jsonQuotedString(const String& text)
{
    std::u16string quoted;
    // Room for the text and its two marks. Each escape needs more, and the buffer then grows by
    // itself.
    quoted.reserve(text.length() + 2);
    appendQuotedJSON(quoted, text.characters());
    return String::withCharacters(std::move(quoted));
}

// These registrations serve callers that use the selectors by name. Within a walk, appendValue
// recognises these classes itself and does not go through them. Only the two collection classes
// take an exporter, because the plain values have no elements to hand it to.
DEFINE_CATEGORY(Array, SRJsonWriting,
    c.method("jasonString", &jasonStringOfReceiver);
    c.method("jasonStringWithJsonExporter:", &collectionJasonStringWithExporter););
DEFINE_CATEGORY(Dictionary, SRJsonWriting,
    c.method("jasonString", &jasonStringOfReceiver);
    c.method("jasonStringWithJsonExporter:", &collectionJasonStringWithExporter););
DEFINE_CATEGORY(String, SRJsonWriting, c.method("jasonString", &jasonStringOfReceiver););
DEFINE_CATEGORY(Number, SRJsonWriting, c.method("jasonString", &jasonStringOfReceiver););
DEFINE_CATEGORY(Date, SRJsonWriting, c.method("jasonString", &jasonStringOfReceiver););
DEFINE_CATEGORY(Data, SRJsonWriting, c.method("jasonString", &jasonStringOfReceiver););
DEFINE_CATEGORY(Null, SRJsonWriting, c.method("jasonString", &jasonStringOfReceiver););
