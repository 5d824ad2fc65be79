// The puzzle reader: what it accepts, what it refuses with which message, and
// the Board it leaves.
#include "puzzle/puzzle.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The Board the last read filled.
Board board;

// Reads the bytes as a puzzle file into the Board; returns the result and the
// refusal's message (empty when it is a puzzle).
std::pair<int, std::string> read_bytes(const std::string& bytes) {
    TempDir dir;
    std::string path = dir.write("p", bytes);
    ReadRecord record;
    int result = read_puzzle(path.c_str(), board, record);
    return {result, read_refusal_text(record, path.c_str())};
}

uint8_t cell_at(int row, int col) {
    return board.cells[row * BOARD_WIDTH + col];
}

const std::string NOT_GAME = "not game file\n";
const std::string TOO_LARGE = "not game file or too large size\n";
const std::string FLOOR = "\x81\x40", WALL = "\x81\xA1", START = "\x81\x9F";

std::string repeat(const std::string& s, int n) {
    std::string out;
    while (n-- > 0) out += s;
    return out;
}

// The same text with every line feed after a carriage return.
std::string dos_text(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

struct ReadCase {
    const char* what;
    std::string bytes;
    std::string message; // empty: accepted
};

TEST(ReadPuzzle, AcceptsAndRefuses) {
    const std::string worked = sjis_picture({"####", "#S.#", "#..#", "####"});
    std::string lines39 = sjis_picture({"####", "#S.#"});
    for (int i = 2; i < 39; i++) lines39 += sjis_picture({"####"});
    const std::vector<ReadCase> cases = {
        {"worked example", worked, ""},
        {"empty file", "", NOT_GAME},
        {"walls only", sjis_picture({"####", "####"}), NOT_GAME},
        {"start but no floor", sjis_picture({"####", "#S##", "####"}), NOT_GAME},
        {"floor but no start", sjis_picture({"####", "#..#", "####"}), NOT_GAME},
        {"32 squares",
         WALL + "\n" + WALL + START + repeat(FLOOR, 29) + WALL + "\n" + repeat(WALL, 32) + "\n",
         ""},
        {"33 squares", WALL + "\n" + WALL + START + repeat(FLOOR, 30) + WALL + "\n", NOT_GAME},
        {"33rd square a wall", sjis_picture({"####", "#S.#"}) + repeat(WALL, 33) + "\n", NOT_GAME},
        {"39 lines", lines39, ""},
        {"40th line, empty", lines39 + "\n", NOT_GAME},
        {"white diamond", sjis_picture({"####", "#S.#", "####"}) + "\x81\x9E\n", NOT_GAME},
        {"lead byte at the end of the file", sjis_picture({"####", "#S.#"}) + "\x81", NOT_GAME},
        {"other full-width character ends the row",
         sjis_picture({"####", "#S.#"}) + WALL + "\x82\xA0" + FLOOR + "\n", ""},
        {"comment after the squares", sjis_picture({"####", "#S.# a comment", "####"}), ""},
        {"floor in the first line", sjis_picture({"#.S#", "####"}), TOO_LARGE},
        {"floor first in its line", sjis_picture({"####", ".S##", "####"}), TOO_LARGE},
        {"start in the first line", sjis_picture({"#S##", "#.##", "####"}), ""},
        {"start first in its line", sjis_picture({"####", "S.##", "####"}), ""},
        {"start with no floor beside it", sjis_picture({"#####", "#S#.#", "#####"}), ""},
        {"39 DOS lines and a closing Ctrl-Z", dos_text(lines39) + "\x1A", ""},
        {"Ctrl-Z line after 39 lines", lines39 + "\x1A\n", ""},
        {"nothing after a Ctrl-Z is read", worked + "\x1A\n" + sjis_picture({".S##"}), ""},
        {"Ctrl-Z before the first floor square", sjis_picture({"####", "#S\x1A", "#..#", "####"}),
         NOT_GAME},
    };
    for (const ReadCase& c : cases) {
        auto [result, err] = read_bytes(c.bytes);
        EXPECT_EQ(result, c.message.empty() ? 0 : 1) << c.what;
        EXPECT_EQ(err, c.message) << c.what;
    }
}

TEST(ReadPuzzle, MissingFile) {
    ReadRecord record;
    EXPECT_EQ(read_puzzle("/nonexistent/puzzle", board, record), 1);
    EXPECT_EQ(record.refusal, READ_CANT_OPEN);
    EXPECT_EQ(read_refusal_text(record, "/nonexistent/puzzle"), "can't open /nonexistent/puzzle\n");
    EXPECT_EQ(record.open_error, ENOENT);
    EXPECT_EQ(record.opened, 0);
}

TEST(ReadPuzzle, CarriageReturnsReadLikeNewlines) {
    std::string lf = sjis_picture({"#####", "#S..#", "#...#", "#####"});
    ASSERT_EQ(read_bytes(lf).first, 0);
    std::vector<uint8_t> expected(board.cells, board.cells + BOARD_CELLS);
    ASSERT_EQ(read_bytes(dos_text(lf)).first, 0);
    EXPECT_EQ(std::vector<uint8_t>(board.cells, board.cells + BOARD_CELLS), expected);
}

TEST(ReadPuzzle, BoardFieldsAndShutBits) {
    // Floor reaches row 3 and column 4; a wall and a second start lie beyond.
    ASSERT_EQ(
        read_bytes(sjis_picture({"#######", "#S.#..#", "#....##", "#.#.#S#", "########S"})).first,
        0);
    EXPECT_EQ(board.start_row, 4);
    EXPECT_EQ(board.start_col, 8);
    EXPECT_EQ(board.row_extent, 4);
    EXPECT_EQ(board.col_extent, 6);
    EXPECT_EQ(board.floor_count, 9);
    // Every shut bit is clear exactly toward a floor square.
    for (int row = 0; row < BOARD_HEIGHT; row++) {
        for (int col = 0; col < BOARD_WIDTH; col++) {
            uint8_t cell = cell_at(row, col);
            EXPECT_EQ(cell & ~(CELL_SHUT_ALL | CELL_NOT_FLOOR), 0);
            for (int dir = 0; dir < 4; dir++) {
                int r = row + (dir == DIR_DOWN) - (dir == DIR_UP);
                int c = col + (dir == DIR_RIGHT) - (dir == DIR_LEFT);
                if (r < 0 || c < 0 || r >= BOARD_HEIGHT || c >= BOARD_WIDTH) continue;
                bool floor = !(cell_at(r, c) & CELL_NOT_FLOOR);
                EXPECT_EQ(!(cell & (1 << dir)), floor) << row << "," << col << " dir " << dir;
            }
        }
    }
    // The earlier start character is no floor and cannot be entered.
    EXPECT_TRUE(cell_at(1, 1) & CELL_NOT_FLOOR);
    EXPECT_TRUE(cell_at(1, 2) & CELL_SHUT_LEFT);
    EXPECT_TRUE(cell_at(3, 5) & CELL_NOT_FLOOR);
}

TEST(ReadPuzzle, LongLineSplitsIntoRows) {
    // Four squares and 119 bytes of comment fill the 127 bytes of one read, so
    // what follows on the same line is read as the next row.
    const std::string head =
        sjis_picture({"####"}) + WALL + START + FLOOR + WALL + std::string(119, 'x');
    EXPECT_EQ(read_bytes(head + FLOOR + WALL + "\n" + sjis_picture({"####"})).second, TOO_LARGE);
    ASSERT_EQ(read_bytes(head + WALL + FLOOR + WALL + "\n" + sjis_picture({"####"})).first, 0);
    EXPECT_EQ(board.floor_count, 2);
    EXPECT_FALSE(cell_at(2, 1) & CELL_NOT_FLOOR);
    EXPECT_EQ(board.row_extent, 3);
    // A line of 126 bytes fills a read with its line end, also when that is a
    // carriage return and a line feed: the next line is the next row.
    const std::string squares = WALL + START + FLOOR + WALL + std::string(118, 'x');
    ASSERT_EQ(squares.size(), 126u);
    ASSERT_EQ(read_bytes(dos_text(sjis_picture({"####", squares, "#.#", "####"}))).first, 0);
    EXPECT_EQ(board.floor_count, 2);
    EXPECT_FALSE(cell_at(2, 1) & CELL_NOT_FLOOR);
    EXPECT_EQ(board.row_extent, 3);
}

} // namespace
