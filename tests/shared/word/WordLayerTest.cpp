#include "shared/word/WordLayer.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(FIXTURES_DIR "/") + QString::fromUtf8(name);
}

class WordLayerTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(WordStart()); }
    void TearDown() override { WordQuit(); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(WordLayerTest, PrintRunPatternFillsEachTagOnItsOwn)
{
    ASSERT_TRUE(WordSetVisible(false));
    ASSERT_TRUE(WordOpenDocument(fixture("tag_basic.docx"))) << WordLastError().toStdString();
    PageSetupRecord page;
    ASSERT_TRUE(WordReadPageSetup(page));
    EXPECT_NEAR(page.PageWidth, 595.3, 0.01);
    EXPECT_NEAR(page.LeftMargin, 36, 0.01);
    double left = 0, top = 0;
    ASSERT_TRUE(WordCopyShape(1, left, top));
    EXPECT_DOUBLE_EQ(left, 10);
    EXPECT_DOUBLE_EQ(top, 10);
    ASSERT_TRUE(WordCloseDocument());
    ASSERT_TRUE(WordNewDocument());
    ASSERT_TRUE(WordWritePageSetup(page));
    PageSetupRecord copied;
    ASSERT_TRUE(WordReadPageSetup(copied));
    EXPECT_EQ(copied, page);
    ASSERT_TRUE(WordShowGridlines(false));
    ASSERT_TRUE(WordSelectionToEnd());

    QString last;
    ASSERT_TRUE(WordPasteFrame(left, top, last));
    EXPECT_EQ(last, QStringLiteral("Ценник"));
    const int tags = 40; // 32 fit on an A4 page
    int pages = 1;
    for (int p = 2; p <= tags; ++p) {
        double u = 0, v = 0, x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(WordUsableArea(u, v));
        ASSERT_TRUE(WordShapeGeometry(last, x, y, w, h));
        double nx = left, ny = top;
        if (u > x + w + left + w) {
            nx = x + w + left;
            ny = y;
        } else if (v > y + h + top + h) {
            ny = y + h + top;
        } else {
            ASSERT_TRUE(WordNewPage());
            ASSERT_TRUE(WordSelectionToEnd());
            ++pages;
        }
        ASSERT_TRUE(WordDuplicateShape(last, nx, ny, w, h)) << WordLastError().toStdString();
    }
    EXPECT_EQ(WordShapeCount(), tags);
    EXPECT_EQ(pages, 2);
    for (int p = 1; p <= tags; ++p) {
        const QString name = WordShapeName(p);
        ASSERT_FALSE(name.isEmpty());
        ASSERT_TRUE(WordSelectShape(name));
        ASSERT_TRUE(WordFindWrapped(QStringLiteral("###f&")));
        WordSetSelectedText(QStringLiteral("Моя Фирма"));
        EXPECT_FALSE(WordFindWrapped(QStringLiteral("###f&")));
        ASSERT_TRUE(WordSelectShape(name));
        WordReplaceAll(QStringLiteral("<Цена>"), QString::number(p));
        ASSERT_TRUE(WordSelectShape(name));
        WordReplaceAll(QStringLiteral("<Наименование>"), QStringLiteral("Товар %1").arg(p));
    }
    // The last tag's placeholders were replaced in that tag only.
    ASSERT_TRUE(WordSelectShape(WordShapeName(tags)));
    EXPECT_FALSE(WordFindWrapped(QStringLiteral("<Цена>")));
    EXPECT_TRUE(WordFindWrapped(QStringLiteral("<Ед. изм.>")));
    const QString out = dir.filePath(QStringLiteral("Ценники.doc"));
    ASSERT_TRUE(WordSaveAs(out)) << WordLastError().toStdString();
    ASSERT_TRUE(WordCloseDocument());
    ASSERT_TRUE(WordOpenDocument(out)) << WordLastError().toStdString();
    EXPECT_EQ(WordShapeCount(), tags);
    EXPECT_EQ(WordShapeType(tags), WordFrameType);
    ASSERT_TRUE(WordSelectShape(7));
    EXPECT_TRUE(WordFindWrapped(QStringLiteral("Товар 7")));
    EXPECT_TRUE(WordFindWrapped(QStringLiteral("Моя Фирма")));
    EXPECT_TRUE(WordQuit());
    EXPECT_FALSE(WordQuit());
    EXPECT_TRUE(WordStart());
}
