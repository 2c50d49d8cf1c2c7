// Tunes evaluation weights of the configuration by Texel's method: the weights that make the
// static evaluation of quiet positions from played games predict the games' results best.
//
//   talvora_texel [--config FILE] [--keys FILE] [--passes N] [--skip PLIES] [--threads N]
//                 GAMES...
//
// GAMES are files of tools/selfplay.py --record: one game a line, the result (1-0, 0-1, 1/2-1/2)
// and then the moves in coordinates. From every game the positions after the first PLIES plies
// (default 16) are taken when they are quiet: the side to move is not in check and has no
// capture that wins material by exchange. A position's prediction is 1 / (1 + 10^(-K e / 400)),
// e its evaluation from White's side in centipawns; K is fitted first, then each weight is moved
// by its step up and down as long as the mean squared error against the results falls (a local
// search), halving the steps when a pass finds nothing. The keys come from --keys (one a line:
// KEY, KEY[i] for element i of a list such as "{10, 2, 0, 0}", or KEY[i+j] for elements i and j
// moved together, and optionally a step) or a built-in list. Prints the error before and after and
// the tuned lines of the configuration, also after every pass that lowered the error (so that a run
// cut off keeps what it found).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineFactory.h"
#include "main/ConfigFile.h"
#include "main/Main.h"
#include "main/Output.h"

namespace talvora {
namespace {

// The configuration's echo lines are of no use here.
class SilentOutput final : public Output {
  public:
    void echo(const std::string&, bool) override {}
    void message(const std::string&, bool) override {}
    void inlineText(const std::string&) override {}
    void failure(const std::string& line) override { std::cerr << line << "\n"; }
    void reply(const std::string&) override {}
};

struct Sample {
    std::string fen;
    double result = 0.5;  // White's score
};

struct Parameter {
    std::string key;
    int element = -1;  // -1: a plain number
    int step = 4;
    // A second element of the list that always takes the same value (-1: none), so that a
    // position table can stay symmetric between the queen's and the king's side.
    int twin = -1;
};

std::string readText(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The configuration text with each key set to its value (added when missing).
std::string withValues(const std::string& text, const std::map<std::string, std::string>& values) {
    std::istringstream in(text);
    std::string out;
    std::map<std::string, std::string> pending = values;
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find(" = ");
        if (eq != std::string::npos && line.rfind('/', 0) != 0) {
            const auto found = pending.find(line.substr(0, eq));
            if (found != pending.end()) {
                out += found->first + " = " + found->second + "\n";
                pending.erase(found);
                continue;
            }
        }
        out += line + "\n";
    }
    for (const auto& [key, value] : pending) out += key + " = " + value + "\n";
    return out;
}

std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> items;
    std::string inner = value.substr(1, value.size() - 2);
    std::stringstream stream(inner);
    for (std::string item; std::getline(stream, item, ',');) {
        const std::size_t first = item.find_first_not_of(' ');
        const std::size_t last = item.find_last_not_of(' ');
        items.push_back(first == std::string::npos ? "0" : item.substr(first, last - first + 1));
    }
    return items;
}

// The number of elements the evaluator reads from each of its list keys.
int listLength(const std::string& key) {
    static const std::map<std::string, int> LENGTHS = {
        {"<OptionalValue>Evaluator.BitBoard.Mobility", 8},
        {"<OptionalValue>Evaluator.BitBoard.BishopPair", 2},
        {"<OptionalValue>Evaluator.BitBoard.RookOnFile", 4},
        {"<OptionalValue>Evaluator.BitBoard.KingAttackWeight", 4},
        {"<OptionalValue>Evaluator.BitBoard.PassedPawnFreeStop", 2},
        {"<OptionalValue>Evaluator.BitBoard.KingFiles", 2},
        {"<OptionalValue>Evaluator.BitBoard.PawnThreat", 2},
        {"<OptionalValue>Evaluator.BitBoard.PieceBonus", 4}};
    const auto found = LENGTHS.find(key);
    return found == LENGTHS.end() ? 0 : found->second;
}

class Tuner final {
  public:
    Tuner(std::string baseText, std::vector<Sample> samples, std::vector<Parameter> parameters,
          int threads)
        : threads_(threads),
          baseText_(std::move(baseText)),
          samples_(std::move(samples)),
          parameters_(std::move(parameters)) {
        const ConfigFile base = ConfigFile::fromText(baseText_);
        // A list the file lacks starts as zeros, as long as the evaluator reads it.
        std::map<std::string, int> lengths;
        for (const Parameter& p : parameters_)
            lengths[p.key] =
                std::max({lengths[p.key], p.element + 1, p.twin + 1, listLength(p.key)});
        for (const auto& [key, length] : lengths) {
            if (base.contains(key)) {
                values_[key] = base.getString(key);
            } else if (length == 0) {
                values_[key] = std::to_string(0);
            } else {
                std::string zeros(1, '{');
                for (int i = 0; i < length; ++i) zeros.append(i == 0 ? "0" : ", 0");
                zeros.push_back('}');
                values_[key].swap(zeros);
            }
        }
    }

