/*
 * Rewrites stored body text from left to right, copying plain stretches unchanged and deciding
 * element by element what another store can still use. A name lookup gives each element's kind,
 * the element parser gives its bounds, and the filter recurses into links and properties while it
 * builds its output and a changed flag. The origin helpers join the process token and the store's
 * identity into one string, which a paste compares with the origin on the pasteboard.
 */
#include "Docuvane/Desktop/SDMPastedBodyText.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMElementParser.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

const String& processToken()
{
    // Computed once and kept, so origins written at different times in one process compare equal.
    static const Ref<String> token = ProcessInfo::processInfo().globallyUniqueString();
    return *token;
}

// Formula loses its key, Link loses its tags, Property keeps its tags around filtered contents,
// Attachment is dropped whole, and Other passes as plain text.
enum class Kind { Other, Formula, Link, Property, Attachment };

Kind kindOfName(std::u16string_view name)
{
    if (name == u"formula")
        return Kind::Formula;
    if (name == u"link")
        return Kind::Link;
    if (name == u"emphasize" || name == u"puretex")
        return Kind::Property;
    for (std::u16string_view attachment : {u"image", u"eo", u"table", u"functionGraph2D", u"diffSimulation", u"plugIn"})
        if (name == attachment)
            return Kind::Attachment;
    return Kind::Other;
}

// The element name after "<" at the index: letters and digits up to a blank, "/" or ">".
std::u16string_view nameAt(std::u16string_view text, size_t index)
{
    size_t end = index + 1;
    while (end < text.size() && ((text[end] >= u'a' && text[end] <= u'z') || (text[end] >= u'A' && text[end] <= u'Z') || (text[end] >= u'0' && text[end] <= u'9')))
        ++end;
    // A name cut off by the end of the text or by another character, as in "link:x", yields an
    // empty view, which kindOfName maps to Other.
    if (end >= text.size() || (text[end] != u' ' && text[end] != u'>' && text[end] != u'/'))
        return {};
    return text.substr(index + 1, end - index - 1);
}

// The opening tag without its "txobjectId=..." attribute.
std::u16string withoutRecordKey(std::u16string tag)
{
    const size_t key = tag.find(u" txobjectId=");
    if (key == std::u16string::npos)
        return tag;
    // The 12 is the length of " txobjectId=", so end starts on the value's first character. In a
    // tag reading formula txobjectId="7" a="b", the erased part runs from the blank to the second
    // quote and leaves formula a="b".
    size_t end = key + 12;
    if (end < tag.size() && tag[end] == u'"') {
        const size_t closing = tag.find(u'"', end + 1);
        end = closing == std::u16string::npos ? tag.size() : closing + 1;
    } else {
        while (end < tag.size() && tag[end] != u' ' && tag[end] != u'>' && tag[end] != u'/')
            ++end;
    }
    tag.erase(key, end - key);
    return tag;
}

class RecordReferenceFilter {
public:
    explicit RecordReferenceFilter(std::u16string_view text) : text_(text) {}

    void copy(size_t from, size_t to, int depth)
    {
        while (from < to) {
            // The search stops at to, so a nested call does not run past its parent's contents.
            const size_t open = text_.substr(0, to).find(u'<', from);
            if (open == std::u16string_view::npos) {
                out_.append(text_.substr(from, to - from));
                return;
            }
            out_.append(text_.substr(from, open - from));
            from = copyElementAt(open, to, depth);
        }
    }
    bool changed() const { return changed_; }
    std::u16string& result() { return out_; }

private:
    // Writes the element at the index (or its "<" when none parses) and answers where it ends.
    size_t copyElementAt(size_t open, size_t to, int depth)
    {
        const Kind kind = kindOfName(nameAt(text_.substr(0, to), open));
        SDMParsedElement element;
        SDMElementScan scan;
        // Just the "<" is written and scanning resumes one character later, so the element passes
        // through as text while known elements inside it are still found. The depth test bounds
        // the recursion.
        if (kind == Kind::Other || depth >= SDMMaximumElementNesting || !SDMParseElement(text_.substr(0, to), open, element, scan)) {
            out_.push_back(u'<');
            return open + 1;
        }
        const bool hasContents = element.contentsStart > open && element.contentsEnd >= element.contentsStart;
        const size_t tagEnd = hasContents ? element.contentsStart : element.stop;
        switch (kind) {
        case Kind::Formula: {
            std::u16string tag = withoutRecordKey(std::u16string(text_.substr(open, tagEnd - open)));
            // Removing the key is the one edit made to a formula, so a shorter tag means a change.
            changed_ = changed_ || tag.size() != tagEnd - open;
            out_.append(tag);
            out_.append(text_.substr(tagEnd, element.stop - tagEnd));
            break;
        }
        case Kind::Link:
            changed_ = true;
            // Contents go through the same filter, so a formula inside a link also loses its key.
            if (hasContents)
                copy(element.contentsStart, element.contentsEnd, depth + 1);
            break;
        case Kind::Property:
            out_.append(text_.substr(open, tagEnd - open));
            if (hasContents) {
                copy(element.contentsStart, element.contentsEnd, depth + 1);
                out_.append(text_.substr(element.contentsEnd, element.stop - element.contentsEnd));
            }
            break;
        default:
            changed_ = true;
            break;
        }
        return element.stop;
    }

    std::u16string_view text_;
    std::u16string out_;
    bool changed_ = false;
};

} // namespace

void shareBodyTextPasteboardTypes()
{
    // The initializer runs on the first call, so later calls do not share the types again.
    static const bool shared = [] {
        Pasteboard::shareTypeThroughClipboard(*String::withUTF8(SDMXMLPboardType));
        Pasteboard::shareTypeThroughClipboard(*String::withUTF8(SDMXMLPboardOriginType));
        return true;
    }();
    (void)shared;
}

Ref<String> pasteOriginOfContext(OVEditingContext* context)
{
    Ref<String> database = context ? context->uniqueDatabaseIdent() : nullptr;
    // Without an identity the context's address stands in, so two contexts open at once get
    // different origins.
    const std::string store = database ? database->utf8() : "context " + std::to_string(reinterpret_cast<uintptr_t>(context));
    return String::withUTF8(processToken().utf8() + "\n" + store);
}

bool pastedFromContext(const String* origin, OVEditingContext* context)
{
    return origin && context && origin->characters() == pasteOriginOfContext(context)->characters();
}

Ref<String> bodyTextWithoutRecordReferences(const String& stored)
{
    const std::u16string& text = stored.characters();
    RecordReferenceFilter filter(text);
    filter.copy(0, text.size(), 0);
    if (filter.changed())
        SRLog("Document text from another database or program: its formulas are read from their MathML, its links and other attachments are left out");
    return String::withCharacters(std::move(filter.result()));
}
