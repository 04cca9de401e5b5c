/*
 * Starts a program with posix_spawn() and hands the parent's pipe ends to a detached thread that
 * feeds, drains and closes them. launch() creates the State both sides share; the thread moves
 * bytes until the pipes are closed, reaps the child and publishes status and output under the
 * mutex. The waiting methods sleep on the condition variable until finished is set, and the
 * methods returning results wait the same way first. Signals are sent under that mutex too, so
 * they cannot overlap with the reaping.
 */
#include "Platform/Core/Processes/Task.h"

#include "Platform/Core/Files/PosixFiles.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

DEFINE_CLASS(Task, Object,
    c.keyAccessor("launchPath", &Task::launchPath);
    c.keyAccessor("arguments", &Task::arguments);
    c.keyAccessor("processIdentifier", &Task::processIdentifier););

// launch() sets pid before the thread exists and nothing changes it later, so it may be read
// without the lock. The thread writes the other fields once, under the mutex; after finished is
// set they stay as they are, which lets status and the buffers be read unlocked after a wait.
struct Task::State {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    pid_t pid = 0;
    // The child was reaped; its pid may belong to another process from then on.
    bool reaped = false;
    // Reaped and all output collected.
    bool finished = false;
    int status = 0;
    std::vector<uint8_t> output;
    std::vector<uint8_t> error;
};

namespace {

// The ends of a pipe; either is -1 when closed.
struct Pipe {
    int read = -1;
    int write = -1;

    bool open(std::string* error)
    {
        int ends[2];
        // Close-on-exec keeps these ends out of other programs this process starts; a stray copy
        // of a write end would hold back the end of the stream. The dup2 actions in launch() give
        // the child copies without the flag.
        if (pipe2(ends, O_CLOEXEC) != 0) {
            if (error)
                *error = std::string("cannot create a pipe: ") + strerror(errno);
            return false;
        }
        read = ends[0];
        write = ends[1];
        return true;
    }
    // Sets the caller's descriptor to -1, so closing twice, or closing a pipe that was never
    // opened, does nothing.
    static void close(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void closeBoth()
    {
        close(read);
        close(write);
    }
};

std::string argumentText(Object* object)
{
    if (auto* text = as<String>(object))
        return text->utf8();
    return object ? object->description()->utf8() : std::string();
}

// An exit code of 3 gives 3; a child ended by SIGKILL (9) gives 128 + 9 = 137, the same as a child
// that exits with 137.
int statusFromWait(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return waitStatus;
}

// Reads what is available into the buffer; closes the descriptor at its end or on an error.
void drain(int& fd, std::vector<uint8_t>& buffer)
{
    uint8_t chunk[65536];
    ssize_t count = read(fd, chunk, sizeof chunk);
    if (count > 0) {
        buffer.insert(buffer.end(), chunk, chunk + count);
        return;
    }
    // These two errors only mean trying again after the next poll(). A count of 0 is the end of
    // the stream and goes on to the close.
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    Pipe::close(fd);
}

// Writes what the pipe takes; closes the descriptor when all is written or the child stopped reading.
void feed(int& fd, const Data& input, size_t& written)
{
    // A partial write is normal: if 65536 of 100000 bytes are taken, the next call offers the
    // remaining 34464. Closing after the last byte is what gives the child its end of input.
    ssize_t count = write(fd, input.bytes() + written, input.length() - written);
    if (count > 0)
        written += static_cast<size_t>(count);
    else if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count < 0 || written == input.length())
        Pipe::close(fd);
}

} // namespace

