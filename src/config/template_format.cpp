#include "config/template_format.h"

#include <algorithm>
#include <optional>

#include "platform/ascii.h"

namespace config {

namespace {

// Widths and precisions this large all behave alike: they are cut to the room left.
constexpr size_t kSaturatedNumber = 1u << 20;

enum class Size { kDefault, kShort, kLong, kWide, k64Bit, kPointer };

struct Conversion {
  bool leftAlign = false;
  bool hexPrefix = false;
  bool zeroPad = false;
  size_t width = 0;
  size_t precision = 0;  // 0: none given (as on the platform, ".0" is the same)
  Size size = Size::kDefault;
};

// Collects the output, never past kMaxTemplateOutput bytes.
class Output {
 public:
  // Cannot wrap below zero, because Append and Repeat both cut to Room() before text_ grows.
  size_t Room() const { return kMaxTemplateOutput - text_.size(); }
  bool Full() const { return Room() == 0; }
  void Append(std::string_view text) { text_.append(text.substr(0, Room())); }
  void Append(char c) { Repeat(c, 1); }
  void Repeat(char c, size_t count) { text_.append(std::min(count, Room()), c); }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

size_t ReadCount(std::string_view tmpl, size_t& at) {
  size_t value = 0;
  for (; at < tmpl.size() && platform::IsAsciiDigit(tmpl[at]); ++at) {
    value = std::min(value * 10 + static_cast<size_t>(tmpl[at] - '0'), kSaturatedNumber);
  }
  return value;
}

// Moves `at` only on a match, so callers can try prefixes in turn. `at` may equal tmpl.size() but
// not exceed it, or substr throws.
bool Consume(std::string_view tmpl, size_t& at, std::string_view what) {
  if (tmpl.substr(at, what.size()) != what) return false;
  at += what.size();
  return true;
}

// Flags in the platform's fixed order "-", "#", "0", then width, ".precision" and
// one size prefix. Leaves `at` on the type character.
Conversion ParseConversion(std::string_view tmpl, size_t& at) {
  Conversion conversion;
  conversion.leftAlign = Consume(tmpl, at, "-");
  conversion.hexPrefix = Consume(tmpl, at, "#");
  // Takes a single "0"; in "%005d" the second one is part of the width 5. Out of order, as in
  // "%0-5d", the "-" is read as an unknown type character.
  conversion.zeroPad = Consume(tmpl, at, "0");
  conversion.width = ReadCount(tmpl, at);
  if (Consume(tmpl, at, ".")) conversion.precision = ReadCount(tmpl, at);
  if (Consume(tmpl, at, "l")) {
    conversion.size = Size::kLong;
  } else if (Consume(tmpl, at, "h")) {
    conversion.size = Size::kShort;
  } else if (Consume(tmpl, at, "w")) {
    conversion.size = Size::kWide;
  } else if (Consume(tmpl, at, "I64")) {
    // "I64" and "I32" must be tried before the bare "I", which would match their first letter and
    // leave a digit as the type character.
    conversion.size = Size::k64Bit;
  } else if (Consume(tmpl, at, "I32")) {
    conversion.size = Size::kDefault;
  } else if (Consume(tmpl, at, "I")) {
    conversion.size = Size::kPointer;
  }
  return conversion;
}

bool IsKnownType(char type) { return std::string_view("cCdisSuxXp").find(type) != std::string_view::npos; }

// The argument kind a conversion reads, or nothing when no caller can supply it
// (wide texts and characters, 64-bit and pointer-sized numbers, pointers).
std::optional<TemplateArg::Kind> ArgumentKindOf(char type, Size size) {
  const bool wideByPrefix = size == Size::kLong || size == Size::kWide;
  switch (type) {
    case 's':
      if (wideByPrefix) return std::nullopt;
      return TemplateArg::Kind::kText;
    case 'c':
      if (wideByPrefix) return std::nullopt;
      return TemplateArg::Kind::kInteger;
    case 'S':
      if (size != Size::kShort) return std::nullopt;
      return TemplateArg::Kind::kText;
    case 'C':
      if (size != Size::kShort) return std::nullopt;
      return TemplateArg::Kind::kInteger;
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
      if (size == Size::k64Bit || size == Size::kPointer) return std::nullopt;
      return TemplateArg::Kind::kInteger;
    // Of the types IsKnownType accepts, only "p" gets here: it is copied as written but still uses
    // up an argument.
    default:
      return std::nullopt;
  }
}

// The width is a minimum and never cuts the body. Zero padding is not applied here, so "%05s" pads
// with spaces.
void PadAround(Output& out, const Conversion& conversion, std::string_view body) {
  const size_t padding = conversion.width > body.size() ? conversion.width - body.size() : 0;
  if (!conversion.leftAlign) out.Repeat(' ', padding);
  out.Append(body);
  if (conversion.leftAlign) out.Repeat(' ', padding);
}

// Remainders come lowest digit first, so the buffer fills from its end; the do loop makes 0 print
// as "0". Base 10 needs at most 10 of the 16 bytes.
std::string Digits(uint32_t value, unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char buffer[16];
  size_t at = sizeof buffer;
  do {
    buffer[--at] = digits[value % base];
    value /= base;
  } while (value != 0);
  return std::string(buffer + at, sizeof buffer - at);
}

// The precision counts the sign, zero padding goes between sign and digits, and
// the width leaves the "0x" prefix out, as the platform does.
void FormatInteger(Output& out, const Conversion& conversion, char type, int32_t value) {
  const bool negative = (type == 'd' || type == 'i') && value < 0;
  const uint32_t bits = static_cast<uint32_t>(value);
  // Unsigned negation also covers -2147483648, whose magnitude does not fit an int32_t.
  const uint32_t magnitude = negative ? 0u - bits : bits;
  const bool hex = type == 'x' || type == 'X';
  const std::string digits = Digits(magnitude, hex ? 16 : 10, type == 'X');
  const size_t length = digits.size() + (negative ? 1 : 0);

  size_t precision = std::max(conversion.precision, length);
  // Zero padding works by raising the precision to the width, which leaves no blanks: "%05d" of
  // -42 has length 3 and precision 5, so two zeros follow the sign, "-0042". "%6.4d" gives two
  // blanks and "-042".
  if (!conversion.leftAlign && conversion.zeroPad && conversion.width > precision) precision = conversion.width;
  const size_t padding = conversion.width > precision ? conversion.width - precision : 0;

  if (!conversion.leftAlign) out.Repeat(' ', padding);
  if (hex && conversion.hexPrefix) out.Append(type == 'x' ? "0x" : "0X");
  if (negative) out.Append('-');
  out.Repeat('0', precision - length);
  out.Append(digits);
  if (conversion.leftAlign) out.Repeat(' ', padding);
}

void FormatArgument(Output& out, const Conversion& conversion, char type, const TemplateArg& arg) {
  if (arg.kind == TemplateArg::Kind::kText) {
    std::string_view text = arg.text.substr(0, arg.text.find('\0'));
    // Precision 0 counts as none, so "%.0s" prints the whole text.
    if (conversion.precision > 0) text = text.substr(0, conversion.precision);
    PadAround(out, conversion, text);
  } else if (type == 'c' || type == 'C') {
    const char c = static_cast<char>(arg.integer);
    PadAround(out, conversion, std::string_view(&c, 1));
  } else {
    FormatInteger(out, conversion, type, arg.integer);
  }
}

// One step through a template: a literal character, "%%", or a "%" with what follows.
struct Piece {
  enum class Kind { kText, kPercentSign, kUnknown, kConversion };
  Kind kind;
  size_t start;
  size_t end;  // one past the piece; after an unknown conversion, its character is text
  Conversion conversion;
  char type;
};

// Needs at < tmpl.size(). The piece always ends past `at`, which is what lets the callers' loops
// finish.
Piece NextPiece(std::string_view tmpl, size_t at) {
  if (tmpl[at] != '%') return Piece{Piece::Kind::kText, at, at + 1, {}, 0};
  size_t next = at + 1;
  if (Consume(tmpl, next, "%")) return Piece{Piece::Kind::kPercentSign, at, next, {}, 0};
  const Conversion conversion = ParseConversion(tmpl, next);
  // A template that ends inside a conversion, such as "%5", also counts as unknown and prints just
  // its padding.
  if (next >= tmpl.size() || !IsKnownType(tmpl[next])) {
    return Piece{Piece::Kind::kUnknown, at, next, conversion, 0};
  }
  return Piece{Piece::Kind::kConversion, at, next + 1, conversion, tmpl[next]};
}

}  // namespace

std::string FormatTemplate(std::string_view tmpl, const TemplateArg* args, size_t count) {
  tmpl = tmpl.substr(0, tmpl.find('\0'));
  if (args == nullptr) count = 0;
  Output out;
  size_t nextArg = 0;
  size_t at = 0;
  while (at < tmpl.size() && !out.Full()) {
    const Piece piece = NextPiece(tmpl, at);
    at = piece.end;
    Conversion conversion = piece.conversion;
    conversion.width = std::min(conversion.width, out.Room());
    conversion.precision = std::min(conversion.precision, out.Room());
    switch (piece.kind) {
      case Piece::Kind::kText:
        out.Append(tmpl[piece.start]);
        break;
      case Piece::Kind::kPercentSign:
        out.Append('%');
        break;
      case Piece::Kind::kUnknown:
        // The platform pads an unknown conversion as if it were empty and then
        // reads its character as ordinary text.
        if (!conversion.leftAlign) out.Repeat(' ', conversion.width);
        break;
      case Piece::Kind::kConversion: {
        const std::optional<TemplateArg::Kind> kind = ArgumentKindOf(piece.type, conversion.size);
        const TemplateArg* arg = nextArg < count ? &args[nextArg++] : nullptr;
        if (!kind || arg == nullptr || arg->kind != *kind) {
          out.Append(tmpl.substr(piece.start, piece.end - piece.start));  // shown as written; nothing read
        } else {
          FormatArgument(out, conversion, piece.type, *arg);
        }
        break;
      }
    }
  }
  return out.Take();
}

std::string FormatTemplate(std::string_view tmpl, std::initializer_list<TemplateArg> args) {
  return FormatTemplate(tmpl, args.begin(), args.size());
}

std::vector<TemplateConversion> TemplateConversions(std::string_view tmpl) {
  tmpl = tmpl.substr(0, tmpl.find('\0'));
  std::vector<TemplateConversion> conversions;
  size_t at = 0;
  while (at < tmpl.size()) {
    const Piece piece = NextPiece(tmpl, at);
    at = piece.end;
    if (piece.kind != Piece::Kind::kUnknown && piece.kind != Piece::Kind::kConversion) continue;
    const bool reads = piece.kind == Piece::Kind::kConversion;
    conversions.push_back(TemplateConversion{piece.start, tmpl.substr(piece.start, piece.end - piece.start), reads,
                                             reads ? ArgumentKindOf(piece.type, piece.conversion.size) : std::nullopt});
  }
  return conversions;
}

}  // namespace config
