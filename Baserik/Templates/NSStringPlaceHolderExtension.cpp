/*
 * Fills a template by rewriting a working copy of its text: enumerator blocks are expanded first,
 * then value placeholders are filled, then conditional blocks are decided. A body holding another
 * enumerator goes through the same steps with the element as its object. One Filling is passed
 * down through these calls and holds the inserted values, the work count and the nesting depth.
 * The text carries tokens until the end, when withValues puts the values in their places. The
 * functions for a single tag name use the same helpers without a Filling.
 */
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Templates/PlaceholderValues.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Far beyond any real document (a step is one placeholder or one repetition of a body), and
// reached within seconds by a template that expands without bound.
constexpr size_t MaximumFillSteps = 1'000'000;
// The outermost template takes the first level, and a body that holds a further enumerator takes
// one more while it is filled. This bounds the recursion of fillTemplate.
constexpr int MaximumEnumeratorNesting = 64;

constexpr std::u16string_view EnumeratorOpening = u"<ENUMERATOR:";
constexpr std::u16string_view EnumeratorClosing = u"</ENUMERATOR>";

std::u16string openingMarker(std::u16string_view tagName) { return u"<" + std::u16string(tagName) + u":"; }
std::u16string closingMarker(std::u16string_view tagName) { return u"</" + std::u16string(tagName) + u">"; }

Ref<String> stringOf(std::u16string_view text) { return String::withCharacters(std::u16string(text)); }

// A key that the object does not answer may be a path ("location.city"), as export templates
// reach related objects; an object answering a dotted key itself ("start.x") keeps its answer.
Ref<Object> valueOf(Object* object, std::u16string_view key)
{
    if (!object)
        return nullptr;
    auto name = stringOf(key);
    Ref<Object> value = object->valueForKey(*name);
    if (!value && key.find(u'.') != std::u16string_view::npos)
        value = object->valueForKeyPath(*name);
    return value;
}

// The state of one filling, nested enumerators included. Inserted values are held here and stand
// in the text as tokens (a private-use character that the template does not contain, the value's
// number, the character again) until the filling ends, so no later step reads tags inside them.
class Filling {
public:
    // The marker is chosen from the template alone: values stay out of the text, so nothing in
    // them can clash with it.
    explicit Filling(std::u16string_view templateText) : marker_(unusedPrivateCharacter(templateText)) {}

    std::u16string tokenFor(Ref<String> value)
    {
        // With marker M the first value becomes M0M and the thirteenth M12M. The number is the
        // position in values_, so entries must keep their places until withValues has run.
        values_.push_back(std::move(value));
        std::u16string token(1, marker_);
        for (char digit : std::to_string(values_.size() - 1))
            token.push_back(static_cast<char16_t>(digit));
        token.push_back(marker_);
        return token;
    }

    std::u16string withValues(std::u16string_view text) const
    {
        // Values go to the result while the search stays in the input, so a marker character
        // inside a value is not taken for a token.
        std::u16string result;
        size_t copied = 0;
        for (size_t start; (start = text.find(marker_, copied)) != std::u16string_view::npos;) {
            size_t end = text.find(marker_, start + 1);
            std::optional<size_t> index = valueIndex(text.substr(start + 1, end - start - 1));
            if (end == std::u16string_view::npos || !index) {
                // Only a template holding every private-use character gets here.
                result.append(text.substr(copied, start + 1 - copied));
                copied = start + 1;
                continue;
            }
            result.append(text.substr(copied, start - copied));
            result += values_[*index]->characters();
            copied = end + 1;
        }
        result.append(text.substr(copied));
        return result;
    }

    // Counts one step of work; false once the filling has to stop.
    bool step()
    {
        if (stopped_)
            return false;
        // Step 1,000,000 is still allowed and the next one stops the filling. Later calls return
        // above, so the stop is logged once.
        if (++steps_ <= MaximumFillSteps)
            return true;
        stop(*String::format("Filling placeholders stopped after %lu steps: the template expands without bound; the text "
                             "is incomplete",
            static_cast<unsigned long>(MaximumFillSteps)));
        return false;
    }

