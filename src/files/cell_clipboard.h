// What the clipboard carries of a block: its Cells exactly, in a MIME type of our own, and
// its glyphs as plain UTF-8 text for chats and text editors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/blocks.h"

namespace karvo {

constexpr char kCellsMimeType[] = "application/x-karvo-cells";
constexpr char kTextMimeType[] = "text/plain";

// The width and the height, each a 32-bit little-endian integer, then the Cells row by row
// as the project file writes them.
constexpr std::size_t kClipboardHeaderBytes = 2 * 4;
// More Cells a side than any picture will have: sizes beyond it are refused unread.
constexpr std::int32_t kClipboardLargestSide = 1 << 20;

std::vector<std::uint8_t> EncodeCellClipboard(const Block& block);

enum class ClipboardFault {
    None,
    TooShort,     // fewer bytes than the two sizes
    NoCells,      // a size of zero or below
    TooLarge,     // a size past kClipboardLargestSide
    WrongLength,  // more or fewer bytes than the sizes say
};

// A block read from the clipboard. One wider than 80 or taller than 1000 Cells keeps its
// top-left part that the picture can hold, and says so with cut.
struct ClipboardBlock {
    ClipboardFault fault = ClipboardFault::None;
    Block block;       // empty on a fault
    bool cut = false;  // the block was larger than the picture
    // Cells that no project could start with, from another program or a foreign file, each
    // brought to the nearest Cell that one could (NearestProjectCell): a picture saved with
    // them laid anywhere reads back as a project.
    int changed = 0;
    int width = 0;  // as the bytes give them, when they could be read
    int height = 0;
    explicit operator bool() const { return fault == ClipboardFault::None; }
};

// Never reads outside bytes; a broken form gives its fault and no Cells.
ClipboardBlock DecodeCellClipboard(std::span<const std::uint8_t> bytes);

// A few words on the fault, for the window's message: "the copied cells are cut short".
std::string_view ClipboardFaultText(ClipboardFault fault);

// The block's glyphs with no colour: each Cell the character the ANSI export writes for its
// Level (a space, light, medium or dark shade), one line a row, each ended by a line feed.
std::string BlockText(const Block& block);

}  // namespace karvo
