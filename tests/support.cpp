// Test support: temporary directories of real files, and the runner that
// starts a built program in a child process with its arguments, standard
// input, environment and limits, and collects its status and output.
#include "tests/support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>

// Each run goes from run_trazor or run_pic into run_binary, which forks a child that sets up its
// descriptors, directory, environment and limits and then becomes the program. The parent hands
// its pipe ends to exchange until both outputs reach their end, and only then collects the wait
// status. The picture helpers turn drawn rows into puzzle bytes and back, and follow a path over
// them. Directory changes made by WorkingDirectory and limits set by limit_resource act on the
// whole calling process.
extern char** environ;

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trazor-test-XXXXXX").string();
    // mkdtemp replaces the X's inside the string's own buffer, so the final name is known only
    // after the call. On failure the constructor throws and no destructor runs, so nothing is
    // removed.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload taking an error_code keeps a failed removal from throwing out of the
    // destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path full = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(full.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, and a
    // program started next finds the bytes in the file. An existing file is overwritten.
    std::ofstream(full, std::ios::binary) << bytes;
    return full.string();
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
    std::ostringstream bytes;
    // A file that can't be opened gives an empty string, just as an empty file does.
    bytes << in.rdbuf();
    return bytes.str();
}

void TempDir::make_dir(const std::string& name) const {
    std::filesystem::create_directories(std::filesystem::path(path_) / name);
}

// The old directory is saved before the change. Nested objects must go in reverse order of
// creation for the first directory to come back.
WorkingDirectory::WorkingDirectory(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

std::string trazor_binary() {
    return TRAZOR_BINARY;
}
std::string trazor_pic_binary() {
    return TRAZOR_PIC_BINARY;
}
std::string examples_dir() {
    return TRAZOR_EXAMPLES;
}

// Feeds the input to the child and drains its two output pipes together, so
// that neither side blocks on a full pipe.
static void exchange(int in_fd, int out_fd, int err_fd, const std::string& input, RunResult& r) {
    size_t sent = 0;
    // With nothing left to send, closing at once gives the child end of input instead of a wait.
    if (input.empty() && in_fd >= 0) close(in_fd), in_fd = -1;
    while (out_fd >= 0 || err_fd >= 0) {
        // poll skips negative descriptors and reports no events for them, so a closed pipe keeps
        // its slot and the indexes stay fixed.
        pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0 && errno != EINTR) break;
        char buffer[65536];
        for (int k = 0; k < 2; k++) {
            int& fd = k == 0 ? out_fd : err_fd;
            // A hang-up can arrive with bytes still in the pipe, so it leads to a read too; the
            // pipe is closed only when read returns 0 or fails.
            if (fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                close(fd), fd = -1;
            else
                (k == 0 ? r.out : r.err).append(buffer, static_cast<size_t>(n));
        }
        if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in_fd, input.data() + sent, input.size() - sent);
            if (n > 0) sent += static_cast<size_t>(n);
            if (n <= 0 || sent == input.size()) close(in_fd), in_fd = -1;
        }
    }
    // The child may close both outputs without having taken all its input.
    if (in_fd >= 0) close(in_fd);
}

void limit_resource(int resource, long bytes) {
    rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    setrlimit(resource, &limit);
}

[[noreturn]] static void exec_binary(std::string binary, const std::vector<std::string>& args) {
    // execv wants mutable pointers, so the arguments are copied. The copies must not be resized
    // once argv points into them.
    std::vector<std::string> copies(args);
    std::vector<char*> argv{binary.data()};
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // This is reached only when execv fails. _exit ends the forked child without running the exit
    // handlers or flushing the stdio buffers inherited from the test.
    _exit(127);
}

void exec_trazor(const std::vector<std::string>& args) {
    exec_binary(trazor_binary(), args);
}

void exec_pic(const std::vector<std::string>& args) {
    exec_binary(trazor_pic_binary(), args);
}

static RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                            const RunOptions& options) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the spare pipe ends out of the program. A write end of its own input
    // left open there would hide the end of that input.
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    // The input is written before the child starts, so that a test of a
    // waiting key does not race the program's first look at standard input.
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    size_t preloaded = 0;
    if (!options.input.empty()) {
        // The write takes what fits without blocking: if the pipe holds 65536 bytes, an input of
        // 100000 leaves 34464 for exchange.
        ssize_t n = write(in_pipe[1], options.input.data(), options.input.size());
        if (n > 0) preloaded = static_cast<size_t>(n);
    }
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = options.input_null ? open("/dev/null", O_RDONLY) : in_pipe[0];
        // The duplicates made by dup2 lack the close-on-exec flag, so 0, 1 and 2 survive into the
        // program.
        dup2(in, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        // putenv keeps the pointer it is given, hence a copy that is never freed.
        for (const std::string& setting : options.env) putenv(strdup(setting.c_str()));
        // Limits carry over through exec and are set in the child, so the test process stays
        // unlimited.
        if (options.address_space_limit) limit_resource(RLIMIT_AS, options.address_space_limit);
        if (options.stack_limit) limit_resource(RLIMIT_STACK, options.stack_limit);
        if (options.data_limit) limit_resource(RLIMIT_DATA, options.data_limit);
        exec_binary(binary, args);
    }
    close(in_pipe[0]);
    // The parent must drop its write ends, or its reads would never see the end of the output.
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult result;
    fcntl(in_pipe[1], F_SETFL, 0);
    exchange(in_pipe[1], out_pipe[0], err_pipe[0], options.input.substr(preloaded), result);
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit with 3 gives 3, while death by SIGTERM, signal 15, gives 143.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

RunResult run_trazor(const std::vector<std::string>& args, const RunOptions& options) {
    return run_binary(trazor_binary(), args, options);
}

RunResult run_pic(const std::vector<std::string>& args, const RunOptions& options) {
    return run_binary(trazor_pic_binary(), args, options);
}

std::string sjis_picture(const std::vector<std::string>& rows) {
    std::string bytes;
    for (const std::string& row : rows) {
        for (char c : row) {
            switch (c) {
            case '#':
                bytes += "\x81\xA1";
                break;
            case '.':
                bytes += "\x81\x40";
                break;
            case 'S':
                bytes += "\x81\x9F";
                break;
            default:
                bytes += c;
            }
        }
        bytes += '\n';
    }
    return bytes;
}

std::vector<std::string> ascii_picture(const std::string& bytes) {
    std::vector<std::string> rows(1);
    for (size_t i = 0; i < bytes.size(); i++) {
        if (bytes[i] == '\n') {
            // Each newline opens a new row, so text ending in one leaves an empty last row,
            // removed after the loop. Only one goes: "#\n\n" keeps one blank row, and empty input
            // gives no rows.
            rows.emplace_back();
        } else if (bytes.compare(i, 2, "\x81\xA1") == 0 || bytes.compare(i, 2, "\x81\x40") == 0 ||
                   bytes.compare(i, 2, "\x81\x9F") == 0) {
            // Stepping over the second byte matters because 0x40 alone would be copied as '@'.
            char second = bytes[++i];
            rows.back() += second == '\xA1' ? '#' : second == '\x40' ? '.' : 'S';
        } else {
            rows.back() += bytes[i];
        }
    }
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

std::vector<std::pair<int, int>> path_squares(const std::vector<std::string>& picture,
                                              const std::string& letters) {
    std::vector<std::pair<int, int>> squares;
    for (int row = 0; row < static_cast<int>(picture.size()); row++)
        for (int col = 0; col < static_cast<int>(picture[row].size()); col++)
            if (picture[row][col] == 'S') squares = {{col, row}};
    const std::string dirs = "dexs";
    // The steps share the index of their letter in dirs: d is right, e up, x down, s left, with
    // rows growing downwards. From (1,1), "dxs" enters (2,1), (2,2) and (1,2). Walls and edges are
    // not checked.
    const int col_step[4] = {1, 0, 0, -1}, row_step[4] = {0, -1, 1, 0};
    for (char letter : letters) {
        size_t d = dirs.find(letter);
        if (squares.empty() || d == std::string::npos) break;
        // The pair is copied, since push_back may move the vector's storage.
        auto [col, row] = squares.back();
        squares.push_back({col + col_step[d], row + row_step[d]});
    }
    return squares;
}

std::vector<std::string> open_square_picture(int n) {
    // The border adds two to each side, so n = 2 gives four rows of four, the same as
    // WORKED_PICTURE.
    std::vector<std::string> rows(n + 2, std::string(n + 2, '.'));
    rows.front() = rows.back() = std::string(n + 2, '#');
    for (std::string& row : rows) row.front() = row.back() = '#';
    rows[1][1] = 'S';
    return rows;
}
