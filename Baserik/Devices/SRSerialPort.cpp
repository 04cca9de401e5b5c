/*
 * Drives a terminal device through two sets of termios settings: options_, which the setters edit
 * in memory, and originalOptions_, the state found at opening. The order of calls is setSpeed,
 * then the other setters, then commitChanges, which hands a copy of options_ to the device. Reads
 * and writes go through the file handle, whose read notification is posted again with the port as
 * its object.
 */
#include "Baserik/Devices/SRSerialPort.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileHandle.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/Thread.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

DEFINE_NOTIFICATION_NAME(SRSerialPortReadCompletionNotification);

DEFINE_CLASS(SRSerialPort, Object);

namespace {

constexpr double CommitTimeLimit = 5;

struct SpeedSetting {
    int baudRate;
    speed_t setting;
};

constexpr SpeedSetting SpeedTable[] = {
    {0, B0}, {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300}, {600, B600}, {1200, B1200},
    {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Matches exactly and does not round to a neighbour: 14400 is logged and gives B0, the same result
// as asking for 0, so the return value alone does not tell the two apart.
speed_t speedSettingForRate(int baudRate)
{
    for (const SpeedSetting& entry : SpeedTable) {
        if (entry.baudRate == baudRate)
            return entry.setting;
    }
    SRLog("Speed %i not supported!!", baudRate);
    return B0;
}

// A result of 0 means either B0 or a setting that the table does not list.
int rateForSpeedSetting(speed_t setting)
{
    for (const SpeedSetting& entry : SpeedTable) {
        if (entry.setting == setting)
            return entry.baudRate;
    }
    return 0;
}

} // namespace

Ref<SRSerialPort> SRSerialPort::initWithDevice(const String& path)
{
    SRLog("init Serial port %@", &path);
    // O_NONBLOCK also keeps the open itself from waiting for a carrier signal. The descriptor
    // stays non-blocking until setBlocking(true).
    int descriptor = ::open(path.utf8().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    Ref<FileHandle> handle = FileHandle::initWithFileDescriptor(descriptor, true);
    if (!handle) {
        SRLog("Serial port %@ cannot be opened: %s", &path, std::strerror(errno));
        return nullptr;
    }
    termios settings {};
    // Doubles as the test for a terminal: on another kind of file tcgetattr fails with ENOTTY.
    if (::tcgetattr(descriptor, &settings) != 0) {
        SRLog("Couldn't get serial port options for %@ errno: %i", &path, errno);
        return nullptr;
    }
    return adopt(new SRSerialPort(std::move(handle), settings));
}

// Both copies start out equal, so a commit before any setter applies what the device already had.
SRSerialPort::SRSerialPort(Ref<FileHandle> handle, const termios& settings)
    : options_(std::make_unique<termios>(settings))
    , originalOptions_(std::make_unique<termios>(settings))
    , fileHandle_(std::move(handle))
{
    // Registered for this handle only, so reads of other handles do not arrive here. The closure
    // holds a bare pointer to the port, which is why the observation must not outlive it.
    readObservation_ = NotificationCenter::defaultCenter().addObserverForName(&FileHandleReadCompletionNotification, fileHandle_.get(),
        [this](Notification& notification) { readCompleted(notification); });
}

SRSerialPort::~SRSerialPort()
{
    NotificationCenter::defaultCenter().removeObserver(readObservation_.get());
    // Must come before closeFile, while the descriptor is still valid. TCSANOW makes the change
    // without first waiting for pending output.
    if (::tcsetattr(fileDescriptor(), TCSANOW, originalOptions_.get()) != 0)
        SRLog("Error resetting tty attributes in dealloc - %s(%d).\n", std::strerror(errno), errno);
    fileHandle_->closeFile();
}

int SRSerialPort::fileDescriptor() const { return fileHandle_->fileDescriptor(); }

void SRSerialPort::setSpeed(int baudRate)
{
    // Building on the original settings discards what earlier setters put into options_. cfmakeraw
    // also selects eight data bits, no parity and no echo, so a line with seven bits and even
    // parity needs setDataBits(7) and setParityEven() after this call.
    termios raw = *originalOptions_;
    ::cfmakeraw(&raw);
    // These two matter for blocking reads: VMIN 1 lets a read return once one byte is there. VTIME
    // counts tenths of a second, so 10 is one second, and its timer starts only after the first
    // byte.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 10;
    speed_t speed = speedSettingForRate(baudRate);
    ::cfsetospeed(&raw, speed);
    ::cfsetispeed(&raw, speed);
    *options_ = raw;
}

void SRSerialPort::setDataBits(int dataBits)
{
    tcflag_t size = dataBits == 8 ? CS8 : dataBits == 7 ? CS7 : dataBits == 6 ? CS6 : CS5;
    // The size is a field of several bits, so the old value is cleared before the new one goes in.
    // With the usual encoding CS8 | CS7 is still CS8, and a change from 8 to 7 bits would be lost.
    options_->c_cflag = (options_->c_cflag & ~CSIZE) | size;
}

void SRSerialPort::setParityNone() { options_->c_cflag &= ~PARENB; }

void SRSerialPort::setParityEven()
{
    // Even parity is PARENB without PARODD, so the odd flag left by an earlier setParityOdd has to
    // go.
    options_->c_cflag &= ~PARODD;
    options_->c_cflag |= PARENB;
}

void SRSerialPort::setParityOdd() { options_->c_cflag |= PARENB | PARODD; }

void SRSerialPort::setControlFlag(unsigned flag, bool on)
{
    if (on)
        options_->c_cflag |= flag;
    else
        options_->c_cflag &= ~static_cast<tcflag_t>(flag);
}

void SRSerialPort::refuseMissingFlowControl(const char* name, bool enabled)
{
    if (enabled)
        SRLog("%s flow control is not available on this platform; the setting stays off", name);
}

void SRSerialPort::setStopBits2(bool twoStopBits) { setControlFlag(CSTOPB, twoStopBits); }

void SRSerialPort::setEchoEnabled(bool echo)
{
    if (echo)
        options_->c_lflag |= ECHO;
    else
        options_->c_lflag &= ~static_cast<tcflag_t>(ECHO);
}

// CRTSCTS is one bit for both directions and the last call wins: setRTSInputFlowControl(true)
// followed by setCTSOutputFlowControl(false) leaves both off.
void SRSerialPort::setRTSInputFlowControl(bool enabled) { setControlFlag(CRTSCTS, enabled); }
void SRSerialPort::setDTRInputFlowControl(bool enabled) { refuseMissingFlowControl("DTR input", enabled); }
void SRSerialPort::setCTSOutputFlowControl(bool enabled) { setControlFlag(CRTSCTS, enabled); }
void SRSerialPort::setDSROutputFlowControl(bool enabled) { refuseMissingFlowControl("DSR output", enabled); }
void SRSerialPort::setCAROutputFlowControl(bool enabled) { refuseMissingFlowControl("Carrier output", enabled); }
void SRSerialPort::setHangupOnClose(bool hangup) { setControlFlag(HUPCL, hangup); }
void SRSerialPort::setLocal(bool local) { setControlFlag(CLOCAL, local); }

// Reading the output speed is enough after setSpeed, which gives both directions the same rate.
int SRSerialPort::getSpeed() const { return rateForSpeedSetting(::cfgetospeed(options_.get())); }

int SRSerialPort::getDataBits() const
{
    switch (options_->c_cflag & CSIZE) {
    case CS8:
        return 8;
    case CS7:
        return 7;
    case CS6:
        return 6;
    default:
        return 5;
    }
}

int SRSerialPort::getStopBits() const { return (options_->c_cflag & CSTOPB) ? 2 : 1; }
bool SRSerialPort::testEchoEnabled() const { return options_->c_lflag & ECHO; }
bool SRSerialPort::testParity() const { return options_->c_cflag & PARENB; }
// Can be true while parity is off, because setParityNone leaves PARODD alone; testParity tells
// whether the flag has any effect.
bool SRSerialPort::testParityOdd() const { return options_->c_cflag & PARODD; }
bool SRSerialPort::testRTSInputFlowControl() const { return options_->c_cflag & CRTSCTS; }
bool SRSerialPort::testDTRInputFlowControl() const { return false; }
bool SRSerialPort::testCTSOutputFlowControl() const { return options_->c_cflag & CRTSCTS; }
bool SRSerialPort::testDSROutputFlowControl() const { return false; }
bool SRSerialPort::testCAROutputFlowControl() const { return false; }
bool SRSerialPort::testHangupOnClose() const { return options_->c_cflag & HUPCL; }
bool SRSerialPort::getLocal() const { return options_->c_cflag & CLOCAL; }

SRSerialPort::ApplySettingsStep SRSerialPort::applySettingsStep_ = &SRSerialPort::applySettingsToDevice;

// Returns the error number instead of leaving it in errno, which is separate for each thread,
// because commitChanges runs this step through a time-limited thread call.
int SRSerialPort::applySettingsToDevice(int descriptor, const termios& settings)
{
    return ::tcsetattr(descriptor, TCSADRAIN, &settings) == 0 ? 0 : errno;
}

void SRSerialPort::setApplySettingsStep(ApplySettingsStep step) { applySettingsStep_ = step ? step : &applySettingsToDevice; }

bool SRSerialPort::commitChanges()
{
    // The apply (which first waits for the output to drain) runs on a descriptor and a copy of the
    // settings of its own, so that it may outlast the wait, and the port, without harm.
    struct Apply {
        int descriptor;
        termios settings;
        int error = 0;
    };
    // The duplicate refers to the same open device and stays usable if the port closes its own
    // descriptor meanwhile. Shared ownership keeps the block alive until both the waiting caller
    // and the step have let go of it.
    auto apply = std::make_shared<Apply>(Apply {::dup(fileDescriptor()), *options_});
    if (apply->descriptor < 0) {
        lastError_ = errno;
        return false;
    }
    bool finished = Thread::runWithinTimeLimit([apply, step = applySettingsStep_] {
        apply->error = step(apply->descriptor, apply->settings);
        ::close(apply->descriptor);
    }, CommitTimeLimit);
    // On this path apply->error must not be read, since the step may still be running and about to
    // write it. lastError_ therefore keeps its earlier value.
    if (!finished) {
        SRLog("commitChanges: the settings of %@ were not applied within %d seconds", this, static_cast<int>(CommitTimeLimit));
        return false;
    }
    if (apply->error != 0) {
        lastError_ = apply->error;
        return false;
    }
    // Success does not reset lastError_, so the return value, not errorCode, tells whether this
    // commit worked.
    return true;
}

// Numbers without a text of their own take the default branch: before any failure the result is
// "Undefinederror 0", and an EMFILE from the dup in commitChanges ends there too.
Ref<String> SRSerialPort::errorString() const
{
    switch (lastError_) {
    case EINTR:
        return "The tcsetattr() function was interrupted by a signal."_s;
    case EBADF:
        return "The fd argument to tcgetattr() or tcsetattr() was not a valid file descriptor."_s;
    case EINVAL:
        return "The action argument to the tcsetattr() function was not valid, or an attempt was made to change an attribute "
               "represented in the termios structure to an unsupported value."_s;
    case ENOTTY:
        return "The file associated with the fd argument to tcgetattr() or tcsetattr() is not a terminal."_s;
    default:
        return String::format("Undefinederror %d", lastError_);
    }
}

bool SRSerialPort::setBlocking(bool blocking)
{
    // The current flags are read first so that only O_NONBLOCK changes and the other status flags
    // survive.
    int flags = ::fcntl(fileDescriptor(), F_GETFL);
    if (flags < 0)
        return false;
    flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    return ::fcntl(fileDescriptor(), F_SETFL, flags) == 0;
}

void SRSerialPort::drainInput() { ::tcdrain(fileDescriptor()); }

void SRSerialPort::flushInput(bool input, bool output)
{
    if (input || output)
        ::tcflush(fileDescriptor(), input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH);
}

// A duration of 0 leaves the length to the platform; POSIX asks for a break of at least a quarter
// and at most half a second.
void SRSerialPort::sendBreak() { ::tcsendbreak(fileDescriptor(), 0); }

bool SRSerialPort::writeString(const String& text)
{
    Ref<Data> bytes = text.dataUsingEncoding(StringEncoding::ASCII);
    if (!bytes)
        return false;
    // Empty text counts as written without the device being touched.
    return bytes->length() == 0 || writeData(*bytes);
}

bool SRSerialPort::writeData(const Data& data)
{
    // The handle reports a failed write by throwing, which becomes NO here. The result does not
    // say how many bytes had gone out before the failure.
    try {
        fileHandle_->writeData(data);
        return true;
    } catch (const FileHandleOperationException& failure) {
        SRLog("fileHandle. %@", fileHandle_);
        SRLog("fileDescriptor: %i", fileDescriptor());
        SRLog("%@", &failure.reason());
        return false;
    }
}

bool SRSerialPort::isReadable() const
{
    // The timeout of 0 makes poll answer at once. A positive count is not enough, because poll
    // also reports hang-ups and errors, which can come without POLLIN; a failed poll counts as not
    // readable.
    pollfd waiting {fileDescriptor(), POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN);
}

bool SRSerialPort::isReadableAfterCycles(int count) const
{
    for (int cycle = 0; cycle < count; ++cycle) {
        if (isReadable())
            return true;
    }
    return false;
}

Ref<Data> SRSerialPort::availableData() { return fileHandle_->availableData(); }

void SRSerialPort::readInBackgroundAndNotify() { fileHandle_->readInBackgroundAndNotify(); }

// Posting again with the port as object lets observers register for a port without knowing its
// handle. The user info is passed on as it came.
void SRSerialPort::readCompleted(Notification& notification)
{
    NotificationCenter::defaultCenter().postNotificationName(SRSerialPortReadCompletionNotification, this, notification.userInfo().get());
}

Ref<String> SRSerialPort::description() const
{
    return String::format("<<%@ fh:%@ fd:%i>>", Object::description(), fileHandle_, fileDescriptor());
}
