#pragma once
// modResizeForm: rescaling of windows laid out for an 800x600 screen to the actual screen.
// Positions and sizes are reckoned in twips (15 to the pixel); a control keeps its exact twips
// between scalings, so repeated rescaling does not drift by pixel rounding.
#include <QRectF>
#include <QString>

class QWidget;

namespace modResizeForm {

inline int DesignPixelsX = 800;
inline int DesignPixelsY = 600;
inline int ScreenTwipsX = 15;
inline int ScreenTwipsY = 15;
inline int ScreenPixelsX = 0;
inline int ScreenPixelsY = 0;
inline float ScaleRatioX = 1.0f;
inline float ScaleRatioY = 1.0f;
inline int LastFormWidth = 0;   // twips
inline int LastFormHeight = 0;  // twips
inline bool FirstFit = false;
inline bool ResizeArmed = false;
inline QString StartupResolution;

// Rescales a window from the 800x600 design to its screen (window load).
void FitFormToScreen(QWidget* window);
// Rescales a window's controls after its size changed; the first call after a fit only arms.
void RescaleOnResize(QWidget* window);
// Scales the window's controls by x and y (and, after a fit, the window itself).
void ScaleControls(float x, float y, QWidget* window);
// Pulls the controls placed on the window up and shortens them by one vertical factor when the
// lowest ends below the window (a maximised child in an area lower than its scaled design); as
// the window grows again they go back down, as far as the scaled design.
void KeepControlsInside(QWidget* window);
// "width:height" in pixels of the screen the window is on.
QString GetScreenResolution(QWidget* window);

// The vertical correction of a vertical factor: 1.05 above 1, 1 at 1, 0.95 below.
float VerticalCorrection(float y);
// Whether the widget's place is set by a layout (it then keeps the place the layout gives it).
bool PlacedByLayout(const QWidget* w);
// A control's geometry in twips as the scaling reckons it.
QRectF ControlTwips(const QWidget* control);

}  // namespace modResizeForm
