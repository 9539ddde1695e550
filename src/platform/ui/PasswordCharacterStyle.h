#pragma once

#include <QProxyStyle>

// The program's style: password boxes hide what is typed behind "*", whatever character
// the toolkit's style would pick.
class PasswordCharacterStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // Puts the style over the application's own; once is enough, later calls do nothing.
    static void install();
};
