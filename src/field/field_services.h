// What a play field needs from the rest of the game, handed in at construction so that the
// field reaches nothing global: the object-type rows, file bytes, sounds, the log and the
// current play record. The game scene fills it from the application; tests and the field
// simulator fill it with their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field/object_type.h"

struct PlayRecord;

// Reads a named file of the data archive into a caller's buffer.
class IFieldFiles {
public:
    virtual ~IFieldFiles() = default;
    // Bytes read; 0 when the file is missing or larger than the capacity.
    virtual size_t readFile(const char* name, uint8_t* buffer, size_t capacity) = 0;
};

// Sound effects with a pan (-100 left .. +100 right); index 1..69 is the file "%02d.wav".
class ISoundSink {
public:
    virtual ~ISoundSink() = default;
    virtual void playSound(int index, int pan) = 0;
};

// One line of the start-up and error log.
class IFieldLog {
public:
    virtual ~IFieldLog() = default;
    virtual void writeLine(const char* text) = 0;
};

struct FieldServices {
    const ObjectTypeRecord* objectTypes = nullptr;  // kObjectTypeCount rows, read-only
    IFieldFiles* files = nullptr;                   // null: no image is ever found
    ISoundSink* sounds = nullptr;                   // null: silent
    IFieldLog* log = nullptr;                       // null: nothing is logged
    const PlayRecord* record = nullptr;             // the current play; read at start
};
