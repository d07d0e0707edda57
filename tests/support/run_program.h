/*
 * Resolves a program name to a path, then forks and execs that path and collects what it prints.
 * Input goes through a temporary file instead of a second pipe, so the parent only has to read and
 * cannot deadlock with a child that writes before it has taken all its input. RunProgram does no
 * PATH search of its own, so a bare name has to go through FindOnPath first.
 */
#pragma once
// Runs another program for oracle tests: found on PATH, started with exactly the given
// arguments (no shell), a text on its standard input; answers its standard output.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_file.h"

namespace orva::test {

inline std::optional<std::string> FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::stringstream dirs(path);
    std::string dir;
    // Directories are tried in PATH order and the first hit wins; with "/usr/bin::/bin" the empty
    // middle entry is skipped.
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// nullopt when the program cannot be started or exits with a failure.
inline std::optional<std::string> RunProgram(const std::string& program, const std::vector<std::string>& args,
                                             const std::string& input = {}) {
    auto in = common::TempFile::Create("PRJ");
    if (!in) return std::nullopt;
    {
        FILE* f = std::fopen(in->Path().c_str(), "wb");
        if (!f) return std::nullopt;
        std::fwrite(input.data(), 1, input.size(), f);
        std::fclose(f);
    }
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    // The pointers borrow from `program` and `args`, which outlive the exec; execv needs the
    // closing null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        int fd = open(in->Path().c_str(), O_RDONLY);
        int null = open("/dev/null", O_WRONLY);
        if (fd < 0 || null < 0) _exit(127);
        dup2(fd, 0);
        dup2(out[1], 1);
        dup2(null, 2);
        close(out[0]);
        execv(program.c_str(), argv.data());
        // Reached only if execv failed. _exit leaves the stdio buffers copied from the parent
        // unflushed, and 127 makes the parent answer nullopt.
        _exit(127);
    }
    // While the parent still holds a write end, the read loop below would never see end of file.
    close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

}  // namespace orva::test
