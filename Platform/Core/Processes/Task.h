#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <memory>
#include <string>

// A child process. The program at the launch path is started directly, without a shell, with the
// arguments as they are. Its standard input is the given data (empty when none is set, never the
// parent's input); standard output and standard error go to the parent's unless captured, in
// which case they are collected as data. A thread of the task feeds the input and collects the
// output, so a child that writes much before reading all its input cannot block.
class Task : public Object {
    OBJECT_CLASS(Task)
public:
    Task();
    ~Task() override;

    const Ref<String>& launchPath() const noexcept { return launchPath_; }
    void setLaunchPath(Ref<String> path) { launchPath_ = std::move(path); }
    // Strings; nil means none.
    const Ref<Array>& arguments() const noexcept { return arguments_; }
    void setArguments(Ref<Array> arguments) { arguments_ = std::move(arguments); }
    // Names to values; nil means the parent's environment.
    const Ref<Dictionary>& environment() const noexcept { return environment_; }
    void setEnvironment(Ref<Dictionary> environment) { environment_ = std::move(environment); }
    // nil means the parent's current directory.
    const Ref<String>& currentDirectoryPath() const noexcept { return currentDirectoryPath_; }
    void setCurrentDirectoryPath(Ref<String> path) { currentDirectoryPath_ = std::move(path); }
    void setStandardInput(Ref<Data> input) { standardInput_ = std::move(input); }
    void setCapturesStandardOutput(bool captures) { capturesOutput_ = captures; }
    void setCapturesStandardError(bool captures) { capturesError_ = captures; }
    // The child leads a process group of its own, so that killProcessGroup also reaches the
    // programs it starts (a script and its typesetter).
    void setStartsProcessGroup(bool starts) { startsProcessGroup_ = starts; }

    // Starts the child. Answers false with the reason in error when it cannot be started (no such
    // program, not executable, no such directory). Raises InternalInconsistencyException when the
    // task was launched before.
    bool launch(std::string* error = nullptr);
    // Waits until the child has ended and its output is collected.
    void waitUntilExit();
    // The same for at most the seconds; answers whether the child ended in that time.
    bool waitUntilExitWithin(double seconds);
    bool isRunning() const;
    // Asks the child to end (SIGTERM).
    void terminate();
    // Ends the child at once (SIGKILL), with its whole process group when it leads one; nothing
    // once the child was reaped.
    void killProcessGroup();
    int processIdentifier() const;
    // The exit code, or 128 plus the number of the signal that ended the child. Waits for the
    // collection of the output to finish; raises InternalInconsistencyException while the child runs.
    int terminationStatus();
    // The captured output after the task ended; nil when it was not captured.
    Ref<Data> standardOutputData();
    Ref<Data> standardErrorData();

    // Runs the program to its end with the input and answers its status; output and error (when
    // given) receive the captured data. When the program cannot be started the answer is -1 and
    // error receives the reason as text.
    static int run(const String& launchPath, const Array* arguments, const Data* input, Ref<Data>* output, Ref<Data>* error);

private:
    struct State;
    // The task's thread: feeds the input, collects the output, then reaps the child.
    static void serveChild(std::shared_ptr<State> state, Ref<Data> input, int inputFd, int outputFd, int errorFd);

    Ref<String> launchPath_;
    Ref<Array> arguments_;
    Ref<Dictionary> environment_;
    Ref<String> currentDirectoryPath_;
    Ref<Data> standardInput_;
    bool capturesOutput_ = false;
    bool capturesError_ = false;
    bool startsProcessGroup_ = false;
    // Shared with the task's thread, which may outlive the task object.
    std::shared_ptr<State> state_;
};
