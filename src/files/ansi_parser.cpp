// A state machine over the bytes: ground, after ESC, and inside ESC [.
#include "files/ansi_parser.h"

#include <array>

namespace karvo {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the UTF-8 form that starts with lead and the bits lead contributes, or 0 for
// a byte that starts none.
int Utf8Length(std::uint8_t lead, char32_t& bits) {
    int length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    bits = lead & (0x7Fu >> length);
    return length;
}

// The character at data[i], which is at least 0x80; i moves past it. Returns false for an
// invalid form, which gives U+FFFD for each byte that cannot start or continue a character.
bool DecodeUtf8(std::span<const std::uint8_t> data, std::size_t& i, char32_t& c) {
    c = kReplacement;
    char32_t bits = 0;
    const int length = Utf8Length(data[i], bits);
    const std::size_t start = i++;
    if (length == 0) return false;
    for (int k = 1; k < length; ++k, ++i) {
        if (i >= data.size() || !IsContinuation(data[i])) return false;
        bits = (bits << 6) | (data[i] & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (bits < kSmallest[length] || bits > 0x10FFFF || (bits >= 0xD800 && bits <= 0xDFFF)) {
        i = start + 1;
        return false;
    }
    c = bits;
    return true;
}

class Parser {
  public:
    Parser(std::span<const std::uint8_t> data, bool utf8, AnsiSink& sink)
        : data_(data), utf8_(utf8), sink_(sink) {}

    void run() {
        std::size_t i = 0;
        while (i < data_.size()) {
            const std::uint8_t byte = data_[i];
            switch (state_) {
                case State::Ground:
                    ground(i);
                    continue;
                case State::Escape:
                    escape(byte);
                    break;
                case State::EscapeIntermediate:
                    escapeIntermediate(byte);
                    break;
                case State::Sequence:
                    sequenceByte(byte);
                    break;
            }
            // A byte that ended a sequence it cannot stand in is read again in the ground state.
            if (!reread_) ++i;
            reread_ = false;
        }
    }

  private:
    enum class State { Ground, Escape, EscapeIntermediate, Sequence };

    // Moves i past one glyph, character or control.
    void ground(std::size_t& i) {
        const std::uint8_t byte = data_[i];
        if (byte == kEscape) {
            state_ = State::Escape;
            ++i;
        } else if (byte == '\n') {
            sink_.lineFeed();
            ++i;
        } else if (byte == '\r') {
            sink_.carriageReturn();
            ++i;
        } else if (byte < 0x80 || !utf8_) {
            sink_.glyph(byte);
            ++i;
        } else {
            char32_t c;
            DecodeUtf8(data_, i, c);
            sink_.character(c);
        }
    }

    void escape(std::uint8_t byte) {
        if (byte == '[') {
            state_ = State::Sequence;
            count_ = 0;
            current_ = 0;
            hasParameters_ = false;
            currentIsSub_ = false;
            marker_ = 0;
            foreign_ = false;
        } else if (byte >= 0x20 && byte <= 0x2F) {
            state_ = State::EscapeIntermediate;
        } else {
            endOrReread(byte >= 0x30 && byte <= 0x7E);
        }
    }

    void escapeIntermediate(std::uint8_t byte) {
        if (byte >= 0x20 && byte <= 0x2F) return;
        endOrReread(byte >= 0x30 && byte <= 0x7E);
    }

    void sequenceByte(std::uint8_t byte) {
        if (byte >= '0' && byte <= '9') {
            current_ = current_ * 10 + (byte - '0');
            if (current_ > kAnsiMaxParameterValue) current_ = kAnsiMaxParameterValue;
            hasParameters_ = true;
        } else if (byte == ';' || byte == ':') {
            push();
            currentIsSub_ = byte == ':';
            hasParameters_ = true;
        } else if (byte >= '<' && byte <= '?') {
            if (marker_ == 0) marker_ = byte;
        } else if (byte >= 0x20 && byte <= 0x2F) {
            // A space is an empty parameter, which the digits around it already make 0.
            if (byte != ' ') foreign_ = true;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            if (hasParameters_) push();
            if (!foreign_) {
                sink_.sequence({marker_, std::span<const int>(parameters_.data(), count_),
                                std::span<const bool>(subParameter_.data(), count_), byte});
            }
            state_ = State::Ground;
        } else {
            endOrReread(false);
        }
    }

    void push() {
        if (count_ < parameters_.size()) {
            subParameter_[count_] = currentIsSub_;
            parameters_[count_++] = current_;
        }
        current_ = 0;
    }

    // Back to the ground state; the byte is consumed when it ended the escape, else read again.
    void endOrReread(bool consumed) {
        state_ = State::Ground;
        reread_ = !consumed;
    }

    std::span<const std::uint8_t> data_;
    bool utf8_;
    AnsiSink& sink_;
    State state_ = State::Ground;
    bool reread_ = false;
    std::array<int, kAnsiMaxParameters> parameters_{};
    std::array<bool, kAnsiMaxParameters> subParameter_{};
    std::size_t count_ = 0;
    int current_ = 0;
    bool currentIsSub_ = false;  // the parameter being read came after a colon
    bool hasParameters_ = false;
    std::uint8_t marker_ = 0;
    bool foreign_ = false;  // an intermediate byte: a sequence this reader does not know
};

}  // namespace

void ParseAnsi(std::span<const std::uint8_t> data, bool utf8, AnsiSink& sink) {
    Parser(data, utf8, sink).run();
}

bool IsValidUtf8(std::span<const std::uint8_t> bytes, bool (*accept)(char32_t)) {
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c;
        if (bytes[i] < 0x80) {
            ++i;
        } else if (!DecodeUtf8(bytes, i, c) || (accept && !accept(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace karvo
