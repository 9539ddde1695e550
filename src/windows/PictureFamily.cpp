/*
 * Names the numbered files of a picture family, counts them and steps through them, reading the
 * disk on every step.
 */
#include "windows/PictureFamily.h"

#include <QFileInfo>

PictureFamily::PictureFamily(const QString& folder, const QString& baseName,
                             const QString& extension)
    : m_folder(folder), m_base(baseName), m_extension(extension)
{
    // The slash lets file() join the folder and the name directly. An empty folder stays empty,
    // which gives bare file names.
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

QString PictureFamily::file(int n) const
{
    return m_folder + m_base + (n == 0 ? QString() : QString::number(n)) + m_extension;
}

int PictureFamily::count() const
{
    int n = 0;
    // Counting stops at the first gap: with only Bg.jpg and Bg2.jpg present, the count is 1.
    while (n < kMaxPictures && QFileInfo(file(n)).isFile())
        ++n;
    return n;
}

int PictureFamily::next(int index) const
{
    const int n = index + 1;
    // With three pictures, next(2) wraps to 0.
    return n >= count() ? 0 : n;
}

int PictureFamily::previous(int index) const
{
    const int n = index - 1;
    return n < 0 ? count() - 1 : n;
}
