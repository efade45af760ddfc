// Turns an effect into mono samples, levelled so its loudest sample is the effect's level.
#pragma once

#include <vector>

#include "effect.h"

constexpr int kEffectRate = 44100;

std::vector<float> renderEffect(const Effect& effect);
