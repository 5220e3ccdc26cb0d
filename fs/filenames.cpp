// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs/filenames.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

// A byte 0x80..0xFF that is not part of valid UTF-8 is held as 0xDC00 plus the byte. Bytes below
// 0x80 are always valid one-byte UTF-8, so they are never held this way.
constexpr char16_t RawFirst = 0xDC80; // the byte 0x80
constexpr char16_t RawLast = 0xDCFF;  // the byte 0xFF

// A low surrogate in this range counts as a raw byte only when it is alone. walk() tests for a
// surrogate pair first.
bool isRaw(char16_t c)
{
    return c >= RawFirst && c <= RawLast;
}

// Length of the well-formed UTF-8 sequence at `p` (1 to 4), 0 when the
// bytes there are not one. Overlong forms, surrogates and code points above
// U+10FFFF are not well formed.
int sequenceLength(const uchar *p, qsizetype left, char32_t *cp)
{
    // Single-byte ASCII is decoded at once. Every other lead byte must be followed by enough
    // continuation bytes within `left`, so a sequence cut short at the end returns 0 and its lead
    // byte becomes raw.
    const uchar b0 = p[0];
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    auto cont = [&](qsizetype i) { return i < left && (p[i] & 0xC0) == 0x80; };
    // 0xC0 and 0xC1 are left out because they could only encode code points below 0x80 (overlong).
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(1))
            return 0;
        *cp = char32_t(b0 & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        // Rejects overlong three-byte forms (E0 80..9F) and encoded surrogates (ED A0..BF), so ED
        // A0 80 gives 0 rather than U+D800.
        if ((b0 == 0xE0 && p[1] < 0xA0) || (b0 == 0xED && p[1] >= 0xA0))
            return 0;
        *cp = char32_t(b0 & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        // Rejects overlong four-byte forms (F0 80..8F) and anything above U+10FFFF (F4 90 and up).
        if ((b0 == 0xF0 && p[1] < 0x90) || (b0 == 0xF4 && p[1] >= 0x90))
            return 0;
        *cp = char32_t(b0 & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
              (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

// Encodes any code point up to U+10FFFF; a stray surrogate passed by walk() gets the three-byte
// form.
void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Walks the characters of a held name: calls `raw(byte)` for a byte that is
// not UTF-8 and `ch(code point)` for every other character. A surrogate
// that is neither a pair nor a raw byte (typed, never read from the system)
// comes as its own code point.
template <typename Raw, typename Ch> void walk(QStringView s, Raw raw, Ch ch)
{
    // A valid high/low pair is taken before the raw test, so a pair is never split into two
    // characters.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() &&
            QChar::isLowSurrogate(s[i + 1].unicode())) {
            ch(QChar::surrogateToUcs4(c, s[i + 1].unicode()));
            ++i;
        } else if (isRaw(c)) {
            // Recovers the byte, for example U+DCFF gives 0xFF.
            raw(uchar(c - 0xDC00));
        } else {
            ch(char32_t(c));
        }
    }
}

const char Hex[] = "0123456789ABCDEF";

} // namespace

QByteArray toNative(QStringView path)
{
    QByteArray out;
    // Each UTF-16 unit gives at most three bytes: a raw byte gives one, and a pair gives four from
    // two units.
    out.reserve(path.size() * 3);
    walk(
        path, [&](uchar b) { out += char(b); }, [&](char32_t cp) { appendUtf8(out, cp); });
    return out;
}

QString fromNative(QByteArrayView native)
{
    QString out;
    out.reserve(native.size());
    const auto *p = reinterpret_cast<const uchar *>(native.data());
    const qsizetype n = native.size();
    // For "A\xff.JPG", 'A' takes one byte, 0xFF is no sequence and becomes U+DCFF, and the rest is
    // ASCII.
    for (qsizetype i = 0; i < n;) {
        char32_t cp = 0;
        const int len = sequenceLength(p + i, n - i, &cp);
        if (len == 0) {
            out += QChar(char16_t(0xDC00 + p[i]));
            ++i;
            continue;
        }
        // Code points beyond the BMP need a surrogate pair in a QString.
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        i += len;
    }
    return out;
}

QString fromNative(const QByteArray &native)
{
    return fromNative(QByteArrayView(native));
}

QString fromNative(const char *native)
{
    // The length is taken up to the first NUL.
    return fromNative(QByteArrayView(native, qsizetype(qstrlen(native))));
}

bool hasRawBytes(QStringView name)
{
    bool raw = false;
    walk(
        name, [&](uchar) { raw = true; }, [](char32_t) {});
    return raw;
}

QString displayName(QStringView name)
{
    QString out;
    out.reserve(name.size());
    // Writes `lead` and then two upper-case hex digits of the low byte of `v`.
    auto hex2 = [&](QLatin1StringView lead, uint v) {
        out += lead;
        out += QLatin1Char(Hex[(v >> 4) & 0xF]);
        out += QLatin1Char(Hex[v & 0xF]);
    };
    walk(
        name, [&](uchar b) { hex2(QLatin1StringView("\\x"), b); },
        [&](char32_t cp) {
            switch (cp) {
            case U'\\':
                out += QLatin1StringView("\\\\");
                return;
            case U'\n':
                out += QLatin1StringView("\\n");
                return;
            case U'\r':
                out += QLatin1StringView("\\r");
                return;
            case U'\t':
                out += QLatin1StringView("\\t");
                return;
            default:
                break;
            }
            if (cp < 0x20 || cp == 0x7F) {
                hex2(QLatin1StringView("\\x"), cp);
            } else if (cp >= 0x80 && cp <= 0x9F) {
                hex2(QLatin1StringView("\\u00"), cp);
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                // A stray surrogate (typed, never read from the system).
                hex2(QLatin1StringView("\\u"), cp >> 8);
                hex2(QLatin1StringView(""), cp & 0xFF);
            } else {
                // fromUcs4 gives one or two UTF-16 units.
                out += QString::fromUcs4(&cp, 1);
            }
        });
    return out;
}

QByteArray memoName(QStringView name)
{
    QByteArray out;
    out.reserve(name.size());
    // Each escape is "/x" plus two hex digits, for example a LF gives "/x0A".
    auto escape = [&](uint b) {
        out += "/x";
        out += Hex[(b >> 4) & 0xF];
        out += Hex[b & 0xF];
    };
    walk(
        name, [&](uchar b) { escape(b); },
        [&](char32_t cp) {
            if (cp == U'\r' || cp == U'\n')
                escape(uint(cp));
            else
                appendUtf8(out, cp);
        });
    return out;
}

QString toUpperName(QStringView name)
{
    QString out;
    out.reserve(name.size());
    qsizetype runStart = 0;
    // The loop runs up to i == size so that the last run is upper-cased too. For "a\xffb" the runs
    // "a" and "b" become "A" and "B" and U+DCFF stays between them; adjacent raw bytes give empty
    // runs.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isRaw(name[i].unicode()))
            continue;
        out += name.sliced(runStart, i - runStart).toString().toUpper();
        if (i < name.size())
            out += name[i];
        runStart = i + 1;
    }
    return out;
}

