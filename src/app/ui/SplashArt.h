#pragma once

#include <QImage>

// The splash window's own artwork, drawn by the program: the background (640 x 250), the
// banner (600 x 107) and the logo (160 x 131). The banner and the logo stand on a plain
// white ground that their window shapes cut away.
QImage SplashBackground();
QImage SplashBanner();
QImage SplashLogo();
