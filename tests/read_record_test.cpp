// The record the puzzle reader keeps of what it saw: where each row's squares
// ended and on which byte, the rest of each line, the start characters, and
// the message of a refusal, which the reader keeps and never writes.
#include "puzzle/puzzle.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The Board and the record of the last read.
Board board;
ReadRecord read_record;

// Reads the bytes as a puzzle file; returns the result and what went to
// standard error meanwhile (the reader writes nothing).
std::pair<int, std::string> read_bytes(const std::string& bytes) {
    TempDir dir;
    std::string path = dir.write("p", bytes);
    testing::internal::CaptureStderr();
    int result = read_puzzle(path.c_str(), board, read_record);
    return {result, testing::internal::GetCapturedStderr()};
}

TEST(ReadRecord, RowEndsAndTheRestOfEachLine) {
    std::string comment(130, 'c');
    auto [result, err] = read_bytes(sjis_picture({
        "#####",           // row 0: ends at its line end
        "#S.. .#",         // row 1: a blank, then more squares
        "#...# a comment", // row 2: text only after the squares
        "#...#" + comment, // rows 3 and 4: a line too long for one read
        "#####",
    }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(read_record.opened, 1);
    ASSERT_EQ(read_record.rows, 6);
    struct Expected {
        int end, length;
        uint8_t end_byte, next_byte, more_squares, line_end;
    };
    const Expected expected[6] = {
        {10, 11, '\n', 0, 0, 1},   {8, 14, ' ', 0x81, 1, 1}, {10, 21, ' ', 'a', 0, 1},
        {10, 127, 'c', 'c', 0, 0}, {0, 14, 'c', 'c', 0, 1},  {10, 11, '\n', 0, 0, 1},
    };
    for (int r = 0; r < 6; r++) {
        const ReadRow& row = read_record.row[r];
        SCOPED_TRACE(r);
        EXPECT_EQ(row.end, expected[r].end);
        EXPECT_EQ(row.length, expected[r].length);
        EXPECT_EQ(row.end_byte, expected[r].end_byte);
        EXPECT_EQ(row.next_byte, expected[r].next_byte);
        EXPECT_EQ(row.more_squares, expected[r].more_squares);
        EXPECT_EQ(row.line_end, expected[r].line_end);
    }
    EXPECT_EQ(read_record.refusal, READ_ACCEPTED);
}

TEST(ReadRecord, SquaresAfterADoubleByteCharacterAreFoundWhole) {
    // 82 81 is one character: its second byte begins no square, so no floor
    // square follows; after 82 A0 a floor square does.
    read_bytes(sjis_picture({"###", "#S\x82\x81\x40", "#S\x82\xA0."}));
    EXPECT_EQ(read_record.row[1].more_squares, 0);
    EXPECT_EQ(read_record.row[2].more_squares, 1);
}

TEST(ReadRecord, StartCharactersInReadingOrder) {
    std::string row = "#" + std::string(10, 'S') + ".";
    read_bytes(sjis_picture({std::string(12, '#'), row, std::string(12, '#')}));
    EXPECT_EQ(read_record.start_count, 10);
    for (int i = 0; i < READ_MAX_STARTS; i++) {
        EXPECT_EQ(read_record.start_rows[i], 1);
        EXPECT_EQ(read_record.start_cols[i], i + 1);
    }
    EXPECT_EQ(board.start_col, 10); // the last one counts
}

TEST(ReadRecord, RefusalsAreKeptAndNeverWritten) {
    const std::string bad = sjis_picture({"#.#", "#S#"});
    auto [result, err] = read_bytes(bad);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(err, "");
    EXPECT_EQ(read_refusal_text(read_record, "p"), "not game file or too large size\n");

    // The row that stops the reader is the last one noted.
    read_bytes(sjis_picture({"####", "#S.\x81\x9E", "####"}));
    EXPECT_EQ(read_record.rows, 2);
    EXPECT_EQ(read_record.row[1].end, 6);
    EXPECT_EQ(read_record.row[1].next_byte, 0x9E);
    EXPECT_EQ(read_record.refusal, READ_NOT_GAME_FILE);
    EXPECT_EQ(read_refusal_text(read_record, "p"), "not game file\n");

    EXPECT_EQ(read_puzzle("/nonexistent/p", board, read_record), 1);
    EXPECT_EQ(read_record.opened, 0);
    EXPECT_EQ(read_record.refusal, READ_CANT_OPEN);
    EXPECT_EQ(read_refusal_text(read_record, "/nonexistent/p"), "can't open /nonexistent/p\n");
}

TEST(ReadRecord, EveryReadStartsAfresh) {
    read_bytes(sjis_picture({"#####", "#S. .#", "#SS.#", "#...#", "#####"}));
    ASSERT_EQ(read_record.rows, 5);
    read_bytes(sjis_picture({"####", "#S.#", "####"}));
    EXPECT_EQ(read_record.rows, 3);
    EXPECT_EQ(read_record.row[1].more_squares, 0);
    EXPECT_EQ(read_record.row[3].end, 0);
    EXPECT_EQ(read_record.start_count, 1);
}

// The bytes in memory read as the same bytes in a file: the same answer, the
// same refusal, the same record of every row and the same Board, on files
// the reader accepts and on each kind it refuses.
TEST(ReadRecord, BytesInMemoryReadAsTheFile) {
    std::string long_line = sjis_picture({"#S.#"}) + std::string(130, 'c') + "\n";
    std::string forty_lines;
    for (int row = 0; row < PICTURE_MAX_ROWS + 1; row++)
        forty_lines += sjis_picture({row == 1 ? "#S.#" : "####"});
    std::string frame_floor = sjis_picture({"#S.", "###"});
    const std::pair<const char*, std::string> CASES[] = {
        {"a puzzle", sjis_picture({"#####", "#S..#", "#####"})},
        {"CR LF line ends and a Ctrl-Z", "\x81\xA1\x81\xA1\x81\xA1\r\n\x81\xA1\x81\x9F\x81\x40\r\n"
                                         "\x81\xA1\x81\xA1\x81\xA1\x1A\x81\x40\x81\x40"},
        {"a line longer than a read", long_line + sjis_picture({"####"})},
        {"a bad square", sjis_picture({"####", "#S.\x81\x9E", "####"})},
        {"no start", sjis_picture({"####", "#..#", "####"})},
        {"a text picture", "S..\n...\n"},
        {"nothing", ""},
        {"a zero byte in a row", std::string("\x81\xA1\x81\x9F\0\x81\x40\n", 7)},
        {"forty lines", forty_lines},
        {"floor on the frame", frame_floor},
    };
    for (const auto& [name, bytes] : CASES) {
        auto [in_file, err] = read_bytes(bytes);
        Board from_file = board;
        ReadRecord file_record = read_record;
        Board from_memory;
        ReadRecord memory_record;
        EXPECT_EQ(read_puzzle_bytes(bytes, from_memory, memory_record), in_file) << name;
        EXPECT_EQ(memory_record.refusal, file_record.refusal) << name;
        EXPECT_EQ(memory_record.opened, 1) << name;
        ASSERT_EQ(memory_record.rows, file_record.rows) << name;
        for (int row = 0; row < file_record.rows; row++) {
            EXPECT_EQ(memory_record.row[row].end, file_record.row[row].end) << name << row;
            EXPECT_EQ(memory_record.row[row].length, file_record.row[row].length) << name << row;
            EXPECT_EQ(memory_record.row[row].line_end, file_record.row[row].line_end)
                << name << row;
        }
        EXPECT_EQ(memory_record.start_count, file_record.start_count) << name;
        if (in_file == 0) {
            EXPECT_EQ(std::memcmp(from_memory.cells, from_file.cells, sizeof from_file.cells), 0)
                << name;
            EXPECT_EQ(from_memory.floor_count, from_file.floor_count) << name;
            EXPECT_EQ(start_index(from_memory), start_index(from_file)) << name;
        }
    }
    // The cases hold both outcomes and every refusal of the bytes.
    Board any;
    ReadRecord record;
    EXPECT_EQ(read_puzzle_bytes(CASES[0].second, any, record), 0);
    EXPECT_EQ(read_puzzle_bytes(CASES[3].second, any, record), 1);
    EXPECT_EQ(record.refusal, READ_NOT_GAME_FILE);
    EXPECT_EQ(read_puzzle_bytes(frame_floor, any, record), 1);
    EXPECT_EQ(record.refusal, READ_TOO_LARGE);
}

} // namespace
