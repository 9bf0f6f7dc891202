#pragma once
// Fixtures and byte surgery on JPEG files for the conversion tool's tests.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace kuvo::test {

// A file under tests/data/jpeg.
QString jpegFixturePath(const QString &name);
QByteArray jpegFixture(const QString &name);
// A djpeg reference bitmap, decoded by Qt.
QImage referenceBitmap(const QString &name);

// One marker of a JPEG file: offset of its 0xFF, the marker byte, and its
// length up to the next marker (for SOS this includes the entropy-coded data).
struct JpegSegment {
    qsizetype offset;
    unsigned char marker;
    qsizetype length;
};
std::vector<JpegSegment> jpegSegments(const QByteArray &jpeg);

// The same file with the frame header claiming another size.
QByteArray withFrameSize(QByteArray jpeg, int width, int height);
// The same file with its first scan repeated until it has `scans` scans. In a
// progressive file that is the DC scan, which decodes the same every time.
QByteArray withScanCount(const QByteArray &jpeg, int scans);
int scanCount(const QByteArray &jpeg);

} // namespace kuvo::test
