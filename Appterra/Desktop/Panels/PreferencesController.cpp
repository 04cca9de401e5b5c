/*
 * Runs a preferences window whose pages are objects adopting a common protocol. The controller
 * keeps them in one array and lists their titles in the page selector in the same order, so a
 * selector index is also a page index. Values travel through the user defaults: the pages load
 * their controls from there when the window becomes key and store them back when it resigns key,
 * after which the values go to the settings file. The pages' registered defaults serve both as
 * fallback values and as the list of keys to write.
 */
#include "Appterra/Desktop/Panels/PreferencesController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Appterra/Framework/AppterraResources.h"
#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(PreferencesController, Object,
    c.adopts<WindowDelegate>();
    c.keySetter("setMainWin:", &setPanelOutlet<PreferencesController, Window, &PreferencesController::mainWin_>);
    c.keySetter("setBox:", &setPanelOutlet<PreferencesController, View, &PreferencesController::box_>);
    c.keySetter("setPopUp:", &setPanelOutlet<PreferencesController, PopUpButton, &PreferencesController::popUp_>);
    c.method("showMainWin:", &PreferencesController::showMainWin);
    c.method("setContents:", &PreferencesController::setContents);
    c.method("setDefaults:", &PreferencesController::setDefaults);
    c.method("updateAfterPageModification", &PreferencesController::updateAfterPageModification);
    c.method("registerDefaults", &PreferencesController::registerDefaults););

DEFINE_CLASS(GeneralPreferencesPageController, Object, c.adopts<PreferencesPageProtocol>(););

namespace {

PreferencesController* sharedPreferencesController = nullptr;
PreferencesController::MarkupConstruction preferencesMarkupConstruction = nullptr;
PreferencesController::PageShowing preferencesPageShowing = nullptr;

// Dereferences the cast unchecked, which holds because addPage is the one place that puts objects
// into pages_ and it refuses those that fail this same cast.
PreferencesPageProtocol& preferencesPage(const Ref<Object>& page) { return *dynamic_cast<PreferencesPageProtocol*>(page.get()); }

} // namespace

PreferencesController& PreferencesController::sharedController()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    if (!sharedPreferencesController)
        sharedPreferencesController = new PreferencesController();
    return *sharedPreferencesController;
}

void PreferencesController::setMarkupConstruction(MarkupConstruction construction, PageShowing showPage)
{
    assertMainThread();
    preferencesMarkupConstruction = construction;
    preferencesPageShowing = showPage;
    if (!sharedPreferencesController)
        return;
    sharedPreferencesController->buildWindow();
    // The rebuilt window has a new, empty page selector while pages_ has survived, so the titles
    // must be filled in again.
    sharedPreferencesController->updateAfterPageModification();
}

PreferencesController::PreferencesController() : pages_(MutableArray::array()) { buildWindow(); }

void PreferencesController::buildWindow()
{
    // Old outlets must go before the construction runs, or a markup that sets only some of them
    // would pass the check with leftovers from the previous window.
    mainWin_ = nullptr;
    box_ = nullptr;
    popUp_ = nullptr;
    markupDocument_ = preferencesMarkupConstruction ? preferencesMarkupConstruction(*this) : nullptr;
    if (!keepsMarkupPanel(markupDocument_, mainWin_ && box_ && popUp_, "preferences window"))
        buildWindowInCode();
    mainWin_->setFrameAutosaveName(*"Preferences"_s);
    // Needed after each build, markup or code: without the delegate the pages would neither load
    // their values nor store them.
    mainWin_->setDelegate(this);
}

void PreferencesController::buildWindowInCode()
{
    mainWin_ = make<Window>(makeRect(0, 0, 460, 340), TitledWindowMask | ClosableWindowMask);
    mainWin_->setTitle(*"Preferences"_s);
    mainWin_->setReleasedWhenClosed(false);
    View& content = *mainWin_->contentView();
    popUp_ = make<PopUpButton>(makeRect(130, 300, 200, 26), false);
    popUp_->setTarget(this);
    popUp_->setAction(Selector("setContents:"));
    // Box and general page are both 440 by 250, so that page fills the box exactly. The box spans
    // y 44 to 294, between the Defaults button (8 to 36) and the page selector (300 to 326).
    box_ = make<View>(makeRect(10, 44, 440, 250));
    auto defaultsButton = make<Button>(makeRect(330, 8, 120, 28));
    defaultsButton->setTitle(*"Defaults"_s);
    defaultsButton->setTarget(this);
    defaultsButton->setAction(Selector("setDefaults:"));
    content.addSubview(*popUp_);
    content.addSubview(*box_);
    content.addSubview(*defaultsButton);
}

PreferencesController::~PreferencesController() = default;

void PreferencesController::addPage(Object* page)
{
    if (!dynamic_cast<PreferencesPageProtocol*>(page)) {
        SRLog("%@ is no preferences page", page);
        return;
    }
    pages_->addObject(page);
    updateAfterPageModification();
}

size_t PreferencesController::numberOfPages() const { return pages_->count(); }

const Array& PreferencesController::pages() const { return *pages_; }

// Titles go in by array order, which setContents relies on. The box is left alone, so the page on
// show stays until setContents runs.
void PreferencesController::updateAfterPageModification()
{
    popUp_->removeAllItems();
    for (const auto& page : pages_->elements())
        popUp_->addItemWithTitle(*preferencesPage(page).title());
}

void PreferencesController::showMainWin(Object*)
{
    if (popUp_->numberOfItems())
        popUp_->selectItemAtIndex(0);
    // Called directly so that the box follows the selection just made in code; the argument is
    // ignored, as setContents reads the selector itself.
    setContents(popUp_.get());
    FBApplication::positionNewWindow(mainWin_.get());
    mainWin_->makeKeyAndOrderFront(this);
}

