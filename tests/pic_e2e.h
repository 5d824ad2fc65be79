// What the end-to-end tests of trazor-pic share: running it with its
// standard output or input elsewhere, reading a drawing of show back square
// by square, and the bundled examples as pictures.
#pragma once

#include "tests/support.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <stdexcept>

using Picture = std::vector<std::string>;

// ---- Running with standard output or input elsewhere -------------------------

// Where run_redirected puts trazor-pic's standard output (/dev/full makes
// every write fail) and input (empty: closed); the most bytes a file it
// writes may hold (a write past that fails with EFBIG, since the signal of
// the limit is ignored) and its address space; 0 for no limit.
struct Redirect {
    std::string cwd;
    std::string out = "/dev/full";
    std::string in = "/dev/null";
    long file_size_limit = 0;
    long address_space_limit = 0;
};

// Runs trazor-pic so and returns its status and standard error; out stays empty.
inline RunResult run_redirected(const std::vector<std::string>& args, const Redirect& how) {
    int err_pipe[2];
    if (pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        if (!how.cwd.empty() && chdir(how.cwd.c_str()) != 0) _exit(126);
        dup2(open(how.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        if (how.in.empty())
            close(0);
        else
            dup2(open(how.in.c_str(), O_RDONLY), 0);
        dup2(err_pipe[1], 2);
        close(err_pipe[0]);
        if (how.file_size_limit) limit_resource(RLIMIT_FSIZE, how.file_size_limit);
        if (how.address_space_limit) limit_resource(RLIMIT_AS, how.address_space_limit);
        std::signal(SIGXFSZ, SIG_IGN);
        exec_pic(args);
    }
    close(err_pipe[1]);
    RunResult result;
    char buffer[4096];
    for (ssize_t n; (n = read(err_pipe[0], buffer, sizeof buffer)) > 0;)
        result.err.append(buffer, static_cast<size_t>(n));
    close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// ---- Reading a drawing back -------------------------------------------------

inline constexpr int RIGHT = 1, UP = 2, LEFT = 4, DOWN = 8;

// The links of a path square by the glyph of its left half.
inline const std::map<std::string, int> GLYPH_LINKS = {
    {"╶", RIGHT},     {"╵", UP},         {"╴", LEFT},      {"╷", DOWN},         {"─", LEFT | RIGHT},
    {"│", UP | DOWN}, {"└", UP | RIGHT}, {"┘", UP | LEFT}, {"┌", RIGHT | DOWN}, {"┐", LEFT | DOWN},
};

inline std::vector<std::string> utf8_chars(const std::string& line) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        chars.push_back(line.substr(i, n));
        i += n;
    }
    return chars;
}

inline std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    return lines;
}

// A drawing read back: the picture it shows ('#' wall, 'S' start, '.' floor)
// and the letters of the path found by following its lines from the start.
struct Drawn {
    Picture picture;
    std::string letters;
};

inline Drawn read_drawing(const std::vector<std::string>& lines) {
    Drawn drawn;
    std::vector<std::vector<int>> links;
    int start_row = -1, start_col = -1;
    for (const std::string& line : lines) {
        std::vector<std::string> chars = utf8_chars(line);
        EXPECT_EQ(chars.size() % 2, 0u) << line;
        std::string row;
        links.emplace_back();
        for (size_t i = 0; i + 1 < chars.size(); i += 2) {
            const std::string &left = chars[i], &right = chars[i + 1];
            int link = GLYPH_LINKS.count(left) ? GLYPH_LINKS.at(left) : 0;
            bool wall = left == "█", start = left == "◆";
            if (wall) {
                EXPECT_EQ(right, "█") << line;
            } else if (start) {
                EXPECT_TRUE(right == "─" || right == " ") << line;
                start_row = static_cast<int>(links.size() - 1);
                start_col = static_cast<int>(i / 2);
                link = right == "─" ? RIGHT : 0;
            } else {
                EXPECT_NE(link, 0) << "glyph " << left << " in " << line;
                EXPECT_EQ(right, link & RIGHT ? "─" : " ") << line;
            }
            row += wall ? '#' : start ? 'S' : '.';
            links.back().push_back(link);
        }
        drawn.picture.push_back(row);
    }
    if (start_row < 0) return drawn;
    auto link_at = [&](int r, int c) {
        bool inside = r >= 0 && r < static_cast<int>(links.size()) && c >= 0 &&
                      c < static_cast<int>(links[r].size());
        return inside ? links[r][c] : 0;
    };
    // The start's links are those of its neighbours toward it.
    int& start = links[start_row][start_col];
    if (link_at(start_row - 1, start_col) & DOWN) start |= UP;
    if (link_at(start_row + 1, start_col) & UP) start |= DOWN;
    if (link_at(start_row, start_col - 1) & RIGHT) start |= LEFT;
    EXPECT_EQ(__builtin_popcount(start), 1) << "the path leaves the start once";
    const int row_step[4] = {0, -1, 0, 1}, col_step[4] = {1, 0, -1, 0};
    const char letter[4] = {'d', 'e', 's', 'x'};
    int r = start_row, c = start_col, came = 0;
    while (int out = link_at(r, c) & ~came) {
        int d = __builtin_ctz(static_cast<unsigned>(out));
        EXPECT_EQ(__builtin_popcount(out), 1) << "a branch at " << r << ":" << c;
        r += row_step[d], c += col_step[d];
        came = 1 << ((d + 2) & 3);
        EXPECT_TRUE(link_at(r, c) & came) << "a broken line at " << r << ":" << c;
        drawn.letters += letter[d];
        if (drawn.letters.size() > 2000) break;
    }
    return drawn;
}

// The picture as show draws it: every row as wide as the widest.
inline Picture padded(Picture picture) {
    size_t width = 0;
    for (const std::string& row : picture) width = std::max(width, row.size());
    for (std::string& row : picture) row.resize(width, '#');
    return picture;
}

inline std::string read_file(const std::string& path) {
    TempDir none;
    return none.read(path);
}

// ---- The round trip on the bundled examples -----------------------------------

// The bundled puzzles (the folder's files; its folders hold programs).
inline std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(examples_dir()))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A plain-text picture of an example, with blanks for its walls.
inline std::string text_picture(const Picture& picture) {
    std::string text;
    for (std::string row : picture) {
        std::replace(row.begin(), row.end(), '#', ' ');
        text += row + "\n";
    }
    return text;
}

// The entries of a folder, sorted.
inline std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