    int value(const Parameter& p) const {
        const std::string& text = values_.at(p.key);
        if (p.element < 0) return std::stoi(text);
        const std::vector<std::string> items = splitList(text);
        return static_cast<std::size_t>(p.element) < items.size()
                   ? std::stoi(items[static_cast<std::size_t>(p.element)])
                   : 0;
    }

    void setValue(const Parameter& p, int v) {
        std::string& text = values_[p.key];
        if (p.element < 0) {
            text = std::to_string(v);
            return;
        }
        std::vector<std::string> items = splitList(text);
        const int last = std::max(p.element, p.twin);
        if (items.size() <= static_cast<std::size_t>(last))
            items.resize(static_cast<std::size_t>(last) + 1, "0");
        items[static_cast<std::size_t>(p.element)] = std::to_string(v);
        if (p.twin >= 0) items[static_cast<std::size_t>(p.twin)] = std::to_string(v);
        std::string joined(1, '{');
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) joined.append(", ");
            joined.append(items[i]);
        }
        joined.push_back('}');
        text.swap(joined);
    }

    // Every sample's evaluation from White's side with the current values, the samples shared
    // out among the threads (each with its own board and evaluator).
    std::vector<int> evaluations() const {
        const ConfigFile config = ConfigFile::fromText(withValues(baseText_, values_));
        std::vector<int> scores(samples_.size());
        const std::size_t parts = static_cast<std::size_t>(std::max(1, threads_));
        // A failure in a worker (a configuration the evaluator refuses) is handed to the caller.
        std::vector<std::exception_ptr> failures(parts);
        const auto evaluatePart = [&](std::size_t part) {
            try {
                BitBoardSet set = makeBitBoardSet(config, false);
                for (std::size_t i = part; i < samples_.size(); i += parts) {
                    set.board->setBoardFromFen(samples_[i].fen);
                    const int score = set.evaluator->evaluateFull();
                    scores[i] = set.board->getSideToMove() == WHITE ? score : -score;
                }
            } catch (...) {
                failures[part] = std::current_exception();
            }
        };
        std::vector<std::thread> workers;
        for (std::size_t part = 1; part < parts; ++part) workers.emplace_back(evaluatePart, part);
        evaluatePart(0);
        for (std::thread& worker : workers) worker.join();
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);
        return scores;
    }

    double error(const std::vector<int>& scores, double k) const {
        double sum = 0;
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            const double predicted = 1.0 / (1.0 + std::pow(10.0, -k * scores[i] / 400.0));
            const double miss = samples_[i].result - predicted;
            sum += miss * miss;
        }
        return sum / static_cast<double>(samples_.size());
    }

    double error() const { return error(evaluations(), k_); }

    // The scale that makes the evaluations fit best, found by narrowing an interval.
    void fitScale() {
        const std::vector<int> scores = evaluations();
        double low = 0.1;
        double high = 3.0;
        for (int i = 0; i < 60; ++i) {
            const double a = low + (high - low) / 3;
            const double b = high - (high - low) / 3;
            if (error(scores, a) < error(scores, b))
                high = b;
            else
                low = a;
        }
        k_ = (low + high) / 2;
    }

    void tune(int passes) {
        double best = error();
        std::cout << "scale K = " << k_ << ", error " << best << std::endl;
        std::vector<int> steps;
        for (const Parameter& p : parameters_) steps.push_back(p.step);
        for (int pass = 0; pass < passes; ++pass) {
            bool improved = false;
            for (std::size_t i = 0; i < parameters_.size(); ++i) {
                const Parameter& p = parameters_[i];
                const int start = value(p);
                for (int direction : {1, -1}) {
                    setValue(p, start + direction * steps[i]);
                    const double e = error();
                    if (e < best) {
                        best = e;
                        improved = true;
                        break;
                    }
                    setValue(p, start);
                }
            }
            std::cout << "pass " << pass + 1 << ": error " << best << std::endl;
            // A run cut off before its end still leaves the best weights found so far.
            if (improved) {
                print();
                std::cout << std::flush;
            }
            if (!improved) {
                bool any = false;
                for (int& step : steps) {
                    if (step > 1) {
                        step /= 2;
                        any = true;
                    }
                }
                if (!any) break;
            }
        }
    }

    void print() const {
        std::map<std::string, bool> shown;
        for (const Parameter& p : parameters_) {
            if (shown[p.key]) continue;
            shown[p.key] = true;
            std::cout << p.key << " = " << values_.at(p.key) << "\n";
        }
    }

  private:
    int threads_ = 1;
    std::string baseText_;
    std::vector<Sample> samples_;
    std::vector<Parameter> parameters_;
    std::map<std::string, std::string> values_;
    double k_ = 1.0;
};

