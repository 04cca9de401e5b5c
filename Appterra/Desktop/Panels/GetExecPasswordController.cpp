/*
 * Asks the user for a password in a modal panel and reports whether they confirmed. One shared
 * controller, created on first use, owns the panel, which comes from an installed markup
 * construction or, failing that, from code; both ways end with the same five outlets set. A run
 * fills in the host, empties the password field and blocks in the modal loop until an action stops
 * or aborts it. The password stays in its field, so the caller reads it after a confirmed run and
 * before the next one.
 */
#include "Appterra/Desktop/Panels/GetExecPasswordController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"

// A markup object of the wrong class leaves its outlet nil: a plain TextField given to
// setPasswordField: fails the SecureTextField cast, and buildPanel then falls back to code. The
// two action names must match the Selector strings used below.
DEFINE_CLASS(GetExecPasswordController, Object,
    c.adopts<FBExecPasswordPanel>();
    c.keySetter("setPanel:", &setPanelOutlet<GetExecPasswordController, Window, &GetExecPasswordController::panel_>);
    c.keySetter("setHostField:", &setPanelOutlet<GetExecPasswordController, TextField, &GetExecPasswordController::hostField_>);
    c.keySetter("setPasswordField:", &setPanelOutlet<GetExecPasswordController, SecureTextField, &GetExecPasswordController::passwordField_>);
    c.keySetter("setOkButton:", &setPanelOutlet<GetExecPasswordController, Button, &GetExecPasswordController::okButton_>);
    c.keySetter("setCancelButton:", &setPanelOutlet<GetExecPasswordController, Button, &GetExecPasswordController::cancelButton_>);
    c.method("stopModal:", &GetExecPasswordController::stopModal);
    c.method("abortModal:", &GetExecPasswordController::abortModal););

namespace {

GetExecPasswordController* sharedExecPasswordPanel = nullptr;
GetExecPasswordController::MarkupConstruction execPasswordMarkupConstruction = nullptr;

} // namespace

GetExecPasswordController& GetExecPasswordController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    if (!sharedExecPasswordPanel)
        sharedExecPasswordPanel = new GetExecPasswordController();
    return *sharedExecPasswordPanel;
}

void GetExecPasswordController::setMarkupConstruction(MarkupConstruction construction)
{
    assertMainThread();
    // Stored before the rebuild because buildPanel reads it. With no shared panel yet, storing is
    // all that happens, and the constructor uses the construction later.
    execPasswordMarkupConstruction = construction;
    if (sharedExecPasswordPanel)
        sharedExecPasswordPanel->buildPanel();
}

GetExecPasswordController::GetExecPasswordController() { buildPanel(); }

void GetExecPasswordController::buildPanel()
{
    // Cleared first so that the check below sees only what this construction set; outlets left
    // from an earlier build would let incomplete markup pass.
    panel_ = nullptr;
    hostField_ = nullptr;
    passwordField_ = nullptr;
    okButton_ = nullptr;
    cancelButton_ = nullptr;
    markupDocument_ = execPasswordMarkupConstruction ? execPasswordMarkupConstruction(*this) : nullptr;
    bool outletsSet = panel_ && hostField_ && passwordField_ && okButton_ && cancelButton_;
    if (!keepsMarkupPanel(markupDocument_, outletsSet, "exec password panel"))
        buildPanelInCode();
    panel_->setReleasedWhenClosed(false);
    // Return in the password field confirms.
    passwordField_->setTarget(this);
    passwordField_->setAction(Selector("stopModal:"));
    okButton_->setKeyEquivalent(*"\r"_s);
}

void GetExecPasswordController::buildPanelInCode()
{
    panel_ = make<Panel>(makeRect(0, 0, 340, 120), TitledWindowMask);
    panel_->setTitle(*"Exec Password"_s);
    View& content = *panel_->contentView();
    content.addSubview(*makePanelLabel("Host:", makeRect(10, 84, 90, 22)));
    content.addSubview(*makePanelLabel("Password:", makeRect(10, 52, 90, 22)));
    hostField_ = makePanelLabel("", makeRect(110, 84, 220, 22));
    passwordField_ = make<SecureTextField>(makeRect(110, 52, 220, 22));
    cancelButton_ = makePanelButton("Cancel", makeRect(150, 8, 85, 28), *this, "abortModal:");
    okButton_ = makePanelButton("OK", makeRect(245, 8, 85, 28), *this, "stopModal:");
    content.addSubview(*hostField_);
    content.addSubview(*passwordField_);
    content.addSubview(*cancelButton_);
    content.addSubview(*okButton_);
}

GetExecPasswordController::~GetExecPasswordController() = default;

bool GetExecPasswordController::runModalForHost(String* host)
{
    assertMainThread();
    // An edit left by the last run (a password typed, then Cancel) would keep showing its text.
    panel_->makeFirstResponder(nullptr);
    hostField_->setStringValue(host ? *host : *""_s);
    passwordField_->setStringValue(*""_s);
    panel_->center();
    panel_->makeKeyAndOrderFront(nullptr);
    // Focus is set once the fields are filled and the panel is key, so typing goes straight into
    // the emptied password field.
    panel_->makeFirstResponder(passwordField_.get());
    // Only the stop response counts as confirmed; abortModal: ends the run with a different one,
    // which gives false.
    return Application::sharedApplication().runModalForWindow(*panel_) == RunStoppedResponse;
}

Ref<String> GetExecPasswordController::password() { return passwordField_->stringValue(); }

void GetExecPasswordController::stopModal(Object* sender) { endModalRunOfSender(sender, panel_.get(), true); }

void GetExecPasswordController::abortModal(Object* sender) { endModalRunOfSender(sender, panel_.get(), false); }
