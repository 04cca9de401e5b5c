/*
 * Runs the serial port against a pseudo-terminal, so that no hardware is needed. The port opens
 * the terminal side by path, while the test keeps a descriptor on each side: through the device
 * side it exchanges bytes, and through the terminal side it reads the settings the port has
 * applied. Setters only prepare settings, and commitChanges applies them to the terminal. The
 * tests follow this path through transfer, background reading, queries, a stalled commit,
 * failures, flushing and the restoring of settings on release.
 */
#include "Baserik/Devices/SRSerialPort.h"
#include "LogCapture.h"
#include "SocketTestSupport.h"

#include "Platform/Core/Files/FileHandle.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal pair: the port opens the terminal side by its path, the test plays the device
// on the other side.
class SerialPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::openpty(&device, &terminal, nullptr, nullptr, nullptr), 0);
        path = ::ttyname(terminal);
        // Taken before any port opens the terminal, as the reference for what release has to
        // restore.
        ASSERT_EQ(::tcgetattr(terminal, &original), 0);
    }
    void TearDown() override
    {
        // A test may have closed the device side itself and set it to -1. Closing the old number
        // again could hit a descriptor that has since been given to something else.
        if (device >= 0)
            ::close(device);
        ::close(terminal);
    }

    Ref<SRSerialPort> openPort()
    {
        Ref<SRSerialPort> port = SRSerialPort::initWithDevice(*String::withUTF8(path));
        EXPECT_TRUE(port);
        return port;
    }

    // What the device side receives within a second.
    std::string receivedByDevice(size_t expected)
    {
        std::string received;
        // Bytes may arrive in pieces, so reading goes on until the expected count is there. Each
        // piece gets its own wait of up to 1000 ms; a time-out, an error or end of input returns
        // what has come so far.
        while (received.size() < expected) {
            pollfd waiting {device, POLLIN, 0};
            if (::poll(&waiting, 1, 1000) <= 0)
                break;
            char buffer[256];
            ssize_t count = ::read(device, buffer, sizeof buffer);
            if (count <= 0)
                break;
            received.append(buffer, static_cast<size_t>(count));
        }
        return received;
    }

    void sendFromDevice(std::string_view bytes) { ASSERT_EQ(::write(device, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    termios terminalSettings() const
    {
        // Settings belong to the terminal and not to a descriptor, so this descriptor sees what
        // the port applied through its own.
        termios settings {};
        ::tcgetattr(terminal, &settings);
        return settings;
    }

    int device = -1;
    int terminal = -1;
    std::string path;
    termios original {};
    LogCapture log;
};

TEST_F(SerialPort, RawModeAt9600CarriesBytesUnchangedBothWays)
{
    Ref<SRSerialPort> port = openPort();
    ASSERT_TRUE(port);
    port->setSpeed(9600);
    ASSERT_TRUE(port->commitChanges()) << port->errorString()->utf8();

    termios applied = terminalSettings();
    EXPECT_EQ(::cfgetospeed(&applied), B9600);
    EXPECT_EQ(::cfgetispeed(&applied), B9600);
    // With ICANON input would be held back until a line ends, ECHO would send the device its own
    // bytes back, and ISIG would turn some control bytes into signals.
    EXPECT_EQ(applied.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(applied.c_oflag & OPOST, 0u);
    // ICRNL would turn a carriage return into a newline, and the "OK\r\n" below would arrive as
    // "OK\n\n".
    EXPECT_EQ(applied.c_iflag & ICRNL, 0u);
    EXPECT_EQ(applied.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // A read waits without limit for its first byte, then at most ten tenths of a second for each
    // further one.
    EXPECT_EQ(applied.c_cc[VMIN], 1);
    EXPECT_EQ(applied.c_cc[VTIME], 10);

    EXPECT_TRUE(port->writeString(*"AT\r"_s));
    EXPECT_EQ(receivedByDevice(3), "AT\r");

    EXPECT_FALSE(port->isReadable());
    sendFromDevice("OK\r\n");
    // The bytes need a moment to cross the pseudo-terminal, so this waits for them where
    // isReadable would ask only once.
    EXPECT_TRUE(port->isReadableAfterCycles(1000000));
    EXPECT_EQ(std::string(port->availableData()->view()), "OK\r\n");
}

TEST_F(SerialPort, BackgroundReadPostsOneNotificationWithTheBytes)
{
    Ref<SRSerialPort> port = openPort();
    ASSERT_TRUE(port);
    port->setSpeed(9600);
    ASSERT_TRUE(port->commitChanges());
    std::vector<std::string> received;
    Ref<Object> token = NotificationCenter::defaultCenter().addObserverForName(&SRSerialPortReadCompletionNotification, port.get(),
        [&](Notification& notification) {
            auto* bytes = as<Data>(notification.userInfo()->objectForKey(*FileHandleNotificationDataItem));
            received.push_back(bytes ? std::string(bytes->view()) : "(none)");
        });
    port->readInBackgroundAndNotify();
    sendFromDevice("42");
    EXPECT_TRUE(runMainLoopUntil([&] { return !received.empty(); }));
    sendFromDevice("43");
    // The condition never holds, so the main loop runs for the full 0.2 seconds and a wrong second
    // notification would have time to arrive.
    runMainLoopUntil([] { return false; }, 0.2);
    EXPECT_EQ(received, std::vector<std::string> {"42"});

    // One call gives one notification. "43" stayed unread in the terminal meanwhile, and this
    // second request delivers it.
    port->readInBackgroundAndNotify();
    EXPECT_TRUE(runMainLoopUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received.back(), "43");
    // The observer writes to a local vector by reference, so it must be gone before the test
    // returns.
    NotificationCenter::defaultCenter().removeObserver(token.get());
}

TEST_F(SerialPort, SettingsQueriesAnswerThePreparedSettings)
{
    Ref<SRSerialPort> port = openPort();
    ASSERT_TRUE(port);
    port->setDataBits(7);
    // Choosing a speed also sets the data bits back to 8, so the 7 from the line before is lost.
    // Data bits have to be set after the speed.
    port->setSpeed(9600);
    EXPECT_EQ(port->getDataBits(), 8);
    EXPECT_EQ(port->getSpeed(), 9600);
    for (int dataBits : {5, 6, 7, 8}) {
        port->setDataBits(dataBits);
        EXPECT_EQ(port->getDataBits(), dataBits);
    }
    // A count outside 5 to 8 reads back as 5, which is the zero value of the size field on Linux.
    port->setDataBits(9);
    EXPECT_EQ(port->getDataBits(), 5);

    port->setParityEven();
    EXPECT_TRUE(port->testParity());
    EXPECT_FALSE(port->testParityOdd());
    port->setParityOdd();
    // Switching parity off leaves the odd flag standing, so testParityOdd means something only
    // while testParity is true.
    port->setParityNone();
    EXPECT_FALSE(port->testParity());
    EXPECT_TRUE(port->testParityOdd());

    port->setStopBits2(true);
    EXPECT_EQ(port->getStopBits(), 2);
    port->setStopBits2(false);
    EXPECT_EQ(port->getStopBits(), 1);
    port->setEchoEnabled(true);
    EXPECT_TRUE(port->testEchoEnabled());
    port->setHangupOnClose(true);
    port->setLocal(true);
    EXPECT_TRUE(port->testHangupOnClose());
    EXPECT_TRUE(port->getLocal());
    port->setLocal(false);
    EXPECT_FALSE(port->getLocal());

    port->setRTSInputFlowControl(true);
    EXPECT_TRUE(port->testRTSInputFlowControl());
    EXPECT_TRUE(port->testCTSOutputFlowControl());
    // RTS and CTS flow control share one setting: switching either on or off does the same to the
    // other.
    port->setCTSOutputFlowControl(false);
    EXPECT_FALSE(port->testRTSInputFlowControl());
    // This request is logged and changes nothing.
    port->setDTRInputFlowControl(true);
    EXPECT_FALSE(port->testDTRInputFlowControl());
    EXPECT_NE(log.lines.back().find("DTR input flow control is not available"), std::string::npos);
}

TEST_F(SerialPort, CommonRatesAreSupportedAndOthersHangUp)
{
    Ref<SRSerialPort> port = openPort();
    ASSERT_TRUE(port);
    for (int rate : {1200, 19200, 38400, 57600, 115200, 230400}) {
        port->setSpeed(rate);
        EXPECT_EQ(port->getSpeed(), rate);
    }
    EXPECT_TRUE(std::none_of(log.lines.begin(), log.lines.end(), [](const std::string& line) { return line.find("not supported") != std::string::npos; }));
    // An unknown rate leaves speed 0, which in termios asks for a hang-up once it is applied.
    port->setSpeed(12345);
    EXPECT_EQ(port->getSpeed(), 0);
    EXPECT_TRUE(log.contains("Speed 12345 not supported!!"));
}

// A device whose apply of settings stalls until the test lets it go on.
struct StalledDevice {
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    // Goes from false to true once and is not set back, so another test that needs a stall has to
    // reset it first.
    static inline bool released = false;
    static inline int applied = 0;

    // Takes the place of the port's own apply step and, like it, reports 0 or an error number. It
    // blocks on a thread other than the committing one, which is how commitChanges can return
    // while this still waits.
    static int apply(int descriptor, const termios& settings)
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [] { return released; });
        // The lock is held until the function returns. A waiter that sees the new count therefore
        // also knows that tcsetattr has finished.
        ++applied;
        changed.notify_all();
        return ::tcsetattr(descriptor, TCSANOW, &settings) == 0 ? 0 : errno;
    }
    static void release()
    {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

TEST_F(SerialPort, ACommitWhoseApplyStallsGivesUpAfterFiveSeconds)
{
    Ref<SRSerialPort> port = openPort();
    ASSERT_TRUE(port);
    port->setSpeed(9600);
    SRSerialPort::setApplySettingsStep(&StalledDevice::apply);
    // Runs on every way out of the test, so a failed assertion leaves neither the stalling step
    // installed nor a thread blocked. Releasing twice does no harm.
    ScopeGuard restore([] {
        SRSerialPort::setApplySettingsStep(nullptr);
        StalledDevice::release();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(port->commitChanges());
    const auto waited = std::chrono::steady_clock::now() - started;
    // The lower bound leaves 100 ms of slack below five seconds; the generous upper one only shows
    // that the wait ends by itself.
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_LT(waited, std::chrono::seconds(30)) << "the commit does not wait for the device";
    // No commit was refused before, so the code is still 0. A time-out is told by the false result
    // and the log, not by errorCode.
    EXPECT_EQ(port->errorCode(), 0) << "the error of the last refused commit stays";
    EXPECT_TRUE(log.contains("commitChanges: the settings of " + descriptionOf(port.get())->utf8() + " were not applied within 5 seconds"));

    // The stalled apply ends on its own descriptor once the device goes on; the port still commits.
    StalledDevice::release();
    {
        // The condition is checked before waiting, so an apply that finished earlier is not
        // missed. Waiting here also keeps the late apply from overlapping the next commit.
        std::unique_lock guard(StalledDevice::lock);
        EXPECT_TRUE(StalledDevice::changed.wait_for(guard, std::chrono::seconds(10), [] { return StalledDevice::applied == 1; }));
    }
    // Null brings back the port's own apply step.
    SRSerialPort::setApplySettingsStep(nullptr);
    EXPECT_TRUE(port->commitChanges()) << port->errorString()->utf8();
    termios committed = terminalSettings();
    EXPECT_EQ(::cfgetospeed(&committed), static_cast<speed_t>(B9600));
}

TEST_F(SerialPort, ReleaseGivesTheDeviceItsSettingsBack)
{
    {
        Ref<SRSerialPort> port = openPort();
        ASSERT_TRUE(port);
        port->setSpeed(9600);
        port->setStopBits2(true);
        ASSERT_TRUE(port->commitChanges());
        // Shows that the commit really changed the flags; without that the comparison after
        // release would prove nothing.
        EXPECT_NE(terminalSettings().c_cflag, original.c_cflag);
    }
    // The port's last reference ended with the block above, so its release has already run.
    termios restored = terminalSettings();
    EXPECT_EQ(restored.c_cflag, original.c_cflag);
    EXPECT_EQ(restored.c_lflag, original.c_lflag);
    EXPECT_EQ(restored.c_iflag, original.c_iflag);
    EXPECT_EQ(::cfgetospeed(&restored), ::cfgetospeed(&original));
}

TEST_F(SerialPort, WritesReportFailures)
{
    Ref<SRSerialPort> port = openPort();
    ASSERT_TRUE(port);
    EXPECT_TRUE(port->writeString(*String::string()));
    // Text with characters outside ASCII is refused as a whole, and not even its leading "Gr" is
    // sent. The next check waits out its full second to show this.
    EXPECT_FALSE(port->writeString(*"Grüße"_s));
    EXPECT_EQ(receivedByDevice(1), "");

    ::close(device);
    device = -1;
    // With the device side closed the terminal is hung up, so both writing and applying settings
    // fail from here on.
    EXPECT_FALSE(port->writeData(*Data::withString("AT\r")));
    EXPECT_TRUE(log.contains("fileDescriptor: " + std::to_string(port->fileHandle()->fileDescriptor())));

    port->setSpeed(9600);
    EXPECT_FALSE(port->commitChanges());
    EXPECT_EQ(port->errorCode(), EIO);
    EXPECT_EQ(port->errorString()->utf8(), "Undefinederror 5");
}

TEST_F(SerialPort, FlushingDiscardsWhatTheArgumentsSay)
{
    Ref<SRSerialPort> port = openPort();
    ASSERT_TRUE(port);
    port->setSpeed(9600);
    ASSERT_TRUE(port->commitChanges());
    sendFromDevice("xyz");
    // The bytes must have arrived before the flush, or they could come in after it and make the
    // last checks fail.
    ASSERT_TRUE(port->isReadableAfterCycles(1000000));
    port->flushInput(false, false);
    EXPECT_TRUE(port->isReadable());
    port->flushInput(true, false);
    EXPECT_FALSE(port->isReadable());
    EXPECT_FALSE(port->isReadableAfterCycles(0));
}

// /dev/null can be opened but has no terminal settings, hence errno 25, ENOTTY on Linux; the
// second path cannot be opened at all. Neither needs a pseudo-terminal, so this test stands
// outside the fixture with its own log capture.
TEST(SerialPortOpening, DevicesThatAreNoTerminalsAreRefused)
{
    LogCapture log;
    EXPECT_FALSE(SRSerialPort::initWithDevice(*"/dev/null"_s));
    EXPECT_TRUE(log.contains("Couldn't get serial port options for /dev/null errno: 25"));
    EXPECT_FALSE(SRSerialPort::initWithDevice(*"/nonexistent/tty"_s));
}

} // namespace
