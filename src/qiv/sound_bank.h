// Sound effects and music over SDL2_mixer. Volumes are 0..100 (the settings' scale), pans
// -100 (left) .. 100 (right). Without an audio device every slot still keeps its bookkeeping.
#pragma once

#include <cstdint>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace qiv {

struct SoundInfo {
    bool music = false;
    bool loaded = false;
    bool playing = false;
    int pan = 0;
    int volume = 100;
    int mixerVolume = -1;  // what the mixer holds for it (0..128), -1 without sound
    int channel = -1;
    // an effect's converted samples as the mixer plays them (null for music or without sound)
    const uint8_t* samples = nullptr;
    uint32_t sampleBytes = 0;
};

class SoundBank {
public:
    static constexpr int kChannels = 32;

    SoundBank() = default;
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    bool openDevice();
    void closeDevice();
    bool deviceOpen() const { return open; }

    // A slot for an effect made from a WAV file's bytes (empty or broken: a silent slot).
    int createSound(const std::vector<uint8_t>& wav);
    int createMusic();
    // Replaces the music of a slot; the slot keeps its volume. False for bad data.
    bool loadMusic(int slot, std::vector<uint8_t> bytes);

    void play(int slot);
    void stop(int slot);
    void setPan(int slot, int pan);
    void setVolume(int slot, int volume);
    SoundInfo info(int slot) const;
    int count() const { return static_cast<int>(slots.size()); }

private:
    struct Slot {
        bool music = false;
        Mix_Chunk* chunk = nullptr;
        Mix_Music* tune = nullptr;
        std::vector<uint8_t> bytes;  // the music streams from these
        int pan = 0;
        int volume = 100;
        int channel = -1;
    };
    Slot* slot(int index);
    const Slot* slot(int index) const;
    bool channelHolds(const Slot& s) const;
    void applyPan(const Slot& s) const;
    void freeSlot(Slot& s);

    std::vector<Slot> slots;
    int playingMusic = -1;
    bool open = false;
};

}  // namespace qiv