    // Enters one more level of enumerator nesting; false once the filling has to stop.
    bool enter()
    {
        if (stopped_)
            return false;
        // The depth is tested before it is raised, so a refused call leaves it unchanged and must
        // not be paired with leave().
        if (depth_ == MaximumEnumeratorNesting) {
            stop(*String::format("Filling placeholders stopped: enumerators nested deeper than %d levels; the text is "
                                 "incomplete",
                MaximumEnumeratorNesting));
            return false;
        }
        ++depth_;
        return true;
    }
    void leave() { --depth_; }

    bool stopped() const { return stopped_; }

private:
    static char16_t unusedPrivateCharacter(std::u16string_view text)
    {
        // These are the private-use characters of the Basic Multilingual Plane. The last one is
        // answered without a search, so withValues must cope with a marker that is also template
        // text.
        for (char16_t candidate = 0xE000; candidate < 0xF8FF; ++candidate) {
            if (text.find(candidate) == std::u16string_view::npos)
                return candidate;
        }
        return 0xF8FF;
    }

    std::optional<size_t> valueIndex(std::u16string_view digits) const
    {
        // Nine digits keep the number below 2^32, so it cannot overflow even a 32-bit size_t. The
        // step limit keeps real indices at 999,999 or less.
        if (digits.empty() || digits.size() > 9)
            return std::nullopt;
        size_t index = 0;
        for (char16_t digit : digits) {
            if (digit < u'0' || digit > u'9')
                return std::nullopt;
            index = index * 10 + (digit - u'0');
        }
        return index < values_.size() ? std::optional(index) : std::nullopt;
    }

    void stop(const String& report)
    {
        // Stopping raises nothing: the loops see the flag at their next step() or stopped() and
        // return normally.
        stopped_ = true;
        SRLogString(report);
    }

    char16_t marker_;
    std::vector<Ref<String>> values_;
    size_t steps_ = 0;
    int depth_ = 0;
    bool stopped_ = false;
};

// Where the next marker "<tagName:" starts, from `from` on; found without building the marker, as
// most texts of a filling (the pieces of enumerators) hold none.
size_t openingMarkerPosition(std::u16string_view text, std::u16string_view tagName, size_t from)
{
    // The name is sought from `from` + 1 because its "<" must not lie before `from`; this also
    // keeps name - 1 valid. Testing both neighbours tells similar names apart: in "<CKEY:x>" the
    // name KEY is found at 2, but a "C" stands before it.
    for (size_t name = text.find(tagName, from + 1); name != std::u16string_view::npos; name = text.find(tagName, name + 1)) {
        const size_t after = name + tagName.size();
        if (text[name - 1] == u'<' && after < text.size() && text[after] == u':')
            return name - 1;
    }
    return std::u16string_view::npos;
}

size_t openingMarkerLength(std::u16string_view tagName) { return tagName.size() + 2; }

// The value placeholders of one name filled from the object. The search goes on after each
// inserted value. Within a filling the values go in as tokens; without one as text.
void fillPlaceholders(std::u16string& text, std::u16string_view tagName, Object* object, int documentFormat, Filling* filling)
{
    size_t start = openingMarkerPosition(text, tagName, 0);
    if (start == std::u16string::npos)
        return;
    std::u16string result;
    size_t copied = 0;
    for (; start != std::u16string::npos; start = openingMarkerPosition(text, tagName, copied)) {
        // On a stop this placeholder is not consumed; the append after the loop copies it and the
        // rest unchanged.
        if (filling && !filling->step())
            break;
        result.append(text, copied, start - copied);
        size_t end = text.find(u'>', start);
        if (end == std::u16string::npos) {
            // No ">" follows, so every further marker lacks one too.
            const std::u16string opening = openingMarker(tagName);
            std::u16string rest = text.substr(start);
            // Searching from the beginning after each removal also catches a marker that a removal
            // joins together: for tag A, "<A:<<A:A:" ends up empty.
            for (size_t marker; (marker = rest.find(opening)) != std::u16string::npos;)
                rest.erase(marker, opening.size());
            result += rest;
            copied = text.size();
            break;
        }
        size_t keyStart = start + openingMarkerLength(tagName);
        // The value is converted here, while the caller's LaTeX switches are set, not when its
        // token is replaced.
        Ref<String> value = placeholderText(valueOf(object, std::u16string_view(text).substr(keyStart, end - keyStart)).get(), documentFormat);
        result += filling ? filling->tokenFor(value) : value->characters();
        copied = end + 1;
    }
    result.append(text, copied);
    text = std::move(result);
}