void PreferencesController::setContents(Object*)
{
    // As the index is unsigned, one comparison rejects all values outside the array: with two
    // pages 0 and 1 pass, while 2, or a -1 turned into a huge number, returns and leaves the box
    // unchanged.
    size_t index = popUp_->indexOfSelectedItem();
    if (index >= pages_->count())
        return;
    View* pageView = preferencesPage(pages_->elements()[index]).pageView();
    if (!pageView)
        return;
    // The installed function is used only while the markup window stands. When buildWindow fell
    // back to code, markupDocument_ is null and the box is filled here instead.
    if (markupDocument_ && preferencesPageShowing) {
        preferencesPageShowing(*this, *pageView);
        return;
    }
    // A copy of the list, because removing a view changes the box's own subviews during the loop;
    // its references also keep the views alive meanwhile.
    const std::vector<Ref<View>> shown = box_->subviews();
    for (const auto& view : shown)
        view->removeFromSuperview();
    pageView->setFrameOrigin(makePoint(0, 0));
    box_->addSubview(*pageView);
    box_->setNeedsDisplay(true);
}

// Asks the pages afresh on each call, in the order they were added, all writing into one
// dictionary; pages should therefore use distinct keys.
Ref<MutableDictionary> PreferencesController::collectedDefaults() const
{
    auto defaults = MutableDictionary::dictionary();
    for (const auto& page : pages_->elements())
        preferencesPage(page).registerDefaults(*defaults);
    return defaults;
}

void PreferencesController::registerDefaults() { UserDefaults::standardUserDefaults().registerDefaults(*collectedDefaults()); }

void PreferencesController::setDefaults(Object*)
{
    auto defaults = collectedDefaults();
    UserDefaults& userDefaults = UserDefaults::standardUserDefaults();
    for (const auto& [key, value] : *defaults)
        userDefaults.setObjectForKey(value.get(), *as<String>(key.get()));
    // The controls must be reloaded now: they still show the old values, and
    // preferencesDidResignKey would write those back over the defaults just set.
    tellPages(&PreferencesPageProtocol::preferencesDidBecomeKey);
}

void PreferencesController::setMinSize(double width, double height) { mainWin_->setMinSize(makeSize(width, height)); }

void PreferencesController::windowDidBecomeKey(Notification*) { tellPages(&PreferencesPageProtocol::preferencesDidBecomeKey); }

void PreferencesController::windowDidResignKey(Notification*)
{
    // The pages store their controls first, so that the file written next holds the current values
    // and not those from before the edit.
    tellPages(&PreferencesPageProtocol::preferencesDidResignKey);
    writeDefaultsToDisk();
}

void PreferencesController::tellPages(void (PreferencesPageProtocol::*message)())
{
    // Works on a copy, so a page that adds another page while handling the message does not
    // disturb the loop; the added one is not told this time.
    const Array::Elements pages = pages_->elements();
    for (const auto& page : pages)
        (preferencesPage(page).*message)();
}

void PreferencesController::writeDefaultsToDisk()
{
    // Only the keys matter here, not the default values beside them. A page setting whose key is
    // missing from registerDefaults is therefore not passed on to the settings file.
    auto keys = collectedDefaults()->allKeys();
    if (keys->count())
        SRUserDefaults::keepStandardDefaultsInProcessFile(*keys);
}

Ref<GeneralPreferencesPageController> GeneralPreferencesPageController::controller() { return make<GeneralPreferencesPageController>(); }

GeneralPreferencesPageController::GeneralPreferencesPageController()
{
    // Must exist before the lambda runs, since each check box is added to it. The view is kept for
    // the controller's life, so switching pages only detaches it.
    view_ = make<View>(makeRect(0, 0, 440, 250));
    auto makeCheckBox = [this](const char* title, double y) {
        auto checkBox = make<Button>(makeRect(20, y, 400, 22));
        checkBox->setButtonType(SwitchButton);
        checkBox->setTitle(*String::withUTF8(title));
        view_->addSubview(*checkBox);
        return checkBox;
    };
    containerViewCell_ = makeCheckBox("Show Container View", 200);
    listViewCell_ = makeCheckBox("Show List View", 170);
}

GeneralPreferencesPageController::~GeneralPreferencesPageController() = default;

Ref<String> GeneralPreferencesPageController::title()
{
    appterraResourcesBundle();
    return SRErrorManager::messageForErrorIdent(*"General"_s, appterraProjectKey());
}

View* GeneralPreferencesPageController::pageView() { return view_.get(); }

// Reads the same two keys that preferencesDidResignKey writes and registerDefaults supplies; a key
// renamed in one place must be renamed in all three.
void GeneralPreferencesPageController::preferencesDidBecomeKey()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    containerViewCell_->setState(defaults.integerForKey(*"showContainerView"_s));
    listViewCell_->setState(defaults.integerForKey(*"showListView"_s));
}

void GeneralPreferencesPageController::preferencesDidResignKey()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObjectForKey(Number::numberWithInt(containerViewCell_->state()).get(), *"showContainerView"_s);
    defaults.setObjectForKey(Number::numberWithInt(listViewCell_->state()).get(), *"showListView"_s);
}

void GeneralPreferencesPageController::registerDefaults(MutableDictionary& defaults)
{
    defaults.setObjectForKey(Number::numberWithInt(0).get(), "showContainerView");
    defaults.setObjectForKey(Number::numberWithInt(1).get(), "showListView");
}
