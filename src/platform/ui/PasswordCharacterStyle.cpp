/*
 * Answers the password-character hint with '*' and passes every other hint to the base style.
 * install wraps whatever style the application has at that moment.
 */
#include "platform/ui/PasswordCharacterStyle.h"

#include <QApplication>

int PasswordCharacterStyle::styleHint(StyleHint hint, const QStyleOption* option,
                                      const QWidget* widget, QStyleHintReturn* returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void PasswordCharacterStyle::install()
{
    // A proxy already in place means a second call returns, so proxies never stack.
    if (qobject_cast<PasswordCharacterStyle*>(QApplication::style()))
        return;
    // The proxy takes the current style over as its base.
    QApplication::setStyle(new PasswordCharacterStyle(QApplication::style()));
}
