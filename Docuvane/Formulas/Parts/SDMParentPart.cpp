/*
 * Keeps an ordered list of child parts and carries state and events between them and their parent.
 * The mutators change parts_, pass a joining child through adoptChild and a leaving one through
 * releaseChild, and report with childrenChanged once the list is settled. Level, identifier
 * dictionary and observer mode are the shared state a child receives on joining; later changes to
 * them are passed down the tree by recursion. In the other direction, with observation on, a
 * child's modified and redraw notifications are posted again in this part's own name, so they
 * climb one level at a time.
 */
#include "Docuvane/Formulas/Parts/SDMParentPart.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>
#include <utility>

DEFINE_CLASS(SDMParentPart, SDMPart);

// The registrations of the children's two notifications, per child, while observation is on.
struct SDMParentPart::Observations {
    struct Child {
        // Serves only as an address for finding the entry again; it is not dereferenced and does
        // not keep the child alive.
        const SDMPart* child;
        ObserverToken modified;
        ObserverToken redraw;
    };
    std::vector<Child> children;
};

// Allocated here and dropped only in the destructor, which is why the observer methods use
// observations_ without a null check.
SDMParentPart::SDMParentPart() : observations_(std::make_unique<Observations>()) {}

SDMParentPart::~SDMParentPart()
{
    // The tokens end the registrations, so no child's notification reaches a dead parent.
    observations_.reset();
}

// Children.

SDMPart* SDMParentPart::partAtIndex(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= parts_.size())
        return nullptr;
    return parts_[static_cast<size_t>(index)].get();
}

std::optional<SDMPartList> SDMParentPart::partsInRange(size_t location, size_t length) const
{
    // Subtracting avoids the wrap-around that location + length could suffer: with 3 parts,
    // location 2 and a huge length, the sum might wrap to a small number, while length > 1 still
    // rejects it. Location 3 with length 0 passes and gives an empty list, not nullopt.
    if (location > parts_.size() || length > parts_.size() - location)
        return std::nullopt;
    auto first = parts_.begin() + static_cast<std::ptrdiff_t>(location);
    return SDMPartList(first, first + static_cast<std::ptrdiff_t>(length));
}

// Compares by identity, not content, and gives the first match; -1 means the part is not a direct
// child.
int32_t SDMParentPart::indexOfPart(const SDMPart* part) const
{
    auto found = std::find_if(parts_.begin(), parts_.end(), [&](const Ref<SDMPart>& child) { return child.get() == part; });
    return found == parts_.end() ? -1 : static_cast<int32_t>(found - parts_.begin());
}

void SDMParentPart::childrenChanged()
{
    partModified(true);
    numberOfPartsChanged();
}

// Expects the child to be in parts_ already. The dictionary is handed over only if there is one,
// so a child joining a parent without a dictionary keeps its own.
void SDMParentPart::adoptChild(SDMPart& child)
{
    child.setLevel(level_);
    if (observerMode_) {
        observeChild(child);
        child.addObserversInParts();
    }
    if (identifierDic_)
        child.setIdentifierClassesWithIdentifierDic(identifierDic_.get());
}

// Undoes only the observation: the child keeps the level and dictionary it was given here. Without
// observer mode there are no registrations to end.
void SDMParentPart::releaseChild(SDMPart& child)
{
    if (!observerMode_)
        return;
    stopObservingChild(child);
    child.removeObserversInParts();
}

// The whole list changes at once: the part tells of it once, not once a child.
void SDMParentPart::setParts(const SDMPartList& parts)
{
    // Taken first: the list may be this part's own, or hold children of it.
    SDMPartList incoming;
    incoming.reserve(parts.size());
    for (const Ref<SDMPart>& part : parts) {
        if (part)
            incoming.push_back(part);
    }
    const SDMPartList outgoing = std::exchange(parts_, std::move(incoming));
    // Releasing comes before adopting because a child may be in both lists: it loses its old
    // registration and then gets a new one. The other way round it would end up in the list but
    // unobserved.
    for (const Ref<SDMPart>& child : outgoing)
        releaseChild(*child);
    for (const Ref<SDMPart>& child : parts_)
        adoptChild(*child);
    childrenChanged();
}

void SDMParentPart::appendPart(Ref<SDMPart> part) { insertPart(std::move(part), parts_.size()); }

