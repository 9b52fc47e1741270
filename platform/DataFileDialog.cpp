#include "platform/DataFileDialog.h"

#include <QFileDialog>

namespace datafiledialog {

namespace {

Handler &handler()
{
    static Handler h;
    return h;
}

} // namespace

QString choose(const Request &r)
{
    if (handler())
        return handler()(r);
    QFileDialog dialog(r.parent, r.caption);
    if (r.mode == Mode::OpenOrNew) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Any name will do: a name that does not exist yet becomes a new, empty data file.
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    dialog.setNameFilters(r.filters);
    if (!r.filters.isEmpty())
        dialog.selectNameFilter(r.filters.first());
    dialog.setDefaultSuffix(r.defaultSuffix);
    if (!r.initialPath.isEmpty()) {
        const QFileInfo info(r.initialPath);
        if (info.isAbsolute())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : QFileInfo(files.first()).absoluteFilePath();
}

Handler setHandler(Handler h)
{
    Handler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

} // namespace datafiledialog
