#pragma once
// A picture of one colour in a format Qt writes (PNG unless told), as the portal's image host would
// serve it.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <string>

namespace lmtest {

inline std::string pictureBytes(int width, int height, QColor colour, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

inline std::string pngBytes(int width, int height, QColor colour) { return pictureBytes(width, height, colour, "PNG"); }

// One red pixel as a GIF, a format Qt reads but does not write.
inline std::string redGifBytes()
{
    static const unsigned char gif[] = {'G',  'I',  'F',  '8',  '9',  'a',  1,    0, 1, 0, 0x80, 0,    0,    0xff, 0,   0,   0, 0,
                                        0,    0x2c, 0,    0,    0,    0,    1,    0, 1, 0, 0,    2,    2,    0x44, 1,   0,   0x3b};
    return std::string(reinterpret_cast<const char *>(gif), sizeof gif);
}

} // namespace lmtest
