#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// File and colour choosers, behind one seam so tests answer them without a modal loop.
namespace choosers {

enum class FileKind { Open, OpenMany, Save };

struct FileRequest
{
    FileKind kind = FileKind::Open;
    QString caption;
    QString folder;   // initial folder or file
    QString filter;   // Qt filter text, e.g. "データファイル (*.CSV *.csv)"
    QWidget *parent = nullptr;
};

// The chosen paths; empty when the user cancelled.
QStringList chooseFiles(const FileRequest &request);
QString openFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
QString saveFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);

// The chosen colour, or nothing when cancelled.
std::optional<QColor> chooseColour(QWidget *parent, const QColor &initial = QColor());

using FileHandler = std::function<QStringList(const FileRequest &)>;
using ColourHandler = std::function<std::optional<QColor>(QWidget *, const QColor &)>;

// Replace the real choosers (an empty handler restores them); return the previous handler.
FileHandler setFileHandler(FileHandler handler);
ColourHandler setColourHandler(ColourHandler handler);

} // namespace choosers
