// How the picture reader hands a decoded floor plan back to the program: through a memfd the
// program makes and seals at the largest size a picture within the bounds takes, which the reader
// fills (a header, its debug lines, then the pixels) and the program maps as the picture.
//
// The picture comes back in the one form the screen draws without converting it, 8 bits a
// channel in 32 bits a pixel: RGB32, or premultiplied ARGB32 where a pixel is not opaque. The
// decoder may give any of Qt's formats (16-bit channels, a colour table, 1 bit a pixel); the
// reader converts, so the program never converts a large picture on its GUI thread, and never
// takes back a format whose colour table a drawing could index past. Whatever the reader wrote,
// the program checks the header against the memfd and the bounds before it believes it.
#pragma once

#include <QImage>
#include <QStringList>

namespace picturereader {

// Where the pixels start in the memfd: a page after its start, so that they map on their own.
constexpr qint64 PixelsAt = 4096;
// Where the reader's debug lines lie, between the header and the pixels: their length, then their
// text.
constexpr qint64 LinesAt = 2048;

// What the memfd holds at its start, written after the pixels so that a picture cut short is
// never taken for one.
struct PictureHeader {
    quint32 magic;
    qint32 width;
    qint32 height;
    qint32 format; // a QImage::Format: RGB32 or ARGB32_Premultiplied
    qint32 bytesPerLine;
    qint32 dotsPerMeterX;
    qint32 dotsPerMeterY;
};
constexpr quint32 PictureMagic = 0x55574250; // "UWBP"

// In the program: a memfd for the picture, sealed at PixelsAt and a picture at the bounds, so
// that the reader can neither grow it nor cut it under the program's mapping. -1, with errno,
// where it cannot be made.
int handoffMemfd();

// In the reader: writes `picture` into the memfd at `fd` in the form the program takes back,
// converted a band of rows at a time (a picture of 16-bit channels is never held twice whole);
// whether it all went in (a picture past the bounds does not).
bool writePicture(int fd, const QImage& picture);
// In the reader: writes its debug lines into the memfd at `fd`, for the program to say them (what
// does not fit is dropped).
bool writeLines(int fd, const QStringList& lines);

// In the program: the picture the reader wrote into `memfd`, mapped without a copy; a null image
// where its header is not one of a picture within the bounds, in the form above, whose pixels lie
// within the memfd.
QImage mappedPicture(int memfd);
// In the program: says here what the reader said, line by line, as if the reading had run here.
void repeatLines(int memfd);

} // namespace picturereader
