// A plain depth-first solver of numbered puzzles, as the public solvers of
// the daily puzzle work, for the numbered benchmark to time beside
// trazor-pic: from number 1 it extends the path square by square, entering a
// numbered square only when it is the next number, and backs up. Its prunes
// are the usual simple ones: the last number is entered only as the last
// square, and the squares not yet visited must all be reachable from the
// head (a flood fill at every step). It reads the text form that trazor-pic
// solve reads (a picture of '.', '#' and 'S', then "N at L:C", "end at L:C",
// "end free" and "wall L:C L:C" lines) and tries the steps in trazor's
// turning order, so its first path is the one trazor-pic prints.
//
//     numbered_dfs [--unique] PICTURE
//
// prints "first path: LETTERS", "exactly one path", "at least two paths" or
// "no path".
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int DROW[4] = {0, -1, 0, 1};
constexpr int DCOL[4] = {1, 0, -1, 0};
constexpr char LETTER[4] = {'d', 'e', 's', 'x'};

struct Puzzle {
    int rows = 0, cols = 0;
    std::vector<char> floor;      // by square: a square of the path
    std::vector<int> number;      // by square: its number, 0 for none
    std::vector<unsigned> walled; // by square: bit dir, a wall that way
    int start = -1, end = -1, floor_count = 0, number_count = 1;
    bool end_free = false;
};

struct Solver {
    const Puzzle& p;
    int64_t limit; // paths to find before stopping
    std::vector<char> seen;
    std::vector<int> stack;
    std::string letters, first;
    int64_t found = 0;
};

bool read_square(const std::string& word, int& square, const Puzzle& p) {
    int line = 0, col = 0;
    if (std::sscanf(word.c_str(), "%d:%d", &line, &col) != 2) return false;
    if (line < 1 || col < 1 || line > p.rows || col > p.cols) return false;
    square = (line - 1) * p.cols + col - 1;
    return true;
}

bool read_rule(const std::string& line, Puzzle& p) {
    std::istringstream in(line);
    std::string a, b, c;
    in >> a >> b >> c;
    int x = 0, y = 0;
    if (a == "end" && b == "free") return p.end_free = true;
    if (a == "end") return b == "at" && read_square(c, p.end, p);
    if (a == "wall") {
        if (!read_square(b, x, p) || !read_square(c, y, p)) return false;
        for (int dir = 0; dir < 4; dir++) {
            int r = x / p.cols + DROW[dir], col = x % p.cols + DCOL[dir];
            if (r * p.cols + col != y) continue;
            p.walled[static_cast<size_t>(x)] |= 1u << dir;
            p.walled[static_cast<size_t>(y)] |= 1u << (dir ^ 2);
        }
        return true;
    }
    if (b != "at" || !read_square(c, x, p)) return false;
    int k = std::atoi(a.c_str());
    p.number[static_cast<size_t>(x)] = k;
    if (k > p.number_count) p.number_count = k;
    return true;
}

bool read_puzzle(const char* path, Puzzle& p) {
    std::ifstream in(path);
    std::vector<std::string> picture, rules;
    for (std::string line; std::getline(in, line);) {
        bool rule = !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) ||
                                      std::islower(static_cast<unsigned char>(line[0])));
        if (rule || !rules.empty())
            rules.push_back(line);
        else if (!line.empty())
            picture.push_back(line);
    }
    p.rows = static_cast<int>(picture.size());
    for (const std::string& row : picture) p.cols = std::max(p.cols, static_cast<int>(row.size()));
    size_t squares = static_cast<size_t>(p.rows * p.cols);
    p.floor.assign(squares, 0), p.number.assign(squares, 0), p.walled.assign(squares, 0);
    for (int r = 0; r < p.rows; r++)
        for (int c = 0; c < static_cast<int>(picture[static_cast<size_t>(r)].size()); c++) {
            char ch = picture[static_cast<size_t>(r)][static_cast<size_t>(c)];
            if (ch == '#') continue;
            p.floor[static_cast<size_t>(r * p.cols + c)] = 1;
            p.floor_count++;
            if (ch == 'S') p.start = r * p.cols + c;
        }
    for (const std::string& line : rules)
        if (!line.empty() && !read_rule(line, p)) return false;
    if (p.start < 0) return false;
    p.number[static_cast<size_t>(p.start)] = 1;
    if (p.end < 0 && !p.end_free && p.number_count >= 2)
        for (size_t sq = 0; sq < squares; sq++)
            if (p.number[sq] == p.number_count) p.end = static_cast<int>(sq);
    return true;
}

