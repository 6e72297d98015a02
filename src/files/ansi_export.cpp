#include "files/ansi_export.h"

#include <cstring>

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
    for (int attempt = 0; attempt < 1000 && multiplier_ == 0; ++attempt, candidate += 2) {
        multiplier_ = candidate;
        slots_.fill({});
        std::array<bool, kSlots> taken{};
        for (int n = 0; n < 16 && multiplier_ != 0; ++n) {
            const Colour colour = table[static_cast<std::size_t>(n)];
            Slot& s = slots_[slot(colour)];
            if (taken[slot(colour)] && s.key != colour) {
                multiplier_ = 0;  // a collision: try the next multiplier
            } else {
                taken[slot(colour)] = true;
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

namespace {

constexpr std::size_t kAnsiRowBytes = kVisibleColumns * kAnsiCellBytes;  // 1200
constexpr int kAnsiRowsPerChunk = 200;  // 240,000 bytes a write, still in the cache

void EncodeAnsiRows(const Picture& picture, const AnsiCellEncoder& encoder, int first, int count,
                    std::uint8_t* out) {
    for (int y = first; y < first + count; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x, out += kAnsiCellBytes) {
            encoder.encode(picture.at(x, y), out);
        }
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
