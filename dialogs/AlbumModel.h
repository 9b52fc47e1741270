#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

// One date's album in memory: the image-path list (CP932 paths joined by ";") and the same paths as slots,
// with the selection. The list and the slots always tell the same story: the list is the slots joined, so
// what the window shows is exactly what is handed back and stored.
class AlbumModel
{
public:
    static constexpr int kMaxImages = 100;

    // Takes the stored list. "][" is taken out of a piece unless the piece names an existing file as it
    // stands (a real path may hold it); empty pieces are dropped, so no slot is empty. Every piece becomes
    // a slot, even past 100 (a list written by hand), so no path is lost by a later change. One image
    // selects itself.
    using ExistsFn = std::function<bool(const std::string &cp932Path)>;
    void split(const std::string &list, const ExistsFn &exists);

    const std::string &imageList() const { return m_imageList; }
    const std::vector<std::string> &images() const { return m_images; }
    int imageCount() const { return static_cast<int>(m_images.size()); }
    // The framed slot: 0 until something else is chosen, -1 after delete all.
    int selIndex() const { return m_selIndex; }
    // The selected path; empty until a click, an add or a one-image album chose it.
    const std::string &selPath() const { return m_selPath; }

    void select(int index);
    bool isFull() const { return imageCount() >= kMaxImages; }

    // Each command returns true when the list changed (and so must be handed over).
    bool add(const std::string &path);
    struct DropResult
    {
        bool changed = false;
        bool refusedFull = false; // the album held 100 already: nothing taken
        bool reachedLimit = false; // the album holds 100 now: the rest, if any, was left out
    };
    DropResult drop(const std::vector<std::string> &paths);
    bool deleteAll();
    bool deleteSelected();
    bool earlier();
    bool later();

private:
    void rebuild();

    std::string m_imageList;
    std::vector<std::string> m_images;
    int m_selIndex = 0;
    std::string m_selPath;
};

// Why a path cannot go into an album: the data file holds CP932 and ";" separates the paths.
enum class AlbumPathProblem { None, NotCp932, HasSeparator, HasLineBreak };
AlbumPathProblem albumPathProblem(const QString &path);

// The album window's title: era or western year, month and day ("メモ" for day 99).
QString albumTitle(int nengetsu, int year, int month0, int day);

// The window that opens for a date: 1, 2 or 0 (none free). Window n is free when this opener's slot for it
// is empty and the other opener has not flagged it open.
int chooseAlbumWindow(bool ownSlot1Empty, int otherOpen1, bool ownSlot2Empty, int otherOpen2);

// Album transparency percent to the window's alpha: 0 % opaque (255), 100 % all but invisible (1).
int albumAlpha(int toumeidoPercent);