// Each pass decides one block that holds no further block of the tag, then searches again. In
// "<T:a>x<T:b>y</T>z</T>" block b comes first; if it is dropped, the text becomes "<T:a>xz</T>"
// and a is next. A pass removes at least the two tags of its block, so the text shrinks and the
// loop ends.
void decideConditionalBlocks(std::u16string& text, std::u16string_view tagName, Object* object, bool invert)
{
    const size_t openingLength = openingMarkerLength(tagName);
    std::u16string closing;
    size_t searchFrom = 0;
    for (size_t first; (first = openingMarkerPosition(text, tagName, searchFrom)) != std::u16string::npos;) {
        if (closing.empty())
            closing = closingMarker(tagName);
        // The innermost block that the first closing marker ends.
        size_t blockStart = first;
        size_t closingStart;
        for (;;) {
            size_t afterOpening = blockStart + openingLength;
            closingStart = text.find(closing, afterOpening);
            if (closingStart == std::u16string::npos) {
                SRLog("Something went ultimatively wrong B! %@", "replaceTags:withObject:invert:"_s);
                return;
            }
            size_t nextOpening = openingMarkerPosition(text, tagName, afterOpening);
            if (nextOpening == std::u16string::npos || nextOpening > closingStart)
                break;
            blockStart = nextOpening;
        }
        size_t keyStart = blockStart + openingLength;
        size_t keyEnd = text.find(u'>', keyStart);
        // The closing tag itself ends in ">", so a block without its own ">" yields a keyEnd
        // behind closingStart rather than npos.
        if (keyEnd == std::u16string::npos || keyEnd > closingStart) {
            SRLog("Something went ultimatively wrong A!");
            return;
        }
        bool holds = conditionHolds(object, *stringOf(std::u16string_view(text).substr(keyStart, keyEnd - keyStart))) != invert;
        std::u16string body = holds ? text.substr(keyEnd + 1, closingStart - keyEnd - 1) : std::u16string();
        text.replace(blockStart, closingStart + closing.size() - blockStart, body);
        // Nothing before the first block holds a marker, unless the replacement completed one.
        searchFrom = first >= openingLength ? first - openingLength + 1 : 0;
    }
}

// closingStart is the index of the closing tag's "<". nested is set when a further enumerator
// opens before it, and the body then counts as a whole template.
struct EnumeratorMatch {
    size_t closingStart;
    bool nested;
};

// The closing marker that matches an opening marker ending at `from`.
std::optional<EnumeratorMatch> matchingEnumeratorClosing(const std::u16string& text, size_t from)
{
    // Counts the blocks still open: around one inner block it goes 1, 2, 1, 0, and the closing
    // marker that brings 0 is the match.
    int depth = 1;
    bool nested = false;
    for (size_t position = from;;) {
        size_t closing = text.find(EnumeratorClosing, position);
        if (closing == std::u16string::npos)
            return std::nullopt;
        size_t opening = text.find(EnumeratorOpening, position);
        // npos is the largest value, so a missing opening marker compares as lying behind the
        // closing one.
        if (opening < closing) {
            ++depth;
            nested = true;
            position = opening + EnumeratorOpening.size();
            continue;
        }
        if (--depth == 0)
            return EnumeratorMatch {closing, nested};
        position = closing + EnumeratorClosing.size();
    }
}

bool isLineBreak(char16_t character) { return character == u'\n' || character == u'\r'; }

size_t startOfLine(const std::u16string& text, size_t position)
{
    while (position > 0 && !isLineBreak(text[position - 1]))
        --position;
    return position;
}

// Answers the index after the line break, with "\r\n" taken as one: from 0 in "ab\r\ncd" it is 4.
size_t endOfLineWithTerminator(const std::u16string& text, size_t position)
{
    while (position < text.size() && !isLineBreak(text[position]))
        ++position;
    if (position == text.size())
        return position;
    bool crlf = text[position] == u'\r' && position + 1 < text.size() && text[position + 1] == u'\n';
    return position + (crlf ? 2 : 1);
}

// Declared ahead because the calls form a circle: fillTemplate, fillEnumerators,
// piecesOfNestedBody and back.
void fillTemplate(std::u16string& text, Object* object, int documentFormat, Filling& filling);

