/*
 * Runs a program through posix_spawn, with its two output streams sent to temporary files, and
 * reports how it ended. The constructor starts the child and returns while it runs, so a test
 * checks started(), may send a signal and then calls wait() for the result. The streams are sure
 * to be complete only after wait(), as the child may still be writing before that. A child that
 * was not waited for is killed and reaped by the destructor.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX defines this variable but leaves its declaration to the program.
extern char** environ;

namespace quorby::test
{
// A program started with its own environment, its standard output and error caught in files,
// so that a test can read each stream, signal the process and see how it ended.
class RenderProcess final
{
public:
    RenderProcess (const juce::StringArray& command, const std::map<juce::String, juce::String>& environment = {})
    {
        std::vector<std::string> arguments, variables;

        for (const auto& argument : command)
            arguments.push_back (argument.toStdString());

        // Inherited variables that the caller overrides are left out, so no such name appears
        // twice.
        for (auto** variable = environ; *variable != nullptr; ++variable)
            if (environment.count (juce::String (*variable).upToFirstOccurrenceOf ("=", false, false)) == 0)
                variables.emplace_back (*variable);

        for (const auto& [name, value] : environment)
            variables.push_back ((name + "=" + value).toStdString());

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (
            &actions, 1, out.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (
            &actions, 2, err.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        // These point into arguments and variables, which must stay unchanged until posix_spawn
        // returns.
        const auto argv = pointers (arguments);
        const auto envp = pointers (variables);

        // posix_spawn does not search PATH, so the command's first word must be a path.
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
    }

    ~RenderProcess()
    {
        // Once reaped, the process number may belong to another process, so it must not be
        // signalled.
        if (pid > 0 && ! finished)
        {
            ::kill (pid, SIGKILL);
            wait();
        }
    }

    bool started() const { return pid > 0; }
    void signal (int number) const { ::kill (pid, number); }

    // The exit status, or 128 plus the signal's number if a signal ended the process.
    int wait()
    {
        if (pid <= 0)
            return -1;

        // A child can be reaped only once; later calls return the stored code.
        if (! finished)
        {
            int status = 0;
            waitpid (pid, &status, 0);
            // A child ended by SIGKILL, number 9, gives 137.
            code = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            finished = true;
        }

        return code;
    }

    juce::String standardOutput() const { return out.getFile().loadFileAsString(); }
    juce::String standardError() const { return err.getFile().loadFileAsString(); }

private:
    static std::vector<char*> pointers (std::vector<std::string>& strings)
    {
        std::vector<char*> result;

        for (auto& s : strings)
            result.push_back (s.data());

        // The null pointer marks the end of the list for posix_spawn.
        result.push_back (nullptr);
        return result;
    }

    juce::TemporaryFile out { ".out" }, err { ".err" };
    pid_t pid = -1;
    int code = -1;
    bool finished = false;
};
} // namespace quorby::test
