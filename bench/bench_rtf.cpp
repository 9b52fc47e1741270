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
    static const QString kText = QStringLiteral(
        u"今日は朝から雨が降っていたので、傘を持って駅まで歩いた。午後には晴れて、公園で子供たちが元気に遊んでいた。"
        u"夕方、友人と駅前の喫茶店で会い、来月の旅行の計画を話し合った。楽しみだ。");
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor c(doc.get());
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral(u"ＭＳ ゴシック")});
    f.setFontPointSize(9);
    f.setForeground(QColor(0, 64, 0));
    const int third = static_cast<int>(kText.size()) / 3;
    c.insertText(kText.left(third), f);
    f.setFontWeight(QFont::Bold);
    f.setForeground(QColor(200, 0, n % 256));
    c.insertText(kText.mid(third, third), f);
    f.setFontWeight(QFont::Normal);
    f.setFontUnderline(true);
    f.setFontFamilies({QStringLiteral(u"ＭＳ Ｐ明朝")});
    f.setFontPointSize(10.5);
    c.insertText(kText.mid(2 * third), f);
    return doc;
}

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
    static Articles a;
    return a;
}

void report(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * kArticles);
    state.counters["us_per_article"] = benchmark::Counter(static_cast<double>(state.iterations() * kArticles) / 1e6,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RtfOutAndIn(benchmark::State &state)
{
    Articles &a = articles();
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
            std::string cookie = a.rtf[static_cast<std::size_t>(i)];
            RtfStreamInCallback(scratch, cookie);
        }
        benchmark::DoNotOptimize(scratch.characterCount());
    }
    report(state);
}
BENCHMARK(BM_RtfIn)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
