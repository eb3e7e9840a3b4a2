#pragma once

namespace tarvolin::tools::SwfTags {

// The tag codes of the subset our movies use.
enum Code : int {
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    SetBackgroundColor = 9,
    DefineBitsJpeg2 = 21,
    DefineShape2 = 22,
    PlaceObject2 = 26,
    RemoveObject2 = 28,
    DefineShape3 = 32,
    FileAttributes = 69,
};

} // namespace tarvolin::tools::SwfTags
