/*
 * Draws tiles that join up with like neighbours. The neighbours are gathered into an eight-bit
 * mask, which the seamless helpers turn into picture numbers for four inner corners or twelve
 * outline pieces, and placePiece shows each number as a child sprite. After a change at one cell,
 * the "around" methods make the neighbouring tiles work out their own masks again. Corner frames
 * are looked up by name in the frame cache, so loadSeamlessSheet has to run before them.
 */
#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardLogic.h"
#include "boardview/SeamlessCorners.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Sprite.h"
#include "eng/SpriteFrame.h"
#include "eng/SpriteFrameCache.h"
#include "eng/Texture2D.h"
#include "veskCore/component/animation/Spine.h"

// Each corner piece is positioned at the tile's centre, and its anchor pushes it into one quarter.
// With y upwards, anchor (1, 0) puts the piece's lower right corner on the centre, so it fills the
// upper left quarter. The order must match that of cornerNumbers.
const std::array<eng::Vec2, 4> TileSprite::SEAMLESS_ANCHORPOINTS = {
    {eng::Vec2(1, 0), eng::Vec2(0, 0), eng::Vec2(1, 1), eng::Vec2(0, 1)}};

// Anchors outside 0 to 1 push a half-cell piece off the tile. With anchor x = 2 the piece spans
// from two to one piece widths left of the centre; the tile ends at one width, so the piece lies
// just outside it. The twelve form a ring, indexed like strokeFrames and strokeFlipped.
const std::array<eng::Vec2, 12> TileSprite::STROKE_ANCHORPOINTS = {
    {eng::Vec2(2, -1), eng::Vec2(1, -1), eng::Vec2(0, -1), eng::Vec2(-1, -1), eng::Vec2(2, 0), eng::Vec2(-1, 0),
     eng::Vec2(2, 1), eng::Vec2(-1, 1), eng::Vec2(2, 2), eng::Vec2(1, 2), eng::Vec2(0, 2), eng::Vec2(-1, 2)}};

namespace {

std::string pieceFrame(const std::string& folder, int number) {
    return folder + "/" + std::to_string(number) + ".png";
}

// Outline pieces drawn mirrored: the right-hand halves and corners.
bool strokeFlipped(size_t piece) { return piece == 1 || piece == 3 || piece == 5 || piece == 7 || piece == 11; }

// Null also when the view at that place is not a TileSprite, so callers need just one test.
TileSprite* viewAt(GameBoardLogic* logic, const IntCoord& c, int layer) {
    BoardViewHooks* view = logic ? logic->boardView : nullptr;
    return view ? dynamic_cast<TileSprite*>(view->tileAt(c, layer)) : nullptr;
}

// The existing neighbours of c on the page the mask reads.
std::vector<IntCoord> neighbours(GameBoardLogic* logic, const IntCoord& c) {
    std::vector<IntCoord> out;
    if (!logic || c.isnpos()) return out;
    const bool whole = logic->boardView && logic->boardView->isWholeBoard();
    const GameItemBook::CellPage& page = whole ? logic->itemBook.page : logic->itemBook.view;
    for (const IntCoord& n : IntCoord(c.row, c.column, 0).arround()) {
        const GameItemData* cell = page.get(n);
        if (cell && !cell->none()) out.push_back(n);
    }
    return out;
}

} // namespace

bool TileSprite::loadSeamlessSheet() {
    if (_seamless.folder.empty()) return false;
    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::instance();
    const std::string sheet = "plist/" + _seamless.folder + ".plist";
    if (!cache->isSpriteFramesWithFileLoaded(sheet) && !cache->addSpriteFramesWithFile(sheet)) {
        // Clearing the folder marks the tile as having no pictures: seamlessWithLogic then returns
        // at its first test, and the sheet is not tried again.
        _seamless.folder.clear();
        return false;
    }
    return true;
}

// The mask is 0 without a logic or a valid coordinate, which reads as having no brothers. What
// counts as a brother is left to hasBrotherAt, so a class can have its own rule.
uint8_t TileSprite::brotherStatusAtAround(const IntCoord& coord, GameBoardLogic* logic,
                                          const std::vector<IntCoord>& extra) const {
    if (!logic || coord.isnpos()) return 0;
    const bool whole = logic->boardView && logic->boardView->isWholeBoard();
    return seamless::brotherStatusAtAround(*logic, coord, extra, whole,
                                           [this, logic](const IntCoord& n) { return hasBrotherAt(n, logic); });
}

