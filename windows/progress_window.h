// Form3, the progress window of a playlist import, and the progress view over it.
#pragma once

#include "playlist/main_host.h"

#include <memory>

class QWidget;

// The progress view the importer drives; it loads Form3 on first use.
std::unique_ptr<ProgressView> MakeProgressWindowHost(QWidget* mainWindow);
