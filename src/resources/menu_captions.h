// The bilingual captions of the menu bar: ten menus of up to thirteen slots
// (slot 0 the menu title, slots 1..12 its items).  A slot with empty
// captions is a separator between items of its menu and empty after the last
// item.  "&" marks the access key.  Both languages use the same slots.
#pragma once

namespace resources {

constexpr int kMenuCount = 10;
constexpr int kMenuSlots = 13;

struct MenuCaption {
    const char* ru;
    const char* en;
};

// [menu 1..10][slot 0..12]; row 0 is unused.
extern const MenuCaption MenuCaptions[kMenuCount + 1][kMenuSlots];

// Number of used slots of a menu, title included (9, 7, 7, 9, 6, 11, 2, 13,
// 9 and 4).
int MenuUsedSlots(int menu);

}  // namespace resources
