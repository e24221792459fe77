// The narrow text helpers: copying, joining, measuring, comparing and
// formatting, with the platform's results; and MulDiv. Absent (null) texts
// are handled as the platform handles them, without a crash: a copy returns
// null, a length is 0, a comparison orders null before any text.
#include <climits>
#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/win32/win32.h"

LPSTR lstrcpyA(LPSTR destination, LPCSTR source) {
    if (destination == nullptr || source == nullptr) {
        return nullptr;
    }
    std::memmove(destination, source, std::strlen(source) + 1);
    return destination;
}

LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxLength) {
    if (destination == nullptr || source == nullptr) {
        return nullptr;
    }
    // At most maxLength - 1 characters and the terminator; nothing at all
    // when there is no room even for the terminator.
    if (maxLength <= 0) {
        return destination;
    }
    int index = 0;
    while (index < maxLength - 1 && source[index] != '\0') {
        destination[index] = source[index];
        ++index;
    }
    destination[index] = '\0';
    return destination;
}

LPSTR lstrcatA(LPSTR destination, LPCSTR source) {
    if (destination == nullptr || source == nullptr) {
        return nullptr;
    }
    std::memmove(destination + std::strlen(destination), source, std::strlen(source) + 1);
    return destination;
}

int lstrlenA(LPCSTR text) {
    return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

// Ordered by the bytes of the text (the system code page has no collation of
// its own here); the result is -1, 0 or 1.
int lstrcmpA(LPCSTR a, LPCSTR b) {
    if (a == nullptr || b == nullptr) {
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    }
    int order = std::strcmp(a, b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

namespace {

// The platform never writes more than 1024 characters, terminator included.
constexpr std::size_t FormatLimit = 1024;

// One conversion of the platform's subset: flags "-", "0" and "#", a width
// and a precision in digits (no "*"), the "l" and "h" size prefixes and the
// types d, i, u, x, X, s, c; "%%" is a percent sign. A conversion outside the
// subset is copied as written.
void AppendConversion(std::string& out, const char*& format, va_list& args) {
    const char* start = format; // at the '%'
    ++format;
    bool leftAlign = false;
    bool zeroPad = false;
    bool alternate = false;
    for (;; ++format) {
        if (*format == '-') {
            leftAlign = true;
        } else if (*format == '0') {
            zeroPad = true;
        } else if (*format == '#') {
            alternate = true;
        } else {
            break;
        }
    }
    std::size_t width = 0;
    while (*format >= '0' && *format <= '9') {
        width = width * 10 + static_cast<std::size_t>(*format - '0');
        if (width > FormatLimit) {
            width = FormatLimit;
        }
        ++format;
    }
    bool hasPrecision = false;
    std::size_t precision = 0;
    if (*format == '.') {
        hasPrecision = true;
        ++format;
        while (*format >= '0' && *format <= '9') {
            precision = precision * 10 + static_cast<std::size_t>(*format - '0');
            if (precision > FormatLimit) {
                precision = FormatLimit;
            }
            ++format;
        }
    }
    bool shortSize = false;
    if (*format == 'l') {
        ++format;
    } else if (*format == 'h') {
        shortSize = true;
        ++format;
    }

    std::string body;
    std::string prefix;
    bool numeric = true;
    switch (*format) {
    case '%':
        out += '%';
        ++format;
        return;
    case 'd':
    case 'i': {
        // long is 32 bits on the platform, so "%ld" takes an int as well.
        long long value = va_arg(args, int);
        if (shortSize) {
            value = static_cast<short>(value);
        }
        if (value < 0) {
            prefix = "-";
            body = std::to_string(-value);
        } else {
            body = std::to_string(value);
        }
        break;
    }
    case 'u': {
        unsigned long long value = va_arg(args, unsigned int);
        if (shortSize) {
            value = static_cast<unsigned short>(value);
        }
        body = std::to_string(value);
        break;
    }
    case 'x':
    case 'X': {
        unsigned int value = va_arg(args, unsigned int);
        if (shortSize) {
            value = static_cast<unsigned short>(value);
        }
        const char* digits = *format == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        do {
            body.insert(body.begin(), digits[value & 0xF]);
            value >>= 4;
        } while (value != 0);
        if (alternate) {
            prefix = *format == 'x' ? "0x" : "0X";
        }
        break;
    }
    case 'c':
        numeric = false;
        body = static_cast<char>(va_arg(args, int));
        break;
    case 's': {
        numeric = false;
        const char* text = va_arg(args, const char*);
        if (text == nullptr) {
            text = "(null)";
        }
        body = hasPrecision ? std::string(text, strnlen(text, precision)) : std::string(text);
        break;
    }
    default:
        // Not in the subset: the text stands as written (an incomplete
        // conversion at the end of the format included).
        if (*format != '\0') {
            ++format;
        }
        out.append(start, format);
        return;
    }
    ++format;

    if (numeric && hasPrecision && body.size() < precision) {
        body.insert(0, precision - body.size(), '0');
    }
    std::size_t length = prefix.size() + body.size();
    if (length >= width) {
        out += prefix + body;
    } else if (leftAlign) {
        out += prefix + body + std::string(width - length, ' ');
    } else if (zeroPad && numeric && !hasPrecision) {
        out += prefix + std::string(width - length, '0') + body;
    } else {
        out += std::string(width - length, ' ') + prefix + body;
    }
}

} // namespace

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    if (buffer == nullptr || format == nullptr) {
        return 0;
    }
    std::string out;
    va_list args;
    va_start(args, format);
    while (*format != '\0' && out.size() < FormatLimit) {
        if (*format == '%') {
            AppendConversion(out, format, args);
        } else {
            out += *format++;
        }
    }
    va_end(args);
    if (out.size() > FormatLimit - 1) {
        out.resize(FormatLimit - 1);
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    // The exact product, rounded half away from zero; -1 when the quotient
    // does not fit, as on the platform.
    long long product = static_cast<long long>(number) * numerator;
    long long divisor = denominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    long long half = divisor / 2;
    long long quotient = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
    if (quotient > INT_MAX || quotient < -INT_MAX) {
        return -1;
    }
    return static_cast<int>(quotient);
}
