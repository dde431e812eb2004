#pragma once

#include <QWidget>

// Geometry is kept in single-precision twips (1440 to the inch), exactly as the layout rules state
// it, and turned into pixels only where a widget is placed, so that a high-DPI screen changes nothing.
struct TwipsRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

float TwipsPerPixel();
float PixelsToTwips(double pixels);
int TwipsToPixels(float twips);

TwipsRect Twips(const QWidget* widget);
// Places the widget; a negative size is never applied, it becomes zero.
void SetTwips(QWidget* widget, TwipsRect rect);
void SetTwipsLeft(QWidget* widget, float left);
void SetTwipsTop(QWidget* widget, float top);
void SetTwipsWidth(QWidget* widget, float width);
void SetTwipsHeight(QWidget* widget, float height);
