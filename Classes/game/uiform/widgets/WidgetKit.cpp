/*
 * Gives the level widgets short calls to the UI, particle, sound and level managers. The helpers
 * pass null through: child returns null for a null control, and setVisible, setText and
 * addParticle ignore a null target, so a lookup can be nested in a change without a test in
 * between.
 */
#include "game/uiform/widgets/WidgetKit.h"

#include "board/model/LevelManager.h"
#include "eng/Node.h"
#include "profile/GameData.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UILabel.h"

namespace widgets {

qk::UIBase* createControl(const std::string& form, const std::string& element) {
    return qk::UIManager::getInstance()->createUIControlByName<qk::UIBase>(form, element, true);
}

qk::UIBase* child(qk::UIBase* control, const std::string& element) {
    return control ? control->getChildByName<qk::UIBase>(element) : nullptr;
}

void setVisible(eng::Node* node, bool visible) {
    if (node) node->setVisible(visible);
}

void setText(qk::UIBase* label, const std::string& text) {
    // Text goes only to real labels; an element of another type is silently left as it is.
    if (auto* l = dynamic_cast<qk::UILabelBase*>(label)) l->setString(text);
}

// The string made here selects the other overload, so this doesn't call itself.
void setText(qk::UIBase* label, int number) { setText(label, std::to_string(number)); }

qk::ParticleGroup* addParticle(eng::Node* parent, const std::string& group, const eng::Vec2& at, int z, int tag) {
    // Tested before the group is created, so that no group is left without a parent.
    if (!parent) return nullptr;
    qk::ParticleGroup* p = qk::ExtendParticleDataManager::getInstance()->createParticleGroupByName(group, at);
    if (p) parent->addChild(p, z, tag);
    return p;
}

void playSound(const std::string& path) { qk::SoundManager::getInstance()->playSound(path); }

int currentLevelDiff() {
    const Level* level = LevelManager::getInstance()->get(GameData::getInstance()->curLevel);
    return level ? level->difficulty : 0;
}

} // namespace widgets
