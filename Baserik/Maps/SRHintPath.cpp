/*
 * Keeps a list of map nodes with a name and a colour and offers them as texts, both to callers and
 * by key through the registered accessors. setColor is the centre of the colour side: it derives
 * the component texts and the dominant colour's name, which the getters and colorString then read.
 * colorFromColorString turns such a text back into a colour. Archiving goes through one
 * dictionary, written by encodeWithArchiver and read by initWithArchiver under the same keys.
 */
#include "Baserik/Maps/SRHintPath.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Colors/Color.h"

#include <atomic>

// Lookups by key use these strings, so a key must stay as it is when its method is renamed.
DEFINE_CLASS(SRHintPath, Object,
    c.archivable();
    c.keyAccessor("nodes", &SRHintPath::nodes);
    c.keyAccessor("numberOfNodes", &SRHintPath::numberOfNodes);
    c.keyAccessor("nodesString", &SRHintPath::nodesString);
    c.keyAccessor("xInMinutesNodesString", &SRHintPath::xInMinutesNodesString);
    c.keyAccessor("yInMinutesNodesString", &SRHintPath::yInMinutesNodesString);
    c.keyAccessor("name", &SRHintPath::name);
    c.keyAccessor("drawArrows", &SRHintPath::drawArrows);
    c.keyAccessor("widthFactor", &SRHintPath::widthFactor);
    c.keyAccessor("uniqueIdent", &SRHintPath::uniqueIdent);
    c.keyAccessor("redColor", &SRHintPath::redColor);
    c.keyAccessor("greenColor", &SRHintPath::greenColor);
    c.keyAccessor("blueColor", &SRHintPath::blueColor);
    c.keyAccessor("alpha", &SRHintPath::alpha);
    c.keyAccessor("dominantColorName", &SRHintPath::dominantColorName);
    c.keyAccessor("color", &SRHintPath::color);
    c.keyAccessor("colorString", &SRHintPath::colorString););

namespace {

uint32_t nextHintPathIdentity()
{
    // Atomic, so that paths made on different threads at the same time get different numbers. The
    // first path gets 1.
    static std::atomic<uint32_t> counter {0};
    return ++counter;
}

// The texts of the nodes' accessor joined with the separator.
template <class Accessor>
Ref<String> joinedNodeTexts(const Array* nodes, Accessor accessor, const char* separator)
{
    std::u16string joined;
    Ref<String> between = String::withUTF8(separator);
    bool first = true;
    for (const Ref<Object>& element : nodes ? nodes->elements() : Array::Elements {}) {
        auto* node = as<SRMapNode>(element.get());
        if (!node)
            continue;
        // The flag changes only once a node has been written, so skipped elements at the start or
        // in between leave no stray separator.
        if (!first)
            joined += between->characters();
        joined += (node->*accessor)()->characters();
        first = false;
    }
    return String::withCharacters(std::move(joined));
}

// Scales 0 to 1 up to 0 to 255 and cuts the fraction: 0.5 gives 127.5 and so "127".
Ref<String> componentText(double component) { return String::format("%d", static_cast<int>(component * 255)); }

} // namespace

SRHintPath::SRHintPath() : identity_(nextHintPathIdentity()) { }

// The array is shared, not copied, so later changes to it show in the path.
SRHintPath::SRHintPath(Ref<Array> nodes, Color* color) : nodes_(std::move(nodes)), identity_(nextHintPathIdentity())
{
    setColor(color);
}

SRHintPath::~SRHintPath() = default;

Ref<SRHintPath> SRHintPath::pathWithArray(Ref<Array> nodes, Color* color) { return make<SRHintPath>(std::move(nodes), color); }

uint32_t SRHintPath::numberOfNodes() const { return nodes_ ? static_cast<uint32_t>(nodes_->count()) : 0; }

SRMapNode* SRHintPath::nodeAtIndex(int32_t index) const
{
    // A negative index, one past the end or a path without nodes answers nil, as does an element
    // that is not a map node. The sign is tested before the cast to an unsigned type.
    if (!nodes_ || index < 0 || static_cast<size_t>(index) >= nodes_->count())
        return nullptr;
    return as<SRMapNode>(nodes_->objectAtIndex(static_cast<size_t>(index)));
}

Ref<String> SRHintPath::nodesString() const { return joinedNodeTexts(nodes_.get(), &SRMapNode::nodeString, " "); }

