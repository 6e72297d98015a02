/*
 * Turns a Block into clipboard bytes and back, gives the words for each decoding fault, and
 * renders a block's glyphs as plain text. Decoding checks the header first, then the size limits,
 * then the exact length, and only then reads Cells. Cells outside the picture's 80 by 1000 are
 * dropped and noted with cut. Cells no project could hold are brought to the nearest one and
 * counted.
 */
#include "files/cell_clipboard.h"

#include <algorithm>

#include "files/ansi_export.h"
#include "files/cp437.h"
#include "files/picture_file.h"
#include "files/project_file.h"
#include "model/palette.h"

namespace karvo {
namespace {

// The refused block keeps an empty Block but carries the sizes read, so a message can still name
// them.
ClipboardBlock Fault(ClipboardFault fault, int width = 0, int height = 0) {
    ClipboardBlock refused;
    refused.fault = fault;
    refused.width = width;
    refused.height = height;
    return refused;
}

}  // namespace

std::vector<std::uint8_t> EncodeCellClipboard(const Block& block) {
    // The length is the header plus kBytesPerCell per Cell of block.cells, in row order as the
    // Block stores them.
    std::vector<std::uint8_t> bytes(kClipboardHeaderBytes + block.cells.size() * kBytesPerCell);
    PutLittleEndian(bytes.data(), block.width);
    PutLittleEndian(bytes.data() + 4, block.height);
    std::uint8_t* out = bytes.data() + kClipboardHeaderBytes;
    for (const Cell& cell : block.cells) {
        PutCell(out, cell);
        out += kBytesPerCell;
    }
    return bytes;
}

ClipboardBlock DecodeCellClipboard(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kClipboardHeaderBytes) return Fault(ClipboardFault::TooShort);
    const std::int32_t width = GetLittleEndian(bytes.data());
    const std::int32_t height = GetLittleEndian(bytes.data() + 4);
    // Sizes are checked before they are multiplied, so a negative or huge header never reaches the
    // length sum.
    if (width <= 0 || height <= 0) return Fault(ClipboardFault::NoCells, width, height);
    if (width > kClipboardLargestSide || height > kClipboardLargestSide)
        return Fault(ClipboardFault::TooLarge, width, height);
    // Both sides are at most 2^20, so the length needs no more than 45 bits.
    const std::uint64_t cells = std::uint64_t(width) * std::uint64_t(height);
    // An exact match is required, so trailing bytes are refused as well as missing ones.
    if (bytes.size() != kClipboardHeaderBytes + cells * kBytesPerCell)
        return Fault(ClipboardFault::WrongLength, width, height);

    ClipboardBlock decoded;
    decoded.width = width;
    decoded.height = height;
    // A 100 by 5 block keeps its left 80 by 5 Cells and sets cut.
    decoded.block = Block(std::min(width, kVisibleColumns), std::min(height, kVisibleRows));
    decoded.cut = decoded.block.width < width || decoded.block.height < height;
    for (int y = 0; y < decoded.block.height; ++y) {
        // Rows are stepped by the full width read, not the kept one, so the dropped right-hand
        // Cells are skipped: row y starts at 8 + y × width × kBytesPerCell.
        const std::uint8_t* in = bytes.data() + kClipboardHeaderBytes +
                                 std::size_t(y) * std::size_t(width) * kBytesPerCell;
        for (int x = 0; x < decoded.block.width; ++x, in += kBytesPerCell) {
            const Cell cell = GetCell(in);
            if (IsProjectCell(cell)) {
                decoded.block.at(x, y) = cell;
            } else {
                decoded.block.at(x, y) = NearestProjectCell(cell);
                ++decoded.changed;
            }
        }
    }
    return decoded;
}

std::string_view ClipboardFaultText(ClipboardFault fault) {
    switch (fault) {
        case ClipboardFault::None:
            return "";
        case ClipboardFault::TooShort:
            return "too short to hold a block";
        case ClipboardFault::NoCells:
            return "a block without cells";
        case ClipboardFault::TooLarge:
            return "a block larger than any picture";
        case ClipboardFault::WrongLength:
            return "a block whose size does not match its length";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

std::string BlockText(const Block& block) {
    // The glyph is the last byte of the Cell's ANSI code, so the text shows each Cell as the
    // export does; the colours of the code are not used.
    const AnsiCellEncoder encoder(MakeAnsiColourTable(kPalette));
    std::string text;
    // Three bytes a Cell covers the three-byte UTF-8 shades, and one more a row covers the line
    // feeds.
    text.reserve(block.cells.size() * 3 + static_cast<std::size_t>(block.height));
    for (int y = 0; y < block.height; ++y) {
        for (int x = 0; x < block.width; ++x)
            AppendUtf8(text, Cp437ToUnicode(encoder.code(block.at(x, y)).back()));
        text += '\n';
    }
    return text;
}

}  // namespace karvo
