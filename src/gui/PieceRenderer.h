#pragma once

#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <map>
#include <set>
#include <tuple>

namespace talvora {

// Renders pieces from their drawings (gui/PieceArt) at a size in device pixels, for squares
// larger than the images the program carries: a piece is then drawn at the screen's resolution
// instead of scaled up. The shaded set takes a moment to render, so rendering runs on threads of
// its own; until a piece is ready the carried image stands in for it.
class PieceRenderer final : public QObject {
    Q_OBJECT

  public:
    explicit PieceRenderer(QObject* parent = nullptr);
    ~PieceRenderer() override;

    // The image of `piece` (a PieceImage index) of image set `set` (0 classic, 1 alpha, 2 the
    // shaded set) at `pixels` square, or a null image while it is being rendered (`ready`
    // follows).
    QImage piece(int set, int piece, int pixels);
    // Forgets the rendered pieces (the squares changed their size).
    void clear();
    // Waits until every rendering under way has ended (and its `ready` is queued).
    void waitForRendering();

    static QImage render(int set, int piece, int pixels);

  signals:
    void ready();

  private:
    using Key = std::tuple<int, int, int>;
    std::map<Key, QImage> done_;
    std::set<Key> pending_;
    QThreadPool pool_;
    // Renderings started before the last `clear` are dropped when they arrive.
    int generation_ = 0;
};

}  // namespace talvora
