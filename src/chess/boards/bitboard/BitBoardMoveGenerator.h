#pragma once

#include "chess/boards/bitboard/BitBoard.h"
#include "chess/model/MoveGenerator.h"

namespace talvora {

// Moves of the position on a BitBoard: sliders along precomputed rays cut at the first blocker,
// king and knight from step tables, plain pawn pushes and captures for all pawns at once by
// shifting the pawn set; double steps, en passant, promotions and castling square by square.
class BitBoardMoveGenerator final : public MoveGenerator {
  public:
    explicit BitBoardMoveGenerator(BitBoard& board) : board_(board) {}

    void generateMoves(MoveList& moves, bool capturesOnly, bool skipLegalityTest,
                       bool useExchangeScores) override;
    Board& getBoard() override { return board_; }

    // What the side to move wins, in exchange units, by capturing on the square first and then
    // exchanging there; never negative. The board is unchanged afterwards.
    int staticExchange(int square);

  private:
    using Bits = bitboard::Bits;

    template <bool CapturesOnly, bool Skip, bool Exchange>
    void generate(MoveList& moves);
    template <bool Skip, bool Exchange>
    void add(Move*& out, int from, int to, int captured, int promotion, int movingType);
    template <bool Skip, bool Exchange>
    void addTargets(Move*& out, int from, Bits targets, int movingType);
    template <bool Skip, bool Exchange>
    void addPromotions(Move*& out, int from, int to, int captured);
    int exchangeScore(int from, int to, int captured, int promotion);
    // The square of the least valuable piece of the side attacking t, with only the pieces on
    // `present` left on the board; -1 when there is none.
    int leastValuableAttacker(int t, int side, Bits present) const;
    // What the side wins by exchanging on t, where a piece of victimType stands, with only the
    // pieces on `present` left; never negative.
    int exchangeOn(int t, int side, Bits present, int victimType) const;
    bool kingAttackedCached();

    BitBoard& board_;
    Move prototype_;  // the position state every generated move carries
    bool kingAttackValid_ = false;
    bool kingAttackValue_ = false;
};

}  // namespace talvora
