#pragma once

// The members every element view class overrides: its resource names, its
// play step and its stand animation; made by the factory only.
#define TILE_VIEW_CLASS(Name)            \
protected:                               \
    Name() { _className = #Name; }       \
    friend struct TileFactory;           \
    void initialize() override;          \
    void playAnimation() override;       \
    void standAnimation() override