int step_to(const Puzzle& p, int square, int dir) {
    if (p.walled[static_cast<size_t>(square)] >> dir & 1) return -1;
    int r = square / p.cols + DROW[dir], c = square % p.cols + DCOL[dir];
    if (r < 0 || c < 0 || r >= p.rows || c >= p.cols) return -1;
    int next = r * p.cols + c;
    return p.floor[static_cast<size_t>(next)] ? next : -1;
}

// Whether every square not yet visited is reachable from the head.
bool rest_connected(Solver& s, int head, int left) {
    std::vector<char> reached(s.seen.size(), 0);
    s.stack.clear();
    s.stack.push_back(head);
    reached[static_cast<size_t>(head)] = 1;
    int count = 0;
    while (!s.stack.empty()) {
        int sq = s.stack.back();
        s.stack.pop_back();
        for (int dir = 0; dir < 4; dir++) {
            int next = step_to(s.p, sq, dir);
            if (next < 0 || reached[static_cast<size_t>(next)] || s.seen[static_cast<size_t>(next)])
                continue;
            reached[static_cast<size_t>(next)] = 1;
            count++;
            s.stack.push_back(next);
        }
    }
    return count == left;
}

// Extends the path from `head`, `depth` squares on it, the next number
// `next`; true when enough paths were found.
bool extend(Solver& s, int head, int depth, int next, int last_dir) {
    if (depth == s.p.floor_count) {
        if (next <= s.p.number_count) return false;
        if (s.p.end >= 0 && head != s.p.end) return false;
        if (s.found++ == 0) s.first = s.letters;
        return s.found >= s.limit;
    }
    if (head == s.p.end) return false;
    if (!rest_connected(s, head, s.p.floor_count - depth)) return false;
    int first = last_dir < 0 ? 0 : (last_dir + 3) & 3;
    for (int i = 0; i < 4; i++) {
        int dir = (first + i) & 3, sq = step_to(s.p, head, dir);
        if (sq < 0 || s.seen[static_cast<size_t>(sq)]) continue;
        int number = s.p.number[static_cast<size_t>(sq)];
        if (number && number != next) continue;
        s.seen[static_cast<size_t>(sq)] = 1;
        s.letters.push_back(LETTER[dir]);
        bool enough = extend(s, sq, depth + 1, number ? next + 1 : next, dir);
        s.letters.pop_back();
        s.seen[static_cast<size_t>(sq)] = 0;
        if (enough) return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    bool unique = argc == 3 && std::strcmp(argv[1], "--unique") == 0;
    if (argc != 2 && !unique) {
        std::fprintf(stderr, "usage: numbered_dfs [--unique] PICTURE\n");
        return 2;
    }
    Puzzle p;
    if (!read_puzzle(argv[argc - 1], p)) {
        std::fprintf(stderr, "numbered_dfs: can't read %s\n", argv[argc - 1]);
        return 2;
    }
    Solver s{p, unique ? 2 : 1, std::vector<char>(p.floor.size(), 0), {}, {}, {}, 0};
    s.seen[static_cast<size_t>(p.start)] = 1;
    extend(s, p.start, 1, 2, -1);
    if (s.found == 0)
        std::printf("no path\n");
    else if (!unique)
        std::printf("first path: %s\n", s.first.c_str());
    else
        std::printf("%s\nfirst path: %s\n",
                    s.found == 1 ? "exactly one path" : "at least two paths", s.first.c_str());
    return s.found ? 0 : 1;
}
