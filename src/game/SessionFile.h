#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game/SessionTypes.h"

namespace talvora {

// What the program's game files hold for the window besides the game, in comment lines: the
// players and the human clocks ("GameLogic ..."), the menu choices ("WindowData ..."), the
// engine's level ("ComputerLevel ..."), the counters and the clocks' increment.
struct SessionSettings {
    bool twoHumans = false;
    std::array<HumanClock, 2> clocks{};
    int computerColor = 1;
    int takeBacksUsed = 0;
    int hintsUsed = 0;
    long long incrementMs = 0;
};

// The lines of the parts the session does not own: the engine's level line and the window's menu
// choices.
struct GameFileHooks {
    // The game has been read and replaces the one in progress; the settings lines follow.
    std::function<void()> gameRead;
    // The words after "ComputerLevel"; throws std::runtime_error for a bad number.
    std::function<void(const std::vector<std::string>&)> computerLevel;
    std::function<void(const std::array<int, 4>&)> menuSelections;
};

// The settings lines in the order the files have them. The clocks of a finished game are written
// as stopped; no menu choices write "null"; an increment is written only when there is one.
std::vector<std::string> settingsLines(const SessionSettings& settings, bool gameOver,
                                       const std::array<int, 4>* menuSelections,
                                       const std::string& levelLine);

// Applies one comment of a game file (other comments are ignored). A value that should be a
// number and is not throws std::runtime_error, after the values before it were applied; missing
// trailing values leave the rest as they are.
void applySettingsLine(const std::string& comment, SessionSettings& settings,
                       const GameFileHooks& hooks);

// Tells the two game formats apart by their first move: the program's own files write moves in
// coordinates ("1. e2e4 e7e5"), standard PGN in standard notation ("1. e4 e5") and always ends a
// game with its result. Tags, comments, escape lines and move numbers are passed over.
bool looksLikeStandardPgn(const std::string& text);

// The whole text of a game file; throws std::runtime_error when it cannot be read.
std::string readGameFileText(const std::string& path);

}  // namespace talvora
