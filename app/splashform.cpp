/*
 * Builds the startup splash window in its constructor: a frameless, always-on-top window of fixed
 * size showing the application icon beside a bold, enlarged title and a loading message, bordered
 * through a style sheet and centred on the primary screen.
 */
#include "app/splashform.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TSplashForm::TSplashForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(327, 98);
    setAutoFillBackground(true);
    auto *image = new QLabel(this);
    image->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    auto *title = new QLabel(QStringLiteral("Tarvel Database Rezovuzi"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    title->setFont(bold);
    auto *text = new QLabel(QStringLiteral("Loading connections..."), this);
    auto *texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(title);
    texts->addWidget(text);
    texts->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(image);
    layout->addLayout(texts, 1);
    setStyleSheet(QStringLiteral("TSplashForm { border: 1px solid palette(dark); }"));
    // Centring uses rect(), so it relies on the fixed size set above; with no primary screen the
    // window keeps its default position.
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}