void Task::serveChild(std::shared_ptr<State> state, Ref<Data> input, int inputFd, int outputFd, int errorFd)
{
    // Writing to a child that stopped reading raises SIGPIPE in this thread; blocked, it stays
    // pending on this thread and vanishes with it, and the write fails with EPIPE instead.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    size_t written = 0;
    // Without input the child reads end of file at once. Otherwise the end becomes non-blocking:
    // POLLOUT promises only some room, and a blocking write of more could stall this thread while
    // the child waits for its output to be read.
    if (!input || input->length() == 0)
        Pipe::close(inputFd);
    else
        fcntl(inputFd, F_SETFL, fcntl(inputFd, F_GETFL) | O_NONBLOCK);

    std::vector<uint8_t> output;
    std::vector<uint8_t> error;
    // poll() ignores negative descriptors, so closed and uncaptured streams drop out by being -1.
    // An output stream ends only when every process holding its write end has closed it, including
    // programs the child started.
    while (inputFd >= 0 || outputFd >= 0 || errorFd >= 0) {
        pollfd descriptors[3] = {{inputFd, POLLOUT, 0}, {outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
        if (poll(descriptors, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Any event counts, not just the requested one: a hang-up or an error may arrive alone,
        // and the following read or write then finds it and closes the descriptor. Otherwise the
        // loop would spin.
        if (descriptors[0].revents)
            feed(inputFd, *input, written);
        if (descriptors[1].revents)
            drain(outputFd, output);
        if (descriptors[2].revents)
            drain(errorFd, error);
    }
    Pipe::close(inputFd);
    Pipe::close(outputFd);
    Pipe::close(errorFd);

    // Wait without reaping, so that terminate() never signals a pid that was handed on.
    siginfo_t information {};
    while (waitid(P_PID, state->pid, &information, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
        // The child has already ended, so waitpid() does not hold the lock for long. Reaping and
        // setting reaped must be one locked step, or a signal could be sent in between to a freed
        // pid.
        std::lock_guard guard(state->mutex);
        int waitStatus = 0;
        while (waitpid(state->pid, &waitStatus, 0) < 0 && errno == EINTR) {
        }
        state->status = statusFromWait(waitStatus);
        state->reaped = true;
        state->output = std::move(output);
        state->error = std::move(error);
        state->finished = true;
    }
    state->finishedChanged.notify_all();
}

Task::Task() = default;
Task::~Task() = default;

bool Task::launch(std::string* error)
{
    // Only a successful start sets state_, so a task whose launch() failed can be launched again.
    if (state_)
        throw InternalInconsistencyException("task " + argumentText(launchPath_.get()) + " was launched before");
    if (!launchPath_ || launchPath_->length() == 0) {
        if (error)
            *error = "task has no launch path";
        return false;
    }

    std::string path = launchPath_->utf8();
    std::vector<std::string> argumentTexts {path};
    if (arguments_) {
        for (size_t index = 0; index < arguments_->count(); ++index) {
            auto* argument = as<String>(arguments_->objectAtIndex(index));
            if (!argument)
                throw InvalidArgumentException("task argument " + std::to_string(index) + " is a "
                    + arguments_->objectAtIndex(index)->className() + ", not a string");
            argumentTexts.push_back(argument->utf8());
        }
    }
    std::vector<std::string> environmentTexts;
    if (environment_) {
        for (const auto& [name, value] : *environment_)
            environmentTexts.push_back(argumentText(name.get()) + "=" + argumentText(value.get()));
    }
    // The lists point into the strings, so the text vectors must not change or go away before
    // posix_spawn() returns. The closing null pointer marks the end of each list.
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> list;
        for (auto& text : texts)
            list.push_back(text.data());
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(argumentTexts);
    std::vector<char*> envp = pointers(environmentTexts);

    std::string directory = currentDirectoryPath_ ? currentDirectoryPath_->utf8() : std::string();
    if (!directory.empty() && !isDirectoryAtPath(directory)) {
        if (error)
            *error = "cannot launch " + path + " in " + directory + ": no such directory";
        return false;
    }

    Pipe input, output, errorOutput;
    // Standard input always gets a pipe, the other two only when captured. An unopened Pipe keeps
    // -1 in both ends, so the later closes pass over it.
    if (!input.open(error) || (capturesOutput_ && !output.open(error)) || (capturesError_ && !errorOutput.open(error))) {
        input.closeBoth();
        output.closeBoth();
        errorOutput.closeBoth();
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
    if (capturesOutput_)
        posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
    if (capturesError_)
        posix_spawn_file_actions_adddup2(&actions, errorOutput.write, STDERR_FILENO);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    // The child starts with no blocked signals and SIGPIPE at its default, whatever this thread has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    // The empty set was already copied into the attributes as the mask, so the variable can be
    // reused for the signals to reset.
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // Group 0 means a new group numbered like the child's own pid, which is why killProcessGroup()
    // can address it as -pid.
    if (startsProcessGroup_) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = 0;
    // The error number is the return value, not errno, hence strerror(result) below.
    int result = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environment_ ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child holds its own copies now. With the write ends still open here the thread would
    // never see the end of the output, and with input.read open a write to an ended child would
    // not fail.
    Pipe::close(input.read);
    Pipe::close(output.write);
    Pipe::close(errorOutput.write);
    if (result != 0) {
        input.closeBoth();
        output.closeBoth();
        errorOutput.closeBoth();
        if (error)
            *error = "cannot launch " + path + ": " + strerror(result);
        return false;
    }

    state_ = std::make_shared<State>();
    state_->pid = pid;
    // The thread takes over the three descriptors and holds its own reference to the State, so pid
    // must be set before this line.
    std::thread(serveChild, state_, standardInput_, input.write, output.read, errorOutput.read).detach();
    return true;
}

void Task::waitUntilExit()
{
    if (!state_)
        return;
    std::unique_lock held(state_->mutex);
    state_->finishedChanged.wait(held, [&] { return state_->finished; });
}

bool Task::waitUntilExitWithin(double seconds)
{
    if (!state_)
        return true;
    std::unique_lock held(state_->mutex);
    // Negative values become 0, a mere check of finished. False can also mean that the child has
    // ended but its output is not complete yet.
    auto limit = std::chrono::duration<double>(seconds > 0 ? seconds : 0);
    return state_->finishedChanged.wait_for(held, limit, [&] { return state_->finished; });
}

bool Task::isRunning() const
{
    if (!state_)
        return false;
    std::lock_guard guard(state_->mutex);
    if (state_->reaped)
        return false;
    // Asks the system instead of finished, so the answer turns false as soon as the child ends,
    // even while output is still being collected. For a live child WNOHANG leaves si_pid at 0;
    // WNOWAIT leaves the reaping to the thread.
    siginfo_t information {};
    if (waitid(P_PID, state_->pid, &information, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return information.si_pid == 0;
}

void Task::terminate()
{
    if (!state_)
        return;
    std::lock_guard guard(state_->mutex);
    if (!state_->reaped)
        kill(state_->pid, SIGTERM);
}

void Task::killProcessGroup()
{
    if (!state_)
        return;
    std::lock_guard guard(state_->mutex);
    if (!state_->reaped)
        kill(startsProcessGroup_ ? -state_->pid : state_->pid, SIGKILL);
}

int Task::processIdentifier() const
{
    return state_ ? state_->pid : 0;
}

int Task::terminationStatus()
{
    if (!state_)
        throw InternalInconsistencyException("task " + argumentText(launchPath_.get()) + " was not launched");
    if (isRunning())
        throw InternalInconsistencyException("task " + argumentText(launchPath_.get()) + " is still running");
    // isRunning() may already be false before the thread has stored the status, so this wait must
    // come before reading it.
    waitUntilExit();
    return state_->status;
}

Ref<Data> Task::standardOutputData()
{
    if (!state_ || !capturesOutput_)
        return nullptr;
    waitUntilExit();
    return Data::withBytes(state_->output);
}

Ref<Data> Task::standardErrorData()
{
    if (!state_ || !capturesError_)
        return nullptr;
    waitUntilExit();
    return Data::withBytes(state_->error);
}

int Task::run(const String& launchPath, const Array* arguments, const Data* input, Ref<Data>* output, Ref<Data>* error)
{
    auto task = make<Task>();
    task->setLaunchPath(Ref<String>(const_cast<String*>(&launchPath)));
    task->setArguments(Ref<Array>(const_cast<Array*>(arguments)));
    task->setStandardInput(Ref<Data>(const_cast<Data*>(input)));
    task->setCapturesStandardOutput(output != nullptr);
    task->setCapturesStandardError(error != nullptr);
    std::string reason;
    // On failure output is left untouched; -1 lies outside both the exit codes and the
    // 128-plus-signal values.
    if (!task->launch(&reason)) {
        if (error)
            *error = Data::withString(reason);
        return -1;
    }
    task->waitUntilExit();
    if (output)
        *output = task->standardOutputData();
    if (error)
        *error = task->standardErrorData();
    return task->terminationStatus();
}
