#pragma once

#include <QString>

// A numbered family of pictures in one folder: number 0 is the base file ("Bg.jpg"), number n
// the base name with n in front of the extension ("Bg3.jpg"). The family holds the pictures
// 0, 1, 2, ... up to the first one missing, at most kMaxPictures. Users add their own
// variants to the folder, so the family is counted afresh at every step.
class PictureFamily
{
public:
    static constexpr int kMaxPictures = 999;

    PictureFamily() = default;
    PictureFamily(const QString& folder, const QString& baseName, const QString& extension);

    // The file of picture n (n may be out of the family: -1 gives "Bg-1.jpg").
    QString file(int n) const;
    // How many pictures exist without a gap from the base file on.
    int count() const;

    // The next or previous number with wrap-around over the family as it is now. With no
    // picture at all "next" stays at 0 and "previous" gives -1, a file that is not there.
    int next(int index) const;
    int previous(int index) const;

private:
    QString m_folder; // ends in "/"
    QString m_base;
    QString m_extension;
};
