#include "records/DataFileFormat.h"

#include "platform/Cp932.h"
#include "records/RecordOps.h"
#include "records/Words.h"

#include <algorithm>

namespace datafile {

namespace {

void appendQuotedArticle(std::string &out, std::string_view article)
{
    // '"' and ',' are below 0x40, so they never occur as the second byte of a double-byte character.
    if (article.find('"') != std::string_view::npos) {
        out += '"';
        for (char c : article) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    } else if (article.find(',') != std::string_view::npos || article.find('\n') != std::string_view::npos) {
        // An LF inside a field is read as part of it only between quotes (as spreadsheet programs write a
        // line break inside a cell); unquoted, it would end the row.
        out += '"';
        out.append(article);
        out += '"';
    } else {
        out.append(article);
    }
}

// A path may hold a double quote as well as a comma; the loaders read the field as they read the article, so
// it is quoted the same way, or a quote in a path would hide the separator behind it.
void appendQuotedImages(std::string &out, std::string_view images)
{
    appendQuotedArticle(out, images);
}

std::size_t estimateSize(const RecordTable &table, int end)
{
    std::size_t n = 64;
    for (int i = 0; i < end; ++i) {
        for (const std::string &s : table[i].f)
            n += s.size() + 2;
        n += 4;
    }
    return n;
}

} // namespace

std::string headerLine(bool rich, COLORREF articleColour)
{
    std::string h = rich ? words::kRichHeader : words::kPlainHeader;
    if (rich)
        h += std::to_string(articleColour);
    h.append(kCrLf);
    return h;
}

std::string quoteArticle(std::string_view article)
{
    std::string out;
    appendQuotedArticle(out, article);
    return out;
}

std::string quoteImageField(std::string_view images)
{
    std::string out;
    appendQuotedImages(out, images);
    return out;
}

void appendRecordLine(std::string &out, const DayRecord &row, bool rich)
{
    out.append(row[DayRecord::Year]);
    out += ',';
    out.append(row[DayRecord::Month]);
    out += ',';
    out.append(row[DayRecord::Day]);
    out += ',';
    appendQuotedArticle(out, row[DayRecord::Plain]);
    if (rich) {
        out += ',';
        appendQuotedImages(out, row[DayRecord::Images]);
        out += ',';
        out.append(row[DayRecord::Rich]);
    } else if (!row[DayRecord::Images].empty()) {
        out += ',';
        appendQuotedImages(out, row[DayRecord::Images]);
    }
    out.append(kCrLf);
}

std::string recordLine(const DayRecord &row, bool rich)
{
    std::string out;
    appendRecordLine(out, row, rich);
    return out;
}

std::string formatTable(const RecordTable &table, bool rich, COLORREF articleColour, bool *dropped)
{
    const int end = table.count();
    const int written = std::min(end, kMaxRecordLines);
    std::string out;
    out.reserve(estimateSize(table, written));
    out.append(headerLine(rich, articleColour));
    for (int i = 0; i < written; ++i)
        appendRecordLine(out, table[i], rich);
    if (dropped)
        *dropped = end > written;
    return out;
}

long long sizeWithoutMonths(const RecordTable &table, bool rich, int firstMonth, int count)
{
    const int written = std::min(table.count(), kMaxRecordLines);
    auto size = static_cast<long long>(headerLine(rich, 0).size());
    std::string line;
    for (int i = 0; i < written; ++i) {
        const DayRecord &row = table[i];
        // A row without a numeric year or month (a recurring day) belongs to no month.
        const int month = leadingNumber(row[DayRecord::Year]) * 12 + leadingNumber(row[DayRecord::Month]) - 1;
        if (leadingNumber(row[DayRecord::Month]) > 0 && month >= firstMonth && month < firstMonth + count)
            continue;
        line.clear();
        appendRecordLine(line, row, rich);
        size += static_cast<long long>(line.size());
    }
    return size;
}

std::string formatTableForSave(const RecordTable &table, bool rich, COLORREF articleColour, bool *dropped)
{
    const int end = table.count();
    // The rows at the very top that are specific days (recurring or one-off) go to the end of the file, so
    // the file opens with the ordinary day records.
    int lead = 0;
    while (lead < end && lead < kMaxRecordLines && (isRecurringRow(table[lead]) || isOneOffRow(table[lead])))
        ++lead;
    const int mainRows = std::min(end - lead, kMaxRecordLines - lead);

    std::string out;
    out.reserve(estimateSize(table, std::min(end, kMaxRecordLines)));
    out.append(headerLine(rich, articleColour));
    for (int i = lead; i < lead + mainRows; ++i)
        appendRecordLine(out, table[i], rich);
    for (int i = 0; i < lead; ++i)
        appendRecordLine(out, table[i], rich);
    if (dropped)
        *dropped = lead + mainRows < end;
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to, Match match)
{
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 64);
    std::size_t copied = 0;
    if (match == Match::Bytes) {
        for (std::size_t hit; (hit = text.find(from, copied)) != std::string_view::npos;) {
            out.append(text.substr(copied, hit - copied));
            out.append(to);
            copied = hit + from.size();
        }
    } else {
        // Character boundaries are known only by walking from the start; the walk goes as far as each byte
        // match, and a match counts where it starts on a boundary. Whole characters make up the needle, so
        // the end of a match is a boundary too and the search resumes behind it.
        std::size_t boundary = 0;
        for (std::size_t hit; (hit = text.find(from, std::max(copied, boundary))) != std::string_view::npos;) {
            while (boundary < hit)
                boundary += cp932::charLength(text, boundary);
            if (boundary == hit) {
                out.append(text.substr(copied, hit - copied));
                out.append(to);
                copied = boundary = hit + from.size();
            }
        }
    }
    out.append(text.substr(copied));
    return out;
}

std::string markersToCrLf(std::string_view text)
{
    return replaceAll(text, kLineBreakMarker, kCrLf);
}

std::string crLfToMarkers(std::string_view text)
{
    return replaceAll(text, kCrLf, kLineBreakMarker);
}

std::string defaultFileName(bool rich)
{
    return rich ? "Hiyomi.hyrc" : "Hiyomi.CSV";
}

} // namespace datafile
