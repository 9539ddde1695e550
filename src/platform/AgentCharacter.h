#pragma once

#include <QColor>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The help character's files. A character is a text file "<name>.acs" in the character
// folder: JSON with the character's look (its kind of figure, its colours and size) and its
// animations, each a list of poses held for a number of milliseconds. A pose names only what
// differs from the rest pose.
//
//   { "name": "Merlin", "figure": "wizard", "size": [150, 190],
//     "colors": { "robe": "#3a4fb8", "hat": "#283a8f", ... },
//     "animations": { "Greet": [ { "armRight": 120, "mouth": "smile", "ms": 250 }, ... ] } }

struct AgentPose
{
    enum class Eyes
    {
        Open,
        Closed,
        Wide,
        Left,
        Right
    };
    enum class Mouth
    {
        Closed,
        Smile,
        Open,
        Frown,
        Round
    };
    double armLeft = 0; // degrees from hanging down; 90 is level, 180 straight up
    double armRight = 0;
    double lean = 0;    // degrees, positive to the right
    double hop = 0;     // pixels up
    double hatTilt = 0; // degrees
    double scale = 1;   // 1 is the full figure; the goodbye shrinks it
    Eyes eyes = Eyes::Open;
    Mouth mouth = Mouth::Closed;
    QString prop; // "" none, "book", "bulb", "question", "exclamation", "stars", "zzz", "heart"
    int ms = 200; // how long the pose is held
};

struct AgentCharacter
{
    QString name;
    QString figure; // "wizard" or "robot"
    QSize size;
    QHash<QString, QColor> colors;
    QHash<QString, QVector<AgentPose>> animations; // by name, compared without letter case

    // The poses of an animation (found without letter case), or nothing when the character
    // has no animation of that name.
    std::optional<QVector<AgentPose>> animation(const QString& name) const;
    QColor color(const QString& part, const QColor& fallback) const;
};

// Reads a character file; the reason in *error when it cannot be used.
std::optional<AgentCharacter> ReadAgentCharacter(const QString& path, QString* error = nullptr);
std::optional<AgentCharacter> ParseAgentCharacter(const QByteArray& text, QString* error = nullptr);

// The characters of a folder as the choice dialog lists them: every "*.acs" file (any
// letter case) with a size above zero, named by its file name without the extension, first
// letter upper case and the rest lower case, sorted. Folders and empty files are passed
// over; a missing folder lists nothing.
QStringList ListCharacters(const QString& folder);

// The file of the character of that name in the folder, found in the folder's listing
// (never a path built from the name), or "" when the folder lists no such character.
QString FindCharacterFile(const QString& folder, const QString& name);