void SDMParentPart::insertParts(const SDMPartList& parts, size_t index)
{
    // Copied because the argument may be parts_ itself, which grows during the loop.
    const SDMPartList incoming = parts;
    for (size_t offset = 0; offset < incoming.size(); ++offset)
        insertChild(incoming[offset], index + offset);
    childrenChanged();
}

void SDMParentPart::insertPart(Ref<SDMPart> part, size_t index)
{
    if (insertChild(std::move(part), index))
        childrenChanged();
}

// Leaves the notification to the caller, so that insertParts can report once for many children.
// Returns false for a null part, which changes nothing; an index past the end appends.
bool SDMParentPart::insertChild(Ref<SDMPart> part, size_t index)
{
    if (!part)
        return false;
    index = std::min(index, parts_.size());
    // Taken before the move, which empties the Ref; the object itself lives on in parts_.
    SDMPart& child = *part;
    parts_.insert(parts_.begin() + static_cast<std::ptrdiff_t>(index), std::move(part));
    adoptChild(child);
    return true;
}

void SDMParentPart::removePart(SDMPart* part)
{
    const int32_t index = indexOfPart(part);
    if (index < 0)
        return;
    // Holds the child through the erase and the notification, since callers such as removeLastPart
    // pass only a bare pointer.
    Ref<SDMPart> removed = parts_[static_cast<size_t>(index)];
    releaseChild(*removed);
    parts_.erase(parts_.begin() + index);
    childrenChanged();
}

void SDMParentPart::removePartAtIndex(size_t index)
{
    if (index < parts_.size())
        removePart(parts_[index].get());
}

void SDMParentPart::removeLastPart()
{
    if (!parts_.empty())
        removePart(parts_.back().get());
}

void SDMParentPart::replacePartAtIndex(size_t index, Ref<SDMPart> part)
{
    if (index >= parts_.size() || !part)
        return;
    Ref<SDMPart> old = parts_[index];
    releaseChild(*old);
    SDMPart& child = *part;
    parts_[index] = std::move(part);
    adoptChild(child);
    childrenChanged();
}

void SDMParentPart::replacePart(SDMPart* oldPart, Ref<SDMPart> newPart)
{
    const int32_t index = indexOfPart(oldPart);
    if (index < 0 || !newPart)
        return;
    // A second reference, because newPart is given away by the move on the next line but the level
    // is still to be set on it.
    Ref<SDMPart> kept = newPart;
    replacePartAtIndex(static_cast<size_t>(index), std::move(newPart));
    kept->setLevel(level_);
}

void SDMParentPart::replacePartsInRange(size_t location, size_t length, Ref<SDMPart> part)
{
    // The location stays put because each erase shifts the next part into it. A length past the
    // end stops at the end: location 1, length 5 in a list of 3 removes two parts, and the new
    // part then goes in at index 1. A null part makes this a plain removal.
    for (size_t removed = 0; removed < length && location < parts_.size(); ++removed) {
        Ref<SDMPart> old = parts_[location];
        releaseChild(*old);
        parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(location));
    }
    if (part) {
        SDMPart& child = *part;
        parts_.insert(parts_.begin() + static_cast<std::ptrdiff_t>(std::min(location, parts_.size())), std::move(part));
        adoptChild(child);
    }
    childrenChanged();
}

