#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The file dialog of the data-file commands, behind a seam so tests answer it without a modal loop. Unlike
// the choosers of Choosers.h, the open form also takes a name that does not exist yet (that is how a new data
// file is made), and both forms carry a default extension and an initial file name.
namespace datafiledialog {

enum class Mode {
    OpenOrNew, // an existing file or a new name; no overwrite question
    Save, // asks before replacing an existing file
};

struct Request
{
    Mode mode = Mode::OpenOrNew;
    QString caption; // empty: the dialog's own
    QString initialPath; // a full path (opens in its folder with its name filled in) or only a name
    QStringList filters; // Qt filter texts, the first one preselected, e.g. "表示名 (*.CSV *.csv)"
    QString defaultSuffix; // added to a name typed without an extension
    QWidget *parent = nullptr;
};

// The chosen absolute path, or empty when the user cancelled.
QString choose(const Request &request);

using Handler = std::function<QString(const Request &)>;

// Replaces the real dialog (an empty handler restores it); returns the previous handler.
Handler setHandler(Handler handler);

} // namespace datafiledialog
