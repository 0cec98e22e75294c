#include "core/modResizeForm.h"

#include <QWidget>

// Placeholder until the rescaling arithmetic lands: windows keep their designed sizes.
namespace modResizeForm {

void FitFormToScreen(QWidget*) {}
void RescaleOnResize(QWidget*) {}
void ScaleControls(float, float, QWidget*) {}
QString GetScreenResolution(QWidget*) { return {}; }

}  // namespace modResizeForm
