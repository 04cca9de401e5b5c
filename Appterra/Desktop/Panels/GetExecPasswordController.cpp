#include "Appterra/Desktop/Panels/GetExecPasswordController.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"

DEFINE_CLASS(GetExecPasswordController, Object,
    c.adopts<FBExecPasswordPanel>();
    c.method("stopModal:", &GetExecPasswordController::stopModal);
    c.method("abortModal:", &GetExecPasswordController::abortModal););

GetExecPasswordController& GetExecPasswordController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static GetExecPasswordController* shared = new GetExecPasswordController();
    return *shared;
}

GetExecPasswordController::GetExecPasswordController()
{
    panel_ = make<Panel>(makeRect(0, 0, 340, 120), TitledWindowMask);
    panel_->setTitle(*"Exec Password"_s);
    panel_->setReleasedWhenClosed(false);
    View& content = *panel_->contentView();
    auto label = [&content](const char* text, double y) {
        auto field = make<TextField>(makeRect(10, y, 90, 22));
        field->setStringValue(*String::withUTF8(text));
        field->setEditable(false);
        field->setBezeled(false);
        field->setDrawsBackground(false);
        content.addSubview(*field);
    };
    label("Host:", 84);
    label("Password:", 52);
    hostField_ = make<TextField>(makeRect(110, 84, 220, 22));
    hostField_->setEditable(false);
    hostField_->setBezeled(false);
    hostField_->setDrawsBackground(false);
    passwordField_ = make<SecureTextField>(makeRect(110, 52, 220, 22));
    // Return in the password field confirms.
    passwordField_->setTarget(this);
    passwordField_->setAction(Selector("stopModal:"));
    cancelButton_ = make<Button>(makeRect(150, 8, 85, 28));
    cancelButton_->setTitle(*"Cancel"_s);
    cancelButton_->setTarget(this);
    cancelButton_->setAction(Selector("abortModal:"));
    okButton_ = make<Button>(makeRect(245, 8, 85, 28));
    okButton_->setTitle(*"OK"_s);
    okButton_->setKeyEquivalent(*"\r"_s);
    okButton_->setTarget(this);
    okButton_->setAction(Selector("stopModal:"));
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
    panel_->makeFirstResponder(passwordField_.get());
    return Application::sharedApplication().runModalForWindow(*panel_) == RunStoppedResponse;
}

Ref<String> GetExecPasswordController::password() { return passwordField_->stringValue(); }

void GetExecPasswordController::stopModal(Object*)
{
    panel_->orderOut(nullptr);
    Application::sharedApplication().stopModal();
}

void GetExecPasswordController::abortModal(Object*)
{
    panel_->orderOut(nullptr);
    Application::sharedApplication().abortModal();
}