// Quiet positions of the recorded games.
std::vector<Sample> readSamples(const std::vector<std::string>& files, const ConfigFile& config,
                                int skip) {
    BitBoardSet set = makeBitBoardSet(config, false);
    std::vector<Sample> samples;
    for (const std::string& file : files) {
        std::istringstream lines(readText(file));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string result;
            words >> result;
            const double score = result == "1-0" ? 1.0 : result == "0-1" ? 0.0 : 0.5;
            if (result != "1-0" && result != "0-1" && result != "1/2-1/2") continue;
            set.board->newGame(false);
            int ply = 0;
            for (std::string text; words >> text; ++ply) {
                const std::optional<Move> move = set.generator->findMove(text);
                if (!move) break;
                set.board->makeMove(*move);
                if (ply + 1 < skip || set.board->isInCheck()) continue;
                MoveList captures;
                set.generator->generateMoves(captures, true, false, true);
                const bool quiet = std::none_of(captures.begin(), captures.end(),
                                                [](const Move& m) { return m.score > 0; });
                if (quiet) samples.push_back({set.board->toFen(), score});
            }
        }
    }
    return samples;
}

// Built-in keys: the bitboard evaluator's weights.
std::vector<Parameter> defaultParameters() {
    std::vector<Parameter> list;
    const char* plain[] = {
        "Evaluator.Material.AdditionalDynamicPawnScore",
        "Evaluator.PawnsAnalyse.IsolatedPawnPenalty",
        "Evaluator.PawnsAnalyse.DoublePawnPenalty",
        "Evaluator.PawnsAnalyse.FreePawnMaximumAward",
        "Evaluator.PawnsAnalyse.BlockedIsolatedPawnAdditionalPenalty",
        "Evaluator.PawnsAnalyse.KingProtectingPawnAtEndOrAfterCastlingAward",
        "Evaluator.PawnsAnalyse.KingNearPawnAtEndOrAfterCastlingAward",
        "Evaluator.King.MoveBeforeCastlingAtBeginPenalty",
        "Evaluator.BitBoard.ProtectingPieceScore",
        "Evaluator.BitBoard.AttackingPieceScore",
        "Evaluator.BitBoard.AttackingNotProtectedPieceScore",
        "Evaluator.BitBoard.AttackingCenterFriendlyFieldScore",
        "Evaluator.BitBoard.AttackingCenterEnemyFieldScore",
        "Evaluator.BitBoard.AttackingNonCenterFriendlyFieldScore",
        "Evaluator.BitBoard.AttackingNonCenterEnemyFieldScore",
        "Evaluator.BitBoard.AttackNotProtectedKingNeighbourFieldScore",
        "Evaluator.BitBoard.WeakFieldInPawnStructurePenalty",
        "Evaluator.BitBoard.PinningEnemyPieceWithKingAward",
        "<OptionalValue>Evaluator.BitBoard.PassedPawnEndingAward",
        "<OptionalValue>Evaluator.BitBoard.PassedPawnKingDistanceScore",
    };
    for (const char* key : plain) list.push_back({key, -1, 4});
    const std::pair<const char*, int> lists[] = {
        {"<OptionalValue>Evaluator.BitBoard.Mobility", 8},
        {"<OptionalValue>Evaluator.BitBoard.BishopPair", 2},
        {"<OptionalValue>Evaluator.BitBoard.RookOnFile", 4},
        {"<OptionalValue>Evaluator.BitBoard.KingAttackWeight", 4}};
    for (const auto& [key, size] : lists)
        for (int i = 0; i < size; ++i) list.push_back({key, i, 4});
    return list;
}

