#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <memory>

class FileHandle;
class Notification;
struct termios;

// Posted on the main thread when a background read of the port completes; object: the port, user
// info: that of the file handle's read notification (the bytes under FileHandleNotificationDataItem).
DECLARE_NOTIFICATION_NAME(SRSerialPortReadCompletionNotification);

// A serial device (a terminal device file) driven through the POSIX terminal interface. The line
// settings are prepared in `options` and reach the device only with commitChanges; releasing the
// port gives the device back the settings it had when it was opened and closes it.
//
// A port is used from one thread. Its background reads report through the main run loop.
class SRSerialPort : public Object {
    OBJECT_CLASS(SRSerialPort)
public:
    // Opens the device for reading and writing, non-blocking, without making it the controlling
    // terminal; nil (logged) when it cannot be opened or is no terminal.
    static Ref<SRSerialPort> initWithDevice(const String& path);
    ~SRSerialPort() override;

    // Prepares raw mode at the baud rate, starting again from the settings found at opening (so
    // it comes before the other settings). Rates: 0 (hang up), 50 to 38400 and 57600 to 921600 as
    // the platform offers them; any other rate is logged and prepares 0.
    void setSpeed(int baudRate);
    // 8, 7, 6; anything else 5.
    void setDataBits(int dataBits);
    // Clears parity generation; the odd flag stays as it was.
    void setParityNone();
    void setParityEven();
    void setParityOdd();
    void setStopBits2(bool twoStopBits);
    void setEchoEnabled(bool echo);
    // RTS input and CTS output flow control are one setting here (hardware flow control), so
    // switching either switches both. DTR, DSR and carrier flow control do not exist on this
    // platform: their setters log and change nothing.
    void setRTSInputFlowControl(bool enabled);
    void setDTRInputFlowControl(bool enabled);
    void setCTSOutputFlowControl(bool enabled);
    void setDSROutputFlowControl(bool enabled);
    void setCAROutputFlowControl(bool enabled);
    void setHangupOnClose(bool hangup);
    void setLocal(bool local);

    // The prepared settings.
    int getSpeed() const;
    int getDataBits() const;
    int getStopBits() const;
    bool testEchoEnabled() const;
    bool testParity() const;
    bool testParityOdd() const;
    bool testRTSInputFlowControl() const;
    bool testDTRInputFlowControl() const;
    bool testCTSOutputFlowControl() const;
    bool testDSROutputFlowControl() const;
    bool testCAROutputFlowControl() const;
    bool testHangupOnClose() const;
    bool getLocal() const;
    // Does nothing: the modem lines follow the device's own rules.
    void activateDTRandRTS() {}

    // Applies the prepared settings once the output written so far has gone out, waiting at most
    // five seconds for both. NO when the device refuses them (errorCode, errorString) or they
    // are not applied in time (logged; errorCode stays, and a late apply changes nothing the
    // port reports).
    bool commitChanges();
    // How settings reach a device: answers 0 or the error number. The platform's apply
    // (tcsetattr after the output drained) unless replaced; nil puts it back. Process-wide, for
    // devices that cannot be had here (one that stalls).
    using ApplySettingsStep = int (*)(int descriptor, const termios& settings);
    static void setApplySettingsStep(ApplySettingsStep step);
    int errorCode() const noexcept { return lastError_; }
    Ref<String> errorString() const;

    // YES clears, NO sets non-blocking mode; NO when that fails.
    bool setBlocking(bool blocking);
    // Waits until the output written so far has been transmitted.
    void drainInput();
    // Discards received input, pending output, or both.
    void flushInput(bool input, bool output);
    void sendBreak();
    // ASCII only: NO, and nothing written, for other text.
    bool writeString(const String& text);
    // NO (logged) when the device refuses the bytes.
    bool writeData(const Data& data);
    // Whether input is waiting now.
    bool isReadable() const;
    // Asks up to count times without waiting in between; NO for a count of 0 or less.
    bool isReadableAfterCycles(int count) const;
    // Waits for input and answers what is there.
    Ref<Data> availableData();
    // One background read; its bytes arrive in SRSerialPortReadCompletionNotification.
    void readInBackgroundAndNotify();
    void setNumberOfBytesUntilNotification(int count) { numberOfBytesUntilNotification_ = count; }

    FileHandle* fileHandle() const noexcept { return fileHandle_.get(); }
    Ref<String> description() const override;

private:
    SRSerialPort(Ref<FileHandle> handle, const termios& settings);

    static int applySettingsToDevice(int descriptor, const termios& settings);
    static ApplySettingsStep applySettingsStep_;

    int fileDescriptor() const;
    void setControlFlag(unsigned flag, bool on);
    void refuseMissingFlowControl(const char* name, bool enabled);
    void readCompleted(Notification& notification);

    std::unique_ptr<termios> options_;
    std::unique_ptr<termios> originalOptions_;
    int lastError_ = 0;
    int numberOfBytesUntilNotification_ = 0;
    Ref<FileHandle> fileHandle_;
    Ref<Object> readObservation_;
};
