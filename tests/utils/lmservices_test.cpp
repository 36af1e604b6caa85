// LmUtil's small services: size text, log tail copy, picture cut, version comparison.
#include "commalocale.h"
#include "tempenv.h"
#include "utils/apppaths.h"
#include "utils/lmutil.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(LmServices, FormatSize)
{
    const struct {
        std::uint64_t bytes;
        const char *text;
    } cases[] = {
        {0, "0.00 B"},           {1023, "1023.00 B"}, {1024, "1.00 KB"}, {1536, "1.50 KB"},
        {1073741824, "1.00 GB"}, {UINT64_MAX, "16.00 EB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LmUtil::formatSize(c.bytes), c.text) << c.bytes;
    // A desktop whose locale writes a decimal comma changes nothing.
    lmtest::CommaDecimalLocale comma;
    // If the comma locale could not be set, the second pass would prove nothing.
    ASSERT_TRUE(comma.active());
    for (const auto &c : cases)
        EXPECT_EQ(LmUtil::formatSize(c.bytes), c.text) << c.bytes;
}

TEST(LmServices, CropFileCopiesTheTail)
{
    // The temporary folder comes from the data folder and is made here before any copy is taken.
    setDataFolderPaths(lmtest::makeTempDir("data").string());
    fs::create_directories(tmpFolderPath);
    const fs::path logs = lmtest::makeTempDir("logs");
    const struct {
        const char *name;
        std::size_t size;
        std::size_t kept;
    } cases[] = {{"small.log", 100, 100}, {"lumora.log", 1 << 20, 262144}, {"empty.log", 0, 0}};
    for (const auto &c : cases) {
        std::string bytes(c.size, '\0');
        // Cycling letters make the kept tail differ from the head, so a wrong offset shows.
        for (std::size_t i = 0; i < c.size; ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        std::ofstream(logs / c.name, std::ios::binary) << bytes;
        const std::string copy = LmUtil::cropFile((logs / c.name).string());
        EXPECT_EQ(copy, tmpFolderPath + "/" + c.name);
        std::ifstream in(copy, std::ios::binary);
        const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, bytes.substr(c.size - c.kept)) << c.name;
    }
    EXPECT_EQ(LmUtil::cropFile((logs / "missing.log").string()), "");
    // The temporary folder cannot take the copy.
    setDataFolderPaths((logs / "small.log").string());
    EXPECT_EQ(LmUtil::cropFile((logs / "small.log").string()), "");
}

TEST(LmServices, CropPixmap)
{
    const struct {
        QSize target;
        QSize picture;
        QRect kept;
    } cases[] = {
        {{16, 9}, {1000, 1000}, {0, 0, 1000, 562}},  // too tall: the top
        {{16, 9}, {2000, 900}, {200, 0, 1600, 900}}, // too wide: the middle
        {{16, 9}, {1600, 900}, {0, 0, 1600, 900}},   // same ratio: unchanged
        {{0, 9}, {100, 100}, {0, 0, 100, 100}},      // no target: unchanged
    };
    for (const auto &c : cases) {
        QImage image(c.picture, QImage::Format_RGB32);
        image.fill(Qt::black);
        // A marker in the kept part's top-left corner.
        image.setPixel(c.kept.topLeft(), qRgb(255, 0, 0));
        const QPixmap result = LmUtil::cropPixmap(c.target, QPixmap::fromImage(image));
        EXPECT_EQ(result.size(), c.kept.size()) << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(result.toImage().pixel(0, 0), qRgb(255, 0, 0));
    }
    EXPECT_TRUE(LmUtil::cropPixmap({16, 9}, QPixmap()).isNull());
}

TEST(LmServices, CompareVersions)
{
    using O = LmUtil::VersionOrder;
    const struct {
        const char *remote;
        O order;
    } cases[] = {
        {"1.1.3", O::NotNewer}, {"1.1.10", O::Newer},   {"1.2.0", O::Newer},     {"1.0.9", O::NotNewer},
        {"1.1", O::Invalid},    {"1.1.3.1", O::Invalid}, {"1.1.x", O::Invalid},  {"2.x.0", O::Newer},
        {"0.x.0", O::NotNewer}, {"1..3", O::Invalid},    {"1.1.+4", O::Invalid}, {"1.1. 4", O::Invalid},
        {"", O::Invalid},       {"01.1.4", O::Newer},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LmUtil::compareVersions("1.1.3", c.remote), c.order) << c.remote;
    // A malformed local version makes the result Invalid.
    EXPECT_EQ(LmUtil::compareVersions("1.x.3", "1.1.3"), O::Invalid);
}

} // namespace