std::vector<Parameter> readParameters(const std::string& path) {
    std::vector<Parameter> list;
    std::istringstream lines(readText(path));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#') continue;
        Parameter p;
        const std::size_t bracket = key.find('[');
        if (bracket != std::string::npos && key.back() == ']') {
            const std::string index = key.substr(bracket + 1, key.size() - bracket - 2);
            p.element = std::stoi(index);
            const std::size_t plus = index.find('+');
            if (plus != std::string::npos) p.twin = std::stoi(index.substr(plus + 1));
            key = key.substr(0, bracket);
        }
        p.key = key;
        words >> p.step;
        list.push_back(p);
    }
    return list;
}

int run(int argc, char** argv) {
    std::string configPath = "data/Talvora.config";
    std::string keysPath;
    int passes = 20;
    int skip = 16;
    int threads = 1;
    std::vector<std::string> games;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--config" && hasValue) {
            configPath = argv[++i];
        } else if (arg == "--keys" && hasValue) {
            keysPath = argv[++i];
        } else if (arg == "--passes" && hasValue) {
            passes = std::stoi(argv[++i]);
        } else if (arg == "--skip" && hasValue) {
            skip = std::stoi(argv[++i]);
        } else if (arg == "--threads" && hasValue) {
            threads = std::max(1, std::stoi(argv[++i]));
        } else if (arg.rfind("--", 0) == 0) {
            std::cerr << "usage: talvora_texel [--config FILE] [--keys FILE] [--passes N] "
                         "[--skip PLIES] [--threads N] GAMES...\n";
            return 2;
        } else {
            games.push_back(arg);
        }
    }
    if (games.empty()) {
        std::cerr << "talvora_texel: no game file\n";
        return 2;
    }
    Main::setOutput(std::make_shared<SilentOutput>());
    // A small table: every board sizes its repetition table by it.
    const std::string baseText =
        withValues(readText(configPath), {{"TranspositionTableMemory(MB)", "1"},
                                          {"Evaluator.MaxRandomValue", "0"},
                                          {"Evaluator.LazyEval", "false"}});
    const std::vector<Sample> samples = readSamples(games, ConfigFile::fromText(baseText), skip);
    std::cout << samples.size() << " quiet positions" << std::endl;
    if (samples.empty()) return 1;
    Tuner tuner(baseText, samples,
                keysPath.empty() ? defaultParameters() : readParameters(keysPath), threads);
    tuner.fitScale();
    tuner.tune(passes);
    tuner.print();
    return 0;
}

}  // namespace
}  // namespace talvora

int main(int argc, char** argv) {
    try {
        return talvora::run(argc, argv);
    } catch (const std::exception& failure) {
        std::cerr << "talvora_texel: " << failure.what() << "\n";
        return 1;
    }
}
