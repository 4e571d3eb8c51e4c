#pragma once

#include <QIcon>

// The pictures of the preview's buttons and status bar.
enum class PreviewPicture {
    ZoomIn, ZoomOut, PageWidth, WholePage, First, Prior, Next, Last, Rulers, Grid, Margins,
    Print, Pdf, Matrix, Jpg, Email, Close, Paper, Page
};

QIcon PreviewIcon(PreviewPicture picture);
