// Streaming rich articles out to RTF and back in, as a rich data file's load, page fills and saves do.
#include "platform/RtfCodec.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kArticles = 3000;

// About 100 Japanese characters in three formatted runs.
std::unique_ptr<QTextDocument> makeArticle(int n)
{
    // Built once on first call; the three runs below split it into thirds.
    static const QString kText = QStringLiteral(
        u"今日は朝から雨が降っていたので、傘を持って駅まで歩いた。午後には晴れて、公園で子供たちが元気に遊んでいた。"
        u"夕方、友人と駅前の喫茶店で会い、来月の旅行の計画を話し合った。楽しみだ。");
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor c(doc.get());
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral(u"ＭＳ ゴシック")});
    f.setFontPointSize(9);
    f.setForeground(QColor(0, 64, 0));
    // Integer division: the last run takes everything from 2 * third on, so a length not divisible
    // by 3 loses no characters.
    const int third = static_cast<int>(kText.size()) / 3;
    c.insertText(kText.left(third), f);
    f.setFontWeight(QFont::Bold);
    // Blue follows n % 256, so neighbouring articles differ in colour: article 300 gets (200, 0,
    // 44).
    f.setForeground(QColor(200, 0, n % 256));
    c.insertText(kText.mid(third, third), f);
    f.setFontWeight(QFont::Normal);
    // The foreground is not reset, so the third run keeps the second run's colour, with normal
    // weight and underline.
    f.setFontUnderline(true);
    f.setFontFamilies({QStringLiteral(u"ＭＳ Ｐ明朝")});
    f.setFontPointSize(10.5);
    c.insertText(kText.mid(2 * third), f);
    return doc;
}

// docs[i] and rtf[i] belong together: rtf[i] is the writer's output for docs[i], made once in the
// constructor.
struct Articles
{
    std::vector<std::unique_ptr<QTextDocument>> docs;
    std::vector<std::string> rtf;
    Articles()
    {
        for (int i = 0; i < kArticles; ++i) {
            docs.push_back(makeArticle(i));
            rtf.push_back(rtf::write(*docs.back()));
        }
    }
};

Articles &articles()
{
    // Built on first use, which each benchmark reaches before its timed loop, so making the 3000
    // documents is never part of a timing.
    static Articles a;
    return a;
}

void report(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * kArticles);
    // kIsRate divides the value by the elapsed time and kInvert turns it over, leaving seconds *
    // 1e6 / articles, microseconds per article: 3000 articles in 0.03 s give 0.003 / 0.03 = 0.1,
    // inverted 10.
    state.counters["us_per_article"] = benchmark::Counter(static_cast<double>(state.iterations() * kArticles) / 1e6,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RtfOutAndIn(benchmark::State &state)
{
    Articles &a = articles();
    // One scratch document takes every read-in in turn; each article gets a fresh cookie string
    // for its output.
    QTextDocument scratch;
    for (auto _ : state) {
        for (int i = 0; i < kArticles; ++i) {
            std::string cookie;
            RtfStreamOutCallback(*a.docs[static_cast<std::size_t>(i)], cookie);
            RtfStreamInCallback(scratch, cookie);
        }
        benchmark::DoNotOptimize(scratch.characterCount());
    }
    report(state);
}
BENCHMARK(BM_RtfOutAndIn)->Unit(benchmark::kMillisecond);

void BM_RtfOut(benchmark::State &state)
{
    Articles &a = articles();
    for (auto _ : state) {
        for (int i = 0; i < kArticles; ++i) {
            std::string cookie;
            RtfStreamOutCallback(*a.docs[static_cast<std::size_t>(i)], cookie);
            benchmark::DoNotOptimize(cookie.data());
        }
    }
    report(state);
}
BENCHMARK(BM_RtfOut)->Unit(benchmark::kMillisecond);

void BM_RtfIn(benchmark::State &state)
{
    Articles &a = articles();
    QTextDocument scratch;
    for (auto _ : state) {
        for (int i = 0; i < kArticles; ++i) {
            // The copy of the stored RTF is made inside the timed loop and counted with the read.
            std::string cookie = a.rtf[static_cast<std::size_t>(i)];
            RtfStreamInCallback(scratch, cookie);
        }
        benchmark::DoNotOptimize(scratch.characterCount());
    }
    report(state);
}
BENCHMARK(BM_RtfIn)->Unit(benchmark::kMillisecond);

// Inputs built to find work that grows faster than the input: a huge font table, a million paragraph
// marks, and one 6 MB article of many formatted runs.
std::string manyFonts(int count)
{
    std::string rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl";
    for (int i = 0; i < count; ++i)
        rtf += "{\\f" + std::to_string(i) + "\\fnil\\fcharset128 Face" + std::to_string(i) + ";}";
    // The body uses fonts 1 and 99999; font 99999 is in the table only when count reaches 100000,
    // so the 10000 case looks up a number the table lacks.
    rtf += "}\r\n\\pard\\f1 a\\f99999 b\\par\r\n}";
    return rtf;
}

std::string manyParagraphs(int count)
{
    std::string rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 A;}}\r\n\\pard\\f0\\fs18 ";
    for (int i = 0; i < count; ++i)
        rtf += "\\par\r\n";
    rtf += "}";
    return rtf;
}