// The pieces of an enumerator block: its body filled once per element (per pair of elements),
// appended to `joined`; answers their number.
size_t piecesOfNestedBody(std::u16string& joined, const std::u16string& body, const std::vector<Ref<Object>>& elements, int documentFormat,
    Filling& filling)
{
    size_t pieces = 0;
    for (const Ref<Object>& element : elements) {
        if (!filling.step())
            break;
        std::u16string piece = body;
        // fillTemplate does not fill <ITEM:...>, so a body with a further enumerator reaches its
        // own element through <KEY:...> and <CKEY:...>.
        fillTemplate(piece, element.get(), documentFormat, filling);
        joined += piece;
        ++pieces;
    }
    return pieces;
}

// Elements 0 and 1 share the first piece, 2 and 3 the second. Five elements give two pieces
// without the fifth; a single element gives none, and the block is then removed like an empty one.
size_t piecesOfPairs(std::u16string& joined, const std::u16string& body, const std::vector<Ref<Object>>& elements, int documentFormat,
    Filling& filling)
{
    size_t pieces = 0;
    for (size_t left = 0; left + 1 < elements.size(); left += 2) {
        if (!filling.step())
            break;
        std::u16string piece = body;
        fillPlaceholders(piece, u"LITEM", elements[left].get(), documentFormat, &filling);
        fillPlaceholders(piece, u"RITEM", elements[left + 1].get(), documentFormat, &filling);
        joined += piece;
        ++pieces;
    }
    return pieces;
}

size_t piecesOfItems(std::u16string& joined, const std::u16string& body, const std::vector<Ref<Object>>& elements, int documentFormat,
    Filling& filling)
{
    size_t pieces = 0;
    for (const Ref<Object>& element : elements) {
        if (!filling.step())
            break;
        std::u16string piece = body;
        // The conditions come first, so placeholders in a dropped body cost no lookup and no step.
        decideConditionalBlocks(piece, u"IFHASITEM", element.get(), false);
        decideConditionalBlocks(piece, u"IFNOTHASITEM", element.get(), true);
        {
            setSuppressLineFeedReplacement(true);
            ScopeGuard lineFeedsReplacedAgain([] { setSuppressLineFeedReplacement(false); });
            fillPlaceholders(piece, u"CITEM", element.get(), documentFormat, &filling);
            fillPlaceholders(piece, u"ITEM", element.get(), PlainTextDocumentFormat, &filling);
        }
        joined += piece;
        ++pieces;
    }
    return pieces;
}

// Replaces the enumerator blocks, always the first one left, by their pieces.
void fillEnumerators(std::u16string& text, Object* object, int documentFormat, Filling& filling)
{
    // The search restarts at the top because a replacement shifts the positions behind it.
    // Inserted values are tokens by then, so tags in them are not found.
    for (size_t start; !filling.stopped() && (start = text.find(EnumeratorOpening)) != std::u16string::npos;) {
        size_t keyStart = start + EnumeratorOpening.size();
        size_t keyEnd = text.find(u'>', start);
        std::optional<EnumeratorMatch> match = matchingEnumeratorClosing(text, keyStart);
        // The key has no ">" of its own. Only the opening marker goes:
        // "<ENUMERATOR:a</ENUMERATOR>" becomes "a</ENUMERATOR>".
        if (keyEnd == std::u16string::npos || (match && match->closingStart < keyEnd)) {
            text.erase(start, EnumeratorOpening.size());
            continue;
        }
        // Without a closing tag the body stays as ordinary text: "<ENUMERATOR:a>x" becomes "x".
        if (!match) {
            text.erase(start, keyEnd + 1 - start);
            continue;
        }
        size_t blockEnd = match->closingStart + EnumeratorClosing.size();
        size_t bodyStart = keyEnd + 1;
        // Line breaks after the opening tag are dropped and the one before the closing tag is
        // kept, so "\n- <ITEM:n>\n" puts each element on its own line without blank lines between.
        while (bodyStart < match->closingStart && isLineBreak(text[bodyStart]))
            ++bodyStart;
        std::u16string body = text.substr(bodyStart, match->closingStart - bodyStart);

        Ref<Object> collection = valueOf(object, std::u16string_view(text).substr(keyStart, keyEnd - keyStart));
        std::vector<Ref<Object>> elements = enumeratedElements(collection.get());
        std::u16string joined;
        size_t pieces;
        // Nesting is tested first, so it wins even when both pair tags occur. Pairs need both
        // tags; with just one of them the body is repeated per element.
        if (match->nested)
            pieces = piecesOfNestedBody(joined, body, elements, documentFormat, filling);
        else if (body.find(u"<LITEM:") != std::u16string::npos && body.find(u"<RITEM:") != std::u16string::npos)
            pieces = piecesOfPairs(joined, body, elements, documentFormat, filling);
        else
            pieces = piecesOfItems(joined, body, elements, documentFormat, filling);
        // On a stop the pieces gathered for this block are dropped and its tags stay in the text;
        // blocks replaced earlier keep their pieces.
        if (filling.stopped())
            return;

        if (pieces > 0) {
            text.replace(start, blockEnd - start, joined);
            continue;
        }
        // An empty block goes with the line of its closing tag, so that no blank line remains.
        size_t removalStart = std::min(start, startOfLine(text, match->closingStart));
        size_t removalEnd = std::max(blockEnd, endOfLineWithTerminator(text, match->closingStart));
        text.erase(removalStart, removalEnd - removalStart);
    }
}

