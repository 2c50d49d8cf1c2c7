// Reads PGN with chess.js, a chess library independent of this program.
//
//   node chessjs_pgn.js CHESSJS_DIR fens FILE
//       One line per game of FILE: the final FEN and the number of plies, as chess.js reads it.
//       (tests/data/pgn/*.fens were made with this.)
//   node chessjs_pgn.js CHESSJS_DIR readback NATIVE_GAME EXPORTED_PGN
//       Plays the moves of a game file of this program (coordinate moves, optional FEN tag) with
//       chess.js, reads the exported PGN of the same game with chess.js in strict mode (every
//       move must be in exact standard algebraic notation), and checks that both reach the same
//       position with the same number of moves, that the PGN's lines have at most 80
//       characters, and that the seven tag roster comes first in order.
//   node chessjs_pgn.js CHESSJS_DIR roundtrip ORIGINAL_PGN EXPORTED_PGN
//       Reads the first game of a PGN file of any program and the game this program exported
//       after importing it (in strict mode), and checks that every tag of the original (SetUp
//       and FEN aside, which the exported game writes for its own start) is there with the same
//       value, the result included (one marked unfinished that ends in mate or stalemate goes
//       out with that result), and that both have the same moves and final position.
//   node chessjs_pgn.js CHESSJS_DIR comments PGN
//       Reads the first game of PGN in strict mode and prints its comments as chess.js keeps
//       them, one line each: the position after the move it follows, a tab, the comment.
//
// CHESSJS_DIR is the directory that npm installed chess.js into (its node_modules parent).
'use strict';
const fs = require('fs');
const path = require('path');

const [chessDir, mode, ...files] = process.argv.slice(2);
const { Chess } = require(path.join(path.resolve(chessDir), 'node_modules', 'chess.js'));

// The games of a PGN collection: a game begins at a tag line after movetext, outside comments.
function splitGames(text) {
    const games = [];
    let current = [];
    let inComment = false;
    let sawMoves = false;
    for (const line of text.split(/\r?\n/)) {
        if (!inComment && line.startsWith('[') && sawMoves) {
            games.push(current.join('\n'));
            current = [];
            sawMoves = false;
        }
        current.push(line);
        let outside = '';
        for (const c of line) {
            if (inComment) {
                if (c === '}') inComment = false;
            } else if (c === '{') {
                inComment = true;
            } else if (c === ';') {
                break;
            } else {
                outside += c;
            }
        }
        if (!line.startsWith('[') && !line.startsWith('%') && outside.trim() !== '')
            sawMoves = true;
    }
    if (sawMoves) games.push(current.join('\n'));
    return games;
}

// The game without its comments, which chess.js does not take everywhere the standard allows
// them (before the tags, or two in a row).
function withoutComments(game) {
    let text = '';
    let inComment = false;
    let inLineComment = false;
    for (const c of game) {
        if (inComment) {
            if (c === '}') inComment = false;
        } else if (inLineComment) {
            if (c === '\n') {
                inLineComment = false;
                text += c;
            }
        } else if (c === '{') {
            inComment = true;
        } else if (c === ';') {
            inLineComment = true;
        } else {
            text += c;
        }
    }
    return text.trim() + '\n';
}

function fail(message) {
    console.log('FAILED: ' + message);
    process.exit(1);
}

if (mode === 'fens') {
    const text = fs.readFileSync(files[0], 'utf8');
    for (const game of splitGames(text)) {
        const chess = new Chess();
        chess.loadPgn(withoutComments(game));
        console.log(chess.fen() + ' ' + chess.history().length);
    }
} else if (mode === 'readback') {
    const native = fs.readFileSync(files[0], 'utf8').split(/\r?\n/);
    const exported = fs.readFileSync(files[1], 'utf8');

    const played = new Chess();
    let count = 0;
    for (const line of native) {
        if (line.startsWith('[FEN "')) played.load(line.slice(6, line.lastIndexOf('"')).trim());
        if (!/^\d+\. /.test(line)) continue;
        for (const word of line.split(' ').slice(1)) {
            if (word === '') continue;
            try {
                played.move({ from: word.slice(0, 2), to: word.slice(2, 4), promotion: word[4] });
            } catch (error) {
                fail('chess.js finds ' + word + ' illegal in ' + played.fen());
            }
            ++count;
        }
    }

    const read = new Chess();
    try {
        read.loadPgn(exported, { strict: true });
    } catch (error) {
        fail('chess.js cannot read the exported PGN: ' + error.message);
    }
    const lines = exported.split('\n');
    for (const line of lines)
        if (line.length > 80) fail('a line longer than 80 characters: ' + line);
    const roster = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'];
    roster.forEach((name, i) => {
        if (!lines[i].startsWith('[' + name + ' "')) fail('tag ' + (i + 1) + ' is not ' + name);
    });
    if (read.history().length !== count)
        fail('chess.js reads ' + read.history().length + ' moves, the game has ' + count);
    if (read.fen() !== played.fen())
        fail('chess.js reaches ' + read.fen() + ' from the PGN, the game ' + played.fen());
    console.log('same position after ' + count + ' plies: ' + read.fen());
} else if (mode === 'roundtrip') {
    const original = new Chess();
    original.loadPgn(withoutComments(splitGames(fs.readFileSync(files[0], 'utf8'))[0]));
    const exported = new Chess();
    try {
        exported.loadPgn(fs.readFileSync(files[1], 'utf8'), { strict: true });
    } catch (error) {
        fail('chess.js cannot read the exported PGN: ' + error.message);
    }
    const headers = (game) => (game.getHeaders ? game.getHeaders() : game.header());
    const before = headers(original);
    const after = headers(exported);
    // A game marked unfinished that ends in mate or stalemate goes out with that result.
    let result = before.Result;
    if (result === '*' && original.isCheckmate()) result = original.turn() === 'w' ? '0-1' : '1-0';
    if (result === '*' && original.isStalemate()) result = '1/2-1/2';
    if (after.Result !== result) fail('the result ' + after.Result + ' should be ' + result);
    for (const [name, value] of Object.entries(before)) {
        if (name === 'SetUp' || name === 'FEN' || name === 'Result' || value === null) continue;
        if (after[name] !== value)
            fail('tag ' + name + ' was "' + value + '", is "' + after[name] + '" after export');
    }
    if (original.history().join(' ') !== exported.history().join(' '))
        fail('the moves differ: ' + original.history().join(' ') + ' / ' +
             exported.history().join(' '));
    if (original.fen() !== exported.fen())
        fail('the positions differ: ' + original.fen() + ' / ' + exported.fen());
    console.log('same tags, result ' + after.Result + ' and ' + exported.history().length +
                ' plies');
} else if (mode === 'comments') {
    const game = new Chess();
    try {
        game.loadPgn(fs.readFileSync(files[0], 'utf8'), { strict: true });
    } catch (error) {
        fail('chess.js cannot read the PGN: ' + error.message);
    }
    for (const { fen, comment } of game.getComments()) console.log(fen + '\t' + comment);
} else {
    fail('unknown mode ' + mode);
}
