#pragma once
// modResizeForm: rescaling of windows laid out for an 800x600 screen to the actual screen.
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
inline int LastFormWidth = 0;
inline int LastFormHeight = 0;
inline bool FirstFit = false;
inline bool ResizeArmed = false;
inline QString StartupResolution;

void FitFormToScreen(QWidget* window);
void RescaleOnResize(QWidget* window);
void ScaleControls(float x, float y, QWidget* window);
QString GetScreenResolution(QWidget* window);

}  // namespace modResizeForm
