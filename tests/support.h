// Test support: a temporary directory of real files, and a runner that starts
// the built program as a user would and collects what it writes.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A fresh directory under the system's temporary folder, removed with all it
// holds when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes bytes to a file below the directory (parent folders made as needed)
    // and returns its full path.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    void make_dir(const std::string& name) const;

  private:
    std::string path_;
};

// Makes a directory the working directory for as long as the object lives.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::string& path);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::string previous_;
};

struct RunResult {
    int status = -1; // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string cwd;              // empty: the test's own working directory
    std::string input;            // bytes on standard input (a pipe)
    bool input_null = false;      // standard input is /dev/null instead
    std::vector<std::string> env; // extra NAME=VALUE settings
    long address_space_limit = 0; // RLIMIT_AS in bytes, 0 for none
    long data_limit = 0;          // RLIMIT_DATA in bytes (the heap and private maps), 0 for none
    long stack_limit = 0;         // RLIMIT_STACK in bytes, 0 for none
};

// Runs the trazor binary with the given arguments (argv[0] is the binary's path).
RunResult run_trazor(const std::vector<std::string>& args, const RunOptions& options = {});

// Runs the trazor-pic binary in the same way.
RunResult run_pic(const std::vector<std::string>& args, const RunOptions& options = {});

// In a child process: replaces it with the trazor binary and the arguments.
[[noreturn]] void exec_trazor(const std::vector<std::string>& args);
// The same for the trazor-pic binary.
[[noreturn]] void exec_pic(const std::vector<std::string>& args);
// Sets both the soft and the hard limit of a resource of this process.
void limit_resource(int resource, long bytes);

// Path of the built trazor and trazor-pic binaries and of the bundled examples folder.
std::string trazor_binary();
std::string trazor_pic_binary();
std::string examples_dir();

// A puzzle file's bytes from a picture drawn with '#' wall, '.' floor, 'S'
// start and any other byte copied as it is; rows end in "\n".
std::string sjis_picture(const std::vector<std::string>& rows);

// The picture of a puzzle file's bytes in the characters of sjis_picture:
// '#' wall, '.' floor, 'S' start, one row a line.
std::vector<std::string> ascii_picture(const std::string& bytes);

// The squares (column, row) that a path of letters enters from the start
// square of a picture, the start first; it stops at a letter that is none.
std::vector<std::pair<int, int>> path_squares(const std::vector<std::string>& picture,
                                              const std::string& letters);

// The 2 x 2 worked example: the start square at the top left of a block of
// four. Its paths are "dxs" and "xde".
inline const std::vector<std::string> WORKED_PICTURE = {"####", "#S.#", "#..#", "####"};

// An open square of side n entered at its top-left corner, walls around.
std::vector<std::string> open_square_picture(int n);