std::string bigArticle(std::size_t bytes)
{
    // Runs alternate bold with colour 1 and plain with colour 0 until the text reaches bytes,
    // every seventh run ending a paragraph; the closing brace makes the result slightly longer
    // than bytes.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 A;}{\\f1\\fnil\\fcharset0 B;}}"
                      "\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\pard\\f0\\fs18 ";
    int i = 0;
    while (rtf.size() < bytes) {
        rtf += (i % 2) ? "\\b\\cf1 " : "\\b0\\cf0 ";
        rtf += "\\'93\\'fa\\'96\\'7b plain text of the run ";
        rtf += (i % 7 == 0) ? "\\par\r\n" : "";
        ++i;
    }
    rtf += "}";
    return rtf;
}

void readOnce(benchmark::State &state, const std::string &rtf)
{
    for (auto _ : state) {
        // A new document each round, so every read starts from an empty one.
        QTextDocument doc;
        rtf::readInto(doc, rtf);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.counters["bytes"] = static_cast<double>(rtf.size());
}

void BM_RtfReadManyFonts(benchmark::State &state)
{
    readOnce(state, manyFonts(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RtfReadManyFonts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RtfReadManyParagraphs(benchmark::State &state)
{
    readOnce(state, manyParagraphs(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RtfReadManyParagraphs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The floor of the paragraph case: the same number of empty paragraphs made by Qt alone, in one edit block
// with undo off as a read makes them, one insertBlock each and all in one insertText of paragraph
// separators. The reader cannot make a paragraph faster than the document takes one.
void BM_QtBlocksFloor(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    QTextCharFormat format;
    format.setFontFamilies(QStringList { QStringLiteral("A") });
    format.setFontPointSize(9);
    for (auto _ : state) {
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        QTextCursor cursor(&doc);
        cursor.beginEditBlock();
        if (state.range(1) == 0) {
            // n - 1 because a new document already has one block: both branches end with n blocks,
            // so 1,000,000 paragraphs take 999,999 inserts.
            for (int i = 0; i < n - 1; ++i)
                cursor.insertBlock(QTextBlockFormat(), format);
        } else {
            cursor.insertText(QString(n - 1, QChar::ParagraphSeparator), format);
        }
        cursor.endEditBlock();
        benchmark::DoNotOptimize(doc.blockCount());
    }
}
BENCHMARK(BM_QtBlocksFloor)
    ->ArgNames({ "paragraphs", "oneInsertText" })
    ->Args({ 1000000, 0 })
    ->Args({ 1000000, 1 })
    ->Unit(benchmark::kMillisecond);

void BM_RtfReadBigArticle(benchmark::State &state)
{
    readOnce(state, bigArticle(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_RtfReadBigArticle)->Arg(600 * 1000)->Arg(6 * 1000 * 1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication exists, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
