// The state of the Caps Lock, Num Lock and Scroll Lock keys, where the platform reports it.
#pragma once

struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// Reads the keyboard's lock state; false (and all unlit) where the window system does not tell.
bool QueryLockKeys(LockKeys& keys);
