/*
 * Turns a character file's JSON into an AgentCharacter and finds the character files of a folder.
 * ReadAgentCharacter caps the size and opens the file. ParseAgentCharacter then checks the root,
 * figure, size, colours and each animation, and hands every pose to readPose, which uses eyesFrom
 * and mouthFrom for the named parts. The first failure stops the parse with its reason in *error,
 * so a character comes back whole or not at all. ListCharacters and FindCharacterFile share
 * characterFiles' filtered listing and listedName's spelling, so a name the list shows is the name
 * the lookup matches.
 */
#include "platform/AgentCharacter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Larger files are not characters; reading them whole would only cost memory.
constexpr qint64 kMaxFileSize = 1 << 20;

// Maps an eyes word to its enum. The match is case-sensitive, so "Open" is unknown and fails the
// pose.
std::optional<AgentPose::Eyes> eyesFrom(const QString& text)
{
    static const QHash<QString, AgentPose::Eyes> names = {
        {QStringLiteral("open"), AgentPose::Eyes::Open},
        {QStringLiteral("closed"), AgentPose::Eyes::Closed},
        {QStringLiteral("wide"), AgentPose::Eyes::Wide},
        {QStringLiteral("left"), AgentPose::Eyes::Left},
        {QStringLiteral("right"), AgentPose::Eyes::Right}};
    const auto it = names.find(text);
    return it == names.end() ? std::nullopt : std::optional(*it);
}

std::optional<AgentPose::Mouth> mouthFrom(const QString& text)
{
    static const QHash<QString, AgentPose::Mouth> names = {
        {QStringLiteral("closed"), AgentPose::Mouth::Closed},
        {QStringLiteral("smile"), AgentPose::Mouth::Smile},
        {QStringLiteral("open"), AgentPose::Mouth::Open},
        {QStringLiteral("frown"), AgentPose::Mouth::Frown},
        {QStringLiteral("round"), AgentPose::Mouth::Round}};
    const auto it = names.find(text);
    return it == names.end() ? std::nullopt : std::optional(*it);
}

// Fills pose from one JSON object. An absent number field takes the default given here (0, scale
// 1, 200 ms), and so does a value of another type. Eyes and mouth change only when their key is
// present, so a pose without them keeps Open and Closed.
bool readPose(const QJsonObject& o, AgentPose& pose, QString& why)
{
    pose.armLeft = o.value(QStringLiteral("armLeft")).toDouble(0);
    pose.armRight = o.value(QStringLiteral("armRight")).toDouble(0);
    pose.lean = o.value(QStringLiteral("lean")).toDouble(0);
    pose.hop = o.value(QStringLiteral("hop")).toDouble(0);
    pose.hatTilt = o.value(QStringLiteral("hatTilt")).toDouble(0);
    pose.scale = o.value(QStringLiteral("scale")).toDouble(1);
    pose.prop = o.value(QStringLiteral("prop")).toString();
    pose.ms = o.value(QStringLiteral("ms")).toInt(200);
    // Checked after reading, so out-of-range values reject the whole character instead of being
    // clamped. For example, ms 5 or scale 0 fail, a scale of exactly 2 passes, and 2.01 fails.
    if (pose.ms < 10 || pose.ms > 10000 || pose.scale <= 0 || pose.scale > 2) {
        why = QStringLiteral("a pose holds for 10 to 10000 ms at a scale up to 2");
        return false;
    }
    if (o.contains(QStringLiteral("eyes"))) {
        const auto eyes = eyesFrom(o.value(QStringLiteral("eyes")).toString());
        if (!eyes) {
            why = QStringLiteral("unknown eyes");
            return false;
        }
        pose.eyes = *eyes;
    }
    if (o.contains(QStringLiteral("mouth"))) {
        const auto mouth = mouthFrom(o.value(QStringLiteral("mouth")).toString());
        if (!mouth) {
            why = QStringLiteral("unknown mouth");
            return false;
        }
        pose.mouth = *mouth;
    }
    return true;
}

// Drops the last four characters, the ".acs" that characterFiles guarantees, then capitalises the
// rest: "mERLIN.ACS" gives "Merlin".
QString listedName(const QString& fileName)
{
    const QString base = fileName.left(fileName.size() - 4);
    return base.left(1).toUpper() + base.mid(1).toLower();
}

