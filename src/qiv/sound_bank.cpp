/*
 * Keeps effects and music in one list of slots, and a slot's index is its handle until closeDevice
 * empties the list. Creating a slot works without a device; the sound stays silent, but its pan
 * and volume are still stored. Effects take whichever mixer channel is free, so a slot remembers
 * its last channel and checks that it still owns it before touching it. Music has a single player,
 * and playingMusic records which slot holds it.
 */
#include "qiv/sound_bank.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

namespace qiv {

namespace {

// Maps 0..100 onto the mixer's 0..128, rounding down: 70 gives 70 * 128 / 100 = 89.
int mixerVolumeOf(int volume) { return std::clamp(volume, 0, 100) * MIX_MAX_VOLUME / 100; }

// The mixer converts an effect in a buffer sized for every step of the conversion (a mono
// 16-bit file takes four times its size) and keeps all of it; the samples fill only part.
void trimChunk(Mix_Chunk& chunk) {
    // allocated is 0 when the mixer does not own the sample buffer, and such a buffer must not be
    // reallocated.
    if (chunk.allocated == 0 || chunk.abuf == nullptr || chunk.alen == 0) return;
    // When the reallocation fails the old block is still valid, so the chunk simply keeps it.
    if (void* fitted = SDL_realloc(chunk.abuf, chunk.alen))
        chunk.abuf = static_cast<Uint8*>(fitted);
}

}  // namespace

SoundBank::~SoundBank() { closeDevice(); }

bool SoundBank::openDevice() {
    if (open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    open = true;
    return true;
}

// Playback halts first, then the slots are freed while the mixer is still open, and only then does
// the audio shut down. Every handle given out before is out of range afterwards.
void SoundBank::closeDevice() {
    if (open) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    for (Slot& s : slots) freeSlot(s);
    slots.clear();
    playingMusic = -1;
    if (open) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    open = false;
}

// The tune goes before its bytes because it streams from them. Pan and volume are left alone, so
// they carry over to the next music loaded into the slot.
void SoundBank::freeSlot(Slot& s) {
    if (s.chunk) Mix_FreeChunk(s.chunk);
    if (s.tune) Mix_FreeMusic(s.tune);
    s.chunk = nullptr;
    s.tune = nullptr;
    s.bytes.clear();
    s.channel = -1;
}

SoundBank::Slot* SoundBank::slot(int index) {
    if (index < 0 || index >= count()) return nullptr;
    return &slots[static_cast<size_t>(index)];
}

const SoundBank::Slot* SoundBank::slot(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return &slots[static_cast<size_t>(index)];
}

int SoundBank::createSound(const std::vector<uint8_t>& wav) {
    Slot s;
    if (open && !wav.empty()) {
        SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
        // The 1 makes the mixer close rw, even on failure. The samples are converted into the
        // chunk's own buffer, so wav is not needed after this call.
        if (rw) s.chunk = Mix_LoadWAV_RW(rw, 1);
        if (s.chunk) {
            trimChunk(*s.chunk);
            Mix_VolumeChunk(s.chunk, mixerVolumeOf(s.volume));
        }
    }
    // A silent slot is added too, so the caller gets a usable index either way.
    slots.push_back(std::move(s));
    return count() - 1;
}

int SoundBank::createMusic() {
    Slot s;
    s.music = true;
    slots.push_back(std::move(s));
    return count() - 1;
}

bool SoundBank::loadMusic(int index, std::vector<uint8_t> bytes) {
    Slot* s = slot(index);
    if (!s || !s->music) return false;
    if (playingMusic == index) {
        Mix_HaltMusic();
        playingMusic = -1;
    }
    // The old music is gone from here on, so a load that fails leaves the slot empty.
    freeSlot(*s);
    if (!open || bytes.empty()) return false;
    // The bytes must sit in the slot before the tune is opened on them. When slots grows, the
    // vector's storage moves along by pointer, so the tune's data stays in place.
    s->bytes = std::move(bytes);
    SDL_RWops* rw = SDL_RWFromConstMem(s->bytes.data(), static_cast<int>(s->bytes.size()));
    if (rw) s->tune = Mix_LoadMUS_RW(rw, 1);
    if (!s->tune) s->bytes.clear();
    return s->tune != nullptr;
}

// A channel number alone proves nothing: once the effect ends, another one may be given the same
// channel. The mixer also remembers a finished chunk, so both checks are needed.
bool SoundBank::channelHolds(const Slot& s) const {
    return open && s.channel >= 0 && Mix_Playing(s.channel) && Mix_GetChunk(s.channel) == s.chunk;
}

void SoundBank::applyPan(const Slot& s) const {
    // Panning only lowers the far side: 50 gives left 255 * 50 / 100 = 127 and right 255.
    const int p = std::clamp(s.pan, -100, 100);
    const auto left = static_cast<Uint8>(p > 0 ? 255 * (100 - p) / 100 : 255);
    const auto right = static_cast<Uint8>(p < 0 ? 255 * (100 + p) / 100 : 255);
    // 255/255 takes the panning effect off the channel, which another sound may use next.
    Mix_SetPanning(s.channel, left, right);
}

void SoundBank::play(int index) {
    Slot* s = slot(index);
    if (!s || !open) return;
    if (s->music) {
        if (!s->tune) return;
        Mix_VolumeMusic(mixerVolumeOf(s->volume));
        if (Mix_PlayMusic(s->tune, -1) == 0) playingMusic = index;
        return;
    }
    if (!s->chunk) return;
    // Gives -1 when all channels are busy, and the effect is then dropped. Only the latest channel
    // is remembered for stop and setPan.
    s->channel = Mix_PlayChannel(-1, s->chunk, 0);
    if (s->channel >= 0) applyPan(*s);
}

void SoundBank::stop(int index) {
    Slot* s = slot(index);
    if (!s || !open) return;
    if (s->music) {
        // stopping a tune that is not playing leaves the one that is alone
        if (playingMusic == index) {
            Mix_HaltMusic();
            playingMusic = -1;
        }
        return;
    }
    if (channelHolds(*s)) Mix_HaltChannel(s->channel);
    s->channel = -1;
}

void SoundBank::setPan(int index, int pan) {
    Slot* s = slot(index);
    if (!s) return;
    s->pan = std::clamp(pan, -100, 100);
    if (!s->music && channelHolds(*s)) applyPan(*s);
}

void SoundBank::setVolume(int index, int volume) {
    Slot* s = slot(index);
    if (!s) return;
    s->volume = std::clamp(volume, 0, 100);
    if (s->chunk) Mix_VolumeChunk(s->chunk, mixerVolumeOf(s->volume));
    // Music volume is global to the mixer, so a slot that is not playing only stores its value and
    // play applies it.
    if (s->music && playingMusic == index) Mix_VolumeMusic(mixerVolumeOf(s->volume));
}

// Passing -1 to the volume calls reads the level without changing it. The samples pointer is
// borrowed and ends with the slot's chunk.
SoundInfo SoundBank::info(int index) const {
    SoundInfo i;
    const Slot* s = slot(index);
    if (!s) return i;
    i.music = s->music;
    i.pan = s->pan;
    i.volume = s->volume;
    if (s->music) {
        i.loaded = s->tune != nullptr;
        i.playing = open && playingMusic == index && Mix_PlayingMusic();
        if (i.playing) i.mixerVolume = Mix_VolumeMusic(-1);
    } else {
        i.loaded = s->chunk != nullptr;
        i.playing = channelHolds(*s);
        i.channel = i.playing ? s->channel : -1;
        if (s->chunk) {
            i.mixerVolume = Mix_VolumeChunk(s->chunk, -1);
            i.samples = s->chunk->abuf;
            i.sampleBytes = s->chunk->alen;
        }
    }
    return i;
}

}  // namespace qiv