QString quoted(QStringView name)
{
    return QStringLiteral("\u201C%1\u201D").arg(displayName(name));
}

namespace {

bool statPath(const QString &path, struct stat *st)
{
    // An empty path is refused without a system call. stat follows links, while lstat in
    // lstatPath() does not, so entryExists() is true for a dangling link.
    return !path.isEmpty() && ::stat(toNative(path).constData(), st) == 0;
}

bool lstatPath(const QString &path, struct stat *st)
{
    return !path.isEmpty() && ::lstat(toNative(path).constData(), st) == 0;
}

} // namespace

QString joinPath(const QString &folder, const QString &name)
{
    // Only one trailing slash is checked: "/x//" and "a" give "/x//a".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString cleanPath(const QString &path)
{
    // Works on the characters alone: a byte that is not UTF-8 stays the
    // character that stands for it.
    return QDir::cleanPath(path);
}

bool isAbsolutePath(QStringView path)
{
    return path.startsWith(u'/');
}

QString absolutePath(const QString &path)
{
    return cleanPath(isAbsolutePath(path) ? path : joinPath(currentFolder(), path));
}

QString fileNameOf(const QString &path)
{
    // With no slash, lastIndexOf gives -1 and the whole path is returned; a trailing slash gives
    // an empty name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    // A slash at index 0 means the parent is the root: "/a" gives "/".
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString resolvedPath(const QString &path)
{
    // realpath with nullptr allocates the result, which is released with free().
    char *real = ::realpath(toNative(path).constData(), nullptr);
    const QString out = real ? fromNative(real) : QString();
    std::free(real);
    return out;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return statPath(path, &st) && S_ISREG(st.st_mode);
}

bool entryExists(const QString &path)
{
    struct stat st;
    return lstatPath(path, &st);
}

bool isReadableFolder(const QString &path)
{
    struct stat st;
    // access() checks read and search permission for the real user, not the effective one.
    return statPath(path, &st) && S_ISDIR(st.st_mode) &&
           ::access(toNative(path).constData(), R_OK | X_OK) == 0;
}

QString currentFolder()
{
    // Starts at PATH_MAX and doubles on ERANGE. Past 1 MiB, or on any other error, it falls back
    // to QDir::currentPath().
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    for (;;) {
        if (::getcwd(buffer.data(), size_t(buffer.size())))
            return fromNative(buffer.constData());
        if (errno != ERANGE || buffer.size() > (1 << 20))
            return QDir::currentPath();
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace fs
