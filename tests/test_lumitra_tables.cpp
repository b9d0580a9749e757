// The sine table with Sine and Cosine, and the digit glyph table as a clock
// holds it after construction.
#include "LumitraProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reduces any angle to 0..359. C++ % keeps the dividend's sign, so a negative remainder gets 360
// added: -721 % 360 is -1, giving 359. The long long parameter lets INT_MIN arrive without
// overflow.
int Mod360(long long A)
{
    const long long R = A % 360;
    return int(R < 0 ? R + 360 : R);
}

// Members initialize in declaration order, and each one needs the one before it: the probe wraps
// Clock, and Table is read through the probe.
class LumitraSine : public ::testing::Test
{
protected:
    TLumitra Clock;
    TLumitraProbe P{Clock};
    const int *Table = P.SinTable();
};

// Spot values on a scale where 256 stands for one, e.g. entry 60 is 221 and entry 90 is 256.
TEST_F(LumitraSine, TableEntries)
{
    const std::pair<int, int> Entries[] = {
        {0, 0}, {1, 4}, {2, 8}, {3, 13}, {10, 44}, {15, 66}, {29, 124}, {30, 127}, {31, 131},
        {45, 181}, {60, 221}, {75, 247}, {84, 254}, {85, 255}, {89, 255}, {90, 256}, {91, 255},
        {135, 181}, {150, 127}, {179, 4},
    };
    for (const auto &[I, V] : Entries)
        EXPECT_EQ(Table[I], V) << "entry " << I;
}

TEST_F(LumitraSine, TableShape)
{
    for (int I = 1; I < TLumitraEngine::SinTableSize; ++I)
        EXPECT_EQ(Table[180 - I], Table[I]) << "entry " << I;
    // Non-decreasing from 0 up to 90.
    for (int I = 1; I <= 90; ++I)
        EXPECT_LE(Table[I - 1], Table[I]) << "entry " << I;
    // Exactly one entry reaches 256, so only 90 gives full scale.
    EXPECT_EQ(std::count(Table, Table + TLumitraEngine::SinTableSize, 256), 1);
    // Rounding leaves a plateau of 255 on both sides of the single 256 at 90.
    for (int I = 85; I <= 95; ++I)
        EXPECT_EQ(Table[I], I == 90 ? 256 : 255) << "entry " << I;
    // The double sine of 30 and 150 degrees lies just below one half.
    EXPECT_EQ(Table[30], 127);
    EXPECT_EQ(Table[150], 127);
    // Every instance holds the same table.
    TLumitra Other;
    // The second instance's table, read through its own probe, must match element for element.
    EXPECT_TRUE(std::equal(Table, Table + TLumitraEngine::SinTableSize, TLumitraProbe(Other).SinTable()));
}

TEST_F(LumitraSine, TellingAngles)
{
    struct Row
    {
        int Degrees, Sin, Cos;
    } const Rows[] = {
        {0, 0, 256}, {30, 127, 221}, {60, 221, 127}, {90, 256, 0}, {91, 255, -4},
        {120, 221, -127}, {150, 127, -221}, {180, 0, -256}, {181, -4, -255}, {210, -127, -221},
        {240, -221, -127}, {269, -255, -4}, {270, -256, 0}, {271, -255, 4}, {300, -221, 127},
        {330, -127, 221}, {359, -4, 255}, {360, 0, 256},
    };
    // Each row gives both functions at one angle on the 256 scale; 91 yields cosine -4, the mirror
    // of sine 359.
    for (const Row &R : Rows) {
        EXPECT_EQ(Clock.Sine(R.Degrees), R.Sin) << R.Degrees;
        EXPECT_EQ(Clock.Cosine(R.Degrees), R.Cos) << R.Degrees;
    }
}

TEST_F(LumitraSine, SymmetriesOverOneTurn)
{
    // The loop includes 360 itself, so the full turn's end must agree with 0.
    for (int A = 0; A <= 360; ++A) {
        SCOPED_TRACE(A);
        EXPECT_EQ(Clock.Sine(A), -Clock.Sine(360 - A));
        EXPECT_EQ(Clock.Cosine(A), Clock.Cosine(360 - A));
        if (A <= 180) {
            EXPECT_EQ(Clock.Sine(A), Clock.Sine(180 - A));
        }
        // Limited to 270 so that A + 90 stays within 0..360.
        if (A <= 270) {
            EXPECT_EQ(Clock.Cosine(A), Clock.Sine(A + 90));
        }
        // Sine is non-negative exactly on 0..180, plus at 360, where it is 0.
        EXPECT_EQ(Clock.Sine(A) >= 0, A <= 180 || A == 360);
        const int S = Clock.Sine(A), C = Clock.Cosine(A);
        // The tolerance is 2*256*4 = 2048, so S*S + C*C must lie within 63488..67584.
        EXPECT_NEAR(S * S + C * C, 65536, 2 * 256 * 4);
    }
}

