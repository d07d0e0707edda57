/*
 * Starts programs as child processes for the batch tests and collects their exit codes and output.
 * One path runs a command to its end and returns its captured output; the other starts the batch
 * program in the background, where WaitUntilOpen can watch it before WaitBatch collects it.
 */
#include "run_batch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/temp_file.h"

namespace orva::test {
namespace {
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

BatchResult RunCommand(const std::vector<std::string>& argv) {
    BatchResult r;
    auto out = common::TempFile::Create("BT");
    auto err = common::TempFile::Create("BT");
    // Without temporary files or a command, the result is returned with its default values.
    if (!out || !err || argv.empty()) return r;
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(out->Path().c_str(), "w", stdout)) _exit(127);
        if (!std::freopen(err->Path().c_str(), "w", stderr)) _exit(127);
        // execvp takes non-const pointers and a null at the end; the copy owns the text they point
        // to.
        std::vector<std::string> copy = argv;
        std::vector<char*> words;
        for (auto& a : copy) words.push_back(a.data());
        words.push_back(nullptr);
        ::execvp(words[0], words.data());
        // Reached only when execvp fails. _exit skips the exit handlers and buffers inherited from
        // the test program.
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 stands for a child that did not exit normally, such as one ended by a signal.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out->Path());
    r.err = Slurp(err->Path());
    return r;
}

BatchResult RunBatch(const std::vector<std::string>& args) {
    std::vector<std::string> argv{ORVA_BATCH_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv);
}

// A prefix puts another program in front, which then receives the batch command as its arguments.
// The caller has to pass the pid to WaitBatch.
pid_t StartBatch(const std::vector<std::string>& args, const std::string& err,
                 const std::vector<std::string>& prefix) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        if (!std::freopen(err.c_str(), "w", stderr)) _exit(127);
        std::vector<std::string> all = prefix;
        all.push_back(ORVA_BATCH_BIN);
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int WaitBatch(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Polls the process's open descriptors for up to 30 seconds. The name must match the link in /proc
// exactly, so it has to be an absolute path.
bool WaitUntilOpen(pid_t pid, const std::string& file) {
    namespace fs = std::filesystem;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // A separate code for the links lets a descriptor that closes during the scan be passed
        // over, while a failed listing ends the wait.
        std::error_code ec, link;
        for (auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
            if (fs::read_symlink(e.path(), link) == file) return true;
        if (ec) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

}  // namespace orva::test
