#pragma once

// Enumerations of the graphical interface. They are used by ordinal to index arrays of menu items,
// images and saved appearance values, so the order of the constants matters.

#include "game/SessionTypes.h"

namespace talvora {

enum class ViewMode : int { GAME, EDIT_BOARD, REPLAY, ANALYSE };

enum PieceImage : int {
    WHITE_PAWN,
    WHITE_ROOK,
    WHITE_KNIGHT,
    WHITE_BISHOP,
    WHITE_QUEN,
    WHITE_KING,
    BLACK_PAWN,
    BLACK_ROOK,
    BLACK_KNIGHT,
    BLACK_BISHOP,
    BLACK_QUEN,
    BLACK_KING,
    PIECE_IMAGE_COUNT
};

// BOARD_HIGH_CONTRAST: plain squares and outlined pieces, for players with low vision.
enum BoardStyle : int { BOARD_STONE, BOARD_WOODEN1, BOARD_WOODEN2, BOARD_HIGH_CONTRAST };

enum PieceSet : int {
    PIECES_CLASSIC1,
    PIECES_CLASSIC2,
    PIECES_3D_SMALL,
    PIECES_3D_MEDIUM,
    PIECES_3D_BIG
};

enum FileItem : int {
    NEW_GAME,
    LOAD_GAME,
    LOAD_REPLAY,
    ANALYSE_GAME,
    SAVE_GAME,
    EDIT_BOARD,
    EXIT_GAME,
    FILE_ITEM_COUNT
};

enum PlayersItem : int {
    COMPUTER_PLAYS_WHITE,
    COMPUTER_PLAYS_BLACK,
    TWO_HUMANS,
    REVERSE_BOARD,
    HUMAN_1_CLOCK,
    HUMAN_2_CLOCK,
    PLAYERS_ITEM_COUNT
};

enum LevelItem : int {
    LEVEL_1,
    LEVEL_2,
    LEVEL_3,
    LEVEL_4,
    LEVEL_5,
    LEVEL_6,
    LEVEL_7,
    LEVEL_TIME_1,
    LEVEL_TIME_2,
    LEVEL_TIME_3,
    LEVEL_TIME_4,
    LEVEL_TIME_5,
    LEVEL_TIME_6,
    LEVEL_TIME_7,
    CUSTOM_LEVEL,
    LEVEL_ITEM_COUNT
};

enum ActionItem : int {
    TAKE_BACK,
    HINT,
    MOVES_AVALIBLE,
    GAME_INFO,
    REVIEW_GAME,
    ANALYSIS,
    ACTION_ITEM_COUNT
};

enum AppearanceItem : int {
    STONE_BOARD,
    WOODEN_BOARD1,
    WOODEN_BOARD2,
    CLASSIC1_PIECES,
    CLASSIC2_PIECES,
    SMALL_PIECES,
    MEDIUM_PIECES,
    BIG_PIECES,
    LOW_DETAIL_IMAGES,
    HIGH_DETAIL_IMAGES,
    NN_FILTERING,
    BILINEAR_FILTERING,
    AA_OFF,
    AA_ON,
    APPEARANCE_ITEM_COUNT
};

enum HelpItem : int { ABOUT, HELP_ITEM_COUNT };

// The menus of the review bars and the edit bar have constants of the same names as the game
// bar's; they live in their own scopes.
struct WatchItem {
    enum : int { GAME_INFO, REVERSE_BOARD, HINT, SAVE_TO_THIS_POINT, EXIT, COUNT };
};
struct AnalyseItem {
    enum : int { GAME_INFO, REVERSE_BOARD, SAVE_TO_THIS_POINT, EXIT, COUNT };
};
struct EditItem {
    enum : int {
        WHITE_PLAYER_TO_MOVE,
        BLACK_PLAYER_TO_MOVE,
        CASTLING_FLAGS,
        EN_PASSANT,
        CLEAR_BOARD,
        START_POSITION,
        MOVES_AVALIBLE,
        GAME_INFO,
        REVERSE_BOARD,
        SAVE_GAME,
        EXIT_EDITING,
        COUNT
    };
};

enum CastlingItem : int {
    WHITE_SHORT_CASTLE,
    WHITE_LONG_CASTLE,
    BLACK_SHORT_CASTLE,
    BLACK_LONG_CASTLE,
    CASTLING_ITEM_COUNT
};

enum MenuGroup : int { CLOCK1_ITEMS, CLOCK2_ITEMS, LEVEL_ITEMS, PLAYER_ITEMS, MENU_GROUP_COUNT };

}  // namespace talvora
