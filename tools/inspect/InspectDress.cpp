// inspect dress TOP [--gold N] [--frames N] [--script FILE]: the wardrobe page
// for a player at top level TOP with N gold, on a store in memory; the
// script's touches are injected, and after each ended touch and at the end it
// prints the cards of every page, the worn pieces, save and buy, the suit
// panel, the gold and the stored dress-up keys.
#include <algorithm>
#include <string>
#include <vector>

#include "FormKit.h"
#include "Inspect.h"
#include "app/runData/RunDataManager.h"
#include "eng/Director.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"
#include "eng/UserStore.h"
#include "game/meta/ChangeClothesSystem.h"
#include "game/meta/UIFormDressed.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/UserManager.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UILabel.h"

namespace inspect {
namespace {

using vesk::ChangeClothesSystem;
using vesk::ClothesNode;
using vesk::UIFormDressed;

// Puts the wardrobe page in front of a made-up player and prints its state before and after
// scripted taps. All arguments, the script included, are read before the session starts. Then come
// the tables, the run data, the player and the clothes system, in that order, and only then the
// form that shows them. The loop injects touches and runs frames, while printState reads the form
// together with the shared managers and the store. Those managers are singletons and are destroyed
// at the end.
constexpr int kMaxFrames = 36000;
// The position is the page number given to getCards, so the order matters and the count has to
// match the loop of five in printState.
constexpr const char* kPageNames[] = {"coats", "pants", "hairs", "suits", "dresses"};

// A node counts as shown only when it and all its ancestors are visible. A null node skips the
// loop and gives true, which is why the on helper tests the pointer first.
bool shownUp(const eng::Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

// A control that is null or not a label gives "-", since the cast yields null in both cases.
std::string label(qk::UIBase* control) {
    auto* l = dynamic_cast<qk::UILabelBase*>(control);
    return l ? l->getString() : "-";
}

// A button is on when it exists, is visible up to the root and accepts touches; any one of these
// failing prints it as off.
bool on(UIFormDressed* form, const char* name) {
    qk::UIBase* button = form->getChildByName(name);
    return button && shownUp(button) && button->getEnableUserTouch();
}

void printState(UIFormDressed* form, std::ostream& out) {
    for (int page = 0; page < 5; ++page) {
        out << "  " << kPageNames[page] << (form->getCurrentPage() == page ? " (shown):" : ":");
        for (ClothesNode* card : form->getCards(page)) {
            // A card stands for a piece of clothing or for a suit: the suit is read only when
            // there are no clothes, so one of the two has to be set.
            out << " " << (card->getClothes() ? card->getClothes()->skin : card->getSuit()->name) << ":"
                << card->getType();
            if (card->getSuit()) out << "(" << label(widgets::child(card->getControl(), "tb18")) << ")";
            // The star needs the card's own parents to be visible as well, because shownUp walks
            // up to the root.
            if (shownUp(widgets::child(card->getControl(), "or24"))) out << "*";
        }
        out << "\n";
    }
    std::string worn;
    // An empty slot prints as "-" so that the later pieces keep their position: three slots with
    // the middle one empty read as "a - c".
    for (const auto& piece : ChangeClothesSystem::getInstance()->getCurrentDressedClothes())
        worn += std::string(worn.empty() ? "" : " ") + (piece ? piece->skin : "-");
    out << "  worn: " << worn << "\n";
    out << "  save: " << (on(form, "bt7") ? "on" : "off") << ", buy: "
        << (on(form, "bt8") ? "on " + label(form->getChildByName("tb9")) : std::string("off")) << "\n";
    // With the panel hidden the whole line is left out, so its absence is also information.
    if (shownUp(form->getChildByName("or21")))
        out << "  suit panel: " << label(form->getChildByName("tb11")) << "/" << label(form->getChildByName("tb13"))
            << (on(form, "bt9") ? ", claim on" : ", claim off") << "\n";
    qk::UIBase* cover = form->getChildByName("or39");
    // The cover must be both found and attached to a parent to count as a lock.
    if (cover && cover->getParent()) out << "  locked\n";
    eng::UserStore* store = eng::UserStore::instance();
    // The "-" passed along is the fallback text for a key that has no stored value.
    out << "  gold " << UserManager::getInstance()->getGolds() << "; bought \""
        << store->getString(ChangeClothesSystem::kBoughtKey, "-") << "\" worn \""
        << store->getString(ChangeClothesSystem::kWornKey, "-") << "\" suit awards \""
        << store->getString(ChangeClothesSystem::kSuitAwardKey, "-") << "\"\n";
}

int runDress(Context& c) {
    int top = 0, gold = 0, frames = 0;
    if (c.args.empty() || !parseInt(c.args[0], top) || top < 1 || top > 100000) {
        c.err << "inspect dress: TOP is a top level from 1 to 100000\n";
        return 2;
    }
    std::vector<ScriptTouch> touches;
    for (std::size_t i = 1; i < c.args.size(); ++i) {
        const std::string& a = c.args[i];
        // The test for a following argument makes an option without its value fall through to the
        // unknown argument message. The value is consumed by the increment of i.
        if (a == "--gold" && i + 1 < c.args.size()) {
            if (!parseInt(c.args[++i], gold) || gold < 0) {
                c.err << "inspect dress: --gold takes a count of 0 or more\n";
                return 2;
            }
        } else if (a == "--frames" && i + 1 < c.args.size()) {
            if (!parseInt(c.args[++i], frames) || frames < 0 || frames > kMaxFrames) {
                c.err << "inspect dress: --frames takes 0 to " << kMaxFrames << "\n";
                return 2;
            }
        } else if (a == "--script" && i + 1 < c.args.size()) {
            if (!readTouchScript(c.args[++i], "inspect dress", touches, c.err)) return 2;
        } else {
            c.err << "inspect dress: unknown argument " << a << "\n";
            return 2;
        }
    }
    // Each touch needs its own frame and the one after it. A touch on frame 40 raises the count to
    // at least 42, so frames 40 and 41 both run, whatever --frames said.
    for (const ScriptTouch& t : touches) frames = std::max(frames, t.frame + 2);

    Session session;
    std::string error;
    if (!session.start(c.sessionOptions(), error)) {
        c.err << "inspect dress: " << error << "\n";
        return 2;
    }
    // Declared after the session, so it is destroyed before it.
    FormKitScope kit;
    if (!kit.load(c.err)) return 2;
    if (!qk::EditorDataManager::getInstance()->initGameDataWithFile("gamedata.bin")) {
        c.err << "inspect dress: the demo tables do not load\n";
        return 2;
    }
    qk::SceneCommonDataManager::getInstance()->initWithFile("Scene/scene.config");
    vesk::RunDataManager::getInstance()->initDatas();
    // The store is switched to memory before the player is loaded, so the load and the later saves
    // do not use a store on disk.
    eng::UserStore::instance()->openInMemory();
    UserManager* user = UserManager::getInstance();
    user->load();
    // Set after the load, which could otherwise overwrite them, and before the clothes system and
    // the form start up.
    user->setTopLevelId(top);
    user->setGolds(gold);
    ChangeClothesSystem::getInstance()->initClothesSystem();

    qk::UIManager* ui = qk::UIManager::getInstance();
    ui->initUISystem(session.scene());
    ui->runWithFormByName(UIFormDressed::kFormName, 0);
    // Null stands for two cases, no form at all and a form of another class, and both end in the
    // message below.
    auto* form = dynamic_cast<UIFormDressed*>(ui->getCurrentForm(0));
    int result = 0;
    if (!form) {
        c.err << "inspect dress: no wardrobe page in the layout files\n";
        result = 2;
    } else {
        // Keeps the form alive if a tap closes the page, as printState still reads it afterwards.
        // The reference is dropped at the end of this block, before the managers are destroyed.
        eng::RefPtr<qk::UIBase> hold(form);
        c.out << "dress at top level " << top << " with " << gold << " gold\n";
        printState(form, c.out);
        eng::RenderView* view = eng::Director::instance()->getRenderView();
        for (int f = 0; f < frames; ++f) {
            bool ended = false;
            // The whole list is scanned for every frame, so the script need not be sorted; touches
            // on the same frame are injected in list order.
            for (const ScriptTouch& touch : touches) {
                if (touch.frame != f) continue;
                view->injectTouch(touch.phase, 0, touch.point);
                if (touch.phase == eng::TouchPhase::Ended) {
                    c.out << "frame " << f << " tap (" << touch.point.x << "," << touch.point.y << ")\n";
                    ended = true;
                }
            }
            session.runFrame();
            // One more frame lets the page react before it is printed, and it counts towards the
            // total. For a touch that ends on frame 10 the state is printed after frame 11, and
            // the loop goes on at 12.
            if (ended) {
                session.runFrame();
                ++f;
                printState(form, c.out);
            }
        }
        c.out << "after " << frames << " frames; pop-ups:";
        for (const eng::Node* child : ui->getPopUpLayer()->getChildren())
            if (const auto* popUp = dynamic_cast<const qk::UIBase*>(child)) c.out << " " << popUp->getFormName();
        c.out << "\n";
        // A failed picture only sets the result, so that the managers below are still destroyed.
        if (!c.pngPath.empty() && !session.writePng(c.pngPath, c.err)) result = 1;
    }
    // The clothes system was set up last and goes first, followed by the player and the run data;
    // the table managers go last.
    ChangeClothesSystem::destroyInstance();
    UserManager::destroyInstance();
    vesk::RunDataManager::destroyInstance();
    qk::EditorDataManager::destroyInstance();
    qk::SceneCommonDataManager::destroyInstance();
    return result;
}

// The command becomes known as a side effect of setting up this constant.
const bool registered = registerCommand(
    {"dress", "TOP [--gold N] [--frames N] [--script FILE]: the wardrobe page for a player at top level TOP, "
              "touched by the script (lines FRAME began|moved|ended X Y); the cards, worn pieces, save and buy, "
              "suit panel, gold and stored dress-up keys after each tap",
     runDress});

} // namespace
} // namespace inspect
