// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where each control of the camera window stands, one row per control as
// laid out on the camera back, in twips. The window places its controls by
// these rows (app/layout.cpp) and the artwork painter draws its preview from
// them (tools/drawart). Plain data: no widget needed to read it.

namespace app {

struct Place {
    const char *name;
    int left, top, width, height; // twips; inside Frame1 relative to it
    const char *role;             // accessible name
    const char *does;             // accessible description
};

// The controls on the window itself. Screen readers and test tools find the
// controls by their accessible names.
inline constexpr Place WindowPlaces[] = {
    {"Label1", 2715, 330, 705, 225, "Power",
     "Left button ends the program, right button minimizes its windows"},
    {"Command5", 2640, 735, 525, 195, "Erase", "Moves the picture shown to the trash"},
    {"Command6", 3435, 735, 525, 195, "Zoom", "Shows the picture larger"},
    {"Command7", 4215, 735, 525, 195, "Slide show", "Shows the folder's pictures in turn"},
    {"Command8", 4995, 735, 525, 195, "Multi view", "Shows nine pictures at once"},
    {"Label2", 495, 780, 1455, 1025, "Viewfinder",
     "Exposure summary; a double click memorizes or recalls it"},
    {"Shape3", 465, 750, 1695, 1095, "Viewfinder frame", "Lights up when details can be memorized"},
    {"Shape4", 1965, 900, 135, 195, "Upper status lamp", "Blinks when a picture has no details"},
    {"Shape5", 1965, 1110, 135, 225, "Lower status lamp", "Blinks when a picture has no details"},
    {"Shape6", 1080, 1020, 345, 345, "No-details mark", "Shown when a picture has no details"},
    {"Command1", 4080, 1860, 555, 195, "Menu", "Shows or hides the folder browser"},
    {"Command2(0)", 4080, 2640, 555, 195, "Plus", "Next picture"},
    {"Command2(1)", 4080, 3300, 555, 195, "Minus", "Previous picture"},
    {"Command4", 4065, 4080, 555, 195, "OK", "Reads the picture's exposure details"},
    {"Shape1", 1250, 2400, 2255, 2000, "Camera screen", "Where the picture is shown"},
    {"Image1", 1635, 2415, 1518, 2025, "Portrait frame", "The picture shown, upright"},
    {"Image2", 1260, 2500, 2215, 1655, "Landscape frame", "The picture shown, wide"},
    {"Label3", 1260, 4170, 2205, 205, "Title line",
     "Name, date and time of the picture; a double click opens the transfer panel"},
    {"Shape2", 5665, 2825, 135, 135, "Access lamp", "Bright while a picture file is read"},
    {"File1", 5955, 2085, 1185, 1140, "Pictures", "The folder's pictures; choosing one shows it"},
    {"Dir1", 5955, 3255, 1185, 1050, "Folders", "A double click opens a folder"},
    {"Drive1", 5955, 4365, 1185, 330, "Drives", "The drive whose folders are listed"},
    {"Shape7", 7165, 2010, 1245, 2775, "Browser backdrop", "Behind the folder browser"},
    {"Frame1", 7230, 2175, 1155, 2595, "Transfer panel", "Download from the card, or rename"},
    {"Image4", 7290, 5100, 960, 960, "WIDE", "Shows the zoomed picture at its largest"},
    {"Image3", 10785, 225, 825, 765, "Help", "Opens the help"},
};

// The controls inside the transfer panel (Frame1).
inline constexpr Place Frame1Places[] = {
    {"Label4", 30, 75, 1065, 885, "Card", "Drawing of the memory card"},
    {"Command3", 40, 300, 1065, 405, "Transfer",
     "Downloads from the card, or renames the picture shown"},
    {"Text1", 40, 2145, 1035, 315, "Name", "New name of the picture, or the download's progress"},
};

} // namespace app
