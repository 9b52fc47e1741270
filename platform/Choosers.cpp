/*
 * Routes every file and colour choice through a replaceable handler held in a function-local
 * static, and falls back to the Qt modal dialogs while that handler is empty. The single-path
 * helpers build a request and take only the first path of the list. Setting a handler hands back
 * the one it replaces, so a caller can put that one back later.
 */
#include "platform/Choosers.h"

#include <QColorDialog>
#include <QFileDialog>

namespace choosers {
namespace {
FileHandler &fileHandler()
{
    // Built on first use, so a handler set before any chooser runs is not lost to the order in
    // which statics start.
    static FileHandler h;
    return h;
}
ColourHandler &colourHandler()
{
    static ColourHandler h;
    return h;
}
} // namespace

QStringList chooseFiles(const FileRequest &r)
{
    if (fileHandler())
        return fileHandler()(r);
    switch (r.kind) {
    case FileKind::Open: {
        const QString f = QFileDialog::getOpenFileName(r.parent, r.caption, r.folder, r.filter);
        // Qt's single-path dialogs give an empty string on cancel; it becomes an empty list, the
        // same form a cancelled OpenMany returns.
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    case FileKind::OpenMany:
        return QFileDialog::getOpenFileNames(r.parent, r.caption, r.folder, r.filter);
    case FileKind::Save: {
        const QString f = QFileDialog::getSaveFileName(r.parent, r.caption, r.folder, r.filter);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    }
    // Reached only for a kind value outside the enum's three.
    return {};
}

QString openFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    const QStringList l = chooseFiles({FileKind::Open, caption, folder, filter, parent});
    return l.isEmpty() ? QString() : l.first();
}

QString saveFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    const QStringList l = chooseFiles({FileKind::Save, caption, folder, filter, parent});
    return l.isEmpty() ? QString() : l.first();
}

std::optional<QColor> chooseColour(QWidget *parent, const QColor &initial)
{
    if (colourHandler())
        return colourHandler()(parent, initial);
    // An invalid initial colour (the default argument) opens the dialog at white; on cancel the
    // dialog returns an invalid colour, mapped to nullopt.
    const QColor c = QColorDialog::getColor(initial.isValid() ? initial : QColor(Qt::white), parent);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

FileHandler setFileHandler(FileHandler handler)
{
    // Passing an empty handler leaves the store empty, so the choosers use the Qt dialogs again.
    FileHandler previous = std::move(fileHandler());
    fileHandler() = std::move(handler);
    return previous;
}

ColourHandler setColourHandler(ColourHandler handler)
{
    ColourHandler previous = std::move(colourHandler());
    colourHandler() = std::move(handler);
    return previous;
}

} // namespace choosers
