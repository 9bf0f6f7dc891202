/*
 * Finds JPEG fixtures and takes them apart at their markers, so that tests can make odd files out
 * of good ones. jpegSegments walks the file once and yields offsets, which the other functions use
 * to count scans, patch the frame size or repeat a scan. Missing or malformed fixtures throw, so a
 * test stops at the cause and does not go on with empty data.
 */
#include "jpeg_test_support.h"

#include <QFile>
#include <stdexcept>

namespace kuvo::test {

QString jpegFixturePath(const QString &name)
{
    return QStringLiteral(KUVO_TEST_DATA "/jpeg/") + name;
}

QByteArray jpegFixture(const QString &name)
{
    QFile f(jpegFixturePath(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + name.toStdString());
    return f.readAll();
}

QImage referenceBitmap(const QString &name)
{
    QImage image;
    if (!image.load(jpegFixturePath(name), "BMP"))
        throw std::runtime_error("unreadable reference " + name.toStdString());
    return image;
}

std::vector<JpegSegment> jpegSegments(const QByteArray &jpeg)
{
    auto byte = [&](qsizetype i) { return static_cast<unsigned char>(jpeg.at(i)); };
    std::vector<JpegSegment> out;
    // The start marker has no length field, so it is recorded by hand and the walk begins behind
    // it.
    if (jpeg.size() < 2 || byte(0) != 0xFF || byte(1) != 0xD8)
        throw std::runtime_error("not a JPEG fixture");
    out.push_back({0, 0xD8, 2});
    qsizetype pos = 2;
    while (pos + 1 < jpeg.size()) {
        if (byte(pos) != 0xFF)
            throw std::runtime_error("lost in JPEG fixture");
        const unsigned char marker = byte(pos + 1);
        if (marker == 0xD9) {
            out.push_back({pos, marker, 2});
            break;
        }
        // The big-endian length counts its own two bytes but not the marker's: 00 11 is 17, making
        // a segment of 19 bytes.
        qsizetype end = pos + 2 + ((qsizetype(byte(pos + 2)) << 8) | byte(pos + 3));
        if (marker == 0xDA) {
            // Entropy-coded data runs to the next marker other than a
            // stuffed zero or a restart marker.
            while (end + 1 < jpeg.size()
                   && !(byte(end) == 0xFF && byte(end + 1) != 0x00 && (byte(end + 1) < 0xD0 || byte(end + 1) > 0xD7)))
                ++end;
        }
        out.push_back({pos, marker, end - pos});
        pos = end;
    }
    return out;
}

QByteArray withFrameSize(QByteArray jpeg, int width, int height)
{
    for (const JpegSegment &s : jpegSegments(jpeg)) {
        // Sizes are big-endian: 65000 is stored as FD E8. The array was passed by value, so the
        // caller's copy stays unchanged.
        if (s.marker >= 0xC0 && s.marker <= 0xC2) {
            // FF Cn, length (2), precision (1), height (2), width (2)
            jpeg[s.offset + 5] = char(height >> 8);
            jpeg[s.offset + 6] = char(height & 0xFF);
            jpeg[s.offset + 7] = char(width >> 8);
            jpeg[s.offset + 8] = char(width & 0xFF);
            return jpeg;
        }
    }
    throw std::runtime_error("no frame header");
}

int scanCount(const QByteArray &jpeg)
{
    int n = 0;
    for (const JpegSegment &s : jpegSegments(jpeg))
        n += s.marker == 0xDA;
    return n;
}

QByteArray withScanCount(const QByteArray &jpeg, int scans)
{
    for (const JpegSegment &s : jpegSegments(jpeg)) {
        if (s.marker != 0xDA)
            continue;
        const QByteArray scan = jpeg.mid(s.offset, s.length);
        QByteArray out = jpeg.left(s.offset + s.length);
        // With three scans and five wanted, two copies go in right behind the first scan. A file
        // that already has enough comes back unchanged.
        for (int n = scanCount(jpeg); n < scans; ++n)
            out += scan;
        out += jpeg.mid(s.offset + s.length);
        return out;
    }
    throw std::runtime_error("no scan to repeat");
}

} // namespace kuvo::test
