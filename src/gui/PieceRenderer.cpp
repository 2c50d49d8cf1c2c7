#include "gui/PieceRenderer.h"

#include "gui/GuiTypes.h"
#include "gui/PieceArt.h"

namespace talvora {

PieceRenderer::PieceRenderer(QObject* parent) : QObject(parent) {
    pool_.setMaxThreadCount(2);
}

PieceRenderer::~PieceRenderer() {
    pool_.clear();
    pool_.waitForDone();
}

QImage PieceRenderer::render(int set, int piece, int pixels) {
    if (piece < 0 || piece >= PIECE_IMAGE_COUNT || pixels <= 0) return {};
    const int kind = piece % 6;  // the drawings' order: pawn, rook, knight, bishop, queen, king
    const bool white = piece < 6;
    QImage image = set == 0   ? art::classicPiece(kind, white, pixels)
                   : set == 1 ? art::alphaPiece(kind, white, pixels)
                              : art::turnedPiece(kind, white, pixels);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage PieceRenderer::piece(int set, int piece, int pixels) {
    const Key key{set, piece, pixels};
    if (auto it = done_.find(key); it != done_.end()) return it->second;
    if (pending_.insert(key).second) {
        const int generation = generation_;
        pool_.start([this, key, generation] {
            QImage image = render(std::get<0>(key), std::get<1>(key), std::get<2>(key));
            // The renderer outlives its pool's work (its destructor waits), so the call is
            // queued to a living object; it runs on the renderer's thread.
            QMetaObject::invokeMethod(
                this,
                [this, key, generation, image = std::move(image)] {
                    if (generation != generation_) return;
                    pending_.erase(key);
                    done_[key] = image;
                    emit ready();
                },
                Qt::QueuedConnection);
        });
    }
    return {};
}

void PieceRenderer::clear() {
    done_.clear();
    pending_.clear();
    ++generation_;
}

void PieceRenderer::waitForRendering() {
    pool_.waitForDone();
}

}  // namespace talvora