// Arguments outside 0..360 are read as the same angle within one turn, so
// the true sine and cosine come out and the table is never left.
TEST_F(LumitraSine, ArgumentsOutsideOneTurn)
{
    // Includes INT_MIN and INT_MAX, so the reduction must not overflow at either end. The expected
    // value comes from Mod360 in long long.
    const int Args[] = {INT_MIN, INT_MIN + 1, -1000000, -721, -450, -360, -270, -181, -91,
                        -90, -1, 361, 390, 450, 539, 540, 721, 1000000, INT_MAX - 1, INT_MAX};
    for (const int A : Args) {
        SCOPED_TRACE(A);
        EXPECT_EQ(Clock.Sine(A), Clock.Sine(Mod360(A)));
        EXPECT_EQ(Clock.Cosine(A), Clock.Cosine(Mod360(A)));
    }
    // Traced: 390 reduces to 30 (127), 450 to 90 (256), -90 to 270 (-256). Cosine(-60) reduces to
    // 300 and Cosine(420) to 60, both 127.
    EXPECT_EQ(Clock.Sine(390), 127);
    EXPECT_EQ(Clock.Sine(450), 256);
    EXPECT_EQ(Clock.Sine(-90), -256);
    EXPECT_EQ(Clock.Cosine(-90), 0);
    EXPECT_EQ(Clock.Cosine(-60), 127);
    EXPECT_EQ(Clock.Cosine(420), 127);
}

// The glyphs as pictures, rows top to bottom: the stored dots must be these,
// column by column from the left and top to bottom within a column, with
// the rows moved so that the digits' middle row is 0.
const std::vector<std::vector<std::string>> Pictures = {
    {".XXX.", "X...X", "X..XX", "X.X.X", "XX..X", "X...X", ".XXX."},
    {"..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."},
    {".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"},
    {"XXXXX", "...X.", "..X..", "...X.", "....X", "X...X", ".XXX."},
    {"...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."},
    {"XXXXX", "X....", "XXXX.", "....X", "....X", "X...X", ".XXX."},
    {"..XX.", ".X...", "X....", "XXXX.", "X...X", "X...X", ".XXX."},
    {"XXXXX", "....X", "...X.", "..X..", ".X...", ".X...", ".X..."},
    {".XXX.", "X...X", "X...X", ".XXX.", "X...X", "X...X", ".XXX."},
    {".XXX.", "X...X", "X...X", ".XXXX", "....X", "...X.", ".XX.."},
    {"..........", "..........", ".XX..X...X", "X..X.XX.XX", "XXXX.X.X.X", "X..X.X...X", "X..X.X...X"},
    {"..........", "..........", "XXX..X...X", "X..X.XX.XX", "XXX..X.X.X", "X....X...X", "X....X...X"},
};

TEST(LumitraGlyphs, StoredDotsMatchThePictures)
{
    TLumitra C;
    auto Glyphs = TLumitraProbe(C).Glyphs();
    for (int G = 0; G < TLumitraEngine::GlyphCount; ++G) {
        SCOPED_TRACE(G);
        const auto &Rows = Pictures[G];
        std::vector<int> Expected;
        // Width comes from the first row: 5 columns for digits, 10 for the two marks. Row - 3 puts
        // picture row 3 at 0.
        for (int Col = 0; Col < int(Rows[0].size()); ++Col)
            for (int Row = 0; Row < 7; ++Row)
                if (Rows[Row][Col] == 'X') {
                    Expected.push_back(Col);
                    Expected.push_back(Row - 3);
                }
        // A record holds at most 50 ints after its count.
        ASSERT_LE(Expected.size(), 50u);
        const int *Glyph = Glyphs[G];
        // Element 0 counts ints, two per dot, not dots.
        EXPECT_EQ(Glyph[0], int(Expected.size()));
        EXPECT_EQ(std::vector<int>(Glyph + 1, Glyph + 1 + Expected.size()), Expected);
        // After the dots, every remaining element up to GlyphSize must be zero.
        for (int J = 1 + int(Expected.size()); J < TLumitraEngine::GlyphSize; ++J)
            EXPECT_EQ(Glyph[J], 0) << "tail element " << J;
    }
}

