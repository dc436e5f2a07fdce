#include "veskCore/component/ui/controls/UIDynamicCheckBoxGroup.h"

#include <algorithm>

#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Touch.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/controls/UICheckBox.h"

namespace qk {

std::vector<eng::Rect> UIDynamicCheckBoxGroup::tabRects(int count, int current, float width, float height,
                                                        float selectedPercent) {
    std::vector<eng::Rect> rects;
    if (count < 1) return rects;
    count = std::min(count, kMaxTabs);
    const float selected = count == 1 ? width : selectedPercent * width / 100;
    const float normal = count == 1 ? 0 : (width - selected) / static_cast<float>(count - 1);
    for (int i = 0; i < count; ++i) {
        float x = 0;
        if (i < current) {
            x = normal * static_cast<float>(i) + normal / 2;
        } else if (i == current) {
            x = normal * static_cast<float>(current) + selected / 2;
        } else {
            x = selected + normal * static_cast<float>(i - 1) + normal / 2;
        }
        const float w = i == current ? selected : normal;
        rects.emplace_back(x - w / 2, -height / 2, w, height);
    }
    return rects;
}

bool UIDynamicCheckBoxGroup::initWith(const std::string& form, const std::string& element,
                                      const UISourceControlData& data) {
    if (!UIBase::initWith(form, element, data)) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    // Values 0 and 1 are the enter and out actions; there is no anchor type.
    setAnchorType(AnchorCenter);
    setContentSize(getLayoutRect().size);
    setEnterActionId(layout.getInt(data, 0, -1));
    setOutActionId(layout.getInt(data, 1, -1));
    const int count = std::min(layout.getInt(data, 2), kMaxTabs);
    _pictures[0] = layout.getString(data, 3);
    _pictures[1] = layout.getString(data, 4);
    _pictures[2] = layout.getString(data, 27);
    _current = layout.getInt(data, 5);
    if (_current < 0 || _current >= count) _current = 0;
    _selectedPercent = static_cast<float>(std::clamp(layout.getInt(data, 6), 0, 100));
    _duration = std::max(0.0f, layout.getFloat(data, 19));
    _ease = layout.getInt(data, 20, -1);
    _keepTouch = layout.getInt(data, 24) == 1;
    _selectActionId = layout.getInt(data, 26, -1);
    for (const std::string& tab : splitNames(layout.getString(data, 28))) {
        const int index = std::atoi(tab.c_str());
        if (index >= 0 && index < count) _locked.insert(index);
    }
    const eng::Size& size = getContentSize();
    _container = eng::Node::create();
    _container->setPosition(eng::Vec2(-size.width / 2, 0));
    addChild(_container.get(), getLayoutZOrder());
    for (int i = 0; i < count; ++i) {
        DynamicControlNode* tab = DynamicControlNode::create();
        if (!tab) continue;
        tab->index = i;
        _container->addChild(tab);
        _tabs.emplace_back(tab);
    }
    const std::vector<eng::Rect> rects = tabRects(count, _current, size.width, size.height, _selectedPercent);
    for (std::size_t i = 0; i < _tabs.size() && i < rects.size(); ++i) {
        _tabs[i]->rect = rects[i];
        _tabs[i]->setPosition(eng::Vec2(rects[i].midX(), 0));
    }
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) {
        _touched = getEnableUserTouch() && getTouchRectInWorldTransform().containsPoint(t->getLocation());
        return _touched;
    };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event*) {
        if (_touched && getEnableUserTouch()) tapAt(t->getLocation());
        _touched = false;
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    setTouchListener(listener);
    _dirty = !_tabs.empty();
    scheduleUpdate();
    return true;
}

UIDynamicCheckBoxGroup::DynamicControlNode* UIDynamicCheckBoxGroup::getTab(int tab) const {
    return tab >= 0 && tab < getTabCount() ? _tabs[static_cast<std::size_t>(tab)].get() : nullptr;
}

void UIDynamicCheckBoxGroup::setCurLayerIndex(int tab) {
    if (getTab(tab)) _current = tab;
}

void UIDynamicCheckBoxGroup::setCurrentLayerByIndex(int tab, bool force) {
    if (!getTab(tab) || (tab == _current && !force)) return;
    _current = tab;
    _dirty = true;
}

void UIDynamicCheckBoxGroup::setControlUnOpen(int tab) {
    if (!getTab(tab) || !_locked.insert(tab).second) return;
    _dirty = true;
}

void UIDynamicCheckBoxGroup::removeControlUnOpen(int tab) {
    if (_locked.erase(tab) > 0) _dirty = true;
}

void UIDynamicCheckBoxGroup::tapAt(const eng::Vec2& world) {
    const eng::Vec2 at = _container->convertToNodeSpace(world);
    for (const auto& tab : _tabs) {
        if (!tab->rect.containsPoint(at)) continue;
        if (isControlUnOpen(tab->index)) {
            if (_selectCallback) _selectCallback(tab->index);
        } else if (tab->index != _current) {
            if (!_keepTouch) setEnableUserTouch(false);
            _current = tab->index;
            _dirty = true;
        }
        return;
    }
}

void UIDynamicCheckBoxGroup::update(float) {
    if (!_dirty) return;
    _dirty = false;
    relayout();
}

void UIDynamicCheckBoxGroup::relayout() {
    eng::RefPtr<UIBase> keep(this);
    ++_relayouts;
    const eng::Size& size = getContentSize();
    const std::vector<eng::Rect> rects = tabRects(getTabCount(), _current, size.width, size.height, _selectedPercent);
    eng::WeakRef<UIBase> self = getSelfWatcher();
    for (std::size_t i = 0; i < _tabs.size() && i < rects.size(); ++i) {
        DynamicControlNode* tab = _tabs[i].get();
        const int index = tab->index;
        tab->rect = rects[i];
        const int state = isControlUnOpen(index) ? 2 : index == _current ? 1 : 0;
        if (!tab->background || tab->background->getParent() == nullptr) {
            tab->background = _pictures[state].empty() ? nullptr : eng::Sprite::create(_pictures[state]);
            if (tab->background) tab->addChild(tab->background.get(), -1);
        } else if (!_pictures[state].empty()) {
            tab->background->setTexture(_pictures[state]);
        }
        eng::FiniteTimeAction* resize = nullptr;
        if (tab->background && tab->background->getContentSize().width > 0) {
            resize = eng::ScaleTo::create(_duration, rects[i].size.width / tab->background->getContentSize().width, 1.0f);
        } else {
            resize = eng::DelayTime::create(_duration);
        }
        if (i == 0 && !_keepTouch) {
            resize = eng::Sequence::create(resize, eng::CallFunc::create([self]() {
                if (UIBase* bar = self.get()) bar->setEnableUserTouch(true);
            }), nullptr);
        }
        eng::Node* target = tab->background ? static_cast<eng::Node*>(tab->background.get()) : tab;
        target->stopActionByTag(kScaleActionTag);
        if (eng::Action* eased = createUIEaseAction(_ease, resize)) {
            eased->setTag(kScaleActionTag);
            target->runAction(eased);
        }
        tab->stopAllActions();
        tab->runAction(createUIEaseAction(_ease, eng::MoveTo::create(_duration, eng::Vec2(rects[i].midX(), 0))));
    }
    if (_selectActionId >= 0) VelaActionDataManager::getInstance()->runActionByNode(this, _selectActionId);
    if (_selectCallback && getTab(_current)) _selectCallback(_current);
}

} // namespace qk