// Keeps regular files, hidden ones included, whose names end in ".acs" in any case. Empty files
// and a bare ".acs" are skipped, so listedName never gets an empty base. An empty folder string
// returns nothing rather than listing the current directory.
QFileInfoList characterFiles(const QString& folder)
{
    QFileInfoList out;
    if (folder.isEmpty())
        return out;
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!entry.fileName().endsWith(QLatin1String(".acs"), Qt::CaseInsensitive))
            continue;
        if (entry.size() <= 0 || entry.fileName().size() <= 4)
            continue;
        out << entry;
    }
    return out;
}
} // namespace

std::optional<QVector<AgentPose>> AgentCharacter::animation(const QString& name) const
{
    // Keys were lower-cased on insert, so lowering the query makes the lookup ignore letter case.
    const auto it = animations.find(name.toLower());
    if (it == animations.end())
        return std::nullopt;
    return *it;
}

QColor AgentCharacter::color(const QString& part, const QColor& fallback) const
{
    return colors.value(part, fallback);
}

std::optional<AgentCharacter> ParseAgentCharacter(const QByteArray& text, QString* error)
{
    // Every failure goes through fail, so *error is written only when the caller passed a pointer.
    auto fail = [&](const QString& why) -> std::optional<AgentCharacter> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
    // The root must be an object: a top-level array parses but is refused like unreadable text.
    if (doc.isNull() || !doc.isObject())
        return fail(parse.errorString());
    const QJsonObject root = doc.object();
    AgentCharacter c;
    c.name = root.value(QStringLiteral("name")).toString();
    c.figure = root.value(QStringLiteral("figure")).toString();
    if (c.name.isEmpty())
        return fail(QStringLiteral("the character has no name"));
    if (c.figure != QLatin1String("wizard") && c.figure != QLatin1String("robot"))
        return fail(QStringLiteral("unknown figure \"%1\"").arg(c.figure));
    const QJsonArray size = root.value(QStringLiteral("size")).toArray();
    // A missing or short size array falls back entry by entry, because at() past the end yields an
    // undefined value and toInt its default. For example, [300] gives 300 by 190.
    c.size = QSize(size.at(0).toInt(150), size.at(1).toInt(190));
    if (c.size.width() < 40 || c.size.height() < 40 || c.size.width() > 600 ||
        c.size.height() > 600)
        return fail(QStringLiteral("the size must be 40 to 600 pixels each way"));
    const QJsonObject colors = root.value(QStringLiteral("colors")).toObject();
    for (auto it = colors.begin(); it != colors.end(); ++it) {
        // One colour that QColor cannot read rejects the whole file, and the message names the
        // part key.
        const QColor color = QColor::fromString(it.value().toString());
        if (!color.isValid())
            return fail(QStringLiteral("colour \"%1\" is not valid").arg(it.key()));
        c.colors.insert(it.key(), color);
    }
    const QJsonObject animations = root.value(QStringLiteral("animations")).toObject();
    for (auto it = animations.begin(); it != animations.end(); ++it) {
        QVector<AgentPose> poses;
        for (const QJsonValue& v : it.value().toArray()) {
            AgentPose pose;
            QString why;
            if (!readPose(v.toObject(), pose, why))
                return fail(QStringLiteral("animation %1: %2").arg(it.key(), why));
            poses << pose;
        }
        if (poses.isEmpty())
            return fail(QStringLiteral("animation %1 has no pose").arg(it.key()));
        // Names are stored lower-cased, so "Greet" and "greet" in one file collide and one
        // replaces the other.
        c.animations.insert(it.key().toLower(), poses);
    }
    // The check runs on lower-cased keys, so "RestPose" spelled in any letter case satisfies it.
    if (!c.animations.contains(QStringLiteral("restpose")))
        return fail(QStringLiteral("the character has no RestPose"));
    return c;
}

std::optional<AgentCharacter> ReadAgentCharacter(const QString& path, QString* error)
{
    QFile file(path);
    // The size is taken before opening. A missing file reports size 0 and so falls through to
    // open, whose error string is returned.
    if (file.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("the file is too large");
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return ParseAgentCharacter(file.read(kMaxFileSize), error);
}

QStringList ListCharacters(const QString& folder)
{
    QStringList names;
    for (const QFileInfo& entry : characterFiles(folder))
        names << listedName(entry.fileName());
    // The sort runs on the capitalised listed names, not on the file names.
    names.sort();
    return names;
}

// Compares the name with each listed name without letter case, so "merlin" finds MERLIN.acs. When
// two files differ only by case, the first in name order wins.
QString FindCharacterFile(const QString& folder, const QString& name)
{
    if (name.isEmpty())
        return {};
    for (const QFileInfo& entry : characterFiles(folder))
        if (listedName(entry.fileName()).compare(name, Qt::CaseInsensitive) == 0)
            return entry.filePath();
    return {};
}