TEST(LumitraGlyphs, ConstructionAdjustment)
{
    TLumitra C;
    auto Glyphs = TLumitraProbe(C).Glyphs();
    // Digit 1 spelled out: 20 ints for 10 dots. Its first dot is (1,-2), the flag's top-left, and
    // its last is (3,3), the base's right end.
    const std::vector<int> One = {20, 1, -2, 1, 3, 2, -3, 2, -2, 2, -1, 2, 0, 2, 1, 2, 2, 2, 3, 3, 3};
    EXPECT_EQ(std::vector<int>(Glyphs[1], Glyphs[1] + One.size()), One);
    // The AM mark fills its record: 25 dots, the last in elements 49 and 50.
    EXPECT_EQ(Glyphs[10][0], 50);
    EXPECT_EQ(Glyphs[10][1], 0);
    EXPECT_EQ(Glyphs[10][2], 0);
    EXPECT_EQ(Glyphs[10][49], 9);
    EXPECT_EQ(Glyphs[10][50], 3);
    // Digit 0 has 19 dots, stored as 38 ints.
    EXPECT_EQ(Glyphs[0][0], 38);
    // Each instance adjusts its own copy; the constant table stays as it was.
    TLumitra Second;
    auto Again = TLumitraProbe(Second).Glyphs();
    for (int G = 0; G < TLumitraEngine::GlyphCount; ++G)
        EXPECT_TRUE(std::equal(Glyphs[G], Glyphs[G] + TLumitraEngine::GlyphSize, Again[G])) << G;
}

// Every time of day fits the 150-entry dot arrays: six digits, two colons of
// two dots, and in 12-hour time the mark.
TEST(LumitraGlyphs, DotsPerTimeOfDayFitTheArrays)
{
    TLumitra C;
    auto Glyphs = TLumitraProbe(C).Glyphs();
    // Halves element 0 to turn the int count into a dot count.
    const auto Dots = [&](int G) { return Glyphs[G][0] / 2; };
    for (const bool TwelveHour : {false, true}) {
        SCOPED_TRACE(TwelveHour ? "12-hour" : "24-hour");
        int Fewest = INT_MAX, Most = 0;
        std::vector<std::array<int, 3>> FewestAt, MostAt;
        // Brute force over all 86400 seconds of a day.
        for (int H = 0; H < 24; ++H)
            for (int M = 0; M < 60; ++M)
                for (int S = 0; S < 60; ++S) {
                    int Hour = H, Mark = 0;
                    if (TwelveHour) {
                        // Glyph 10 marks hours 0..11 and glyph 11 marks 12..23. Hours 0 and 12 are
                        // shown as 12.
                        Mark = H >= 12 ? 11 : 10;
                        Hour = H % 12 == 0 ? 12 : H % 12;
                    }
                    const int N = Dots(Hour / 10) + Dots(Hour % 10) + Dots(M / 10) + Dots(M % 10)
                                  + Dots(S / 10) + Dots(S % 10) + 4 + (TwelveHour ? Dots(Mark) : 0);
                    // Ties are collected in enumeration order, so each list lists every time that
                    // reaches the extreme.
                    if (N < Fewest)
                        Fewest = N, FewestAt.clear();
                    if (N == Fewest)
                        FewestAt.push_back({H, M, S});
                    if (N > Most)
                        Most = N, MostAt.clear();
                    if (N == Most)
                        MostAt.push_back({H, M, S});
                }
        using T = std::vector<std::array<int, 3>>;
        if (TwelveHour) {
            // Traced: 23:11:11 shows 11:11:11 and glyph 11. Six 1s of 10 dots give 60, plus 4,
            // plus glyph 11's 23 dots, for 87.
            EXPECT_EQ(Fewest, 87);
            EXPECT_EQ(FewestAt, (T{{23, 11, 11}}));
            EXPECT_EQ(Most, 141);
            // 05:00:00 and 08:00:00 show five 0s of 19 dots (95), a 5 or an 8 of 17 dots, the
            // colons (4) and the 25-dot AM mark, for 141. Afternoon hours lose because glyph 11
            // has fewer dots.
            EXPECT_EQ(MostAt, (T{{5, 0, 0}, {8, 0, 0}}));
        } else {
            // 11:11:11 gives 6*10 + 4 = 64. 00:00:00 gives 6*19 + 4 = 118.
            EXPECT_EQ(Fewest, 64);
            EXPECT_EQ(FewestAt, (T{{11, 11, 11}}));
            EXPECT_EQ(Most, 118);
            EXPECT_EQ(MostAt, (T{{0, 0, 0}}));
        }
        EXPECT_LE(Most, TLumitraEngine::MaxDots);
    }
}

} // namespace
