// Squares, steps, paths and their letters (path.h).
#include "path/path.h"

// Turns a path between its forms: letters become directions in read_letters, and path_steps walks
// directions from the start into squares. Only path_neighbour consults a board; the conversions
// never ask whether a square is floor or even on the grid. No state is kept between calls.
int path_neighbour(const Board& board, int index, int dir) {
    int row = square_row(index) + DIR_ROW[dir], col = square_col(index) + DIR_COL[dir];
    // Row and column are tested apart, since an index alone would wrap: a step right from the last
    // column would become the next row's first square.
    if (row < 0 || col < 0 || row >= BOARD_HEIGHT || col >= BOARD_WIDTH) return -1;
    int next = square_index(row, col);
    return is_path_square(board, next) ? next : -1;
}

std::string square_text(int row, int col) {
    return std::to_string(row + 1) + ":" + std::to_string(col + 1);
}

std::string square_text(int index) {
    return square_text(square_row(index), square_col(index));
}

std::vector<Step> path_steps(const Path& path) {
    std::vector<Step> steps;
    steps.reserve(path.dirs.size());
    int square = path.start;
    for (int8_t dir : path.dirs) {
        // Recorded before the move, so the path's last square appears only as the final step's
        // target.
        steps.push_back(Step{static_cast<int16_t>(square), dir});
        square += DIR_OFFSET[dir];
    }
    return steps;
}

std::string path_letters(const Path& path) {
    std::string letters;
    letters.reserve(path.dirs.size());
    for (int8_t dir : path.dirs) letters += DIR_LETTER[dir];
    return letters;
}

std::string path_letters(const int16_t* moves, int count) {
    std::string letters;
    letters.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; i++)
        if (moves[i] >= 0 && moves[i] <= 3) letters += DIR_LETTER[moves[i]];
    return letters;
}

int letter_direction(char letter) {
    for (int dir = 0; dir < 4; dir++)
        if (DIR_LETTER[dir] == letter) return dir;
    return -1;
}

ReadLetters read_letters(std::string_view letters) {
    ReadLetters read{{}, -1};
    read.dirs.reserve(letters.size());
    for (size_t k = 0; k < letters.size(); k++) {
        int dir = letter_direction(letters[k]);
        if (dir < 0) {
            // For "ddqx", `dirs` holds two directions and `refused` is 2.
            read.refused = static_cast<int>(k);
            break;
        }
        read.dirs.push_back(static_cast<int8_t>(dir));
    }
    return read;
}

std::vector<Step> letter_steps(int start, std::string_view letters) {
    return path_steps(Path{static_cast<int16_t>(start), read_letters(letters).dirs});
}
