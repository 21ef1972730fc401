#pragma once
// Names and cuts of the front end's pictures, fonts and sounds. The pictures
// that hold several items are cut by fixed pixel rectangles; their sizes are
// the ones the content generator draws them at:
//
//   MENUS/mainmenutext.png   512 x 256: the five main-menu items stacked
//                            from the top (heights 38, 34, 33, 31, 35), the
//                            normal look in the left 256 columns, the
//                            highlighted look in the right 256.
//   MENUS/difficultytext.png 512 x 128: Easy, Medium, Hard, Expert, 23 high
//                            each from the top, normal left, highlighted right.
//   MENUS/buttons.png        256 x 512: the legends, 165 x 44 each, stacked
//                            from the top: select (green fret), back (red
//                            fret), navigate (strum bar), continue (green
//                            fret), confirm (Enter key), cancel (Esc key).
//   MENUS/pointer.png        the mouse pointer, its tip at the top-left.

#include "overlay/overlay_types.h"

namespace frontend {

namespace art {
constexpr const char* kFontImage = "FONT/font.png";
constexpr const char* kFontAlpha = "FONT/fonta.png";
constexpr const char* kFontMetrics = "FONT/font.ini";
constexpr const char* kHandwritingImage = "FONT/handwriting.png";
constexpr const char* kHandwritingAlpha = "FONT/handwritinga.png";
constexpr const char* kNewsprintImage = "FONT/newsprint.png";
constexpr const char* kNewsprintAlpha = "FONT/newsprinta.png";
constexpr const char* kNewsprintMetrics = "FONT/newsprint.ini";

constexpr const char* kPointer = "MENUS/pointer.png";
constexpr const char* kPointerAlpha = "MENUS/pointeralpha.png";
constexpr const char* kButtons = "MENUS/buttons.png";
constexpr const char* kButtonsAlpha = "MENUS/buttonsa.png";
constexpr const char* kMainMenu = "MENUS/mainmenu.png";
constexpr const char* kMainMenuAlpha = "MENUS/mainmenua.png";
constexpr const char* kMainMenuText = "MENUS/mainmenutext.png";
constexpr const char* kMainMenuTextAlpha = "MENUS/mainmenutexta.png";
constexpr const char* kSetListTop = "MENUS/setlisttop.png";
constexpr const char* kSetListTopAlpha = "MENUS/setlisttopa.png";
constexpr const char* kSetListBottom = "MENUS/setlistbottom.png";
constexpr const char* kSetListBottomAlpha = "MENUS/setlistbottoma.png";
constexpr const char* kDifficulty = "MENUS/difficulty.png";
constexpr const char* kDifficultyAlpha = "MENUS/difficultya.png";
constexpr const char* kDifficultyText = "MENUS/difficultytext.png";
constexpr const char* kDifficultyTextAlpha = "MENUS/difficultytexta.png";
constexpr const char* kResults = "MENUS/results.png";
constexpr const char* kResultsAlpha = "MENUS/resultsa.png";
constexpr const char* kLoading = "MENUS/loading.png";
constexpr const char* kLoadingAlpha = "MENUS/loadinga.png";

constexpr const char* kTransitionMorph = "MENUS/SCREENTRANSITION/screentransition.tam";
constexpr const char* kTransitionPlane = "MENUS/SCREENTRANSITION/plane.tmd";
constexpr const char* kBackdropPlane = "MENUS/SCREENTRANSITION/backgroundplane.tmd";

constexpr const char* kMoveSound = "SOUNDS/movedown.wav";
constexpr const char* kForwardSound = "SOUNDS/menuforward.wav";
constexpr const char* kBackSound = "SOUNDS/menuback.wav";
constexpr const char* kMenuMusic = "SOUNDS/background.ogg";
} // namespace art

// Texture rectangle of a pixel rectangle in a picture of the given size.
inline overlay::TexRect PixelRect(float left, float top, float width, float height, float imageWidth,
                                  float imageHeight) {
  return {left / imageWidth, top / imageHeight, (left + width) / imageWidth, (top + height) / imageHeight};
}

// Legends along the bottom of every menu.
enum class Legend : int {
  kNone = -1,
  kSelect = 0,
  kBack = 1,
  kNavigate = 2,
  kContinue = 3,
  kEnterKey = 4,
  kEscapeKey = 5
};
constexpr float kLegendWidth = 165.0f;
constexpr float kLegendHeight = 44.0f;
constexpr float kLegendY = 700.0f;
inline overlay::TexRect LegendRect(Legend legend) {
  return PixelRect(0.0f, kLegendHeight * static_cast<float>(legend), kLegendWidth, kLegendHeight, 256.0f, 512.0f);
}

} // namespace frontend
