#include "platform/DataFileDialog.h"

#include "platform/MessageBox.h"

#include <QFileDialog>
#include <QLineEdit>

namespace datafiledialog {

namespace {

Handler &handler()
{
    static Handler h;
    return h;
}

// The dialog reads a name typed with a double quote as a list of quoted names and hands back another name
// than the one typed (my"file.CSV gave file.CSV, in another folder). A data file's name holds no double
// quote, as none may on the desktop the files come from: such a name is refused where it is typed.
class Chooser : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const auto *typed = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (typed && typed->text().contains(QLatin1Char('"'))) {
            msgbox::show(QStringLiteral(u"ファイル名に「\"」は使えません。"), {}, msgbox::Buttons::Ok,
                msgbox::Icon::Warning, this);
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

QString choose(const Request &r)
{
    if (handler())
        return handler()(r);
    Chooser dialog(r.parent, r.caption);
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