// Enumerators must come first: the <KEY:...> tags of a nested body are meant for its element and
// would otherwise take this object's values. In a body without nesting they survive in the pieces
// and are filled here from this object. Conditional blocks come last, so the lookups inside a body
// they drop have already been made.
void fillTemplate(std::u16string& text, Object* object, int documentFormat, Filling& filling)
{
    if (!filling.enter())
        return;
    ScopeGuard left([&filling] { filling.leave(); });
    fillEnumerators(text, object, documentFormat, filling);
    {
        // Conversion happens during insertion, so table mode must be on for this pass alone. The
        // guard turns it off before the CKEY pass, and also when a lookup raises.
        setMathMode(false, true);
        ScopeGuard tableModeOff([] { setMathMode(false, false); });
        fillPlaceholders(text, u"CKEYINTABLE", object, documentFormat, &filling);
    }
    fillPlaceholders(text, u"CKEY", object, documentFormat, &filling);
    fillPlaceholders(text, u"KEY", object, PlainTextDocumentFormat, &filling);
    decideConditionalBlocks(text, u"IFHASVALUE", object, false);
    decideConditionalBlocks(text, u"IFNOTHASVALUE", object, true);
}

} // namespace

Ref<String> stringAfterFillingPlaceHoldersFromObject(const String& self, Object* object, int documentFormat)
{
    // The guard resets the process-wide switches on a raised lookup too, so no state reaches the
    // next filling.
    ScopeGuard latexSwitchesOff([] {
        setMathMode(false, false);
        setSuppressLineFeedReplacement(false);
    });
    Filling filling(self.characters());
    std::u16string text = self.characters();
    fillTemplate(text, object, documentFormat, filling);
    return String::withCharacters(filling.withValues(text));
}

Ref<String> filledTemplateResource(const String& name, const String& projectKey, Object* object, int documentFormat)
{
    Ref<String> path = pathForResource(name, "template"_s.get(), projectKey);
    Ref<String> source = path ? stringWithResourceTextFile(*path) : nullptr;
    if (!source) {
        SRLog("The template %@ of %@ cannot be read", &name, &projectKey);
        return nullptr;
    }
    return stringAfterFillingPlaceHoldersFromObject(*source, object, documentFormat);
}

Ref<String> replacePlaceHolders(const String& self, const String& tagName, Object* object, int documentFormat)
{
    // Without a Filling the values go in as text and no step limit applies. Tags inside them are
    // passed over in this call only; a later call on the result for their name fills them.
    std::u16string text = self.characters();
    fillPlaceholders(text, tagName.characters(), object, documentFormat, nullptr);
    return String::withCharacters(std::move(text));
}

void replaceTags(MutableString& self, const String& tagName, Object* object, bool invert)
{
    decideConditionalBlocks(self.mutableCharacters(), tagName.characters(), object, invert);
}

Ref<String> stringAfterReplacingTags(const String& self, const String& tagName, Object* object)
{
    // The test spares a text without the tag the mutable copy and the replacement run.
    if (openingMarkerPosition(self.characters(), tagName.characters(), 0) == std::u16string::npos)
        return as<String>(self.copy());
    Ref<MutableString> copy = MutableString::withString(self);
    replaceTags(*copy, tagName, object, false);
    return copy;
}
