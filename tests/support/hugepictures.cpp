// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/hugepictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace testing {

QByteArray jpegClaiming(QSize size, bool progressive)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        return {};
    // Walk the segments to the frame header and patch it.
    qsizetype i = 2;
    while (i + 4 <= bytes.size() && uchar(bytes[i]) == 0xFF) {
        const uchar marker = uchar(bytes[i + 1]);
        const int length = (uchar(bytes[i + 2]) << 8) | uchar(bytes[i + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            char *sof = bytes.data() + i + 4;
            sof[1] = char(size.height() >> 8);
            sof[2] = char(size.height());
            sof[3] = char(size.width() >> 8);
            sof[4] = char(size.width());
            const int components = uchar(sof[5]);
            for (int c = 0; c < components; ++c)
                sof[6 + 3 * c + 1] = 0x11;
            return bytes;
        }
        i += 2 + length;
    }
    return {};
}

namespace {

// LZW codes packed from the lowest bit up, in sub-blocks of up to 255 bytes.
class CodeWriter
{
  public:
    explicit CodeWriter(QByteArray *out) : m_out(out) {}
    void put(int code, int bits)
    {
        m_bits |= quint32(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            byte(char(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    void finish()
    {
        if (m_count > 0)
            byte(char(m_bits & 0xFF));
        if (!m_block.isEmpty())
            flushBlock();
        m_out->append('\0');
    }

  private:
    void byte(char b)
    {
        m_block.append(b);
        if (m_block.size() == 255)
            flushBlock();
    }
    void flushBlock()
    {
        m_out->append(char(m_block.size()));
        m_out->append(m_block);
        m_block.clear();
    }
    QByteArray *m_out;
    QByteArray m_block;
    quint32 m_bits = 0;
    int m_count = 0;
};

void put16(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

} // namespace

QByteArray oneColourGif(QSize size, bool restoreFrame)
{
    QByteArray out("GIF89a");
    put16(out, size.width());
    put16(out, size.height());
    out.append(char(0x81)); // a global colour table of 4 entries
    out.append('\0');
    out.append('\0');
    out.append(QByteArray::fromHex("d04020"
                                   "000000"
                                   "ffffff"
                                   "808080"));
    if (restoreFrame)
        out.append(QByteArray::fromHex("21f9040c00000000")); // disposal 3
    out.append(char(0x2C));
    put16(out, 0);
    put16(out, 0);
    put16(out, size.width());
    put16(out, size.height());
    out.append('\0');

    // The encoder of the GIF format's reference code, for a stream of one
    // value: the table fills with runs of growing length, so every code
    // stands for one pixel more than the last, and a clear code starts over
    // when the table is full.
    constexpr int MinCodeSize = 2, Clear = 4, End = 5, FirstFree = 6, MaxCode = 4095;
    out.append(char(MinCodeSize));
    CodeWriter codes(&out);
    int bits = MinCodeSize + 1;
    int next = FirstFree;
    int limit = 1 << bits;
    auto output = [&](int code) {
        codes.put(code, bits);
        if (next >= limit && code <= MaxCode) {
            ++bits;
            limit = 1 << bits;
        }
    };
    auto codeOfRun = [](qint64 run) { return run == 1 ? 0 : int(run) + 4; };

    output(Clear);
    qint64 remaining = qint64(size.width()) * size.height() - 1;
    qint64 run = 1;
    while (remaining > 0) {
        const qint64 longest = next - 5; // runs of 2 .. longest are in the table
        const qint64 grow = std::min(remaining, longest - run);
        run += grow;
        remaining -= grow;
        if (remaining == 0)
            break;
        output(codeOfRun(run));
        run = 1;
        --remaining;
        if (next >= MaxCode) {
            output(Clear);
            next = FirstFree;
            bits = MinCodeSize + 1;
            limit = 1 << bits;
        } else {
            ++next;
        }
    }
    output(codeOfRun(run));
    output(End);
    codes.finish();
    out.append(char(0x3B));
    return out;
}

QByteArray checkGif(QSize size)
{
    QByteArray gif("GIF89a");
    put16(gif, size.width());
    put16(gif, size.height());
    gif += QByteArray("\x80\x00\x00", 3);
    gif += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    gif += char(0x2c);
    put16(gif, 0);
    put16(gif, 0);
    put16(gif, size.width());
    put16(gif, size.height());
    gif += char(0);
    gif += char(2); // minimum code size

    CodeWriter codes(&gif);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            codes.put(4, 3); // clear
            codes.put((x + y) & 1, 3);
        }
    }
    codes.put(5, 3); // end
    codes.finish();
    gif += char(0x3b);
    return gif;
}

} // namespace testing
