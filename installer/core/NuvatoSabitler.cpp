/*
 * Holds one process-wide constants object in a unique pointer. Sabitler creates an empty one on
 * first use, and Create replaces it and frees the old one, so pointers taken earlier must not be
 * kept across Create. GetValue serves the indexed values: it caches the numeric versions, and
 * reads the rest from the settings cache and the program folder on each call.
 */
#include "NuvatoSabitler.h"

#include "HelperOyCache.h"
#include "HelperOyUtils.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <memory>

namespace {

std::unique_ptr<TSabitler> g_instance;

// The outside finance portal's interface, unless the settings name another one.
const QString kDefaultFinServer = QStringLiteral("https://finportal.nuvato.example/api");

// Reads every digit of text, in order, as one decimal number and skips everything else, e.g.
// "2.10.5" gives 2105; answers 0 when there is no digit or the value passes the qint32 maximum.
qint32 digitsAsNumber(const QString &text)
{
    qint64 value = 0;
    bool any = false;
    for (QChar c : text) {
        if (!c.isDigit())
            continue;
        any = true;
        value = value * 10 + c.digitValue();
        if (value > std::numeric_limits<qint32>::max())
            return 0;
    }
    return any ? qint32(value) : 0;
}

} // namespace

TSabitler *Sabitler()
{
    if (!g_instance)
        g_instance = std::make_unique<TSabitler>(QString(), QString(), 0);
    return g_instance.get();
}

TSabitler::TSabitler(const QString &appKod, const QString &versiyon, quint8 nuvatoVersion)
    : FNuvatoVersion(nuvatoVersion)
    , FVersiyon(versiyon)
    , FAppKod(appKod)
{
}

TSabitler::~TSabitler() = default;

TSabitler *TSabitler::Create(const QString &appKod, const QString &versiyon, quint8 nuvatoVersion)
{
    g_instance = std::make_unique<TSabitler>(appKod, versiyon, nuvatoVersion);
    return g_instance.get();
}

void TSabitler::SetVersiyon(const QString &value)
{
    FVersiyon = value;
    // Zero marks the number as not yet computed, so GetValue derives it again from the new text.
    FVersiyonInt = 0;
}

void TSabitler::SetVersiyonExe(const QString &value)
{
    FVersiyonExe = value;
    FVersiyonExeInt = 0;
}

QVariant TSabitler::GetValue(int index)
{
    switch (index) {
    case 0:
        // A text without digits yields 0, so it is derived again on every call.
        if (FVersiyonInt == 0)
            FVersiyonInt = digitsAsNumber(FVersiyon);
        return FVersiyonInt;
    case 1:
        if (FVersiyonExeInt == 0)
            FVersiyonExeInt = digitsAsNumber(FVersiyonExe);
        return FVersiyonExeInt;
    case 10:
        return FNuvatoVersion != 0 ? FAppKod + QString::number(FNuvatoVersion) : FAppKod;
    case 11:
        return SettingsCache()->Get(QStringLiteral("ABK.FINServer"), kDefaultFinServer).toString();
    case 12:
        return SettingsCache()->Get(QStringLiteral("debug"), false).toBool();
    case 13:
        return TUtils::Folder()->ExeFolder() + QStringLiteral("Logs/");
    case 14:
        return TUtils::Folder()->ExeFolder() + QStringLiteral("TEMP/");
    default:
        return QVariant();
    }
}

void TSabitler::SetIsDebug(bool value)
{
    SettingsCache()->AddOrSet(QStringLiteral("debug"), value);
}

QString TSabitler::ToJson() const
{
    nlohmann::ordered_json json;
    json["NuvatoVersion"] = FNuvatoVersion;
    json["Versiyon"] = FVersiyon.toStdString();
    json["VersiyonExe"] = FVersiyonExe.toStdString();
    json["AppKod"] = FAppKod.toStdString();
    json["IsLogin"] = FIsLogin;
    return QString::fromStdString(json.dump());
}