void SDMParentPart::removeAllParts()
{
    const SDMPartList removed = std::move(parts_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    parts_.clear();
    for (const Ref<SDMPart>& child : removed)
        releaseChild(*child);
    childrenChanged();
}

// Level, flags, representations.

void SDMParentPart::setLevel(int16_t level)
{
    for (const Ref<SDMPart>& child : parts_)
        child->setLevel(level);
    SDMPart::setLevel(level);
}

void SDMParentPart::setTextFormula(bool flag)
{
    SDMPart::setTextFormula(flag);
    for (const Ref<SDMPart>& child : parts_)
        child->setTextFormula(flag);
}

void SDMParentPart::setKind(int32_t kind)
{
    SDMPart::setKind(kind);
    for (const Ref<SDMPart>& child : parts_)
        child->setKind(kind);
}

Ref<String> SDMParentPart::latexRepresentation()
{
    std::u16string latex;
    for (size_t index = 0; index < parts_.size(); ++index) {
        if (index > 0)
            latex += u' ';
        latex += parts_[index]->latexRepresentation()->characters();
    }
    return String::withCharacters(std::move(latex));
}

// Identifiers.

Ref<Array> SDMParentPart::identifiers()
{
    auto all = MutableArray::array();
    for (const Ref<SDMPart>& child : parts_) {
        Ref<Array> names = child->identifiers();
        for (const Ref<Object>& name : names->elements()) {
            if (!all->containsObject(name.get()))
                all->addObject(name.get());
        }
    }
    return all;
}

namespace {

bool isEqualSignPart(SDMPart& part)
{
    auto* text = as<SDMTextPart>(&part);
    return text && text->isEqualOperator();
}

} // namespace

// Collects up to and including the first equal sign, or from the whole row if there is none.
// Duplicates are kept, unlike in identifiers().
Ref<Array> SDMParentPart::leftIdentifiers()
{
    auto left = MutableArray::array();
    for (const Ref<SDMPart>& child : parts_) {
        left->addObjectsFromArray(*child->identifiers());
        if (isEqualSignPart(*child))
            break;
    }
    return left;
}

Ref<Array> SDMParentPart::rightIdentifiers()
{
    auto right = MutableArray::array();
    for (const Ref<SDMPart>& child : parts_) {
        right->addObjectsFromArray(*child->identifiers());
        // Each equal sign discards what was gathered so far, so only what follows the last one
        // remains: for a = b = c that is c, while leftIdentifiers stops after the first sign.
        // Without an equal sign all identifiers stay.
        if (isEqualSignPart(*child))
            right->removeAllObjects();
    }
    return right;
}

Ref<String> SDMParentPart::identifierClassName()
{
    if (parts_.size() == 1)
        return parts_.front()->identifierClassName();
    return SDMPart::identifierClassName();
}

void SDMParentPart::setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic)
{
    // Compares pointers, so a dictionary whose entries were changed in place is not passed down
    // again. It also means the message below is logged only when an existing dictionary is taken
    // away.
    if (identifierDic == identifierDic_.get())
        return;
    if (!identifierDic)
        SRLog("Attention: setIdentifierClassesWithIdentifierDic called with nil");
    identifierDic_ = identifierDic;
    for (const Ref<SDMPart>& child : parts_)
        child->setIdentifierClassesWithIdentifierDic(identifierDic);
}

// Notifications.

void SDMParentPart::observeChild(SDMPart& child)
{
    // Drops an earlier entry first, so observing a child twice does not deliver its notifications
    // twice.
    stopObservingChild(child);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    auto handler = [this](Notification& notification) { handleNotification(notification); };
    observations_->children.push_back(Observations::Child {&child, center.observe(&SDMPartModifiedNotification, &child, handler),
        center.observe(&SDMPartRedrawNotification, &child, handler)});
}

void SDMParentPart::stopObservingChild(const SDMPart& child)
{
    auto& children = observations_->children;
    children.erase(std::remove_if(children.begin(), children.end(), [&](const Observations::Child& entry) { return entry.child == &child; }),
        children.end());
}

void SDMParentPart::handleNotification(Notification& notification)
{
    const String* name = notification.name().get();
    if (!name)
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (name->isEqualToString(&SDMPartModifiedNotification)) {
        // A poster whose size is still valid does not affect this part's layout, so the
        // notification ends here. A poster that is not an SDMPart is passed on.
        auto* poster = as<SDMPart>(notification.object().get());
        if (poster && poster->isSizeValid())
            return;
        // Must precede the post: a parent observing this part makes the same isSizeValid check and
        // would drop the notification if this part still counted as valid.
        invalidateSize();
        center.postNotificationName(SDMPartModifiedNotification, this);
        return;
    }
    // A redraw is passed up without touching the size.
    if (name->isEqualToString(&SDMPartRedrawNotification))
        center.postNotificationName(SDMPartRedrawNotification, this);
}

// Switches on the whole subtree; the flag makes adoptChild do the same for children that join
// later.
void SDMParentPart::addObserversInParts()
{
    observerMode_ = true;
    for (const Ref<SDMPart>& child : parts_) {
        observeChild(*child);
        child->addObserversInParts();
    }
}

void SDMParentPart::removeObserversInParts()
{
    // Clearing the list destroys the tokens of all children at once, after which the recursion
    // switches off the levels below.
    observations_->children.clear();
    for (const Ref<SDMPart>& child : parts_)
        child->removeObserversInParts();
    observerMode_ = false;
}

Ref<String> SDMParentPart::description() const { return String::format("<%s of %d parts>", objectClass().name(), static_cast<int>(parts_.size())); }