Ref<String> SRHintPath::xInMinutesNodesString() const
{
    // The x and y lists skip the same elements and keep the same order, so the nth entries of both
    // belong to one node.
    return joinedNodeTexts(nodes_.get(), &SRMapNode::xInMinutesString, "|");
}

Ref<String> SRHintPath::yInMinutesNodesString() const
{
    return joinedNodeTexts(nodes_.get(), &SRMapNode::yInMinutesString, "|");
}

// Copied, so that a later change to the caller's string does not reach the path.
void SRHintPath::setName(const String* name) { name_ = name ? as<String>(name->copy()) : nullptr; }

Ref<String> SRHintPath::widthFactor() const { return "1"_s; }

// The first path made in a run is "Path_1". The number is not archived, so a path read back has a
// new one.
Ref<String> SRHintPath::uniqueIdent() const { return String::format("Path_%u", identity_); }

Ref<String> SRHintPath::redColor() const { return redColor_ ? redColor_ : "0"_s; }

Ref<String> SRHintPath::greenColor() const { return greenColor_ ? greenColor_ : "0"_s; }

// With the two defaults of "0" above, a path without component texts answers the blue 0, 0, 160.
Ref<String> SRHintPath::blueColor() const { return blueColor_ ? blueColor_ : "160"_s; }

void SRHintPath::setColor(Color* color)
{
    color_ = color;
    // A nil colour makes colorString answer nil.
    if (!color)
        return;
    auto [red, green, blue, alpha] = color->rgba();
    redColor_ = componentText(red);
    greenColor_ = componentText(green);
    blueColor_ = componentText(blue);
    alpha_ = componentText(alpha);
    // A component dominates only when it exceeds the sum of the other two, so at most one can:
    // 0.9, 0.3, 0.3 is red because 0.9 > 0.6, while 0.5, 0.5, 0 and greys have none.
    if (red > green + blue)
        dominantColorName_ = "red"_s;
    else if (green > red + blue)
        dominantColorName_ = "green"_s;
    else if (blue > red + green)
        dominantColorName_ = "blue"_s;
    else
        dominantColorName_ = nullptr;
}

Ref<String> SRHintPath::colorString() const
{
    // setColor writes all four texts whenever it stores a colour, so a colour here means that none
    // of them is nil. Components 1, 0.5, 0 and 1 give "255_127_0_255".
    if (!color_)
        return nullptr;
    return String::format("%@_%@_%@_%@", redColor_, greenColor_, blueColor_, alpha_);
}

Ref<Color> SRHintPath::colorFromColorString(const String* text)
{
    if (!text)
        return nullptr;
    Ref<Array> parts = text->componentsSeparatedByString(*"_"_s);
    // Exactly red, green, blue and alpha, in the order colorString writes them; another number of
    // parts gives nil.
    if (parts->count() != 4)
        return nullptr;
    // Dividing by 255.0 keeps the fraction. The cut made in writing is not undone: 0.5 was written
    // as "127" and comes back as about 0.498.
    auto component = [&](size_t index) { return static_cast<String*>(parts->objectAtIndex(index))->intValue() / 255.0; };
    return Color::colorWithDeviceRed(component(0), component(1), component(2), component(3));
}

void SRHintPath::encodeWithArchiver(SRArchiver& archiver) const
{
    auto dictionary = MutableDictionary::dictionary();
    // Each field goes into the dictionary under its key, and only then is the dictionary itself
    // written as one object. The unset texts are passed as they are, without the getters'
    // defaults.
    archiver.encodeObject(nodes_.get(), "nodes"_s.get(), dictionary.get());
    archiver.encodeObject(redColor_.get(), "redColor"_s.get(), dictionary.get());
    archiver.encodeObject(blueColor_.get(), "blueColor"_s.get(), dictionary.get());
    archiver.encodeObject(greenColor_.get(), "greenColor"_s.get(), dictionary.get());
    archiver.encodeObject(dictionary);
}

void SRHintPath::initWithArchiver(SRUnarchiver& unarchiver)
{
    auto dictionary = as<Dictionary>(unarchiver.decodeObject());
    // Without a dictionary the path stays as it was constructed.
    if (!dictionary)
        return;
    nodes_ = as<Array>(dictionary->objectForKey("nodes"));
    // An entry that is missing or not a string leaves the text nil, and the getter then answers
    // its default.
    redColor_ = as<String>(dictionary->objectForKey("redColor"));
    blueColor_ = as<String>(dictionary->objectForKey("blueColor"));
    greenColor_ = as<String>(dictionary->objectForKey("greenColor"));
}
