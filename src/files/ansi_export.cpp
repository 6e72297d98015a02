#include "files/ansi_export.h"

#include <cstddef>
#include <cstring>

#if KARVO_HAS_WIDE_VECTORS
#include <immintrin.h>
#endif

#include "files/atomic_file.h"
#include "model/step.h"

namespace karvo {
namespace {

Colour SwapRedBlue(Colour c) {
    return (c & 0x00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

constexpr std::array<std::uint8_t, 4> kGlyphOfLevel = {0x00, 0xB0, 0xB1, 0xB2};

}  // namespace

AnsiColourTable MakeAnsiColourTable(const Palette& palette) {
    AnsiColourTable table{};
    for (std::size_t n = 0; n < table.size(); ++n) table[n] = SwapRedBlue(palette[n]);
    // Text mode orders cyan and brown the other way round from the attribute order.
    table[3] = palette[6];
    table[6] = palette[3];
    return table;
}

AnsiCellEncoder::AnsiCellEncoder(const AnsiColourTable& table) : table_(table) {
    std::uint32_t candidate = 2654435761u;
    for (int attempt = 0; attempt < 100000 && multiplier_ == 0; ++attempt, candidate += 2) {
        multiplier_ = candidate;
        slots_.fill({});
        std::array<bool, kSlots> taken{};
        for (int n = 0; n < 16 && multiplier_ != 0; ++n) {
            const Colour colour = table[static_cast<std::size_t>(n)];
            const std::uint32_t at = slot(colour);
            Slot& s = slots_[at];
            if (taken[at] && s.key != colour) {
                multiplier_ = 0;  // a collision: try the next multiplier
            } else {
                taken[at] = true;
                // A later equal entry wins.
                s = {colour, static_cast<std::uint16_t>(backgroundStart(n)),
                     static_cast<std::uint16_t>(foregroundStart(n))};
            }
        }
    }
    for (int background = -1; background < 16; ++background) {
        for (int foreground = -1; foreground < 16; ++foreground) {
            // -1 (not in the table) gives digit 7 and bright: white.
            const bool brightBack = (background & 8) != 0;
            const bool brightFore = (foreground & 8) != 0;
            const std::uint8_t attr4 = brightBack ? (brightFore ? '5' : '0') : ' ';
            const std::uint8_t attr6 =
                brightBack ? (brightFore ? '1' : '5') : (brightFore ? '1' : '0');
            for (std::size_t level = 0; level < kLevels; ++level) {
                codes_[backgroundStart(background) + foregroundStart(foreground) + level] = {
                    0x1B,
                    '[',
                    '0',
                    ';',
                    attr4,
                    ';',
                    attr6,
                    ';',
                    '4',
                    static_cast<std::uint8_t>('0' + (background & 7)),
                    ';',
                    '3',
                    static_cast<std::uint8_t>('0' + (foreground & 7)),
                    'm',
                    kGlyphOfLevel[level]};
            }
        }
    }
}

int AnsiCellEncoder::number(Colour colour) const {
    if (multiplier_ == 0) return searchTable(colour);
    return static_cast<int>(foregroundOf(colour) / kLevels) - 1;
}

int AnsiCellEncoder::searchTable(Colour colour) const {
    int number = -1;
    for (int n = 0; n < 16; ++n) {
        if (table_[static_cast<std::size_t>(n)] == colour) number = n;
    }
    return number;
}

int AnsiNumber(const AnsiColourTable& table, Colour colour) {
    return AnsiCellEncoder(table).number(colour);
}

AnsiCellCode MakeAnsiCellCode(const Cell& cell, const AnsiColourTable& table) {
    std::array<std::uint8_t, kAnsiCellBytes + AnsiCellEncoder::kSlack> bytes;
    AnsiCellEncoder(table).encode(cell, bytes.data());
    AnsiCellCode code;
    std::memcpy(code.data(), bytes.data(), code.size());
    return code;
}

void AnsiCellEncoder::encodeRun(const Cell* cells, std::size_t count, std::uint8_t* out) const {
#if KARVO_HAS_WIDE_VECTORS
    static const bool wide = __builtin_cpu_supports("avx512f");
    if (wide && multiplier_ != 0) {
        const std::size_t groups = count / 16;
        encodeSixteens(cells, groups, out);
        cells += groups * 16;
        out += groups * 16 * kAnsiCellBytes;
        count -= groups * 16;
    }
#endif
    for (; count > 0; --count, ++cells, out += kAnsiCellBytes) encode(*cells, out);
}

#if KARVO_HAS_WIDE_VECTORS
// GCC 12 takes the undefined vectors inside its own AVX-512 intrinsics for uninitialised use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
namespace {

// Word n (0..79) of the five registers w0..w4, in each lane.
KARVO_WIDE_VECTORS inline __m512i WordOf(__m512i n, __m512i w0, __m512i w1, __m512i w2, __m512i w3,
                                         __m512i w4) {
    const __m512i low = _mm512_permutex2var_epi32(w0, n, w1);
    const __m512i middle = _mm512_permutex2var_epi32(w2, n, w3);
    const __m512i high = _mm512_permutexvar_epi32(n, w4);
    const __m512i r =
        _mm512_mask_mov_epi32(low, _mm512_cmpge_epu32_mask(n, _mm512_set1_epi32(32)), middle);
    return _mm512_mask_mov_epi32(r, _mm512_cmpge_epu32_mask(n, _mm512_set1_epi32(64)), high);
}

}  // namespace

// The same rule as encode(), sixteen Cells in the lanes of one register: the five fields of
// sixteen Cells are five registers, and the 32 slots two pairs (keys, code starts).
KARVO_WIDE_VECTORS void AnsiCellEncoder::encodeSixteens(const Cell* cells, std::size_t groups,
                                                        std::uint8_t* out) const {
    static_assert(sizeof(Cell) == 20 && offsetof(Cell, colourA) == 4 && kSlots == 32);
    static_assert(sizeof(Slot) == 8 && offsetof(Slot, background) == 4 &&
                  offsetof(Slot, foreground) == 6);
    const __m512i* slotWords = reinterpret_cast<const __m512i*>(slots_.data());
    const __m512i s0 = _mm512_loadu_si512(slotWords), s1 = _mm512_loadu_si512(slotWords + 1);
    const __m512i s2 = _mm512_loadu_si512(slotWords + 2), s3 = _mm512_loadu_si512(slotWords + 3);
    const __m512i even =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odd = _mm512_add_epi32(even, _mm512_set1_epi32(1));
    const __m512i keysLow = _mm512_permutex2var_epi32(s0, even, s1);
    const __m512i keysHigh = _mm512_permutex2var_epi32(s2, even, s3);
    const __m512i startsLow = _mm512_permutex2var_epi32(s0, odd, s1);
    const __m512i startsHigh = _mm512_permutex2var_epi32(s2, odd, s3);
    const __m512i multiplier = _mm512_set1_epi32(static_cast<int>(multiplier_));
    const __m512i three = _mm512_set1_epi32(3), one = _mm512_set1_epi32(1);
    const __m512i stepWords =
        _mm512_setr_epi32(0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75);
    alignas(64) std::uint32_t code[16];

    for (std::size_t g = 0; g < groups; ++g, cells += 16, out += 16 * kAnsiCellBytes) {
        const __m512i* words = reinterpret_cast<const __m512i*>(cells);
        const __m512i w0 = _mm512_loadu_si512(words), w1 = _mm512_loadu_si512(words + 1);
        const __m512i w2 = _mm512_loadu_si512(words + 2), w3 = _mm512_loadu_si512(words + 3);
        const __m512i w4 = _mm512_loadu_si512(words + 4);
        const __m512i step = WordOf(stepWords, w0, w1, w2, w3, w4);
        // Segment 0..2 takes colours i and i + 1 of A..D; any other Segment takes D twice.
        const __m512i i = _mm512_min_epu32(_mm512_srai_epi32(step, 2), three);
        const __m512i j = _mm512_min_epu32(_mm512_add_epi32(i, one), three);
        const __m512i first =
            WordOf(_mm512_add_epi32(stepWords, _mm512_add_epi32(i, one)), w0, w1, w2, w3, w4);
        const __m512i second =
            WordOf(_mm512_add_epi32(stepWords, _mm512_add_epi32(j, one)), w0, w1, w2, w3, w4);
        const __m512i firstSlot = _mm512_srli_epi32(_mm512_mullo_epi32(first, multiplier), 27);
        const __m512i secondSlot = _mm512_srli_epi32(_mm512_mullo_epi32(second, multiplier), 27);
        const __mmask16 firstKnown =
            _mm512_cmpeq_epi32_mask(_mm512_permutex2var_epi32(keysLow, firstSlot, keysHigh), first);
        const __mmask16 secondKnown = _mm512_cmpeq_epi32_mask(
            _mm512_permutex2var_epi32(keysLow, secondSlot, keysHigh), second);
        const __m512i background = _mm512_maskz_and_epi32(
            firstKnown, _mm512_permutex2var_epi32(startsLow, firstSlot, startsHigh),
            _mm512_set1_epi32(0xFFFF));
        const __m512i foreground = _mm512_maskz_srli_epi32(
            secondKnown, _mm512_permutex2var_epi32(startsLow, secondSlot, startsHigh), 16);
        _mm512_store_si512(code, _mm512_add_epi32(_mm512_add_epi32(background, foreground),
                                                  _mm512_and_si512(step, three)));
        for (int k = 0; k < 16; ++k) {
            std::memcpy(out + k * kAnsiCellBytes, codes_[code[k]].data(), kAnsiCellBytes + kSlack);
        }
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace {

constexpr std::size_t kAnsiRowBytes = kVisibleColumns * kAnsiCellBytes;  // 1200
// 120,000 bytes a write: small enough to come from the heap and stay in the cache, where a
// larger block is mapped fresh for each export and costs a page fault per page.
constexpr int kAnsiRowsPerChunk = 100;
static_assert(kVisibleRows % kAnsiRowsPerChunk == 0);

void EncodeAnsiRows(const Picture& picture, const AnsiCellEncoder& encoder, int first, int count,
                    std::uint8_t* out) {
    for (int y = first; y < first + count; ++y, out += kAnsiRowBytes) {
        encoder.encodeRun(&picture.at(0, y), kVisibleColumns, out);
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeAnsi(const Picture& picture, const Palette& palette) {
    const AnsiCellEncoder encoder(MakeAnsiColourTable(palette));
    std::vector<std::uint8_t> bytes(kAnsiFileBytes + AnsiCellEncoder::kSlack);
    EncodeAnsiRows(picture, encoder, 0, kVisibleRows, bytes.data());
    bytes.resize(kAnsiFileBytes);
    return bytes;
}

FileOutcome ExportAnsi(const std::string& path, const Picture& picture, const Palette& palette) {
    const AnsiCellEncoder encoder(MakeAnsiColourTable(palette));
    AtomicFile file(path);
    std::vector<std::uint8_t> chunk(kAnsiRowsPerChunk * kAnsiRowBytes + AnsiCellEncoder::kSlack);
    for (int row = 0; row < kVisibleRows; row += kAnsiRowsPerChunk) {
        EncodeAnsiRows(picture, encoder, row, kAnsiRowsPerChunk, chunk.data());
        file.write({chunk.data(), kAnsiRowsPerChunk * kAnsiRowBytes});
    }
    return file.commit();
}

}  // namespace karvo
