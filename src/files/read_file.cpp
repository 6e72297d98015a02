// What reading a file does the same on every system: the loops over ReadInto, and what the
// failures mean to a loader.
#include "files/read_file.h"

#include <algorithm>

namespace karvo {

FileOutcome ToOutcome(const ReadError& error) {
    switch (error.kind) {
        case ReadFailure::None:
            return FileOutcome::Success();
        case ReadFailure::Missing:
            return FileOutcome::Failure(error.reason, FailureKind::Missing);
        case ReadFailure::NotRegular:
            return FileOutcome::Failure(error.reason, FailureKind::NotRegular);
        case ReadFailure::Permission:
        case ReadFailure::Other:
            return FileOutcome::Failure(error.reason, FailureKind::Unreadable);
        case ReadFailure::TooLarge:
            break;
    }
    return FileOutcome::Failure(error.reason);
}

ReadError ReadUpTo(const ReadableFile& file, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    // Made for the size the file is expected to have and one byte more, which tells a file
    // that grew, and grown from there.
    std::size_t got = bytes.size();
    std::size_t room = static_cast<std::size_t>(
        std::min<std::uint64_t>(limit, std::max<std::uint64_t>(got, file.size) + 1));
    ReadError error;
    while (got < limit) {
        if (got == bytes.size()) {
            bytes.resize(room);
            room = std::min(limit, 2 * room);
        }
        const std::size_t wanted = bytes.size() - got;
        const std::size_t n = ReadInto(file, {bytes.data() + got, wanted}, error);
        got += n;
        if (error || n < wanted) break;  // a failure, or the end of the file
    }
    bytes.resize(got);
    return error;
}

ReadError ReadWhole(const ReadableFile& file, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    const ReadError tooLarge{ReadFailure::TooLarge,
                             "larger than " + std::to_string(limit) + " bytes"};
    if (file.size > limit) return tooLarge;
    // One byte past the limit tells a file that grew since it was measured.
    ReadError error = ReadUpTo(file, limit + 1, bytes);
    if (!error && bytes.size() > limit) return tooLarge;
    return error;
}

bool StartsAsPng(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= sizeof kSignature &&
           std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

}  // namespace karvo
