// The document window's presentation info: its frame and the widths of its drawers, kept in the
// document's top section (presentationInfo) as a property list of the five keys, each a list of
// numbers. The stored data is outside input: it is read with a size bound, and anything but such
// a dictionary with finite numbers reads as empty.
#include "Docuvane/Desktop/SDMDocumentController.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Desktop/SDMExportSupport.h"
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Windows/Screen.h"
#include "Platform/Gui/Windows/Window.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// Far more than five short lists of numbers.
constexpr size_t presentationInfoByteLimit = 4096;

// Takes a Number or a String that is a number from end to end. Strings matter because
// savePresentationInfo writes OpenStep text, which has no number type, so stored numbers come back
// as strings. "720" gives 720, while "12px" and an empty string give nothing.
std::optional<double> finiteNumber(Object* value)
{
    double number = NAN;
    if (auto* boxed = as<Number>(value))
        number = boxed->doubleValue();
    else if (auto* text = as<String>(value)) {
        const std::string digits = text->utf8();
        char* end = nullptr;
        number = std::strtod(digits.c_str(), &end);
        if (digits.empty() || end != digits.c_str() + digits.size())
            return std::nullopt;
    }
    // Also catches what is neither Number nor String, for which number is still NAN, and the "inf"
    // and "nan" that strtod accepts.
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// The numbers of a list of exactly that many finite numbers.
std::optional<std::vector<double>> numbersOf(Object* value, size_t count)
{
    auto* list = as<Array>(value);
    if (!list || list->count() != count)
        return std::nullopt;
    std::vector<double> numbers;
    for (const Ref<Object>& element : *list) {
        std::optional<double> number = finiteNumber(element.get());
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}

Ref<Array> listOf(const std::vector<double>& numbers)
{
    auto list = MutableArray::array();
    for (double number : numbers)
        list->addObject(Number::numberWithDouble(number).get());
    return list;
}

} // namespace

// All or nothing: a single unknown key or bad list makes the whole result empty. The result is
// built anew from the checked numbers, so no object of the parsed data gets into it.
Ref<Dictionary> SDMDocumentController::presentationInfoFromData(const Data* data)
{
    auto empty = Dictionary::dictionary();
    // The length is checked before parsing, so oversized data never reaches the parser.
    if (!data || data->length() == 0 || data->length() > presentationInfoByteLimit)
        return empty;
    Ref<Object> read;
    try {
        read = PropertyList::propertyListFromData(*data);
    } catch (const Exception& exception) {
        SRLog("The presentation info cannot be read: %@", &exception.reason());
        return empty;
    }
    auto* stored = as<Dictionary>(read.get());
    if (!stored)
        return empty;
    auto info = MutableDictionary::dictionary();
    Ref<Array> keys = stored->allKeys();
    for (const Ref<Object>& key : *keys) {
        auto* name = as<String>(key.get());
        const std::string text = name ? name->utf8() : std::string();
        // A frame needs four numbers, a drawer size two. Any other key, or one that is not a
        // String, gets 0, which leaves numbers unset and name untouched.
        const size_t count = text == "frame" ? 4 : (text == "tocDrawerSize" || text == "abstractDrawerSize" || text == "cloneDrawerSize" || text == "contextDrawerSize") ? 2 : 0;
        std::optional<std::vector<double>> numbers = count ? numbersOf(stored->objectForKey(*name), count) : std::nullopt;
        // The last two numbers are width and height in both kinds of list: indexes 2 and 3 of a
        // frame, 0 and 1 of a drawer size. They must be above zero, while the origin of a frame
        // may be negative.
        if (!numbers || (*numbers)[count - 2] <= 0 || (*numbers)[count - 1] <= 0)
            return empty;
        info->setObjectForKey(listOf(*numbers).get(), *name);
    }
    return info;
}

// Shrinks before it moves, because std::clamp needs an upper bound that is not below the lower
// one. On a visible area of 1440 by 900 at 0,0, a frame 720 wide at x 1200 is moved to x 720, and
// a frame 2000 wide becomes 1440 wide at x 0.
Rect SDMDocumentController::frameFittedOnScreen(Rect frame, Rect visible)
{
    frame.size.width = std::min(frame.size.width, visible.size.width);
    frame.size.height = std::min(frame.size.height, visible.size.height);
    frame.origin.x = std::clamp(frame.origin.x, visible.origin.x, visible.origin.x + visible.size.width - frame.size.width);
    frame.origin.y = std::clamp(frame.origin.y, visible.origin.y, visible.origin.y + visible.size.height - frame.size.height);
    return frame;
}

// True also guarantees that section() is not null, which the callers rely on when they use the
// record.
bool SDMDocumentController::keepsPresentationInfo()
{
    OVObject* root = section();
    return root && recordHasAttribute(*root, "presentationInfo") && !as<SDMReadOnlyContext>(documentContext());
}

void SDMDocumentController::restorePresentationInfo(Window& window)
{
    OVObject* root = section();
    // A null root never gets as far as valueForKey, as keepsPresentationInfo is false for it.
    Ref<Object> stored = keepsPresentationInfo() ? nilForNull(root->valueForKey(*"presentationInfo"_s)) : nullptr;
    presentationInfo_ = MutableDictionary::withDictionary(*presentationInfoFromData(as<Data>(stored.get())));
    if (std::optional<std::vector<double>> frame = numbersOf(presentationInfo_->objectForKey(*"frame"_s), 4)) {
        const Rect storedFrame {{(*frame)[0], (*frame)[1]}, {(*frame)[2], (*frame)[3]}};
        Ref<Screen> screen = Screen::mainScreen();
        window.setFrame(screen ? frameFittedOnScreen(storedFrame, screen->visibleFrame()) : storedFrame, false);
    }
    // Set last, because setFrame above may itself cause windowDidResize, which must not save while
    // the window is still being restored. It is set even when no frame was stored.
    initialFrameMoveDone_ = true;
}

// Uses the first number of the stored pair, the width. The fallback serves when nothing was
// restored or the key is missing, and both are raised to SDMLeastDrawerWidth.
double SDMDocumentController::drawerWidth(const char* key, double fallback) const
{
    std::optional<std::vector<double>> size = presentationInfo_ ? numbersOf(presentationInfo_->objectForKey(*String::withUTF8(key)), 2) : std::nullopt;
    return std::max(size ? (*size)[0] : fallback, SDMLeastDrawerWidth);
}

void SDMDocumentController::savePresentationInfo()
{
    Window* window = documentView_ ? documentView_->window() : nullptr;
    if (!window || !keepsPresentationInfo())
        return;
    // Existing entries are kept: a drawer not created in this window has no current size, and its
    // restored one must outlast the save.
    if (!presentationInfo_)
        presentationInfo_ = MutableDictionary::dictionary();
    const Rect frame = window->frame();
    presentationInfo_->setObjectForKey(listOf({frame.origin.x, frame.origin.y, frame.size.width, frame.size.height}).get(), *"frame"_s);
    const std::pair<const char*, Drawer*> drawers[] = {{"tocDrawerSize", tocDrawer_.get()}, {"abstractDrawerSize", abstractDrawer_.get()},
        {"cloneDrawerSize", cloneDrawer_.get()}, {"contextDrawerSize", contextDrawer_.get()}};
    for (const auto& [key, drawer] : drawers)
        if (drawer)
            presentationInfo_->setObjectForKey(listOf({drawer->contentSize().width, drawer->contentSize().height}).get(), *String::withUTF8(key));
    // The numbers are written as text and read back through the String case of finiteNumber.
    Ref<Data> data = PropertyList::openStepText(presentationInfo_.get())->dataUsingEncoding(StringEncoding::UTF8);
    section()->takeValueForKey(data.get(), "presentationInfo"_s.get());
}

// Resizes before restorePresentationInfo has finished are ignored, or they would overwrite the
// stored frame.
void SDMDocumentController::windowDidResize(Notification*)
{
    if (initialFrameMoveDone_)
        savePresentationInfo();
}

Size SDMDocumentController::drawerWillResizeContentsToSize(Drawer*, Size proposedSize)
{
    // The drawer still has its old size here. The delay of 0 lets the save run from the run loop
    // after this call has returned, so that contentSize can give the new size.
    performSelector(*this, Selector("savePresentationInfo"), nullptr, 0);
    return proposedSize;
}