eng::Sprite* TileSprite::placePiece(eng::WeakRef<eng::Sprite>& piece, const std::string& frameName,
                                    const eng::Vec2& anchor, bool flipX) {
    eng::SpriteFrame* frame = eng::SpriteFrameCache::instance()->getSpriteFrameByName(frameName);
    // An unknown frame leaves the piece as it was, or absent if there was none.
    if (!frame) return piece.get();
    eng::Sprite* sprite = piece.get();
    if (sprite) {
        sprite->setSpriteFrame(frame);
    } else {
        sprite = eng::Sprite::createWithSpriteFrame(frame);
        if (!sprite) return nullptr;
        const float width = frame->getRect().size.width;
        // Makes the piece half a cell wide whatever its picture size: a frame one cell wide gets
        // 0.5, one two cells wide 0.25. Scale, place, anchor and mirroring are set only on
        // creation; later calls just swap the frame.
        sprite->setScale(0.5f * (width > 1.f ? kCellSize / width : 1.f));
        sprite->setPosition(getContentSize().width / 2.f, getContentSize().height / 2.f);
        sprite->setAnchorPoint(anchor);
        sprite->setFlippedX(flipX);
        addChild(sprite);
        piece = eng::WeakRef<eng::Sprite>(sprite);
    }
    // Nearest-pixel sampling keeps blended edge pixels from showing as lines where pieces meet. It
    // is a setting of the texture, so it affects every sprite that uses the same sheet.
    if (sprite->getTexture()) sprite->getTexture()->setAliasTexParameters();
    return sprite;
}

void TileSprite::seamlessWithLogic(const IntCoord& coord, GameBoardLogic* logic, const std::vector<IntCoord>& extra) {
    // A tile drawn by a skeleton gets no corner pictures.
    if (_spine.node || _seamless.folder.empty()) return;
    const std::array<int, seamless::kCornerCount> numbers =
        seamless::cornerNumbers(brotherStatusAtAround(coord, logic, extra));
    for (size_t k = 0; k < numbers.size(); ++k) {
        placePiece(_seamless.corners[k], pieceFrame(_seamless.folder, numbers[k]), SEAMLESS_ANCHORPOINTS[k], false);
    }
}

void TileSprite::seamlessAroundWithLogic(const IntCoord& coord, GameBoardLogic* logic, int layer,
                                         const std::vector<IntCoord>& extra) {
    if (_spine.node || _seamless.folder.empty()) return;
    for (const IntCoord& n : neighbours(logic, coord)) {
        // The neighbour gets its own coordinate, since its mask is read around itself, and the
        // same extra cells, so that both sides of a join agree.
        if (TileSprite* tile = viewAt(logic, n, layer)) tile->seamlessWithLogic(n, logic, extra);
    }
}

void TileSprite::strokeWithLogic(const IntCoord& coord, GameBoardLogic* logic) {
    if (!_stroke.useSkeleton && _stroke.folder.empty()) return;
    const std::array<int, seamless::kStrokeCount> frames =
        seamless::strokeFrames(brotherStatusAtAround(coord, logic, {}));
    // Animation "10" tells whether the skeleton can draw the outline; if not, the pictures below
    // are used. hasAnimation also proves that the node exists, so the loop uses it without a test.
    if (_stroke.useSkeleton && hasAnimation("10")) {
        for (size_t i = 0; i < frames.size(); ++i) {
            // Tracks start at 1 because loopStand plays on track 0; piece 0 uses track 1 and piece
            // 11 track 12.
            const int track = int(i) + 1;
            if (frames[i] == 0) {
                _spine.node->clearTrack(track);
                continue;
            }
            const std::string name = seamless::strokeAnimation(int(i), frames[i]);
            if (hasAnimation(name)) _spine.node->setAnimation(track, name, true);
        }
        return;
    }
    if (_stroke.folder.empty()) return;
    for (size_t i = 0; i < frames.size(); ++i) {
        eng::WeakRef<eng::Sprite>& piece = _stroke.pieces[i];
        if (frames[i] == 0) {
            if (eng::Sprite* sprite = piece.get()) sprite->removeFromParent();
            // The reference is emptied along with the removal, so that placePiece builds a new
            // sprite next time and does not reuse one that has no parent.
            piece = eng::WeakRef<eng::Sprite>();
            continue;
        }
        placePiece(piece, pieceFrame(_stroke.folder, frames[i]), STROKE_ANCHORPOINTS[i], strokeFlipped(i));
    }
}

void TileSprite::strokeAroundWithLogic(const IntCoord& coord, GameBoardLogic* logic, int layer) {
    if (!_stroke.useSkeleton && _stroke.folder.empty()) return;
    for (const IntCoord& n : neighbours(logic, coord)) {
        if (TileSprite* tile = viewAt(logic, n, layer)) tile->strokeWithLogic(n, logic);
    }
}
